// The level system: the single-precision threshold table, gains and their events, the cap, load
// clamping, the one-time legacy migration, and when it saves.
#include "economy/level_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "economy/log_capture.h"
#include "engine/platform/prefs.h"
#include "engine/testing/headless_app.h"

using engine::Prefs;

namespace {

constexpr LevelSystem::LevelTable kTable = LevelSystem::BuildLevelTable();
// Start of the message logged by each successful save, so counting it counts saves. A successful
// migration logs a line with the same start; the load message begins differently.
constexpr const char* kSaved = "保存游戏数据：";

// Runs the component in a headless app and gathers log entries and events from every LevelSystem a
// test makes. The lists are shared by all of them, so a test clears them before the part it wants
// to check.
class LevelSystemTest : public ::testing::Test {
 protected:
  LevelSystemTest() : app(0.25) {}  // under the 1/3 s cap of one frame's game time

  // As a scene builder makes it: the labels are set before the component wakes.
  LevelSystem& MakeLevels(bool withLabels = true) {
    auto& go = app.scene().CreateObject("LevelSystem");
    // Kept inactive so that Awake does not run on AddComponent, before the label and the bar are
    // assigned.
    go.SetActive(false);
    auto& levels = go.AddComponent<LevelSystem>();
    if (withLabels) {
      levels.LevelValueText = app.scene().CreateObject("LevelValueText").AddComponent<engine::Text>();
      levels.LevelValueImage = app.scene().CreateObject("LevelValueImage").AddComponent<engine::Image>();
    }
    expTokens.push_back(levels.onExpChanged.Subscribe([this](float e) { expEvents.push_back(e); }));
    levelTokens.push_back(levels.onLevelChanged.Subscribe([this](int l) { levelEvents.push_back(l); }));
    // Awake runs here: table, migration, load and display are done when MakeLevels returns.
    go.SetActive(true);
    return levels;
  }
  static std::string Label(LevelSystem& l) { return l.LevelValueText->text(); }
  static float Bar(LevelSystem& l) { return l.LevelValueImage->fillAmount(); }
  // ASSERT_TRUE needs a function returning void, and a failure leaves only this helper, not the
  // test that called it.
  static void StoreLegacy(float exp, int level) {
    ASSERT_TRUE(Prefs::Legacy().SetFloat("PlayerExp", exp));
    ASSERT_TRUE(Prefs::Legacy().SetInt("PlayerLevel", level));
    ASSERT_TRUE(Prefs::Legacy().SetFloat("LastSaveTime", 1234));
  }

