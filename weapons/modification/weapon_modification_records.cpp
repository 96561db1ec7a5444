// Reading and writing a weapon's loadout record.
#include <algorithm>

#include "engine/core/log.h"
#include "engine/platform/prefs.h"
#include "weapons/modification/loadout_record.h"
#include "weapons/modification/weapon_modification_system.h"

void WeaponModificationSystem::ApplyDefaultsQuietly() {
  const bool wasLoading = isLoading;
  isLoading = true;
  ApplyDefaultAttachments();
  isLoading = wasLoading;
}

void WeaponModificationSystem::LoadOnCreate() {
  if (defaultMaterialData.empty()) RecordDefaultMaterials();
  const bool extraction = isExtractionMode && isExtractionMode();
  const bool load = !skipLoadoutOnCreate && !extraction;
  if (load) {
    // Already fitted by the inventory: its names stand, and the record is left alone.
    if (!isLoadAttachmentInfo) LoadLoadout();
  } else {
    ApplyDefaultsQuietly();
    NormalizeEquippedState();
    if (extraction) LoadSkinOnly();
    skipLoadoutOnCreate = false;
  }
  if (!extraction && !currentSkin_) EquipDefaultSkin();
}

void WeaponModificationSystem::ApplyRecordSkins(const AttachmentSaveData& record) {
  for (const std::string& name : record.purchasedSkins)
    if (GetSkinByName(name)) AddToPurchasedSkinsDirectly(name);
  // Only an owned or default skin is worn: an edited record grants nothing.
  Skin worn = record.currentSkinName.empty() ? nullptr : GetSkinByName(record.currentSkinName);
  if (worn && IsSkinPurchased(worn->skinName)) {
    EquipSkinDirectly(worn);
  } else {
    UnequipAllSkins();
    currentSkin_ = nullptr;
  }
}

void WeaponModificationSystem::RestoreSavedConfiguration() {
  engine::Log::Info("恢复保存的配件配置");
  isLoadAttachmentInfo = false;
  LoadLoadout();
}

void WeaponModificationSystem::LoadSkinOnly() {
  const bool wasLoading = isLoading;
  isLoading = true;
  StoredLoadout stored;
  if (!assetName.empty() && !weaponName.empty()) stored = ReadStoredLoadout(LoadoutKey(assetName));
  if (stored.state == StoredLoadout::State::Read)
    ApplyRecordSkins(stored.data);
  else if (stored.state == StoredLoadout::State::Unreadable)
    engine::Log::Warning("[WeaponAttachment] 加载皮肤失败: " + stored.error);
  isLoading = wasLoading;
}

void WeaponModificationSystem::LoadLoadout() {
  const bool wasLoading = isLoading;
  isLoading = true;
  UnequipAllAttachments();
  ClearAllAttachments();
  StoredLoadout stored;
  if (!assetName.empty() && !weaponName.empty()) stored = ReadStoredLoadout(LoadoutKey(assetName));
  if (stored.state == StoredLoadout::State::Read) {
    purchasedAttachments = stored.data.purchasedAttachments;
    // Only what the player owns is fitted: an edited record grants nothing.
    for (const std::string& name : stored.data.equippedAttachmentNames)
      if (Attachment a = GetAttachmentByName(name); a && IsAttachmentPurchased(name)) LoadDefaultAttachmentDirectly(a);
    ApplyRecordSkins(stored.data);
  } else {
    if (stored.state == StoredLoadout::State::Unreadable)
      engine::Log::Error("[WeaponAttachment] 配件存档 " + LoadoutKey(assetName) +
                         " 无法读取，本次使用默认配件: " + stored.error);
    purchasedAttachments.clear();
    ApplyDefaultAttachments();
  }
  NormalizeEquippedState();
  // An unreadable record stays as stored: this run never writes over it.
  recordApplied_ = stored.state != StoredLoadout::State::Unreadable;
  isLoading = wasLoading;
}

void WeaponModificationSystem::SaveConfiguration() {
  if (isInTryMode || isLoading || (isExtractionMode && isExtractionMode())) return;
  SavePurchaseData();
}

bool WeaponModificationSystem::SaveLoadout() {
  if (assetName.empty() || weaponName.empty() || !recordApplied_) return false;
  const std::string key = LoadoutKey(assetName);
  // Another instance of this weapon, or the snapshot, may have written since
  // this one loaded.
  StoredLoadout stored = ReadStoredLoadout(key);
  if (stored.state == StoredLoadout::State::Unreadable) {
    engine::Log::Warning("[WeaponAttachment] 配件存档 " + key + " 无法读取，不写入");
    return false;
  }
  for (const std::string& name : stored.data.purchasedAttachments)
    if (std::find(purchasedAttachments.begin(), purchasedAttachments.end(), name) == purchasedAttachments.end())
      purchasedAttachments.push_back(name);
  // The committed set: what is being tried is never stored.
  AttachmentSaveData data;
  for (Attachment a : isInTryMode ? preTryAttachments : equippedAttachments)
    data.equippedAttachmentNames.push_back(a->attachmentName);
  const Skin worn = isInTryMode ? preTrySkin : currentSkin_;
  data.currentSkinName = worn ? worn->skinName : std::string();
  data.purchasedAttachments = purchasedAttachments;
  for (const WeaponSkinData& skin : availableSkins)
    if (IsSkinPurchased(skin.skinName)) data.purchasedSkins.push_back(skin.skinName);
  if (!WriteStoredLoadout(key, data)) {
    engine::Log::Error("[WeaponAttachment] 配件存档 " + key + " 写入失败");
    return false;
  }
  engine::Prefs::Save();
  return true;
}
