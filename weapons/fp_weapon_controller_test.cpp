// The least weapon set as the player's input reaches it: fire, aim and reload from the mouse and
// the R key, the lean handed to the look, and the pause and control lock that stop them.
#include "weapons/fp_weapon_controller.h"

#include <gtest/gtest.h>

#include "player/player_test_fixture.h"

using engine::KeyCode;
using playertest::PlayerFixture;

namespace {

class WeaponSetTest : public PlayerFixture {
 protected:
  void SetUp() override {
    Floor();
    rig = Spawn();
    set = &rig.body->AddComponent<FP_WeaponController>();
    weapon = &scene().CreateObject("Rifle").AddComponent<FP_Weapon>();
    set->currentWeapon = *weapon;
    app.Step();
  }
  PlayerRig rig;
  FP_WeaponController* set = nullptr;
  FP_Weapon* weapon = nullptr;
};

TEST_F(WeaponSetTest, MouseButtonsFireAndAim) {
  EXPECT_EQ(FP_WeaponController::instance, set);
  input().PressMouse(0);
  app.Step();
  EXPECT_TRUE(set->isFiring);
  EXPECT_FALSE(weapon->isAim);
  input().ReleaseMouse(0);
  input().PressMouse(1);
  app.Step();
  EXPECT_FALSE(set->isFiring);
  EXPECT_TRUE(weapon->isAim);
  input().ReleaseMouse(1);
  app.Step();
  EXPECT_FALSE(weapon->isAim);
}

TEST_F(WeaponSetTest, ReloadTakesFromTheReserve) {
  struct Case {
    int current, total, magazine;
    int afterCurrent, afterTotal;
  };
  const Case cases[] = {{5, 100, 30, 30, 75}, {5, 10, 30, 15, 0}, {30, 10, 30, 30, 10}, {0, 0, 30, 0, 0}};
  for (const Case& k : cases) {
    weapon->currentAmmo = k.current;
    weapon->totalAmmo = k.total;
    weapon->magazineSize = k.magazine;
    input().TapKey(KeyCode::R);
    app.Step(2);
    EXPECT_EQ(weapon->currentAmmo, k.afterCurrent) << k.current << "/" << k.total;
    EXPECT_EQ(weapon->totalAmmo, k.afterTotal);
  }
}

TEST_F(WeaponSetTest, PauseAndControlLockStopTheRequests) {
  for (int lock = 0; lock < 2; ++lock) {
    SCOPED_TRACE(lock);
    if (lock == 0) Game::Stop = true;
    else set->SetEnabled(false);
    input().PressMouse(0);
    app.Step();
    EXPECT_FALSE(set->isFiring);
    input().ReleaseMouse(0);
    Game::Stop = false;
    set->SetEnabled(true);
    app.Step();
  }
  Game::Stop = Game::toolStop = true;
  input().PressMouse(0);
  app.Step();
  EXPECT_TRUE(set->isFiring) << "a tool pause leaves the weapon working";
}

}  // namespace
