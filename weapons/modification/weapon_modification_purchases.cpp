// Buying attachments and skins.
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/platform/prefs.h"
#include "weapons/modification/loadout_record.h"
#include "weapons/modification/weapon_modification_system.h"

namespace {
struct ChargeRefused : std::runtime_error {
  ChargeRefused() : std::runtime_error("charge refused") {}
};
}  // namespace

bool WeaponModificationSystem::RecordsWritable() const {
  if (assetName.empty() || weaponName.empty()) return false;
  if (ReadStoredLoadout(LoadoutKey(assetName)).state == StoredLoadout::State::Unreadable ||
      ReadStoredLoadout(PurchasedSkinsKey(weaponName)).state == StoredLoadout::State::Unreadable) {
    engine::Log::Warning("改装存档无法读取，暂时不能购买");
    return false;
  }
  return true;
}

bool WeaponModificationSystem::ChargeAndGrant(CurrencyType currency, int price, const std::function<bool()>& grant) {
  if (price < 0) {
    engine::Log::Error("[WeaponAttachment] 价格无效: " + std::to_string(price));
    return false;
  }
  if (price == 0) return grant();
  if (!wallets || !wallets->Exists(currency)) return false;
  bool granted = false;
  const engine::Status committed = engine::Prefs::Batch([&] {
    granted = grant();
    if (!granted) throw ChargeRefused();
    if (!wallets->Spend(currency, price)) {
      granted = false;
      throw ChargeRefused();
    }
  });
  if (!committed.ok) {
    // A charge the store did not keep must not stay in memory either.
    if (granted) wallets->Reread();
    return false;
  }
  engine::Prefs::Save();
  return granted;
}

bool WeaponModificationSystem::PurchaseAttachment(std::string_view attachmentName) {
  const std::string name(attachmentName);
  Attachment a = GetAttachmentByName(name);
  if (!a) {
    engine::Log::Error("配件 " + name + " 不存在");
    return false;
  }
  if (IsAttachmentPurchased(name)) {
    engine::Log::Warning("配件 " + name + " 已购买");
    return false;
  }
  if (!RecordsWritable()) return false;
  const bool affordable =
      a->price <= 0 || (wallets && wallets->Exists(a->currencyType) && wallets->Balance(a->currencyType) >= a->price);
  const bool ok = affordable && ChargeAndGrant(a->currencyType, a->price, [&] {
                    purchasedAttachments.push_back(name);
                    if (SaveLoadout()) return true;
                    purchasedAttachments.pop_back();
                    return false;
                  });
  if (!ok && a->price > 0)
    engine::Log::Warning(
        (a->currencyType == CurrencyType::钻石 ? "钻石不足，无法购买配件 " : "金币不足，无法购买配件 ") + name);
  if (!ok) std::erase(purchasedAttachments, name);  // a rolled-back grant is not kept in memory
  return ok;
}

bool WeaponModificationSystem::CanAffordSkin(Skin skin) const {
  if (!skin || skin->price < 0) return false;
  if (skin->price == 0) return true;
  return wallets && wallets->Exists(skin->currencyType) && wallets->Balance(skin->currencyType) >= skin->price;
}

bool WeaponModificationSystem::PurchaseSkin(std::string_view skinName) {
  const std::string name(skinName);
  Skin skin = GetSkinByName(name);
  if (!skin) {
    engine::Log::Error("皮肤 " + name + " 不存在");
    return false;
  }
  if (IsSkinPurchased(name)) {
    engine::Log::Warning("皮肤 " + name + " 已购买");
    return false;
  }
  if (!RecordsWritable()) return false;
  if (!CanAffordSkin(skin)) {
    engine::Log::Warning("货币不足，无法购买皮肤 " + name);
    return false;
  }
  if (!ChargeAndGrant(skin->currencyType, skin->price, [&] { return AddToPurchasedSkins(name); })) return false;
  engine::Prefs::Save();
  engine::Log::Info("成功购买皮肤: " + name);
  return true;
}

WeaponModificationSystem::Costs WeaponModificationSystem::GetUnpurchasedTotalCost() const {
  Costs costs;
  for (const WeaponAttachment& a : availableAttachments) {
    if (IsAttachmentPurchased(a.attachmentName) || a.price <= 0) continue;
    (a.currencyType == CurrencyType::钻石 ? costs.diamonds : costs.coins) += a.price;
  }
  return costs;
}
