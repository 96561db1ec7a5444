/*
 * Takes the instances ModUi makes for a weapon, keeps the last and fits it to the weapon. LoadMod
 * picks and replaces, then ShowMod parents the instance, moves its gun body and magazine to the
 * mounts and hides the stock renderers. Destroyed objects linger until the frame ends, so code in
 * the same frame can still find them.
 */
#include "online/mods/weapon_mod.h"

#include "engine/anim/anim.h"
#include "engine/render/components.h"
#include "online/mods/mod_item.h"
#include "online/mods/mod_ui.h"

void WeaponMod::LoadMod() {
  ModUi* library = ModUi::Instance();
  if (!library) return;
  auto made = library->LoadAndInstantiateModsByWeaponType(weaponName, std::nullopt, 2);
  // With no instance the method returns before it changes anything, so the stock renderers stay as
  // they are.
  if (made.empty()) return;
  // Only what is mounted stays: the other instances and the previous mount go at the frame's end.
  for (size_t i = 0; i + 1 < made.size(); ++i) engine::Destroy(*made[i]);
  if (engine::GameObject* previous = modPrefab.get()) engine::Destroy(*previous);
  modPrefab = made.back();
  ShowMod(*made.back());
}

void WeaponMod::ShowMod(engine::GameObject& instance) {
  instance.transform().SetParent(&transform(), true);
  instance.SetActive(true);
  for (int i = 0; i < instance.transform().childCount(); ++i) {
    engine::GameObject& child = instance.transform().GetChild(i)->gameObject();
    // The first child with this name is switched off. A gun body inside it shows again because it
    // is moved out to the mount below.
    if (child.name() == "Shake") {
      child.SetActive(false);
      break;
    }
  }
  if (auto* animator = instance.GetComponent<engine::Animator>()) animator->SetEnabled(false);
  // Without a ModItem no part is moved, yet the stock renderers are still hidden at the end.
  if (auto* item = instance.GetComponent<ModItem>()) {
    if (engine::GameObject* arms = item->arms.get()) engine::Destroy(*arms);
    auto mount = [](engine::GameObject* part, const char* name, engine::Transform* under) {
      if (!part) return;
      part->SetName(name);
      // With no mount the part has its new name but stays where it was in the instance.
      if (!under) return;
      part->transform().SetParent(under, false);
      part->transform().SetLocalPosition({0, 0, 0});
      part->transform().SetLocalRotation(engine::Quat::identity);
    };
    auto at = [](const engine::Ref<engine::GameObject>& m) { return m ? &m->transform() : nullptr; };
    mount(item->gunBody.get(), "枪身位置", at(weaponBodTransform));
    mount(item->magazine.get(), "弹夹位置", at(magazineTransform));
  }
  for (auto& r : defaultCollider)
    if (engine::Renderer* renderer = r.get()) renderer->SetEnabled(false);
}
