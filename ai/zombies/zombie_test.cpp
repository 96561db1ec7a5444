#include "ai/zombies/zombie.h"

#include <gtest/gtest.h>

#include <memory>

#include "ai/zombies/zombie_test_fixture.h"

namespace {

using engine::Vector3;
using zombie_test::Arena;

struct ZombieTest : Arena {
  std::shared_ptr<DamageableList> list = std::make_shared<DamageableList>();
  ZombiePool* pool = nullptr;

  // A zombie at `at` facing the player at the origin; the wall, when asked, stands between.
  Zombie& Setup(const Vector3& at, bool wall = false) {
    if (wall) Wall({0, 1.5f, at.z / 2}, {4, 3, 0.3f});
    Bake();
    Player({0, 0, 0});
    list->push_back(*player);
    pool = &Pool(ZombieKind::Ordinary, 1);
    Zombie* z = pool->GetZombie(at);
    z->enemyList = list;
    return *z;
  }
};

// Within 1.2 x reach squared (2.19 m at reach 2) it strikes; just beyond it walks on.
TEST_F(ZombieTest, ItStrikesOnlyWithinReach) {
  Zombie& z = Setup({0, 0, 2.15f});
  z.speed = 0;  // it stays where it stands
  z.ResetZombie();
  Run(0.3);
  EXPECT_EQ(z.currentState, Zombie::ZombieState::Attack);
  EXPECT_LT(player->health, 100);
  const float after = player->health;
  z.transform().SetPosition({0, 0, 2.25f});
  z.agent->Warp({0, 0, 2.25f});
  Run(1.5);
  EXPECT_EQ(z.currentState, Zombie::ZombieState::Chase);
  EXPECT_FLOAT_EQ(player->health, after);
}

TEST_F(ZombieTest, AWallOnTheMapLayerBlocksTheBlow) {
  Zombie& z = Setup({0, 0, 2.1f}, true);
  z.speed = 0;
  z.ResetZombie();
  Run(2);
  EXPECT_FLOAT_EQ(player->health, 100);
}

TEST_F(ZombieTest, BeyondReachItWalksToTheTargetAndThenStrikes) {
  Zombie& z = Setup({0, 0, 10});
  Run(0.5);
  EXPECT_EQ(z.currentState, Zombie::ZombieState::Chase);
  EXPECT_FLOAT_EQ(player->health, 100);
  Run(4);
  EXPECT_LT(engine::Vec3::Distance(z.transform().position(), {0, 0, 0}), 2.3f);
  EXPECT_LT(player->health, 100);
}

TEST_F(ZombieTest, TheBodyGoesBackToItsPoolAfterThreeSecondsOfUnpausedTime) {
  struct Case {
    float pause;
    double back;
  };
  const Case cases[] = {{0, 3}, {10, 13}};
  Zombie& z = Setup({0, 0, 10});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pause);
    if (!z.gameObject().activeSelf()) {
      ASSERT_EQ(pool->GetZombie({0, 0, 10}), &z);
    }
    Kill(z);
    Run(1);
    Game::Stop = c.pause > 0;
    Run(c.pause);
    Game::Stop = false;
    Run(c.back - c.pause - 1 - 0.1);
    EXPECT_TRUE(z.gameObject().activeSelf());
    Run(0.2);
    EXPECT_FALSE(z.gameObject().activeSelf());
    EXPECT_EQ(pool->zombiePool.size(), 1u);
  }
}

TEST_F(ZombieTest, AKillPaysTheKillerItsShare) {
  struct Case {
    int coinNum;
    bool byPlayer;
    int paid;
  };
  const Case cases[] = {{10, true, 10}, {10, false, 5}, {3, false, 1}, {1, false, 0}};
  Zombie& z = Setup({0, 0, 10});
  auto& mate = app.scene().CreateObject("Mate").AddComponent<IDamageable>();
  mate.team = IDamageable::Team::Blue;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coinNum * 10 + c.byPlayer);
    if (!z.gameObject().activeSelf()) pool->ReturnAllZombies();
    Zombie* life = pool->GetZombie({0, 0, 10});
    life->coinNum = c.coinNum;
    coins = 0;
    Kill(*life, c.byPlayer ? player : &mate);
    EXPECT_EQ(coins, c.paid);
    pool->ReturnAllZombies();
  }
  // No attacker pays nothing and still tells of the death.
  Zombie* life = pool->GetZombie({0, 0, 10});
  int deaths = 0;
  auto token = life->OnZombieDeath.Subscribe([&](Zombie&) { ++deaths; });
  coins = 0;
  life->Over();
  EXPECT_EQ(coins, 0);
  EXPECT_EQ(deaths, 1);
}

// A reused zombie carries no last hit of its earlier life, so a death by nobody pays nobody.
TEST_F(ZombieTest, AReusedZombieCarriesNoLastHitOfItsEarlierLife) {
  Zombie& z = Setup({0, 0, 10});
  z.receiver->TakeDamage(10, nullptr, player, nullptr);
  ASSERT_EQ(z.receiver->enemy.get(), player);
  pool->ReturnZombie(z);
  Zombie* again = pool->GetZombie({0, 0, 10});
  ASSERT_EQ(again, &z);
  EXPECT_EQ(again->receiver->enemy.get(), nullptr);
  EXPECT_FLOAT_EQ(again->receiver->health, again->health);
  coins = 0;
  again->Over();
  EXPECT_EQ(coins, 0);
}

}  // namespace
