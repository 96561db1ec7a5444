/*
 * Checks the wave director by running it in a small scene frame by frame and reading its counters,
 * labels and log. DirectorTest builds a full director with a pool, spawn points and labels;
 * SnapshotTest starts from an inactive object and calls the recording directly. Many tests begin
 * with Run(10.05), which passes the 10 s initial countdown, so wave 1 has just begun with its
 * first batch out. Others call RestoreWaveState, which starts the wave inside the call, so the
 * result can be read without running a frame.
 */
#include "ai/zombies/zombie_management.h"

#include <gtest/gtest.h>

#include "ai/zombies/zombie.h"
#include "ai/zombies/zombie_test_fixture.h"
#include "engine/core/format.h"
#include "engine/core/time.h"
#include "engine/ui/text.h"
#include "match/session/interface_sounds.h"

namespace {

using engine::Vector3;
using zombie_test::Arena;

// Up to wave 24 target and raw count agree; from wave 25 the limit of 280 cuts in, as 286 becomes
// 280.
TEST(ZombieWaveFigures, TheTargetAndTheStrengthGrowWithTheWave) {
  struct Case {
    int wave, target, raw;
    float strength;
  };
  // A raw count of -1 means it is not checked for that wave.
  const Case cases[] = {{1, 10, 10, 1.0f},      {2, 12, 12, 1.08f},    {3, 13, 13, 1.1664f},  {5, 17, 17, 1.3605f},
                        {6, 20, 20, 1.4693f},   {9, 31, 31, 1.8509f},  {10, 35, 35, 1.999f},  {15, 71, 71, 2.9372f},
                        {20, 142, 142, 4.3157f}, {24, 249, 249, 5.8715f}, {25, 280, 286, 6.3412f}, {30, 280, 576, 9.3173f},
                        {100, 280, -1, 2037}};
  // No scene is needed: the figures depend on the settings' default values alone.
  ZombieManagement defaults;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wave);
    EXPECT_EQ(defaults.TargetCountForWave(c.wave), c.target);
    if (c.raw >= 0) {
      EXPECT_EQ(ZombieManagement::RawTargetCount(c.wave, 10, 1.15f), c.raw);
    }
    // The tolerance is relative, 0.1 % of the expected value, because the factor runs from 1 to
    // about 2037.
    EXPECT_NEAR(ZombieManagement::StatMultiplier(c.wave, 1.08f), c.strength, c.strength * 1e-3f);
  }
}

// The arena with a player at the origin and one director. The pointers are filled by Director(),
// so a test must call it before it uses them or Living().
struct DirectorTest : Arena {
  engine::GameObject* directorObject = nullptr;
  ZombieManagement* director = nullptr;
  engine::Text* waveText = nullptr;
  engine::Text* countText = nullptr;
  engine::Text* countdownText = nullptr;
  engine::GameObject* countdownPanel = nullptr;
  engine::GameObject* skip = nullptr;
  int clicks = 0;

  DirectorTest() {
    Wall({0, 1, 6}, {6, 2, 0.5f});
    Bake();
    Player({0, 0, 0});
    // Counts the click sounds, which show whether a skip was accepted.
    InterfaceSounds::click = [this] { ++clicks; };
  }
  // The hook is static and its lambda holds `this`, so it must not outlive the fixture.
  ~DirectorTest() override { InterfaceSounds::click = {}; }

