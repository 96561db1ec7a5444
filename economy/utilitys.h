// Currency formatting and the price of a weapon attachment in the extraction currency.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "economy/fp_weapon_data.h"

class Utilitys {
 public:
  static constexpr int kDiamondToCurrencyRate = 30;

  static std::string GetFormattedCurrency(int64_t currency);   // same as GetFormattedCurrency2
  static std::string GetFormattedCurrency2(int64_t currency);  // "N0"

  // The attachment's price from the first entry named `weaponName` whose template lists it:
  // its price x 30 when priced in diamonds, else its price. 0 for empty names, no list, or no
  // entry that lists it.
  static int GetAttachmentPrice(std::string_view attachmentName, const weapons* weaponList, std::string_view weaponName);
};
