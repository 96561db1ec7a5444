/*
 * Drives a real controller, pool and Game through simulated frames and checks wave counts,
 * payment, spawn times, the ending and resets. The fixture builds the arena once per test;
 * Controller adds a controller with its lists already filled, Run lets time pass and KillOne
 * reports deaths through the normal damage path. Tests that loop over cases destroy their
 * controller at the end of each case and return the pool's zombies at the start of the next,
 * because the scene is shared between cases.
 */
#include "ai/zombies/zombie_wave_controller.h"

#include <gtest/gtest.h>

#include "ai/zombies/zombie.h"
#include "ai/zombies/zombie_test_fixture.h"
#include "match/session/configuration.h"

namespace {

using engine::Vector3;
using zombie_test::Arena;

struct WaveControllerTest : Arena {
  ZombiePool* pool = nullptr;
  ZombieWaveController* controller = nullptr;
  Game* game = nullptr;

  WaveControllerTest() {
    Bake();
    Player({0, 0, 0});
    pool = &Pool(ZombieKind::Ordinary, 10, "WalkerPool");
    game = &app.scene().CreateObject("Game").AddComponent<Game>();
    game->gameMode = MatchGameMode::Zombie;
  }
  // The pointer is static and would otherwise outlive the scene object it points to and reach the
  // next test.
  ~WaveControllerTest() override { configuration::instance = nullptr; }

