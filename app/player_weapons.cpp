#include "app/player_weapons.h"

#include "player/fp_camera_look.h"
#include "ui/hit_feedback.h"
#include "weapons/damage/bullet_hole_pool.h"
#include "weapons/damage/knifet_hole_pool.h"
#include "weapons/fp_weapon_controller.h"

namespace app {

FP_WeaponController& AddPlayerWeapons(engine::Scene& scene, PlayerRig& rig) {
  auto& set = rig.body->AddComponent<FP_WeaponController>();
  if (rig.look && rig.look->pitchNode) set.weaponHolder = rig.look->pitchNode;
  scene.CreateObject("BulletHoles").AddComponent<BulletHolePool>();
  scene.CreateObject("KnifeCuts").AddComponent<KnifetHolePool>();
  scene.CreateObject("BmobUi").AddComponent<BmobUi>().Hide();
  return set;
}

}  // namespace app
