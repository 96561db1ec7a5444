/*
 * Loads the zombie scene in a headless app, runs its clock forward and checks the wave director,
 * purse and HUD through their static instances. Those instances are read only after the load and
 * at least one step. The tests share a timeline: the countdown is still running at 3 s and the
 * first wave has begun by 11 s, so the step lengths decide which phase a check sees. The later
 * tests act through the mouse, first on the HUD's buttons and then on the debug window's.
 */
#include "app/zombie_scene.h"

#include <gtest/gtest.h>

#include "ai/soldier/ai.h"
#include "ai/zombies/zombie.h"
#include "ai/zombies/zombie_management.h"
#include "app/pointer_test_support.h"
#include "app/scene_table.h"
#include "engine/core/dev_tools.h"
#include "engine/ui/debug_gui.h"
#include "economy/store/store.h"
#include "engine/core/scene_manager.h"
#include "engine/nav/nav.h"
#include "engine/testing/headless_app.h"
#include "engine/ui/text.h"
#include "match/game.h"
#include "player/player.h"
#include "ui/ui_control.h"

namespace app {
namespace {

using namespace engine;

TEST(ZombieScene, TheFirstWaveWalksInFromTheSpawnPointsAndAKillPaysThePurse) {
  HeadlessApp app;
  RegisterScenes();
  ASSERT_TRUE(SceneManager::LoadScene(kZombieSceneIndex));
  app.Step();
  Game* game = Game::Instance;
  ZombieManagement* director = ZombieManagement::Instance;
  ASSERT_NE(game, nullptr);
  ASSERT_NE(director, nullptr);
  EXPECT_EQ(game->gameMode, Game::GameMode::Zombie);
  EXPECT_EQ(app.scene().name(), "僵尸模式");
  ASSERT_EQ(director->spawnPoints.size(), 8u);
  // Every spawn point has to lie within 1 m of the navigation mesh, in whichever area.
  for (auto& point : director->spawnPoints) {
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::SamplePosition(point->transform().position(), hit, 1.0f, NavMesh::AllAreas))
        << point->name();
  }
  EXPECT_EQ(director->zombiePools.size(), 1u);
  EXPECT_EQ(director->eliteZombiePools.size(), 1u);
  EXPECT_EQ(director->bossZombiePools.size(), 1u);
  app.StepSeconds(2);
  ASSERT_TRUE(game->isOpen());
  EXPECT_TRUE(game->allAIs.empty()) << "the director brings the zombies";
  // Nobody presses skip here, so the countdown must run out by itself within these 11 s in all.
  app.StepSeconds(9);
  EXPECT_EQ(director->currentWave, 1);
  EXPECT_EQ(director->waveText->text(), "第 1 波");
  app.StepSeconds(8);
  ASSERT_GT(director->activeZombies, 0);
  Player* player = Player::instance;
  ASSERT_NE(player, nullptr);
  const Vector3 feet = player->transform().position();
  // front() needs a non-empty list, which the check on activeZombies above stands for.
  Zombie* first = director->zombieList->front()->GetComponent<Zombie>();
  ASSERT_NE(first, nullptr);
  EXPECT_LT(Vec3::Distance(first->transform().position(), feet), 18.0f) << "it walked in";
  // The damage is far beyond a first-wave zombie's health, so one call kills, and the player's
  // receiver goes along with it.
  first->receiver->TakeDamage(100000, nullptr, player->damageable.get(), nullptr);
  ASSERT_NE(store::instance, nullptr);
  // The label is compared whole, so any other payment before this point would break the check.
  EXPECT_EQ(store::instance->coinText->text(), "金币：10 钻石：0");
  // Nine left after one kill means the first wave counts ten.
  EXPECT_EQ(director->remainingZombiesInWave, 9);
  EXPECT_EQ(director->zombieCountText->text(), "剩余 9");
  app.engine().Shutdown();
}

// The countdown frees the pointer: its skip button starts the wave at once.
TEST(ZombieScene, TheSkipButtonIsPressedWithTheMouse) {
  PointerApp p;
  ASSERT_TRUE(SceneManager::LoadScene(kZombieSceneIndex));
  p.app.Step();
  p.app.StepSeconds(3);
  ZombieManagement* director = ZombieManagement::Instance;
  ASSERT_NE(director, nullptr);
  ASSERT_TRUE(director->IsWaitingForNextWave);
  EXPECT_FALSE(PointerApp::CursorHeld());
  ASSERT_TRUE(p.ClickLabelled("跳过"));
  EXPECT_EQ(director->currentWave, 1);
  EXPECT_FALSE(p.Shown("countDownUI"));
}

TEST(ZombieScene, TheEndButtonSettlesTheMatch) {
  PointerApp p;
  ASSERT_TRUE(SceneManager::LoadScene(kZombieSceneIndex));
  p.app.Step();
  // Three seconds in, the countdown still frees the pointer, without which the button could not be
  // clicked.
  p.app.StepSeconds(3);
  ASSERT_FALSE(PointerApp::CursorHeld());
  ASSERT_TRUE(p.ClickLabelled("结束"));
  p.app.StepSeconds(1);
  ASSERT_NE(Game::Instance, nullptr);
  EXPECT_TRUE(Game::Instance->isEnding());
  EXPECT_TRUE(UiControl::Instance->settlementPanel->activeSelf());
}

}  // namespace
}  // namespace app