  // A controller with the walker pool and two spawn points; it starts on the next frame.
  ZombieWaveController& Controller(std::vector<ZombieWave> waves, bool loop = false) {
    auto& go = app.scene().CreateObject("Waves");
    // Awake reads the waves and the pool list, so the object stays inactive until both are set.
    go.SetActive(false);
    auto& c = go.AddComponent<ZombieWaveController>();
    c.waves = std::move(waves);
    c.loopWaves = loop;
    c.zombiePoolList = {{"walker", *pool}, {"", *pool}};
    for (const Vector3& p : {Vector3(10, 0, 0), Vector3(-10, 0, 0)}) {
      auto& sp = app.scene().CreateObject("SpawnPoint");
      sp.transform().SetPosition(p);
      c.spawnPoint.push_back(sp);
    }
    c.enemyList->push_back(*player);
    go.SetActive(true);
    controller = &c;
    return c;
  }
  // Skips zombies that are already over, since a dead one may still be listed as active. It
  // returns right after the kill, so the loop never goes on over a list that the death may have
  // changed.
  void KillOne() {
    ASSERT_FALSE(pool->activeZombies.empty());
    for (auto& z : pool->activeZombies)
      if (z.get() && !z->over) return Kill(*z, player);
    FAIL() << "no living zombie";
  }
  static ZombieWave Wave(const char* name, std::vector<ZombieWaveItem> groups, int reward = 20, int simple = 10) {
    ZombieWave w;
    w.waveName = name;
    w.zombieCount = 99;  // authored values are recomputed
    // The run times below are built around these 5 seconds: 4.8 falls just short of the next wave,
    // and 5.5 and 6 fall past it.
    w.waveInterval = 5;
    w.zombieTypes = std::move(groups);
    w.rewardDiamond = reward;
    w.simpleDiamond = simple;
    return w;
  }
};

TEST_F(WaveControllerTest, AWaveCountsItsGroupsAndEndsAtItsLastDeathPayingOnce) {
  struct Case {
    int difficulty;
    int paid;
  };
  const Case cases[] = {{0, 10}, {1, 20}, {2, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.difficulty);
    auto& cfg = app.scene().CreateObject("configuration").AddComponent<configuration>();
    configuration::instance = &cfg;
    cfg.difficulty = c.difficulty;
    pool->ReturnAllZombies();
    diamonds = 0;
    // The five spawns come at about 0, 0.1, 0.2, 0.3 and 0.4 s, so all are out after the one
    // second below.
    auto& ctl = Controller({Wave("A", {{"walker", 3, 0, 0.1f, 0}, {"walker", 2, 1, 0.1f, 0}}), Wave("B", {})});
    Run(1);
    EXPECT_EQ(ctl.waves[0].zombieCount, 5);
    EXPECT_EQ(ctl.GetCurrentWaveInfo(), "第 1 波：A\n剩余僵尸：5/5");
    for (int i = 0; i < 4; ++i) KillOne();
    EXPECT_TRUE(ctl.isWaveActive);
    EXPECT_EQ(ctl.GetCurrentWaveInfo(), "第 1 波：A\n剩余僵尸：1/5");
    KillOne();
    EXPECT_FALSE(ctl.isWaveActive);
    EXPECT_EQ(diamonds, c.paid);
    // Wave B starts about 5 s after the last death and then waits its own 5 s, so after 6 s the
    // index is still 1.
    Run(6);
    EXPECT_EQ(ctl.currentWaveIndex, 1);
    EXPECT_EQ(diamonds, c.paid) << "a wave without zombies pays nothing";
    ctl.gameObject().scene().DestroyImmediate(ctl.gameObject());
    cfg.gameObject().scene().DestroyImmediate(cfg.gameObject());
  }
}

TEST_F(WaveControllerTest, GroupsSpawnAtTheirSpacingAndAPauseDelaysEveryLaterSpawn) {
  struct Case {
    double pauseAt, pauseFor;
    std::vector<double> spawns;
  };
  // Unpaused, the third spawn at 2 is followed by its spawn interval of 1 and the group interval
  // of 2, giving 5. A pause from 1.5 to 5.5 leaves half a second of the second wait, so the third
  // spawn comes at 6 and the last at 9.
  const Case cases[] = {{-1, 0, {0, 1, 2, 5}}, {1.5, 4, {0, 1, 6, 9}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pauseAt);
    pool->ReturnAllZombies();
    auto& ctl = Controller({Wave("A", {{"walker", 3, 0, 1, 2}, {"walker", 1, 1, 1, 2}})});
    app.Step(1, zombie_test::kFrame);  // the controller starts: t = 0
    std::vector<double> seen;
    int out = 0;
    for (int f = 0; f <= 11 * 60; ++f) {
      const double t = f * zombie_test::kFrame;
      if (c.pauseAt >= 0) Game::Stop = t >= c.pauseAt && t < c.pauseAt + c.pauseFor;
      // Nobody is killed here, so a growing active count marks a spawn.
      if (pool->GetActiveZombieCount() > out) {
        out = pool->GetActiveZombieCount();
        seen.push_back(t);
      }
      app.Step(1, zombie_test::kFrame);
    }
    Game::Stop = false;
    ASSERT_EQ(seen.size(), c.spawns.size());
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(seen[i], c.spawns[i], 0.1) << i;
    ctl.gameObject().scene().DestroyImmediate(ctl.gameObject());
  }
}

TEST_F(WaveControllerTest, AfterTheLastWaveTheMatchEndsOnceOrTheListStartsAgain) {
  struct Case {
    bool loop;
  };
  // The ending stays for the fixture: the loop first.
  for (const Case c : {Case{true}, Case{false}}) {
    SCOPED_TRACE(c.loop);
    pool->ReturnAllZombies();
    logs.clear();
    auto& ctl = Controller({Wave("A", {{"walker", 1, 0, 0, 0}})}, c.loop);
    Run(0.5);
    KillOne();
    Run(4.8);
    EXPECT_FALSE(game->isEnding());
    // 4.8 + 0.4 = 5.2 s after the death, just past the interval.
    Run(0.4);
    EXPECT_EQ(game->isEnding(), !c.loop);
    // Ten more seconds give the second road time to arrive; the message must still appear only
    // once. In the loop case the new zombie is left alive, so wave 0 stays active.
    Run(10);
    EXPECT_EQ(LogCount("所有波次已完成！"), c.loop ? 0 : 1);
    if (c.loop) {
      EXPECT_EQ(ctl.currentWaveIndex, 0);
      EXPECT_TRUE(ctl.isWaveActive);
    }
    ctl.gameObject().scene().DestroyImmediate(ctl.gameObject());
  }
}

TEST_F(WaveControllerTest, AnEmptyListStartsNothing) {
  auto& ctl = Controller({});
  Run(2);
  EXPECT_EQ(ctl.currentWaveIndex, -1);
  EXPECT_EQ(ctl.GetCurrentWaveInfo(), "未开始");
  EXPECT_EQ(pool->GetActiveZombieCount(), 0);
}

// A group without a pool can never die, so it is not waited for.
TEST_F(WaveControllerTest, AGroupWithoutAPoolIsNotWaitedFor) {
  auto& ctl = Controller({Wave("A", {{"walker", 2, 0, 0, 0}, {"runner", 3, 0, 0, 0}}), Wave("B", {{"walker", 1}})});
  Run(0.5);
  // Only the 2 walkers are waited for; the 3 runners have no pool.
  EXPECT_EQ(ctl.zombiesRemaining, 2);
  EXPECT_EQ(LogCount("未找到类型为 runner 的僵尸池！"), 1);
  KillOne();
  KillOne();
  EXPECT_FALSE(ctl.isWaveActive);
  Run(5.5);
  EXPECT_EQ(ctl.currentWaveIndex, 1);
}

// A zombie returned by a reset and handed out again is counted by its new wave only.
TEST_F(WaveControllerTest, AZombieResetAndReusedCountsOnce) {
  auto& ctl = Controller({Wave("A", {{"walker", 2, 0, 0, 0}})});
  Run(0.5);
  ctl.ResetWaves();
  Run(0.5);
  EXPECT_EQ(ctl.zombiesRemaining, 2);
  KillOne();
  // If the first run's subscription were still held, a reused zombie's single death would take the
  // count from 2 to 0.
  EXPECT_EQ(ctl.zombiesRemaining, 1);
}

}  // namespace
