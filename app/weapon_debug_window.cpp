/*
 * Draws a window whose buttons act directly on the current FP_WeaponController, equipping weapons
 * from its table or flipping its switches. Nothing is copied here: each caption is made from the
 * controller's present values, and the instance is looked up on every draw, so the window stays
 * blank while there is none.
 */
#include "app/weapon_debug_window.h"

#include <string>

#include "economy/fp_weapon_data.h"
#include "engine/core/dev_tools.h"
#include "engine/ui/debug_gui.h"
#include "weapons/fp_weapon_controller.h"

namespace app {

using engine::DebugGui;

namespace {

constexpr float kSlowBulletSpeed = 0.01f;

// A toggling switch: the caption shows its state; answers whether it was clicked.
bool Switch(const char* caption, bool on) {
  // The state is part of the full label, as in "慢速子弹 关##慢速子弹", so a button has to be looked up by
  // its present state.
  return DebugGui::Button(std::string(caption) + (on ? " 开" : " 关") + "##" + caption);
}

}  // namespace

void WeaponDebugWindow::Start() {
  if (!engine::DevTools::Enabled()) return;
  window_ = DebugGui::AddWindow("武器", [this] { Draw(); }, {1000, 20}, true);
}

void WeaponDebugWindow::Draw() {
  FP_WeaponController* set = FP_WeaponController::instance;
  if (!set) return;
  DebugGui::Text("当前: " + set->currentWeaponName);
  for (const auto& d : set->weaponsData.weaponDatas) {
    // The null test must stay first, since the button's caption is read from the entry.
    if (!d || !DebugGui::Button(d->weaponName)) continue;
    // The replacement leaves the tab's weapon out of hand; the switch takes the new one.
    if (set->ReplaceCurrentWeapon(d->weaponName, true, nullptr))
      set->SwitchToTab(FP_WeaponController::TabOfType(d->weaponType), true);
  }
  DebugGui::Separator();
  if (Switch("无限子弹", set->infiniteAmmo)) set->infiniteAmmo = !set->infiniteAmmo;
  if (Switch("无后坐力", set->noRecoil)) set->noRecoil = !set->noRecoil;
  if (Switch("子弹穿墙", set->bulletThroughWall)) set->bulletThroughWall = !set->bulletThroughWall;
  // Any speed other than 1 counts as slow, so a click then goes back to 1 and the next one to
  // 0.01.
  const bool slow = set->bulletSpeed != 1;
  if (Switch("慢速子弹", slow)) set->bulletSpeed = slow ? 1.0f : kSlowBulletSpeed;
  if (Switch("无限剑气", set->infinitePower)) set->infinitePower = !set->infinitePower;
  if (Switch("快速射击", set->fastShoot)) set->fastShoot = !set->fastShoot;
}

}  // namespace app