  engine::Text& Label(const char* name) {
    auto& go = app.scene().CreateObject(name);
    return go.AddComponent<engine::Text>();
  }
  // A director with one ordinary pool and four spawn points 12 m out; it starts on the next frame.
  ZombieManagement& Director(bool withPool = true) {
    auto& go = app.scene().CreateObject("ZombieManagement");
    // Kept inactive while it is set up, so that Awake and Start find the finished settings when
    // SetActive(true) comes below.
    go.SetActive(false);
    auto& d = go.AddComponent<ZombieManagement>();
    // Without a pool SpawnZombie returns false at its first test, which the time limit test relies
    // on.
    if (withPool) d.zombiePools = {Pool()};
    const Vector3 points[] = {{12, 0, 0}, {-12, 0, 0}, {0, 0, 12}, {0, 0, -12}};
    for (const Vector3& p : points) {
      auto& sp = app.scene().CreateObject("SpawnPoint");
      sp.transform().SetPosition(p);
      d.spawnPoints.push_back(sp);
    }
    waveText = &Label("WaveText");
    countText = &Label("CountText");
    countdownText = &Label("CountDownText");
    countdownPanel = &app.scene().CreateObject("CountDownUI");
    countdownPanel->SetActive(false);
    skip = &app.scene().CreateObject("Skip");
    d.waveText = *waveText;
    d.zombieCountText = *countText;
    d.countDownText = *countdownText;
    d.countDownUI = *countdownPanel;
    d.skipButton = *skip;
    // The player is put in the director's shared enemy list, which each released zombie is given.
    d.enemyList->push_back(*player);
    go.SetActive(true);
    directorObject = &go;
    director = &d;
    return d;
  }
  // Reads zombieList, so a zombie that has died is no longer in the result: its death took it off
  // the list.
  std::vector<Zombie*> Living() const {
    std::vector<Zombie*> out;
    for (auto& r : *director->zombieList)
      if (r.get()) out.push_back(r->GetComponent<Zombie>());
    return out;
  }
  // Living() returns its own vector, so the deaths can shorten zombieList without upsetting this
  // loop.
  void KillAll() {
    for (Zombie* z : Living()) Kill(*z, player);
  }
};

TEST_F(DirectorTest, TheInitialCountdownCountsDownAndTheFirstWaveStarts) {
  Director();
  std::vector<std::string> shown;
  // The limit of 11 * 60 frames ends the loop even if the wave never starts; the checks below then
  // fail instead of the test hanging.
  for (int i = 0; i < 11 * 60 && director->currentWave == 0; ++i) {
    app.Step(1, zombie_test::kFrame);
    // Keeps a text when it differs from the last one. This comes before the wave check, so the
    // final 0, written in the frame that starts wave 1, is caught as well.
    if (shown.empty() || shown.back() != countdownText->text()) shown.push_back(countdownText->text());
    if (director->currentWave == 0) {
      EXPECT_TRUE(director->IsWaitingForNextWave);
      // The panel and the remaining count take turns: the count is hidden while the countdown
      // shows.
      EXPECT_FALSE(countText->gameObject().activeSelf());
    }
  }
  const std::vector<std::string> expected = {"10", "9", "8", "7", "6", "5", "4", "3", "2", "1", "0"};
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(director->currentWave, 1);
  EXPECT_EQ(waveText->text(), "第 1 波");
  EXPECT_TRUE(countText->gameObject().activeSelf());
  EXPECT_FALSE(countdownPanel->activeSelf());
  EXPECT_FALSE(director->IsWaitingForNextWave);
  EXPECT_EQ(director->currentWaveTargetCount, 10);
  EXPECT_EQ(LogCount("第1波开始 - 目标数量：10, 当前显示：10"), 1);
  // Both numbers are 10 here, because wave 1 lies below the limit.
  EXPECT_EQ(LogCount("第1波：计算目标数量=10, 限制后=10"), 1);
}

TEST_F(DirectorTest, APauseStandsTheCountdownStill) {
  Director();
  Run(3);
  const std::string before = countdownText->text();
  Game::Stop = true;
  // Twice the whole countdown; if paused time counted, wave 1 would have begun by now.
  Run(20);
  EXPECT_EQ(countdownText->text(), before);
  EXPECT_EQ(director->currentWave, 0);
  Game::Stop = false;
  // 3 s before the pause and 7.5 s after it make 10.5 s, just past the 10 s countdown.
  Run(7.5);
  EXPECT_EQ(director->currentWave, 1);
  // One line each, although the pause lasted many frames, since the director logs the change and
  // not the state.
  EXPECT_EQ(LogCount("ZombieManagement: 暂停僵尸管理系统"), 1);
  EXPECT_EQ(LogCount("ZombieManagement: 恢复僵尸管理系统"), 1);
}

