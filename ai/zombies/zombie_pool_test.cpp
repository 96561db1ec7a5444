/*
 * Checks how ZombiePool circulates its copies and what state a copy is in when handed out. Each
 * test builds its pools through the fixture's Pool, then compares the pointers GetZombie gives
 * with the sizes of the ready queue and the active list. Pointer equality is what shows that a
 * copy was reused and not made anew.
 */
#include "ai/zombies/zombie_pool.h"

#include <gtest/gtest.h>

#include <memory>

#include "ai/zombies/zombie.h"
#include "ai/zombies/zombie_test_fixture.h"
#include "match/session/configuration.h"

namespace {

using engine::Vector3;
using zombie_test::Arena;

struct ZombiePoolTest : Arena {
  ZombiePoolTest() { Bake(); }
};

TEST_F(ZombiePoolTest, ARequestBeyondTheQueueMakesOneMoreCopyThatStaysInCirculation) {
  ZombiePool& pool = Pool();
  EXPECT_EQ(pool.zombiePool.size(), 20u);
  std::vector<Zombie*> out;
  // The pool starts with 20, so the 21st request finds the queue empty and makes a copy, which
  // later joins the queue with the others.
  for (int i = 0; i < 21; ++i) out.push_back(pool.GetZombie({0, 0, 0}));
  for (Zombie* z : out) ASSERT_NE(z, nullptr);
  EXPECT_TRUE(pool.zombiePool.empty());
  EXPECT_EQ(pool.GetActiveZombieCount(), 21);
  pool.ReturnAllZombies();
  EXPECT_EQ(pool.GetActiveZombieCount(), 0);
  EXPECT_EQ(pool.zombiePool.size(), 21u);
  for (Zombie* z : out) EXPECT_FALSE(z->gameObject().activeSelf());
}

TEST_F(ZombiePoolTest, TheFirstReturnedIsTheFirstHandedOutAgain) {
  ZombiePool& pool = Pool(ZombieKind::Ordinary, 2);
  Zombie* a = pool.GetZombie({0, 0, 0});
  Zombie* b = pool.GetZombie({1, 0, 0});
  // Returned in the opposite order to the one they were handed out in, so the queue holds b, then
  // a, and a last-in-first-out pool would fail.
  pool.ReturnZombie(*b);
  pool.ReturnZombie(*a);
  EXPECT_EQ(pool.GetZombie({0, 0, 0}), b);
  EXPECT_EQ(pool.GetZombie({0, 0, 0}), a);
}

// Returning twice or to a pool that did not hand it out must not queue a copy twice: it would be
// handed to two spawns at once.
TEST_F(ZombiePoolTest, AZombieReturnedTwiceOrToTheWrongPoolIsQueuedOnce) {
  ZombiePool& pool = Pool(ZombieKind::Ordinary, 1);
  ZombiePool& other = Pool(ZombieKind::Ordinary, 0, "Other");
  Zombie* z = pool.GetZombie({0, 0, 0});
  pool.ReturnZombie(*z);
  pool.ReturnZombie(*z);
  other.ReturnZombie(*z);
  EXPECT_EQ(pool.zombiePool.size(), 1u);
  EXPECT_TRUE(other.zombiePool.empty());
  EXPECT_EQ(pool.GetZombie({0, 0, 0}), z);
  // The single copy is out again by now, so this request must make a new one; a doubly queued z
  // would show up here.
  EXPECT_NE(pool.GetZombie({0, 0, 0}), z);
}

TEST_F(ZombiePoolTest, TheDifficultyPicksTheBaseFigures) {
  struct Case {
    int difficulty;  // -1: no set-up
    float health;
    int coins;
    float attack;
  };
  const Case cases[] = {{-1, 100, 10, 10}, {0, 100, 10, 10}, {1, 300, 4, 25}, {2, 300, 4, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.difficulty);
    configuration* cfg = nullptr;
    if (c.difficulty >= 0) {
      cfg = &app.scene().CreateObject("configuration").AddComponent<configuration>();
      configuration::instance = cfg;
      cfg->difficulty = c.difficulty;
    } else {
      configuration::instance = nullptr;
    }
    ZombiePool& pool = Pool(ZombieKind::Ordinary, 1);
    // Set after the pool has made its copy: the figures are read at each GetZombie, so the change
    // still counts.
    pool.hardConfig = {300, 4, 25};
    Zombie* z = pool.GetZombie({0, 0, 0});
    EXPECT_FLOAT_EQ(z->health, c.health);
    EXPECT_EQ(z->coinNum, c.coins);
    EXPECT_FLOAT_EQ(z->attackDamage, c.attack);
    // The receiver must carry the new health too, which shows that the reset ran after the figures
    // were written.
    EXPECT_FLOAT_EQ(z->receiver->health, c.health);
    EXPECT_FLOAT_EQ(z->receiver->maxHealth, c.health);
    configuration::instance = nullptr;
  }
}

// A reused zombie must start from its new spawn point, never from where it died.
TEST_F(ZombiePoolTest, AReusedZombieWalksFromItsNewSpawnPoint) {
  ZombiePool& pool = Pool(ZombieKind::Ordinary, 1);
  Zombie* z = pool.GetZombie({-10, 0, -10});
  Run(0.2);
  pool.ReturnZombie(*z);
  Player({12, 0, 12});
  auto list = std::make_shared<DamageableList>();
  list->push_back(*player);
  Zombie* again = pool.GetZombie({10, 0, 10});
  ASSERT_EQ(again, z);
  again->enemyList = list;
  Run(0.5);
  const Vector3 at = again->transform().position();
  // The two spawn points lie about 28 m apart, so a body still at its old place would miss this
  // bound by far.
  EXPECT_LT(engine::Vec3::Distance(at, {10, 0, 10}), 1.5f) << at.x << " " << at.z;
  EXPECT_TRUE(again->IsAgentActive());
}

}  // namespace
