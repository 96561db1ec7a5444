#include "app/zombie_scene.h"

#include <gtest/gtest.h>

#include "ai/zombies/zombie.h"
#include "ai/zombies/zombie_management.h"
#include "app/pointer_test_support.h"
#include "app/scene_table.h"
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
  app.StepSeconds(9);
  EXPECT_EQ(director->currentWave, 1);
  EXPECT_EQ(director->waveText->text(), "第 1 波");
  app.StepSeconds(8);
  ASSERT_GT(director->activeZombies, 0);
  Player* player = Player::instance;
  ASSERT_NE(player, nullptr);
  const Vector3 feet = player->transform().position();
  Zombie* first = director->zombieList->front()->GetComponent<Zombie>();
  ASSERT_NE(first, nullptr);
  EXPECT_LT(Vec3::Distance(first->transform().position(), feet), 18.0f) << "it walked in";
  first->receiver->TakeDamage(100000, nullptr, player->damageable.get(), nullptr);
  ASSERT_NE(store::instance, nullptr);
  EXPECT_EQ(store::instance->coinText->text(), "金币：10 钻石：0");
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
