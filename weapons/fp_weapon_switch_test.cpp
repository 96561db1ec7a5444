// Switching tabs: the refusals, the switch lock, the input it holds back, a reload it cancels, and
// the set-up from the stored choices with their defaults.
#include <gtest/gtest.h>

#include "economy/fp_weapon_data.h"
#include "economy/log_capture.h"
#include "engine/platform/prefs.h"
#include "player/player_test_fixture.h"
#include "weapons/fp_weapon.h"
#include "weapons/fp_weapon_controller.h"

using playertest::PlayerFixture;

namespace {

class WeaponSwitchTest : public PlayerFixture {
 protected:
  static std::shared_ptr<FP_WeaponData> Data(const char* name) {
    auto d = std::make_shared<FP_WeaponData>();
    d->weaponName = name;
    return d;
  }
  void SetUp() override {
    Floor();
    rig = Spawn();
    set = &rig.body->AddComponent<FP_WeaponController>();
    set->weaponsData.weaponDatas = {Data("AK47"), Data("Glock"), Data("Grenade"), Data("Knife")};
    Store({"AK47", "Glock", "", "Knife"});
    set->InitializeWeapons();
    app.StepSeconds(1);
  }
  static void Store(std::array<const char*, 4> names) {
    for (int tab = 0; tab < 4; ++tab) engine::Prefs::SetString(FP_WeaponController::kTabKeys[tab], names[tab]);
  }
  FP_Weapon* Tab(int i) { return set->weaponTabs[i].weapon.get(); }
  PlayerRig rig;
  FP_WeaponController* set = nullptr;
};

TEST_F(WeaponSwitchTest, RefusalsTheLockAndTheEmptyTab) {
  ASSERT_EQ(set->currentTabIndex, 0);
  struct Case {
    int tab;
    bool force;
    double waitBefore;
    int expectTab;
    const char* why;
  } cases[] = {
      {7, true, 1, 0, "out of range"},
      {-1, true, 1, 0, "out of range"},
      {0, false, 1, 0, "the current tab"},
      {1, false, 1, 1, "a switch"},
      {3, false, 0.2, 1, "within the switch time"},
      {3, true, 0, 3, "forced during a switch"},
      {0, false, 0.45, 3, "the forced switch restarted the lock"},
      {0, false, 0.1, 0, "the lock is over"},
      {2, true, 1, 0, "an empty tab only logs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    app.StepSeconds(c.waitBefore);
    LogCapture log;
    set->SwitchToTab(c.tab, c.force);
    EXPECT_EQ(set->currentTabIndex, c.expectTab);
    EXPECT_EQ(set->currentWeapon.get(), Tab(c.expectTab));
    EXPECT_EQ(set->currentWeaponName, set->weaponTabs[c.expectTab].weaponName);
    if (c.tab == 2) EXPECT_TRUE(log.Has("无效的武器ID:  在武器槽 2"));
    for (int t : {0, 1, 3}) EXPECT_EQ(Tab(t)->gameObject().activeSelf(), t == c.expectTab) << t;
  }
  set->SwitchToTab(1);
  app.StepSeconds(0.45);
  EXPECT_TRUE(set->isSwitching) << "until 0.5 s after the switch";
  app.StepSeconds(0.1);
  EXPECT_FALSE(set->isSwitching);
}

TEST_F(WeaponSwitchTest, WhileSwitchingTheInputWaitsAndAReloadIsDropped) {
  FP_Weapon* rifle = Tab(0);
  rifle->maxAmmo = 30;
  rifle->currentAmmo = 3;
  rifle->totalAmmo = 90;
  ASSERT_TRUE(rifle->Reload());
  set->SwitchToTab(1);
  EXPECT_FALSE(rifle->isReloading);
  app.StepSeconds(3);
  EXPECT_EQ(rifle->currentAmmo, 3) << "nothing moved";
  set->SwitchToTab(0);
  input().PressMouse(1);
  app.Step();
  EXPECT_FALSE(rifle->isAim) << "aim input waits for the switch";
  app.StepSeconds(0.6);
  EXPECT_TRUE(rifle->isAim);
  input().ReleaseMouse(1);
}

TEST_F(WeaponSwitchTest, ASwitchToAWeaponThatIsGoneKeepsTheOldOne) {
  engine::Destroy(Tab(1)->gameObject());
  app.Step();
  set->weaponTabs[1].weapon = {};
  set->weaponTabs[1].weaponName = "Glock";
  LogCapture log;
  set->SwitchToTab(1, true);
  EXPECT_EQ(set->currentTabIndex, 0);
  EXPECT_EQ(set->currentWeapon.get(), Tab(0));
  EXPECT_TRUE(Tab(0)->gameObject().activeSelf());
}

TEST_F(WeaponSwitchTest, SetUpTakesTheStoredChoicesOrTheDefaultsAndTheFirstOfTheOrder) {
  struct Case {
    std::array<const char*, 4> stored;  // nullptr: never stored
    std::array<const char*, 4> tabs;
    int inHand;
  } cases[] = {
      {{nullptr, nullptr, nullptr, nullptr}, {"M3A1冲锋枪", "M1911", "", "军用匕首"}, 0},
      {{"无此武器", nullptr, nullptr, nullptr}, {"", "M1911", "", "军用匕首"}, 1},
      {{"", "", "震撼弹", "军用匕首"}, {"", "", "震撼弹", "军用匕首"}, 3},  // melee before special
      {{"", "", "震撼弹", ""}, {"", "", "震撼弹", ""}, 2},
  };
  set->weaponsData = {};  // the shipped table
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inHand);
    for (int tab = 0; tab < 4; ++tab) {
      if (c.stored[tab]) engine::Prefs::SetString(FP_WeaponController::kTabKeys[tab], c.stored[tab]);
      else engine::Prefs::DeleteKey(FP_WeaponController::kTabKeys[tab]);
    }
    set->InitializeWeapons();
    for (int tab = 0; tab < 4; ++tab) EXPECT_EQ(set->weaponTabs[tab].weaponName, c.tabs[tab]) << tab;
    EXPECT_EQ(set->currentTabIndex, c.inHand);
    ASSERT_TRUE(set->currentWeapon);
    EXPECT_EQ(set->currentWeaponName, c.tabs[c.inHand]);
  }
}

}  // namespace
