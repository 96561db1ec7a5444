#include "ai/zombies/zombie.h"

#include <gtest/gtest.h>

#include <memory>

#include "ai/bodies/ragdoll_controller.h"
#include "ai/zombies/zombie_test_fixture.h"
#include "engine/core/time.h"

namespace {

using engine::Vector3;
using zombie_test::Arena;
namespace Vec3 = engine::Vec3;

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

namespace {

struct ZombieHitTest : ZombieTest {
  // Pushes a zombie standing at z 9.5 toward a wall whose face is at z 10.8, raised before or
  // after the bake; answers the gap between the face and the body's axis.
  float PushTowardAWall(bool baked) {
    if (baked) Wall({0, 1.5f, 11}, {6, 3, 0.4f});
    Zombie& z = Setup({0, 0, 9.5f});
    if (!baked) Wall({0, 1.5f, 11}, {6, 3, 0.4f});
    engine::Physics::SyncTransforms();
    z.speed = 0;
    z.ResetZombie();
    Run(0.2);
    z.Knockback(5, {0, 0, 8});
    Run(0.5);
    return 10.8f - z.transform().position().z;
  }
};

// The slow lasts 0.2 s of game time at any frame rate and takes the speed to the modifier + 0.2.
TEST_F(ZombieHitTest, AHitSlowsForAFifthOfASecondAtAnyFrameRate) {
  struct Case {
    float modifier, fraction;
    int fps;
  };
  const Case cases[] = {{0, 0.2f, 60}, {0.5f, 0.7f, 90}, {0.8f, 1.0f, 120}};
  Zombie& z = Setup({0, 0, 10});
  z.canBeSlowed = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fps);
    z.onHitSlowFactorModifier = c.modifier;
    const double frame = 1.0 / c.fps;
    app.Step(3, frame);
    z.receiver->TakeDamage(1, nullptr, player, nullptr);
    EXPECT_NEAR(z.agent->speed(), z.speed * c.fraction, 1e-4f);
    z.receiver->TakeDamage(1, nullptr, player, nullptr);  // neither deeper nor longer
    double slowed = 0;
    while (z.isSlowed && slowed < 1) {
      app.Step(1, frame);
      slowed += frame;
    }
    EXPECT_NEAR(slowed, 0.2, 1.5 * frame);
    EXPECT_FALSE(z.isSlowed);
    EXPECT_FLOAT_EQ(z.currentSpeed, z.speed);
  }
}

TEST_F(ZombieHitTest, TheLowHealthLookShowsAtTwoHundredAndGoesAtDeath) {
  Zombie& z = Setup({0, 0, 10});
  auto& look = app.scene().CreateObject("LowHp", &z.transform());
  look.SetActive(false);
  z.lowHpRenderer = look;
  struct Case {
    float health;
    bool shown;
  };
  for (const Case c : {Case{201, false}, Case{200, true}, Case{0, false}}) {
    SCOPED_TRACE(c.health);
    look.SetActive(false);
    z.receiver->health = c.health + 1;
    z.receiver->TakeDamage(1, nullptr, player, nullptr);
    EXPECT_EQ(look.activeSelf(), c.shown);
  }
  EXPECT_TRUE(z.over);
}

// A blast pushes the body straight away from it, farther and longer for a stronger blast.
TEST_F(ZombieHitTest, AKnockbackMovesByItsForceInItsTime) {
  struct Case {
    float force;
    double seconds;
  };
  const Case cases[] = {{2, 0.32}, {0.3f, 0.08}};
  Zombie& z = Setup({0, 0, 8});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.force);
    z.speed = 0;
    z.ResetZombie();
    Run(0.2);
    const Vector3 before = z.transform().position();
    z.Knockback(c.force, before - Vector3(0, 0, 1));
    EXPECT_FALSE(z.agent->enabled()) << "the agent rests while the body flies";
    Run(c.seconds - 0.02);
    EXPECT_TRUE(z.knockingBack());
    Run(0.05);
    EXPECT_FALSE(z.knockingBack());
    EXPECT_NEAR(z.transform().position().z - before.z, c.force, 0.06f);
    EXPECT_NEAR(z.transform().position().x, before.x, 0.02f);
    EXPECT_TRUE(z.agent->enabled());
  }
}

// A wall the mesh was baked with ends the push where the mesh ends, short of the wall.
TEST_F(ZombieHitTest, AKnockbackStopsWhereTheMeshEndsBeforeAWall) {
  const float gap = PushTowardAWall(true);
  EXPECT_GE(gap, 0.35f);
  EXPECT_LE(gap, 0.8f);
}

// One raised after the bake (a new block) is found by the body's own sweep, which stops 0.05 m
// short of it.
TEST_F(ZombieHitTest, AKnockbackStopsShortOfAWallRaisedAfterTheBake) {
  EXPECT_NEAR(PushTowardAWall(false), 0.35f + Zombie::kWallMargin, 0.02f);
}