// Releasing in batches of 1-3 with pauses of 1-6 s; the wave waits for every death, then counts
// its interval down; with two waves allowed no third starts.
TEST_F(DirectorTest, TheLoopWaitsForTheReleasingThenTheDeathsThenTheInterval) {
  Director();
  // Can be set after Director(), as WaveLoop reads it when a wave is about to start.
  director->maxWaves = 2;
  director->waveInterval = 20;
  Run(10.05);
  ASSERT_EQ(director->currentWave, 1);
  int spawnedBefore = 0;
  for (int i = 0; i < 60 * 60 && director->spawning(); ++i) {
    app.Step(1, zombie_test::kFrame);
    const int step = director->spawnedThisWave - spawnedBefore;
    // A batch comes out within one frame while the crowd is below the cap, so one frame adds at
    // most maxZombiesPerBatch, 3.
    EXPECT_LE(step, 3);
    spawnedBefore = director->spawnedThisWave;
  }
  EXPECT_EQ(director->spawnedThisWave, 10);
  EXPECT_EQ(director->activeZombies, 10);
  // Nothing has died yet, so the label still shows the full target after ten releases.
  EXPECT_EQ(countText->text(), "剩余 10");
  Run(5);
  EXPECT_FALSE(director->IsWaitingForNextWave) << "the living zombies hold the wave";
  KillAll();
  EXPECT_EQ(director->remainingZombiesInWave, 0);
  EXPECT_EQ(countText->text(), "剩余 0");
  Run(0.1);
  EXPECT_TRUE(director->IsWaitingForNextWave);
  // With the 0.1 s before it this makes 19.9 s of the 20 s interval, still wave 1; the next 0.3 s
  // carries it past the end.
  Run(19.8);
  EXPECT_EQ(director->currentWave, 1);
  Run(0.3);
  EXPECT_EQ(director->currentWave, 2);
  // 10 * 1.15 = 11.5, rounded to 12.
  EXPECT_EQ(director->currentWaveTargetCount, 12);
  while (director->spawning()) Run(1);
  KillAll();
  // Longer than the 20 s interval, so the loop has come round to its limit test and ended there,
  // with one log line.
  Run(25);
  EXPECT_EQ(director->currentWave, 2);
  EXPECT_EQ(LogCount("游戏结束：已达到最大波次"), 1);
}

// One death counts once, however many times it is reported.
TEST_F(DirectorTest, ADeathCountsOnce) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, as the lambdas below capture nothing.
    void (*afterDeath)(Zombie&, IDamageable*);
  };
  const Case cases[] = {
      {"Over again", [](Zombie& z, IDamageable*) { z.Over(); }},
      {"a hit after death", [](Zombie& z, IDamageable* p) { z.receiver->TakeDamage(50, nullptr, p, nullptr); }},
      {"a blast on several parts",
       [](Zombie& z, IDamageable* p) {
         for (auto* part : z.gameObject().GetComponentsInChildren<IDamageable>())
           if (part != z.receiver.get()) part->TakeDamage(500, nullptr, p, nullptr);
       }},
  };
  Director();
  // A batch of exactly three gives one zombie for each case, all out as soon as wave 1 starts.
  director->maxZombiesPerBatch = director->minZombiesPerBatch = 3;
  Run(10.05);
  ASSERT_EQ(director->activeZombies, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The values are read anew for each case, so a case is judged by its own single death.
    const int active = director->activeZombies, remaining = director->remainingZombiesInWave,
              dead = director->deadCountThisWave, purse = coins;
    Zombie* z = Living().front();
    Kill(*z, player);
    c.afterDeath(*z, player);
    EXPECT_EQ(director->activeZombies, active - 1);
    EXPECT_EQ(director->remainingZombiesInWave, remaining - 1);
    EXPECT_EQ(director->deadCountThisWave, dead + 1);
    // The reward is paid once too: 10 coins for the kill and none for the repeated report.
    EXPECT_EQ(coins, purse + 10);
  }
}

