#include "economy/utilitys.h"

#include <algorithm>
#include <limits>

#include "engine/core/format.h"
#include "weapons/modification/weapon_modification_system.h"

std::string Utilitys::GetFormattedCurrency(int64_t currency) { return GetFormattedCurrency2(currency); }

std::string Utilitys::GetFormattedCurrency2(int64_t currency) { return engine::Format("{0:N0}", currency); }

int Utilitys::GetAttachmentPrice(std::string_view attachmentName, const weapons* weaponList, std::string_view weaponName) {
  if (attachmentName.empty() || weaponName.empty() || !weaponList) return 0;
  for (const auto& entry : weaponList->weaponDatas) {
    if (!entry || entry->weaponName != weaponName) continue;
    auto attachments = ReadTemplateAttachments(entry->weaponPrefab);
    if (!attachments) continue;
    for (const auto& attachment : *attachments) {
      if (attachment.attachmentName != attachmentName) continue;
      if (attachment.currencyType != CurrencyType::钻石) return attachment.price;
      // An authored price too large to convert stays at the top of the range.
      const int64_t converted = static_cast<int64_t>(attachment.price) * kDiamondToCurrencyRate;
      return static_cast<int>(std::clamp<int64_t>(converted, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
  }
  return 0;
}
