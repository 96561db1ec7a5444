// The "武器" window in a match, clicked as a developer clicks it: the switches flip and show their
// state, a table entry comes to hand, and the next match starts with every switch off.
#include "app/weapon_debug_window.h"

#include <gtest/gtest.h>

#include "app/match_scenes.h"
#include "app/pointer_test_support.h"
#include "app/scene_table.h"
#include "economy/fp_weapon_data.h"
#include "engine/core/dev_tools.h"
#include "engine/core/scene_manager.h"
#include "engine/ui/debug_gui.h"
#include "weapons/fp_weapon_controller.h"

namespace app {
namespace {

using engine::DebugGui;
using engine::KeyCode;

// Finds a button by its full label, the part after ## included, and answers false when no such
// button is drawn; the tests use that to check captions. The pointer moves one step before the
// press so that the window has seen it there, and the steps after it let the click act and the new
// caption appear.
bool ClickWindowButton(PointerApp& p, const std::string& label) {
  const std::optional<engine::Vector2> at = DebugGui::ButtonCenter(label);
  if (!at) return false;
  p.app.input().MoveMouse(*at);
  p.app.Step();
  p.app.input().TapKey(KeyCode::Mouse0);
  p.app.Step(3);
  return true;
}

// Loads the match, joins the blue team and frees the cursor. A failed ASSERT in here leaves only
// this helper, so the callers check the controller for themselves.
void OpenMatch(PointerApp& p) {
  ASSERT_TRUE(engine::SceneManager::LoadScene(kTeamDeathmatchSceneName));
  p.app.Step(2);
  ASSERT_TRUE(p.ClickLabelled("蓝队"));
  p.app.StepSeconds(2);
  p.Tap(KeyCode::Escape);  // the cursor free for the window
}

TEST(WeaponDebugWindow, SwitchesFlipAndAnEntryComesToHand) {
  if (!engine::DevTools::Enabled()) GTEST_SKIP() << "the window exists in development builds only";
  PointerApp p;
  OpenMatch(p);
  FP_WeaponController* set = FP_WeaponController::instance;
  ASSERT_TRUE(set);
  // A pointer to member lets one loop check the flags by caption; the bullet speed is a number and
  // is tested apart.
  struct Case {
    const char* caption;
    bool FP_WeaponController::*flag;
  } cases[] = {{"无限子弹", &FP_WeaponController::infiniteAmmo},
               {"无后坐力", &FP_WeaponController::noRecoil},
               {"子弹穿墙", &FP_WeaponController::bulletThroughWall},
               {"无限剑气", &FP_WeaponController::infinitePower},
               {"快速射击", &FP_WeaponController::fastShoot}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    const std::string id = std::string("##") + c.caption;
    EXPECT_FALSE(set->*c.flag) << "off when the match starts";
    ASSERT_TRUE(ClickWindowButton(p, c.caption + std::string(" 关") + id));
    EXPECT_TRUE(set->*c.flag);
    // Had the caption not changed with the flag, no button of this label would be found and the
    // click would fail.
    ASSERT_TRUE(ClickWindowButton(p, c.caption + std::string(" 开") + id)) << "the caption shows the state";
    EXPECT_FALSE(set->*c.flag);
    // The third click leaves the switch on, so that the second match below can show that it starts
    // off again.
    ASSERT_TRUE(ClickWindowButton(p, c.caption + std::string(" 关") + id));
  }
  ASSERT_TRUE(ClickWindowButton(p, "慢速子弹 关##慢速子弹"));
  EXPECT_FLOAT_EQ(set->bulletSpeed, 0.01f);
  ASSERT_TRUE(ClickWindowButton(p, "慢速子弹 开##慢速子弹"));
  EXPECT_FLOAT_EQ(set->bulletSpeed, 1);
  // Left slow for the same reason: the next match must start at 1.
  ASSERT_TRUE(ClickWindowButton(p, "慢速子弹 关##慢速子弹"));

  // A template of its own until the table's templates are built.
  std::shared_ptr<FP_WeaponData> pistol = set->GetWeaponData("M1911");
  ASSERT_TRUE(pistol);
  // A template that is already set stays as it is; otherwise a bare object with an FP_Weapon is
  // enough to be taken in hand.
  if (!pistol->weaponPrefab)
    pistol->weaponPrefab = [](engine::Scene& s, engine::Transform* parent) -> engine::GameObject& {
      auto& go = s.CreateObject("M1911", parent);
      go.AddComponent<FP_Weapon>();
      return go;
    };
  ASSERT_TRUE(ClickWindowButton(p, "M1911"));
  EXPECT_EQ(set->currentWeaponName, "M1911");
  // The right tab shows that the click also switched to the weapon's tab and did not just replace
  // what was in it.
  EXPECT_EQ(set->currentTabIndex, 1);
  ASSERT_TRUE(set->currentWeapon);
  EXPECT_EQ(set->currentWeapon->currentAmmo, set->currentWeapon->maxAmmo) << "filled";

  OpenMatch(p);
  // The scene was loaded anew, so the pointer from the first match must not be used any more.
  set = FP_WeaponController::instance;
  ASSERT_TRUE(set);
  for (const Case& c : cases) EXPECT_FALSE(set->*c.flag) << c.caption << ": never stored";
  EXPECT_FLOAT_EQ(set->bulletSpeed, 1);
}

}  // namespace
}  // namespace app