// Guards the subscription across pooling: if the one from the first life stayed, the second death
// would be counted twice.
TEST_F(DirectorTest, AReusedZombieCountsOnlyItsNewDeath) {
  Director();
  director->maxZombiesPerBatch = director->minZombiesPerBatch = 1;
  director->minSpawnPause = director->maxSpawnPause = 1;
  // A pool of one makes the next zombie the same object. The pool can be replaced here because
  // SpawnZombie looks it up at each release, and the first comes after the countdown.
  director->zombiePools = {Pool(ZombieKind::Ordinary, 1, "OnePool")};
  Run(10.05);
  ASSERT_EQ(director->activeZombies, 1);
  Zombie* first = Living().front();
  Kill(*first, player);
  Run(3.2);  // its body goes back to the pool
  EXPECT_FALSE(first->gameObject().activeSelf());
  // Waits at most 15 s for the object to come out again; the assertion after it tells a timeout
  // from a reuse.
  for (int i = 0; i < 30 && !first->gameObject().activeSelf(); ++i) Run(0.5);
  ASSERT_TRUE(first->gameObject().activeSelf());
  ASSERT_FALSE(first->over);
  // Read after the reuse, so the first death is already in the numbers.
  const int dead = director->deadCountThisWave;
  const int active = director->activeZombies;
  Kill(*first, player);
  EXPECT_EQ(director->deadCountThisWave, dead + 1);
  EXPECT_EQ(director->activeZombies, active - 1);
}

TEST_F(DirectorTest, ABossPaysDiamondsByTheWave) {
  struct Case {
    int wave, diamonds;
  };
  // 80 % of the wave, at least 5: wave 5 gives 4 and is raised to 5, wave 10 gives 8 and wave 20
  // gives 16.
  const Case cases[] = {{5, 5}, {10, 8}, {20, 16}};
  Director();
  director->bossZombiePools = {Pool(ZombieKind::Boss, 1, "BossPool")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wave);
    diamonds = 0;
    // The boss takes the first slot and is out when the call returns, so no frame is run before
    // looking for it.
    director->RestoreWaveState(c.wave, 0);
    Zombie* boss = nullptr;
    for (Zombie* z : Living())
      if (z->isBoss) boss = z;
    ASSERT_NE(boss, nullptr) << "the boss opens its wave";
    Kill(*boss, player);
    EXPECT_EQ(diamonds, c.diamonds);
    EXPECT_EQ(LogCount(engine::Format("Boss死亡，奖励{0}钻石，当前波次：{1}", c.diamonds, c.wave)), 1);
  }
}

TEST_F(DirectorTest, SkipActsOnWhatIsRunning) {
  // During the initial countdown: wave 1 starts in the next frame.
  Director();
  Run(2);
  director->SkipCurrentWave();
  EXPECT_EQ(clicks, 1);
  app.Step(1, zombie_test::kFrame);
  // One frame for the countdown to see the request, with a second as a margin.
  app.Step(1, zombie_test::kFrame);
  EXPECT_EQ(director->currentWave, 1);
  EXPECT_FALSE(countdownPanel->activeSelf());
  // While releasing: the rest is dropped from the wave, which still waits for the released ones.
  director->minZombiesPerBatch = director->maxZombiesPerBatch = 2;
  Run(0.5);
  ASSERT_TRUE(director->spawning());
  // The first batch; wave 1 had already drawn it before the batch size was set to 2.
  const int released = director->spawnedThisWave;
  ASSERT_GT(released, 0);
  director->SkipCurrentWave();
  // SpawnWave reads the request after the current pause, which can last 6 s, so 7 s is enough.
  Run(7);
  EXPECT_FALSE(director->spawning());
  // The unreleased ones leave the count: with 2 of 10 out, 10 - 8 = 2 remain.
  EXPECT_EQ(director->remainingZombiesInWave, released);
  EXPECT_EQ(director->activeZombies, released);
  EXPECT_FALSE(director->IsWaitingForNextWave);
  // While the last ones are fought: the next countdown ends in its first frame.
  director->SkipCurrentWave();
  // The request was made after the releasing had ended, so it is still set when these deaths lead
  // into the countdown.
  KillAll();
  Run(0.1);
  EXPECT_EQ(director->currentWave, 2);
}

