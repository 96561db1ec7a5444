// Skins: the recorded default look, putting a skin on and taking it off, and the owned-skin record.
#include <algorithm>

#include "engine/core/log.h"
#include "engine/platform/prefs.h"
#include "weapons/modification/loadout_record.h"
#include "weapons/modification/weapon_modification_system.h"

void WeaponModificationSystem::RecordDefaultMaterials() {
  defaultMaterialData.clear();
  for (const WeaponSkinData& skin : availableSkins)
    for (const SkinData& group : skin.skins)
      for (const auto& ref : group.renderer) {
        engine::Renderer* r = ref.get();
        if (!r || std::any_of(defaultMaterialData.begin(), defaultMaterialData.end(),
                              [&](const DefaultMaterialData& d) { return d.renderer.get() == r; }))
          continue;
        DefaultMaterialData entry{ref, r->sharedMaterials(), {}, {}};
        if (auto* animator = r->gameObject().GetComponent<engine::Animator>()) {
          entry.ownAnimator = animator;
          entry.ownController = animator->controller();
        }
        defaultMaterialData.push_back(std::move(entry));
      }
}

void WeaponModificationSystem::UnequipAllSkins() {
  auto restore = [this](engine::Renderer& r) {
    for (const DefaultMaterialData& d : defaultMaterialData)
      if (d.renderer.get() == &r) {
        r.SetSharedMaterials(d.defaultMaterials);
        if (engine::Animator* own = d.ownAnimator.get()) own->SetController(d.ownController);
        return;
      }
  };
  if (currentSkin_) {
    // Extra objects go once, also for a skin that re-materials nothing.
    for (const auto& extra : currentSkin_->extraObjects)
      if (engine::GameObject* go = extra.get()) go->SetActive(false);
    for (const SkinData& group : currentSkin_->skins)
      for (const auto& ref : group.renderer)
        if (engine::Renderer* r = ref.get()) restore(*r);
  }
  // Only animators a skin added go; an animator the model had keeps living with its own controller.
  for (const auto& added : skinAnimators_)
    if (engine::Animator* a = added.get()) engine::Destroy(*a);
  skinAnimators_.clear();
  for (const WeaponSkinData& skin : availableSkins)
    for (const SkinData& group : skin.skins)
      for (const auto& ref : group.renderer)
        if (engine::Renderer* r = ref.get()) restore(*r);
}

void WeaponModificationSystem::EquipSkinRoot(Skin skin) {
  if (!skin) return;
  currentSkin_ = skin;
  for (const auto& extra : skin->extraObjects)
    if (engine::GameObject* go = extra.get()) go->SetActive(true);
  for (const SkinData& group : skin->skins) {
    if (group.renderer.empty() || group.skinMaterials.empty()) continue;
    for (const auto& ref : group.renderer) {
      engine::Renderer* r = ref.get();
      if (!r) continue;
      r->SetSharedMaterials(group.skinMaterials);
      if (!group.animatorController) continue;
      auto* animator = r->gameObject().GetComponent<engine::Animator>();
      if (!animator) {
        animator = &r->gameObject().AddComponent<engine::Animator>();
        skinAnimators_.emplace_back(animator);
      }
      animator->SetController(group.animatorController);
    }
  }
  engine::Log::Info("[WeaponAttachment] 装备皮肤: " + skin->skinName);
}

void WeaponModificationSystem::EquipSkin(Skin skin) {
  if (!skin) return;
  UnequipAllSkins();
  EquipSkinRoot(skin);
  if (!isInTryMode) SaveConfiguration();
}

void WeaponModificationSystem::EquipSkinDirectly(Skin skin) {
  if (!skin) return;
  UnequipAllSkins();
  EquipSkinRoot(skin);
}

void WeaponModificationSystem::EquipDefaultSkin() {
  UnequipAllSkins();
  currentSkin_ = nullptr;
  SaveConfiguration();
}

void WeaponModificationSystem::SwitchSkin() {
  if (availableSkins.empty()) return;
  size_t next = 0;
  if (currentSkin_) next = static_cast<size_t>(currentSkin_ - availableSkins.data() + 1) % availableSkins.size();
  EquipSkin(&availableSkins[next]);
}

WeaponModificationSystem::Skin WeaponModificationSystem::GetSkinByName(std::string_view skinName) const {
  for (const WeaponSkinData& skin : availableSkins)
    if (skin.skinName == skinName) return &skin;
  return nullptr;
}

bool WeaponModificationSystem::IsSkinPurchased(std::string_view skinName) const {
  Skin skin = GetSkinByName(skinName);
  if (!skin) return false;
  if (skin->isDefault) return true;
  if (weaponName.empty()) return false;
  const StoredLoadout stored = ReadStoredLoadout(PurchasedSkinsKey(weaponName));
  const auto& names = stored.data.purchasedSkins;
  return stored.state == StoredLoadout::State::Read && std::find(names.begin(), names.end(), skinName) != names.end();
}

int WeaponModificationSystem::AddPurchasedSkin(std::string_view skinName, bool always) {
  if (assetName.empty() || weaponName.empty()) return -1;
  const std::string key = PurchasedSkinsKey(weaponName);
  StoredLoadout stored = ReadStoredLoadout(key);
  if (stored.state == StoredLoadout::State::Unreadable) {
    engine::Log::Error("[WeaponAttachment] 已购买皮肤记录 " + key + " 无法读取，不写入");
    return -1;
  }
  auto& names = stored.data.purchasedSkins;
  const bool added = std::find(names.begin(), names.end(), skinName) == names.end();
  if (added) names.emplace_back(skinName);
  if (!added && !always) return 0;
  if (!WriteStoredLoadout(key, stored.data)) {
    engine::Log::Error("[WeaponAttachment] 已购买皮肤记录 " + key + " 写入失败");
    return -1;
  }
  return 1;
}

bool WeaponModificationSystem::AddToPurchasedSkins(std::string_view skinName) {
  if (AddPurchasedSkin(skinName, true) < 0) return false;
  engine::Prefs::Save();
  engine::Log::Info("成功添加到已购买皮肤列表: " + std::string(skinName));
  return true;
}

bool WeaponModificationSystem::AddToPurchasedSkinsDirectly(std::string_view skinName) {
  const int result = AddPurchasedSkin(skinName, false);
  if (result < 0) return false;
  if (result > 0) engine::Log::Info("成功添加到已购买皮肤列表（直接）: " + std::string(skinName));
  return true;
}
