// Currency formatting and the price of a weapon attachment in the extraction currency.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "economy/fp_weapon_data.h"

// The attachment prices of one weapon list, read from its templates once: each template is built
// a single time, in a scratch scene, when the table is made.
class AttachmentPriceTable {
 public:
  AttachmentPriceTable() = default;
  explicit AttachmentPriceTable(const weapons& list);

  // The price of the first entry named `weaponName` whose template lists the attachment: its price
  // x Utilitys::kDiamondToCurrencyRate when priced in diamonds, else its price; 0 when none lists it.
  int Price(std::string_view attachmentName, std::string_view weaponName) const;
  // Whether the table was read from these very entries (same records, names and templates set).
  bool IsReadFrom(const weapons& list) const;

 private:
  struct Source {
    std::weak_ptr<const FP_WeaponData> entry;
    const FP_WeaponData* record = nullptr;  // compared only while `entry` lives
    std::string weaponName;
    bool hasTemplate = false;
  };
  static std::string Key(std::string_view weaponName, std::string_view attachmentName);

  std::unordered_map<std::string, int> prices_;
  std::vector<Source> sources_;
};

class Utilitys {
 public:
  static constexpr int kDiamondToCurrencyRate = 30;

  static std::string GetFormattedCurrency(int64_t currency);   // same as GetFormattedCurrency2
  static std::string GetFormattedCurrency2(int64_t currency);  // "N0"

  // The attachment's price from the first entry named `weaponName` whose template lists it:
  // its price x 30 when priced in diamonds, else its price. 0 for empty names, no list, or no
  // entry that lists it. Reads a table built once per weapon list (again only when the list's
  // entries change); main thread only.
  static int GetAttachmentPrice(std::string_view attachmentName, const weapons* weaponList, std::string_view weaponName);
};