// A death during the push leaves the body where it was; the corpse never gets its agent back.
TEST_F(ZombieHitTest, ADeathDuringAKnockbackLeavesTheCorpsesAgentOff) {
  Zombie& z = Setup({0, 0, 8});
  Run(0.2);
  int deaths = 0;
  auto token = z.OnZombieDeath.Subscribe([&](Zombie&) { ++deaths; });
  z.Knockback(2, z.transform().position() - Vector3(0, 0, 1));
  Run(0.1);
  Kill(z, player);
  const Vector3 at = z.transform().position();
  Run(0.5);
  EXPECT_EQ(deaths, 1);
  EXPECT_FALSE(z.agent->enabled());
  EXPECT_LT(Vec3::Distance(z.transform().position(), at), 0.01f);
  Run(3);
  EXPECT_FALSE(z.gameObject().activeSelf()) << "back in its pool";
  ASSERT_EQ(pool->GetZombie({5, 0, 5}), &z);
  EXPECT_TRUE(z.IsAgentActive()) << "a new life walks again";
}

TEST_F(ZombieHitTest, ADeadZombieFallsAsARagdollAndStandsAgainWhenReused) {
  Zombie& z = Setup({0, 0, 8});
  auto* ragdoll = z.GetComponent<RagdollController>();
  ASSERT_NE(ragdoll, nullptr);
  Run(0.2);
  Kill(z, player);
  EXPECT_TRUE(ragdoll->IsRagdollActive());
  Run(3.1);
  ASSERT_EQ(pool->GetZombie({5, 0, 5}), &z);
  EXPECT_FALSE(ragdoll->IsRagdollActive());
}

}  // namespace

namespace {

struct ZombieSensesTest : ZombieTest {
  IDamageable& Mate(const char* name, const Vector3& at) {
    auto& go = app.scene().CreateObject(name);
    go.transform().SetPosition(at);
    auto& r = go.AddComponent<IDamageable>();
    r.team = IDamageable::Team::Blue;
    list->push_back(r);
    return r;
  }
};

// A locking zombie keeps the one it locked onto while it lives within 200 m; another takes the
// nearest at every choice.
TEST_F(ZombieSensesTest, ALockingZombieKeepsItsTarget) {
  Zombie& z = Setup({0, 0, 10});
  IDamageable& twin = Mate("Twin", {0, 0, 0});  // as near as the player: the earlier entry wins
  struct Case {
    float lockChance;
    bool keepsPlayer;
  };
  for (const Case c : {Case{1, true}, Case{0, false}}) {
    SCOPED_TRACE(c.lockChance);
    player->transform().SetPosition({0, 0, 0});
    twin.transform().SetPosition({0, 0, 0});
    z.lockOnTargetProbability = c.lockChance;
    z.ResetZombie();
    Run(0.1);
    ASSERT_EQ(z.target.get(), player);
    twin.transform().SetPosition({0, 0, 8});  // now the nearer one
    Run(0.6);
    EXPECT_EQ(z.target.get(), c.keepsPlayer ? player : &twin);
  }
  // Locked, but 200 m away: the nearest is chased, the lock kept for when it comes back.
  z.lockOnTargetProbability = 1;
  player->transform().SetPosition({0, 0, 0});
  twin.transform().SetPosition({0, 0, 0});
  z.ResetZombie();
  Run(0.1);
  ASSERT_EQ(z.lockedTarget.get(), player);
  player->transform().SetPosition({0, 0, 210});
  twin.transform().SetPosition({0, 0, 8});
  Run(0.6);
  EXPECT_EQ(z.target.get(), &twin);
  EXPECT_EQ(z.lockedTarget.get(), player);
  // A dead locked target is let go.
  player->health = 0;
  Run(0.6);
  EXPECT_EQ(z.lockedTarget.get(), &twin);
}

// A target it has no way to beyond 4 m makes it wait 1, 2, 3 and 3 s between tries.
TEST_F(ZombieSensesTest, NoWayToTheTargetBacksOffLongerEachTime) {
  Zombie& z = Setup({0, 0, 10});
  player->transform().SetPosition({0, 0, 40});  // off the floor: no mesh near it
  std::vector<double> waits;
  double last = z.nextPathRetryTime;
  for (int i = 0; i < 12 * 60 && waits.size() < 4; ++i) {
    app.Step(1, zombie_test::kFrame);
    if (z.nextPathRetryTime != last) {
      waits.push_back(z.nextPathRetryTime - engine::Time::timeAsDouble());
      last = z.nextPathRetryTime;
    }
  }
  ASSERT_EQ(waits.size(), 4u);
  const double expected[] = {1, 2, 3, 3};
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(waits[i], expected[i], 0.02) << i;
  // A way again resets the count.
  player->transform().SetPosition({0, 0, 0});
  Run(7);  // the last wait runs out first
  EXPECT_EQ(z.failedPathCount, 0);
  EXPECT_LT(engine::Vec3::Distance(z.transform().position(), {0, 0, 0}), 2.5f);
}

}  // namespace
