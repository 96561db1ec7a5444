/*
 * Plays the test course headlessly through simulated input and checks movement, cursor, weapons
 * and the touch controls. The fixture builds a complete scene for each test, and the tests then
 * place the player, press and release inputs, step time and read the game's singletons. Positions
 * in the tests are tied to the course's layout: the floor's top is y = 1, its far edge z = 16 and
 * the target row z = 10.
 */
#include "app/test_map_scene.h"

#include <gtest/gtest.h>

#include "app/scene_table.h"
#include "engine/core/scene_manager.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/platform/prefs.h"
#include "engine/render/render.h"
#include "engine/testing/headless_app.h"
#include "engine/ui/ui_system.h"
#include "player/fp_controller.h"
#include "player/player.h"
#include "ui/input_config_manager.h"
#include "match/game.h"
#include "weapons/damage/bullet_hole_pool.h"
#include "weapons/damage/grenade_projectile.h"
#include "weapons/damage/idamageable.h"
#include "weapons/damage/knifet_hole_pool.h"
#include "weapons/fp_weapon_controller.h"

namespace app {
namespace {

using namespace engine;

// Member order matters: members are destroyed in reverse, so the physics world outlives the app
// and the UI that were set up on it.
class TestMapTest : public ::testing::Test {
 protected:
  // A value below 0 writes no preference. The order is needed: physics must be current and the
  // preference stored before the scene is built, as the build creates bodies and the input
  // manager. The ten steps let the player settle on the floor.
  explicit TestMapTest(int storedInputMode = -1) {
    PhysicsWorld::SetCurrent(&world);
    PhysicsWorld::Install(app.engine());
    if (storedInputMode >= 0) Prefs::SetInt("InputMode", storedInputMode);
    Screen::SetSize(1920, 1080);
    ui.Install(app.engine());
    BuildTestMapScene(app.scene());
    app.Step(10);
  }
  // The engine shuts down while the world is still current; the pointer is cleared after that so
  // it does not dangle into the next test.
  ~TestMapTest() override {
    app.engine().Shutdown();
    PhysicsWorld::SetCurrent(nullptr);
  }
  Vector3 Feet() const { return Player::instance->transform().position(); }