TEST_F(DirectorTest, SkipWithNothingToSkipDoesNothing) {
  // Before its first frame a director has released nothing and shows no countdown.
  auto& idle = app.scene().CreateObject("Idle").AddComponent<ZombieManagement>();
  idle.SkipCurrentWave();
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(idle.skipRequested);
}

TEST_F(DirectorTest, WithNoUsablePoolTheWaveEndsAfterSixtySeconds) {
  Director(false);
  Run(10.05);
  ASSERT_EQ(director->currentWave, 1);
  // Still short of the 60 s limit, although each attempt so far has failed.
  Run(59);
  EXPECT_TRUE(director->spawning());
  // The limit is tested between batches, so a pause of up to 6 s may run past 60 s; 67 s in all
  // covers that.
  Run(8);
  EXPECT_FALSE(director->spawning());
  // None of the 10 came out, so all 10 are dropped and the loop goes straight on to the countdown.
  EXPECT_EQ(director->remainingZombiesInWave, 0);
  EXPECT_EQ(LogCount("第1波生成超时，强制完成"), 1);
  Run(0.1);
  EXPECT_TRUE(director->IsWaitingForNextWave);
}

// The releasing limit and the cap waits count unpaused time only.
TEST_F(DirectorTest, APauseDuringReleasingNeitherEndsItNorShortensTheCapWait) {
  Director();
  // With a cap of 2 and a batch of 3, two come out and the third slot waits.
  director->maxConcurrentZombies = 2;
  director->minZombiesPerBatch = director->maxZombiesPerBatch = 3;
  Run(10.05);
  ASSERT_EQ(director->activeZombies, 2);
  Game::Stop = true;
  // Four times the 10 s cap wait; counted, it would force the third zombie out.
  Run(40);
  Game::Stop = false;
  EXPECT_EQ(director->activeZombies, 2);
  EXPECT_EQ(LogCount("等待僵尸数量减少超时，强制生成"), 0);
  // The wait of 10 unpaused seconds is now over, so the third is released above the cap, with one
  // warning.
  Run(10.2);
  EXPECT_EQ(LogCount("等待僵尸数量减少超时，强制生成"), 1);
  EXPECT_EQ(director->activeZombies, 3);
  EXPECT_EQ(LogCount("第1波生成超时，强制完成"), 0);
}

TEST_F(DirectorTest, ARestoreStartsItsWaveAtOnce) {
  struct Case {
    int wave, count, startedWave, target;
  };
  // Wave 0 is raised to 1. Wave 7 with count 0 uses the formula, 10 * 1.15^6 = 23.1, so 23. A
  // count of 400 is taken as it is, above the limit of 280.
  const Case cases[] = {{0, 0, 1, 10}, {7, 0, 7, 23}, {7, 400, 7, 400}};
  for (const Case& c : cases) {
    // Puts both inputs in one number: 7400 is wave 7 with count 400.
    SCOPED_TRACE(c.wave * 1000 + c.count);
    Director();
    ZombiePool& pool = *director->zombiePools[0];
    Run(2);  // inside the initial countdown
    director->RestoreWaveState(c.wave, c.count);
    EXPECT_EQ(director->currentWave, c.startedWave);
    EXPECT_EQ(director->currentWaveTargetCount, c.target);
    EXPECT_EQ(director->remainingZombiesInWave, c.target);
    EXPECT_FALSE(director->IsWaitingForNextWave);
    EXPECT_FALSE(director->countdownRunning());
    EXPECT_FALSE(countdownPanel->activeSelf());
    Run(5);
    EXPECT_FALSE(director->IsWaitingForNextWave) << "the restored wave is fought first";
    // A second restore hands the released zombies back to their pool.
    ASSERT_GT(director->activeZombies, 0);
    director->RestoreWaveState(c.wave, c.count);
    // The second restore has already released its first batch, so queued and active zombies are
    // added: 20 in all means that none was left outside the pool.
    EXPECT_EQ(static_cast<int>(pool.zombiePool.size()) + pool.GetActiveZombieCount(), 20);
    // The next case builds its own director, so this one has to go first.
    directorObject->scene().DestroyImmediate(*directorObject);
  }
}