namespace app {
namespace {

using namespace engine;

// The zombie scene in a development build, two seconds in, with "尸潮调试" open.
struct ZombieDebugWindowTest : ::testing::Test {
  PointerApp p;
  ZombieManagement* director = nullptr;
  void SetUp() override {
    // The skip returns from SetUp and the test body does not run, so no test meets the null
    // director.
    if (!DevTools::Enabled()) GTEST_SKIP() << "the window exists in development builds only";
    ASSERT_TRUE(SceneManager::LoadScene(kZombieSceneIndex));
    p.app.Step(2);
    p.app.StepSeconds(2);
    director = ZombieManagement::Instance;
    ASSERT_NE(director, nullptr);
  }
  // A missing label fails the test but returns from this helper only; the caller's next lines
  // still run.
  void Click(const char* label) {
    const std::optional<Vector2> button = DebugGui::ButtonCenter(label);
    ASSERT_TRUE(button) << label;
    p.app.input().MoveMouse(*button);
    // The pointer rests on the button for two frames before the press, and three more frames pass
    // before the caller checks the result.
    p.app.Step(2);
    p.app.input().TapKey(KeyCode::Mouse0);
    p.app.Step(3);
  }
};

// A click on "跳到此波" starts wave 5 at once, opened by its boss.
TEST_F(ZombieDebugWindowTest, JumpsToAWave) {
  Click("跳到此波");
  EXPECT_EQ(director->currentWave, 5);
  ASSERT_GT(director->activeZombies, 0);
  bool boss = false;
  // An entry may hold an empty reference, so each is tested before its component is read.
  for (const auto& ref : *director->zombieList)
    if (ref.get() && ref->GetComponent<Zombie>()->isBoss) boss = true;
  EXPECT_TRUE(boss);
}

// Five soldiers beside the player, ticked by the director alone, the panel counting the call
// down, and at its end the soldiers gone from the zombies' targets and not reborn.
TEST_F(ZombieDebugWindowTest, CallsTheSupportTeammates) {
  // Hidden before the call, so the panel seen below was opened by the click.
  ASSERT_FALSE(director->supportCountDownUI->activeSelf());
  Click("呼叫支援");
  ASSERT_TRUE(director->isSupporting);
  EXPECT_EQ(director->GetTeammateCount(), 5);
  EXPECT_EQ(director->aiList.size(), 5u);
  EXPECT_TRUE(director->supportCountDownUI->activeSelf());
  EXPECT_TRUE(Game::Instance->allAIs.empty()) << "only the director ticks them";
  p.app.StepSeconds(1.2);
  EXPECT_EQ(director->supportCountDownText->text(), "58s");
  // With the 1.2 s above this makes 61.2 s, past the end of the call.
  p.app.StepSeconds(60);
  EXPECT_TRUE(director->aiList.empty());
  EXPECT_EQ(director->GetTeammateCount(), 0);
  // The flag and the panel are checked only after this further wait, not at the moment the list
  // empties.
  p.app.StepSeconds(2.5);
  EXPECT_FALSE(director->isSupporting);
  EXPECT_FALSE(director->supportCountDownUI->activeSelf());
  p.app.StepSeconds(1);  // past the soldiers' rebirth time
  EXPECT_TRUE(Game::Instance->allAIs.empty());
  // Searching the scene finds soldiers that neither list holds, which the empty lists alone would
  // not rule out.
  EXPECT_TRUE(p.app.scene().FindObjectsOfType<AI>(true).empty());
}

}  // namespace
}  // namespace app