  PhysicsWorld world;
  HeadlessApp app;
  UiSystem ui;
};

// At x = -5.5 the shot passes between the targets at -6.5 and -4.5 and flies on to the stone wall
// at z = 12.
TEST_F(TestMapTest, TheLaneIsShotAtWithTheLoadoutsRifleAndKnifed) {
  FP_WeaponController* set = FP_WeaponController::instance;
  ASSERT_NE(set, nullptr);
  const char* tabs[] = {"HK-416", "M1911", "Grenade", "军用匕首"};
  for (int tab = 0; tab < 4; ++tab) {
    EXPECT_EQ(set->weaponTabs[tab].weaponName, tabs[tab]);
    EXPECT_TRUE(set->weaponTabs[tab].weapon) << tabs[tab] << " is made from its template";
  }
  ASSERT_EQ(set->currentWeaponName, "HK-416");
  // Between two targets, facing the stone wall behind them.
  FP_Controller::instance->PlaceAt({-5.5f, 1.02f, 6});
  app.StepSeconds(1);
  ASSERT_EQ(Cursor::lockState(), CursorLockMode::Locked);
  app.input().PressMouse(0);
  app.Step();
  app.input().ReleaseMouse(0);
  app.StepSeconds(0.3);
  EXPECT_EQ(set->currentWeapon->shotCount, 1);
  EXPECT_EQ(BulletHolePool::Instance->visibleCount(0), 1u) << "a hole in the wall";

  // Up to a target with the knife: the blow lands on it.
  set->SwitchToTab(3, true);
  app.StepSeconds(0.6);
  FP_Controller::instance->PlaceAt({-4.5f, 1.02f, 8.8f});
  app.StepSeconds(0.5);
  IDamageable* target = nullptr;
  // The third target stands at x = -8.5 + 2 * 2 = -4.5. Targets are 2 m apart, so a tolerance of
  // 0.1 can match just one of the row.
  for (IDamageable* d : app.scene().FindObjectsOfType<IDamageable>())
    if (d->name() == "Target" && glm::length(d->transform().position() - Vector3(-4.5f, 1, 10)) < 0.1f) target = d;
  ASSERT_NE(target, nullptr);
  // Read before the blow, so the check needs no knowledge of the target's full health or the
  // knife's damage.
  const float health = target->health;
  app.input().PressMouse(0);
  app.Step();
  app.input().ReleaseMouse(0);
  app.Step();
  EXPECT_LT(target->health, health);
  app.StepSeconds(0.17);  // the hit sound follows 0.15 s after the blow
  EXPECT_EQ(app.audio().CountPlaying("hit_marker"), 1) << "the hit is heard";
}

TEST_F(TestMapTest, AGrenadeThrownAtTheRowKnocksTargetsDown) {
  FP_WeaponController* set = FP_WeaponController::instance;
  ASSERT_NE(set, nullptr);
  set->SwitchToTab(2, true);
  FP_Controller::instance->PlaceAt({-4.5f, 1.02f, 5});
  app.StepSeconds(1);
  ASSERT_EQ(set->currentWeaponName, "Grenade");
  // The counter is static, so the test compares with its value before the throw and does not
  // assume 0.
  const int kills = Game::KillCount;
  app.input().PressMouse(0);
  app.Step();
  app.input().ReleaseMouse(0);
  // Checked one step after the press, long before the fuse ends, while the projectile is still in
  // the scene.
  ASSERT_EQ(app.scene().FindObjectsOfType<GrenadeProjectile>().size(), 1u);
  EXPECT_EQ(set->currentWeapon->currentAmmo, 0) << "the loaded one is spent";
  app.StepSeconds(3.5);  // its fuse
  EXPECT_GT(Game::KillCount, kills) << "the blast knocked targets down";
}

// Stores input mode 1 before the scene is built, so the course starts in touch mode and not by a
// later switch.
class TouchTestMapTest : public TestMapTest {
 protected:
  TouchTestMapTest() : TestMapTest(1) {}
};

TEST_F(TestMapTest, IsInTheSceneTable) {
  RegisterScenes();
  EXPECT_NE(SceneManager::FindEntry(kTestMapSceneName), nullptr);
}

// W moves along +z. The jump is sampled after 0.25 s, when the feet must be over 0.6 m above the
// floor, and again a second later, back on it.
TEST_F(TestMapTest, ThePlayerStandsWalksAndJumpsOnTheFloor) {
  ASSERT_NE(Player::instance, nullptr);
  ASSERT_NE(InputConfigManager::Instance, nullptr);
  EXPECT_TRUE(FP_Controller::instance->isGrounded());
  EXPECT_NEAR(Feet().y, 1, 0.1f) << "on the voxel floor";
  EXPECT_EQ(Cursor::lockState(), CursorLockMode::Locked) << "mouse-and-keyboard mode holds the cursor";
  const Vector3 start = Feet();
  app.input().PressKey(KeyCode::W);
  app.StepSeconds(1);
  app.input().ReleaseKey(KeyCode::W);
  EXPECT_GT(Feet().z - start.z, 3);
  app.input().TapKey(KeyCode::Space);
  app.StepSeconds(0.25);
  EXPECT_GT(Feet().y, 1.6f);
  app.StepSeconds(1);
  EXPECT_NEAR(Feet().y, 1, 0.1f);
}

TEST_F(TestMapTest, EscapeFreesTheCursorAndAClickHoldsIt) {
  app.input().TapKey(KeyCode::Escape);
  app.Step();
  EXPECT_EQ(Cursor::lockState(), CursorLockMode::None);
  app.input().PressMouse(0);
  app.Step();
  app.input().ReleaseMouse(0);
  EXPECT_EQ(Cursor::lockState(), CursorLockMode::Locked);
}

// One second of walking covers the 1.5 m to the edge, and the next three leave time for the fall
// and the return. Height 1 shows the player is on the floor again, and the z bound that this is
// not at the edge.
TEST_F(TestMapTest, FallingOffTheEdgePutsThePlayerBack) {
  FP_Controller::instance->PlaceAt({0.5f, 1.02f, 14.5f});  // 1.5 m from the far edge
  app.StepSeconds(0.5);
  app.input().PressKey(KeyCode::W);
  app.StepSeconds(1);
  app.input().ReleaseKey(KeyCode::W);
  app.StepSeconds(3);
  EXPECT_NEAR(Feet().y, 1, 0.1f);
  EXPECT_LT(Feet().z, 15.1f);
}

// Positions are in pixels of the 1920 x 1080 screen set by the fixture. Pressing at y = 300 and
// dragging to 500 pushes the stick up, which walks the player along +z.
TEST_F(TouchTestMapTest, TheMouseDrivesTheTouchControlsAsOneFinger) {
  ASSERT_TRUE(InputConfigManager::Instance->IsTouchMode());
  EXPECT_NE(Cursor::lockState(), CursorLockMode::Locked) << "the touch mode leaves the cursor free";
  GameObject* controls = app.scene().FindObject("HUD/TouchControls");
  ASSERT_NE(controls, nullptr);
  const Vector3 start = Feet();
  app.input().MoveMouse({320, 300});  // the joystick, bottom left
  app.Step();
  app.input().PressMouse(0);
  app.Step();
  app.input().MoveMouse({320, 500});
  app.StepSeconds(1);
  app.input().ReleaseMouse(0);
  app.Step(3);
  EXPECT_GT(Feet().z - start.z, 2.5f);
  // Taken three steps after the release, so the last of the motion does not count as drift.
  const Vector3 stopped = Feet();
  app.StepSeconds(0.3);
  EXPECT_NEAR(Feet().z, stopped.z, 0.05f) << "let go, the stick returns";
}

}  // namespace
}  // namespace app
