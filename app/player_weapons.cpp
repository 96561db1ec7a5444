#include "app/player_weapons.h"

#include "app/weapon_debug_window.h"
#include "economy/fp_weapon_data.h"
#include "engine/core/event.h"
#include "online/mods/mod_ui.h"
#include "online/mods/weapon_mod.h"
#include "player/fp_camera_look.h"
#include "ui/hit_feedback.h"
#include "weapons/damage/bullet_hole_pool.h"
#include "weapons/damage/knifet_hole_pool.h"
#include "weapons/fp_weapon_controller.h"
#include "weapons/weapon_templates.h"

namespace app {

namespace {

// Each weapon the set makes shows the last enabled mod of its name once, on its own mounts.
class WeaponModMounting : public engine::Component {
 public:
  engine::EventToken made;

  static void Mount(FP_Weapon& weapon) {
    if (!weapon.weaponData) return;
    auto& mod = weapon.gameObject().AddComponent<WeaponMod>();
    mod.weaponName = weapon.weaponData->weaponName;
    mod.weaponBodTransform = weapon.bodyMount;
    mod.magazineTransform = weapon.magazineMount;
    mod.defaultCollider = weapon.modelRenderers;
    mod.LoadMod();
  }
};

}  // namespace

FP_WeaponController& AddPlayerWeapons(engine::Scene& scene, PlayerRig& rig) {
  auto& set = rig.body->AddComponent<FP_WeaponController>();
  // The weapons are held at the aim node, which aiming moves to the sights.
  if (engine::GameObject* aim = rig.weaponAim) {
    set.weaponHolder = *aim;
    set.aimTransform = *aim;
    set.defaultPosition = aim->transform().localPosition();
  }
  GiveFeedbackSounds(set);
  scene.CreateObject("BulletHoles").AddComponent<BulletHolePool>();
  scene.CreateObject("KnifeCuts").AddComponent<KnifetHolePool>();
  scene.CreateObject("BmobUi").AddComponent<BmobUi>().Hide();
  // This scene's mod library: it loads the enabled mods as it wakes.
  scene.CreateObject("ModUi").AddComponent<ModUi>();
  auto& mounting = rig.body->AddComponent<WeaponModMounting>();
  mounting.made = set.onWeaponMade.Subscribe([](FP_Weapon& weapon) { WeaponModMounting::Mount(weapon); });
  rig.body->AddComponent<WeaponDebugWindow>();
  return set;
}

}  // namespace app