TEST_F(DirectorTest, TheSupplyPlaneIsCalledOnMultiplesOfItsInterval) {
  struct Case {
    int interval;
    std::vector<int> calledAt;  // of waves 1..6
  };
  const Case cases[] = {{3, {3, 6}}, {0, {}}, {1, {1, 2, 3, 4, 5, 6}}};
  Director();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    director->airdropWaveInterval = c.interval;
    std::vector<int> called;
    // The wave number is set before the hook is called, so it can be read here.
    director->startAirdrop = [&] { called.push_back(director->currentWave); };
    // Each restore starts its wave within the call and replaces the one before, so six waves need
    // no frames.
    for (int w = 1; w <= 6; ++w) director->RestoreWaveState(w, 0);
    EXPECT_EQ(called, c.calledAt);
  }
}

TEST_F(DirectorTest, ARunSaveIsAskedOnceRealTimeAfterAWaveStartAboveTheFirst) {
  Director();
  int saves = 0;
  director->saveRun = [&](std::function<void()>) { ++saves; };
  director->RestoreWaveState(3, 0);
  // Scaled time stands still from here, so the save can come about only through real time.
  engine::Time::SetTimeScale(0);
  // 80 frames fall short of the 1.5 s delay; 15 more pass it.
  app.Step(80, zombie_test::kFrame);
  EXPECT_EQ(saves, 0);
  app.Step(15, zombie_test::kFrame);
  EXPECT_EQ(saves, 1);
  engine::Time::SetTimeScale(1);
  // Wave 1 asks for no save, so the count stays at 1.
  director->RestoreWaveState(1, 0);
  Run(3);
  EXPECT_EQ(saves, 1);
}

}  // namespace

