#include "economy/utilitys.h"

#include <algorithm>
#include <limits>

#include "engine/core/format.h"
#include "weapons/modification/weapon_modification_system.h"

namespace {

// An authored price too large to convert stays at the top of the range.
int InCurrency(const WeaponModificationSystem::WeaponAttachment& attachment) {
  if (attachment.currencyType != CurrencyType::钻石) return attachment.price;
  const int64_t converted = static_cast<int64_t>(attachment.price) * Utilitys::kDiamondToCurrencyRate;
  return static_cast<int>(std::clamp<int64_t>(converted, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

std::string AttachmentPriceTable::Key(std::string_view weaponName, std::string_view attachmentName) {
  std::string key(weaponName);
  key += '\0';
  key += attachmentName;
  return key;
}

AttachmentPriceTable::AttachmentPriceTable(const weapons& list) {
  for (const auto& entry : list.weaponDatas) {
    sources_.push_back({entry, entry.get(), entry ? entry->weaponName : std::string(), entry && entry->weaponPrefab});
    if (!entry || entry->weaponName.empty()) continue;
    auto attachments = ReadTemplateAttachments(entry->weaponPrefab);
    if (!attachments) continue;
    // emplace keeps the first: the first listing entry, and the first of a name in its list.
    for (const auto& attachment : *attachments)
      prices_.emplace(Key(entry->weaponName, attachment.attachmentName), InCurrency(attachment));
  }
}

int AttachmentPriceTable::Price(std::string_view attachmentName, std::string_view weaponName) const {
  if (attachmentName.empty() || weaponName.empty()) return 0;
  auto it = prices_.find(Key(weaponName, attachmentName));
  return it == prices_.end() ? 0 : it->second;
}

bool AttachmentPriceTable::IsReadFrom(const weapons& list) const {
  if (list.weaponDatas.size() != sources_.size()) return false;
  for (size_t i = 0; i < sources_.size(); ++i) {
    const auto& now = list.weaponDatas[i];
    const Source& seen = sources_[i];
    if (now.get() != seen.record) return false;
    if (!now) continue;
    // While the record seen then is alive no other record can have its address.
    if (seen.entry.expired()) return false;
    if (now->weaponName != seen.weaponName || static_cast<bool>(now->weaponPrefab) != seen.hasTemplate) return false;
  }
  return true;
}

std::string Utilitys::GetFormattedCurrency(int64_t currency) { return GetFormattedCurrency2(currency); }

std::string Utilitys::GetFormattedCurrency2(int64_t currency) { return engine::Format("{0:N0}", currency); }

int Utilitys::GetAttachmentPrice(std::string_view attachmentName, const weapons* weaponList, std::string_view weaponName) {
  if (attachmentName.empty() || weaponName.empty() || !weaponList) return 0;
  // A few lists may be asked in turn (a shop's and the weapon set's); each keeps its table.
  constexpr size_t kKeptTables = 4;
  static std::vector<AttachmentPriceTable> tables;
  auto it = std::find_if(tables.begin(), tables.end(), [&](const auto& t) { return t.IsReadFrom(*weaponList); });
  if (it == tables.end()) {
    if (tables.size() == kKeptTables) tables.erase(tables.begin());
    it = tables.insert(tables.end(), AttachmentPriceTable(*weaponList));
  }
  return it->Price(attachmentName, weaponName);
}