  engine::HeadlessApp app;
  LogCapture log;
  std::vector<float> expEvents;
  std::vector<int> levelEvents;
  // Declared last and so destroyed first: the tokens go before the vectors their handlers write
  // to, and the app goes after both.
  std::vector<engine::EventToken> expTokens, levelTokens;
};

// ---------------------------------------------------------------------------------------------
// The table and the level of an experience value

TEST(LevelTable, MatchesTheSinglePrecisionFigures) {
  EXPECT_EQ(kTable[0], 0.0f);
  EXPECT_EQ(kTable[1], 100.0f);
  EXPECT_EQ(kTable[2], 205.0f);
  EXPECT_EQ(kTable[3], 315.25f);
  // Figures written here in rounded form are compared with a tolerance; the others are exact
  // floats and must match bit for bit.
  EXPECT_NEAR(kTable[10], 1257.79, 0.005);
  EXPECT_NEAR(kTable[100], 261001.5, 0.05);
  EXPECT_EQ(kTable[200], 34582864.0f);
  EXPECT_EQ(kTable[500], 78644785446912.0f);
  // The binary search needs ascending thresholds, and the progress calculation divides by the
  // difference of two neighbours, so equal entries would break both.
  for (int k = 1; k <= LevelSystem::MAX_LEVEL; ++k) ASSERT_GT(kTable[k], kTable[k - 1]) << k;
  EXPECT_TRUE(std::isfinite(kTable[500]));
}

TEST_F(LevelSystemTest, LevelOfExperience) {
  auto& levels = MakeLevels();
  EXPECT_EQ(levels.levelExpRequirements, kTable);
  struct Case {
    float exp;
    int level;
  };
  // Pairs on either side of 100 and 205 show that a threshold belongs to the level it opens.
  // Negative and NaN input fall to level 0, while anything from the last threshold up to infinity
  // is level 500.
  std::vector<Case> cases = {
      {-1, 0}, {std::nanf(""), 0}, {0, 0}, {99.9f, 0}, {100, 1}, {204.9f, 1}, {205, 2}, {5000, 25},
      {kTable[499], 499}, {kTable[500], 500}, {1e30f, 500}, {std::numeric_limits<float>::infinity(), 500},
  };
  for (const Case& c : cases) EXPECT_EQ(levels.GetLevelByExp(c.exp), c.level) << c.exp;

  // Level 1 runs from 100 to 205, so 150 is 50 of 105 into it and 55 short of level 2.
  EXPECT_FLOAT_EQ(levels.GetLevelProgress(150), 50.0f / 105.0f);
  EXPECT_FLOAT_EQ(levels.GetExpToNextLevel(150), 55);
  EXPECT_EQ(levels.GetLevelProgress(kTable[500]), 1);
  EXPECT_EQ(levels.GetExpToNextLevel(kTable[500]), 0);
  EXPECT_EQ(levels.GetExpRequiredForLevel(3), 315.25f);
  // Targets outside 0 to 500 are clamped, so -3 reads the first entry and 600 the last.
  EXPECT_EQ(levels.GetExpRequiredForLevel(-3), 0);
  EXPECT_EQ(levels.GetExpRequiredForLevel(600), kTable[500]);
}

// ---------------------------------------------------------------------------------------------
// Gains

TEST_F(LevelSystemTest, NewPlayerStartsAtZeroOfOneHundred) {
  auto& levels = MakeLevels();
  EXPECT_TRUE(Prefs::HasKey("PlayerExp"));
  // The default of -1 tells a stored 0 from a missing entry.
  EXPECT_EQ(Prefs::GetFloat("PlayerExp", -1), 0);
  EXPECT_EQ(Prefs::GetInt("PlayerLevel", -1), 0);
  EXPECT_EQ(Label(levels), "0/100");
  EXPECT_EQ(Bar(levels), 0);
}

TEST_F(LevelSystemTest, GainsRaiseOneLevelEventWithTheFinalLevel) {
  auto& levels = MakeLevels();
  EXPECT_TRUE(levels.AddExp(100));
  EXPECT_EQ(levels.currentLevel, 1);
  EXPECT_FALSE(levels.AddExp(104.9f));
  EXPECT_EQ(levels.currentLevel, 1) << "204.9 < 205";
  // About 104.9 of 105 is rounded to whole numbers for the label, which therefore looks full while
  // the level is still 1.
  EXPECT_EQ(Label(levels), "105/105");
  // Level 8 starts at about 955 and level 9 at about 1103, so 1000 jumps from level 1 to 8 with a
  // single level event.
  EXPECT_TRUE(levels.AddExp(1000 - 204.9f));  // to about 1000: level 8 at once
  EXPECT_EQ(levels.currentLevel, 8);
  EXPECT_EQ(levelEvents, (std::vector<int>{1, 8}));
  // Three accepted gains give three experience events, though only two of them changed the level.
  EXPECT_EQ(expEvents.size(), 3u);
  EXPECT_EQ(Prefs::GetFloat("PlayerExp"), levels.currentExp);
  EXPECT_EQ(Prefs::GetInt("PlayerLevel"), 8);
}

TEST_F(LevelSystemTest, RefusedGainsChangeNothing) {
  auto& levels = MakeLevels();
  levels.AddExp(50);
  // Drops the event of the accepted gain, so that anything found later comes from a refused one.
  expEvents.clear();
  for (float gain : {0.0f, -5.0f, std::nanf("")}) EXPECT_FALSE(levels.AddExp(gain)) << gain;
  EXPECT_EQ(levels.currentExp, 50);
  EXPECT_TRUE(expEvents.empty());
  EXPECT_EQ(Prefs::GetFloat("PlayerExp"), 50);
}

TEST_F(LevelSystemTest, HugeGainStopsAtTheTopLevel) {
  auto& levels = MakeLevels();
  // 1e15 lies well above the last threshold of about 7.9e13, so the experience is cut back to that
  // threshold.
  EXPECT_TRUE(levels.AddExp(1e15f));
  EXPECT_EQ(levels.currentExp, kTable[500]);
  EXPECT_EQ(levels.currentLevel, 500);
  EXPECT_EQ(Label(levels), "Lv.500 已满级");
  EXPECT_EQ(Bar(levels), 1);
  // A gain at the top is refused before any event, which is why the counts below stay at one.
  EXPECT_FALSE(levels.AddExp(1));
  EXPECT_EQ(levelEvents, (std::vector<int>{500}));
  EXPECT_EQ(expEvents.size(), 1u);
}

TEST_F(LevelSystemTest, GainsBelowTheFloatResolutionNearTheTopAreLost) {
  auto& levels = MakeLevels();
  levels.AddExp(kTable[499]);
  ASSERT_EQ(levels.currentLevel, 499);
  // Near 7.5e13 neighbouring floats are 8,388,608 apart, so adding 1000 rounds back to the same
  // value.
  EXPECT_FALSE(levels.AddExp(1000));
  EXPECT_EQ(levels.currentExp, kTable[499]);
}

// ---------------------------------------------------------------------------------------------
// Load and migration

TEST_F(LevelSystemTest, LoadedLevelIsRecomputedFromTheExperience) {
  struct Case {
    float exp;
    int storedLevel;
    float expectedExp;
    int expectedLevel;
  };
  // The stored levels are deliberately wrong. 300 lies between 205 and 315.25 and gives level 2;
  // 5000 lies between about 4773 and 5111 and gives level 25; negative and NaN experience are
  // loaded as 0.
  std::vector<Case> cases = {{300, 480, 300, 2}, {-50, 3, 0, 0}, {5000, -4, 5000, 25}, {std::nanf(""), 7, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exp);
    ASSERT_TRUE(Prefs::SetFloat("PlayerExp", c.exp));
    ASSERT_TRUE(Prefs::SetInt("PlayerLevel", c.storedLevel));
    auto& levels = MakeLevels();
    EXPECT_EQ(levels.currentExp, c.expectedExp);
    EXPECT_EQ(levels.currentLevel, c.expectedLevel);
  }
}

TEST_F(LevelSystemTest, LegacyLevelMigratesOnceCappedAtTwoHundred) {
  struct Case {
    float legacyExp;
    int legacyLevel;
    float expectedExp;
    int expectedLevel;
    const char* message;
  };
  // The first case exceeds the limit and gets level 200 with its threshold. The second passes
  // unchanged, and its message names the legacy level 150, but the load that follows derives level
  // 25 from the 5000 experience.
  std::vector<Case> cases = {
      {1000000, 300, kTable[200], 200, "等级数据已限制: 原等级 300 -> 限制后 200"},
      {5000, 150, 5000, 25, "成功迁移等级数据: 等级=150, 经验=5000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Also removes the flag set by the previous case, which would otherwise make the second
    // migration skip.
    ASSERT_TRUE(Prefs::DeleteAll());
    StoreLegacy(c.legacyExp, c.legacyLevel);
    auto& levels = MakeLevels();
    EXPECT_EQ(levels.currentExp, c.expectedExp);
    EXPECT_EQ(levels.currentLevel, c.expectedLevel);
    EXPECT_TRUE(log.Has(c.message));
    EXPECT_EQ(Prefs::GetInt("LevelMigrationDone", 0), 1);
    EXPECT_EQ(Prefs::GetFloat("PlayerExp"), c.expectedExp);
    for (const char* key : {"PlayerExp", "PlayerLevel", "LastSaveTime"}) EXPECT_FALSE(Prefs::Legacy().HasKey(key)) << key;
  }
}

// Values, flag and deletions are one transaction: a write failing at any step leaves the legacy
// entries and no flag, and the next start migrates them in full.
TEST_F(LevelSystemTest, AMigrationFailingAtAnyWriteKeepsTheLegacyLevelForTheNextStart) {
  int failedAt = 0;
  // Has no upper bound: each round makes a later write fail, and the loop ends once the migration
  // finishes without reaching the armed failure.
  for (int k = 1;; ++k) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(Prefs::DeleteAll());
    ASSERT_TRUE(Prefs::Legacy().DeleteAll());
    StoreLegacy(5000, 150);
    // Armed after the legacy entries are stored, so that their own writes do not use up the count.
    app.prefs().InjectWriteFailure(k);
    log.Clear();
    LevelSystem& first = MakeLevels();
    if (app.prefs().WriteFailurePending()) break;  // the migration has fewer writes than k
    failedAt = k;
    EXPECT_TRUE(log.Mentions("迁移等级数据时发生错误: "));
    EXPECT_FALSE(log.Mentions("成功迁移等级数据"));
    // With the migration undone, the load finds no experience under the current key and starts
    // from zero.
    EXPECT_EQ(first.currentLevel, 0);
    EXPECT_FALSE(Prefs::HasKey("LevelMigrationDone"));
    for (const char* key : {"PlayerExp", "PlayerLevel", "LastSaveTime"}) EXPECT_TRUE(Prefs::Legacy().HasKey(key)) << key;
    app.ReopenPrefs();  // a restart
    // Zeros stored by the first start's load do not block this: the migration checks only the flag
    // and the legacy entry, then overwrites the current values.
    LevelSystem& next = MakeLevels();
    EXPECT_EQ(next.currentExp, 5000);
    EXPECT_EQ(next.currentLevel, 25);
    EXPECT_EQ(Prefs::GetInt("LevelMigrationDone", 0), 1);
    EXPECT_FALSE(Prefs::Legacy().HasKey("PlayerExp"));
  }
  EXPECT_EQ(failedAt, 7);  // three values, the flag, three deletions
}

// A gain inside a batch that fails (a reward paid with goods that did not fit) is read back from
// the store, events and display included; its save inside a batch that commits is no error.
TEST_F(LevelSystemTest, AGainInsideAFailedBatchIsReadBackFromTheStore) {
  LevelSystem& levels = MakeLevels();
  levels.AddExp(50);
  // Leaves only the events of the batch to be compared below.
  expEvents.clear();
  levelEvents.clear();
  // The exception ends the batch, which reports failure here instead of letting it escape into the
  // test.
  EXPECT_FALSE(Prefs::Batch([&] {
    EXPECT_TRUE(levels.AddExp(200));
    throw std::runtime_error("the goods did not fit");
  }));
  EXPECT_EQ(levels.currentExp, 50);
  EXPECT_EQ(levels.currentLevel, 0);
  // 250 is raised by the gain itself, 50 by Reread after the rollback. The levels follow the same
  // way: 250 is level 2, 50 is level 0.
  EXPECT_EQ(expEvents, (std::vector<float>{250, 50}));
  EXPECT_EQ(levelEvents, (std::vector<int>{2, 0}));
  EXPECT_EQ(Label(levels), "50/100");
  // 50 + 60 = 110 passes the first threshold, and this time the batch commits.
  EXPECT_TRUE(Prefs::Batch([&] { levels.AddExp(60); }));
  EXPECT_EQ(levels.currentLevel, 1);
  EXPECT_EQ(Prefs::GetFloat("PlayerExp"), 110);
  EXPECT_FALSE(log.Mentions("保存游戏数据时发生错误"));
}

TEST_F(LevelSystemTest, MigrationSkipsWhenFlaggedOrWithoutLegacyExperience) {
  ASSERT_TRUE(Prefs::SetBool("LevelMigrationDone", true));
  ASSERT_TRUE(Prefs::SetFloat("PlayerExp", 300));
  StoreLegacy(1000000, 300);
  // The flag blocks the legacy level 300, so the level comes from the stored 300 experience.
  EXPECT_EQ(MakeLevels().currentLevel, 2);
  EXPECT_TRUE(Prefs::Legacy().HasKey("PlayerExp"));

  ASSERT_TRUE(Prefs::DeleteAll());
  ASSERT_TRUE(Prefs::Legacy().DeleteAll());
  // A legacy level without legacy experience is not migrated, and no flag is written for it.
  ASSERT_TRUE(Prefs::Legacy().SetInt("PlayerLevel", 300));
  EXPECT_EQ(MakeLevels().currentLevel, 0);
  EXPECT_FALSE(Prefs::HasKey("LevelMigrationDone"));
}

TEST_F(LevelSystemTest, DebugMigrationGivesLevelTwoHundred) {
  auto& levels = MakeLevels();
  // Gives the store current values, which the debug run has to clear before it migrates.
  levels.AddExp(50);
  levels.测试等级迁移();
  EXPECT_EQ(levels.currentLevel, 200);
  EXPECT_EQ(levels.currentExp, kTable[200]);
}

// ---------------------------------------------------------------------------------------------
// When it saves

TEST_F(LevelSystemTest, SavesEveryFiveMinutes) {
  MakeLevels();
  // With an empty store the load saves the zeros once, so counting starts at one.
  ASSERT_EQ(log.Count(kSaved), 1);  // the first start
  // 299 s is still below the 300 s interval; the next 2 s cross it exactly once.
  app.StepSeconds(299);
  EXPECT_EQ(log.Count(kSaved), 1);
  app.StepSeconds(2);
  EXPECT_EQ(log.Count(kSaved), 2);
  EXPECT_NEAR(Prefs::GetFloat("LastSaveTime"), 300, 1);
}

TEST_F(LevelSystemTest, ARestartDoesNotPostponeTheAutomaticSave) {
  // The previous run saved late in its own clock; this run's clock starts again at 0.
  ASSERT_TRUE(Prefs::SetFloat("PlayerExp", 50));
  // Used as the reference point, this would make the elapsed time negative and hold back the save
  // for a very long time.
  ASSERT_TRUE(Prefs::SetFloat("LastSaveTime", 100000));
  MakeLevels();
  app.StepSeconds(301);
  // Existing experience means the load itself saves nothing, so the one entry is the automatic
  // save.
  EXPECT_EQ(log.Count(kSaved), 1);
}

TEST_F(LevelSystemTest, SavesWhenPausedAndOnQuit) {
  auto& levels = MakeLevels();
  // Writing the field directly saves nothing, so 77 can reach the store only through the pause.
  levels.currentExp = 77;  // as the snapshot writes it
  app.engine().SetApplicationPaused(false);
  EXPECT_EQ(Prefs::GetFloat("PlayerExp"), 0) << "resuming does not save";
  app.engine().SetApplicationPaused(true);
  EXPECT_EQ(Prefs::GetFloat("PlayerExp"), 77);
  levels.currentExp = 88;
  app.engine().Shutdown();
  EXPECT_EQ(Prefs::GetFloat("PlayerExp"), 88);
}

TEST_F(LevelSystemTest, ClearSaveDataDeletesWithoutSaving) {
  // Set so that its deletion can be seen below.
  ASSERT_TRUE(Prefs::SetBool("LevelMigrationDone", true));
  auto& levels = MakeLevels();
  levels.AddExp(300);
  const std::string label = Label(levels);
  expEvents.clear();
  levelEvents.clear();
  levels.ClearSaveData();
  for (const char* key : {"PlayerExp", "PlayerLevel", "LastSaveTime", "LevelMigrationDone"}) EXPECT_FALSE(Prefs::HasKey(key)) << key;
  EXPECT_EQ(levels.currentLevel, 0);
  EXPECT_EQ(expEvents, (std::vector<float>{0}));
  EXPECT_EQ(levelEvents, (std::vector<int>{0}));
  // The old text stays because ClearSaveData raises events but does not redraw.
  EXPECT_EQ(Label(levels), label);
  EXPECT_TRUE(log.Has("游戏数据已清除"));
}

TEST_F(LevelSystemTest, ClearExpKeepsTheLevel) {
  auto& levels = MakeLevels();
  levels.AddExp(300);
  levels.ClearExp();
  EXPECT_EQ(levels.currentExp, 0);
  // 300 experience had reached level 2, and ClearExp does not look the level up again.
  EXPECT_EQ(levels.currentLevel, 2);
  EXPECT_EQ(Prefs::GetFloat("PlayerExp", -1), 0);
}

// ---------------------------------------------------------------------------------------------
// Display

TEST_F(LevelSystemTest, DisplayNeedsBothWidgetsAndSurvivesAnyLevel) {
  auto& bare = MakeLevels(/*withLabels=*/false);
  EXPECT_TRUE(log.HasType("LevelValueText 或 LevelValueImage 未设置！", engine::LogType::Warning));
  bare.AddExp(10);  // no label: nothing to show, nothing breaks

  auto& levels = MakeLevels();
  // Any level above 499 takes the full-level branch, which prints the number as it stands.
  levels.currentLevel = 700;  // the snapshot hands levels over unchecked
  levels.ShowLevel();
  EXPECT_EQ(Label(levels), "Lv.700 已满级");
  // A negative level is drawn as level 0, so 50 experience fills half of the 100 needed.
  levels.currentLevel = -3;
  levels.currentExp = 50;
  levels.ShowLevel();
  EXPECT_EQ(Label(levels), "50/100");
  EXPECT_EQ(Bar(levels), 0.5f);
}

}  // namespace