namespace {

using zombie_test::Arena;

struct SnapshotTest : Arena {
  ZombieManagement* director = nullptr;
  SnapshotTest() {
    auto& go = app.scene().CreateObject("ZombieManagement");
    go.SetActive(false);  // no loop: the snapshot alone
    director = &go.AddComponent<ZombieManagement>();
  }
};

TEST_F(SnapshotTest, AWaveStartRecordsTheRunAsItIs) {
  WaveStartSources& in = director->waveStartSources;
  in.gold = [] { return 120; };
  in.diamonds = [] { return 7; };
  in.levelAndExperience = [] { return std::pair<int, int>(4, 35); };
  float health = -5;
  in.health = [&] { return health; };
  // The order 3, 1, 9 is unsorted on purpose of the check below: it must be kept, and the level of
  // -1 must become 0.
  in.skills = [] { return std::vector<WaveSkillSnapshot>{{3, 2}, {1, -1}, {9, 5}}; };
  in.runWeapons = [] { return std::pair<std::string, std::string>("AK47", "M1911"); };
  in.weaponAmmo = [](const std::string& name) -> std::optional<WeaponAmmo> {
    if (name == "AK47") return WeaponAmmo{25, 90, 30};
    return std::nullopt;  // the sub weapon is not in the set
  };
  director->RecordWaveStartState();
  EXPECT_EQ(director->GetGoldAtWaveStart(), 120);
  EXPECT_EQ(director->GetDiamondAtWaveStart(), 7);
  EXPECT_EQ(director->GetPlayerStatsAtWaveStart(), std::make_pair(4, 35));
  EXPECT_FLOAT_EQ(director->GetPlayerHealthAtWaveStart(), 0) << "never below 0";
  auto skills = director->GetSkillsAtWaveStart();
  ASSERT_EQ(skills.size(), 3u);
  const int ids[] = {3, 1, 9}, levels[] = {2, 0, 5};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(skills[i].id, ids[i]);
    EXPECT_EQ(skills[i].level, levels[i]);
  }
  // Emptying the returned vector must leave the director's record untouched.
  skills.clear();
  EXPECT_EQ(director->GetSkillsAtWaveStart().size(), 3u) << "a copy";
  EXPECT_EQ(director->GetWeaponAmmoAtWaveStart("AK47"), (WeaponAmmo{25, 90, 30}));
  // Three ways to have no ammunition: a weapon without data, an empty name, and a weapon that was
  // not carried.
  EXPECT_FALSE(director->GetWeaponAmmoAtWaveStart("M1911").has_value());
  EXPECT_FALSE(director->GetWeaponAmmoAtWaveStart("").has_value());
  EXPECT_FALSE(director->GetWeaponAmmoAtWaveStart("AWM").has_value());
  EXPECT_EQ(LogCount("记录主武器 AK47 弹药: 弹匣=25, 总弹药=90"), 1);

  // Missing sources keep what was recorded; the weapons are read anew.
  in = {};
  // The source is gone, so this new value must not appear; the record stays at 0.
  health = 80;
  director->RecordWaveStartState();
  EXPECT_EQ(director->GetGoldAtWaveStart(), 120);
  EXPECT_EQ(director->GetDiamondAtWaveStart(), 7);
  EXPECT_EQ(director->GetPlayerStatsAtWaveStart(), std::make_pair(4, 35));
  EXPECT_FLOAT_EQ(director->GetPlayerHealthAtWaveStart(), 0);
  // Skills and ammunition do not keep their old record: both are cleared before the sources are
  // asked.
  EXPECT_TRUE(director->GetSkillsAtWaveStart().empty());
  EXPECT_FALSE(director->GetWeaponAmmoAtWaveStart("AK47").has_value());
}

// The run save's order: a restore (whose wave start records), then its setters, then a second
// record; the setters' values stay and the health is the one taken inside the restore.
TEST_F(SnapshotTest, TheRunSavesSettersOutlastTheRestoresRecord) {
  Bake();
  director->zombiePools = {Pool()};
  auto& sp = app.scene().CreateObject("SpawnPoint");
  sp.transform().SetPosition({5, 0, 5});
  director->spawnPoints = {sp};
  director->gameObject().SetActive(true);
  float health = 60;
  director->waveStartSources.health = [&] { return health; };
  // The wave starts inside this call and takes the snapshot, with the health at 60.
  director->RestoreWaveState(4, 0);
  EXPECT_FLOAT_EQ(director->GetPlayerHealthAtWaveStart(), 60);
  director->SetGoldAtWaveStart(300);
  director->SetDiamondAtWaveStart(12);
  director->SetPlayerStatsAtWaveStart(6, 40);
  // Neither this change nor the removed source may reach the record; with no source, health keeps
  // the 60 from the restore.
  health = 95;
  director->waveStartSources.health = {};
  director->RecordWaveStartState();
  // Gold, diamonds and level have no source in this test, so the second record leaves the setters'
  // values alone.
  EXPECT_EQ(director->GetGoldAtWaveStart(), 300);
  EXPECT_EQ(director->GetDiamondAtWaveStart(), 12);
  EXPECT_EQ(director->GetPlayerStatsAtWaveStart(), std::make_pair(6, 40));
  EXPECT_FLOAT_EQ(director->GetPlayerHealthAtWaveStart(), 60);
}

}  // namespace
