/*
 * Checks how a map condition counts reported matches: which map ids and modes it accepts, when
 * difficulty and outcome filter a report, and how the count is saved and restored. The tests drive
 * conditions built by one helper, and those that touch preferences or scene objects create a
 * headless app first.
 */
#include "economy/map_victory_condition.h"

#include <gtest/gtest.h>

#include "economy/achievement_manager.h"
#include "economy/log_capture.h"
#include "engine/platform/prefs.h"
#include "engine/testing/headless_app.h"

namespace {

// The fixed name and achievement id give each instance the same preference key,
// Condition_12_MapWin, so a second instance can load what the first one saved.
std::shared_ptr<MapVictoryCondition> Condition(std::string mapId = "", int required = 1) {
  auto c = std::make_shared<MapVictoryCondition>();
  c->name = "MapWin";
  c->achievementId = "12";
  c->mapId = std::move(mapId);
  c->requiredVictoryCount = required;
  return c;
}

}  // namespace

TEST(MapVictoryCondition, MapIdsMatchTrimmedPieces) {
  // An empty list accepts 7 and even an empty id. Against 3|5 the id 35 fails, because ids are
  // compared piece by piece and not as joined text.
  struct Case {
    const char* mapId;
    const char* eventId;
    bool match;
  } cases[] = {{"", "7", true}, {"", "", true},     {"3|5", "3", true}, {"3|5", " 5 ", true},
               {"3|5", "35", false}, {"3|5", "", false}, {" 3 | 5", "3", true}};
  for (const Case& c : cases) EXPECT_EQ(Condition(c.mapId)->IsMapIdMatch(c.eventId), c.match) << c.mapId << "/" << c.eventId;
}

TEST(MapVictoryCondition, CountsMatchingMatchesPastTheRequirement) {
  engine::HeadlessApp app;
  auto& registry = app.scene().CreateObject("Achievements").AddComponent<AchievementManager>();
  auto c = Condition("3|5");
  registry.achievements.push_back({"12", {c}});
  LogCapture log;
  c->AddVictory(MatchGameMode::Dm, "3", 0, true);  // another mode: nothing
  EXPECT_EQ(c->currentVictoryCount, 0);
  EXPECT_TRUE(log.entries().empty());
  c->AddVictory(MatchGameMode::Td, "3", 0, false);  // outcome ignored without useVictory
  EXPECT_EQ(c->currentVictoryCount, 1);
  EXPECT_EQ(registry.postEventCount(), 1);
  EXPECT_TRUE(registry.achievements[0].isUnlocked);
  c->AddVictory(MatchGameMode::Td, "5", 0, true);
  EXPECT_EQ(c->currentVictoryCount, 2);
  EXPECT_EQ(registry.postEventCount(), 2);  // once per report at the requirement
  // The shown progress stops at the requirement, while the stored count goes on to 2.
  EXPECT_EQ(c->GetCurrentProgress(), "1 / 1");
  EXPECT_EQ(engine::Prefs::GetInt("Condition_12_MapWin"), 2);
  EXPECT_TRUE(log.Has("Victory count for '在模式[Td]的地图[3或5]1次' is now 2"));
  c->ResetCondition("12");
  EXPECT_EQ(c->currentVictoryCount, 0);
  EXPECT_FALSE(engine::Prefs::HasKey("Condition_12_MapWin"));
}

TEST(MapVictoryCondition, DifficultyOutcomeDescriptionAndSavedValues) {
  engine::HeadlessApp app;
  auto c = Condition("3|5", 3);
  c->useDifficulty = true;
  c->requiredDifficulty = 2;
  c->useVictory = true;
  EXPECT_EQ(c->GetDescription(), "在模式[Td]的地图[3或5]，难度2胜利3次");
  // With both filters on, the first report fails on difficulty 1 and the second on the lost match,
  // so neither counts.
  c->AddVictory(MatchGameMode::Td, "3", 1, true);
  c->AddVictory(MatchGameMode::Td, "3", 2, false);
  EXPECT_EQ(c->currentVictoryCount, 0);
  c->AddVictory(MatchGameMode::Td, "3", 2, true);
  EXPECT_EQ(c->currentVictoryCount, 1);
  // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  c->SetProgressFromSave(2.5f);
  EXPECT_EQ(c->currentVictoryCount, 2);
  c->SetProgressFromSave(3.5f);
  EXPECT_EQ(c->currentVictoryCount, 4);
  EXPECT_TRUE(c->IsMet());
  c->SaveProgress("12");
  auto fresh = Condition("3|5", 3);
  fresh->LoadProgress("12");
  EXPECT_EQ(fresh->currentVictoryCount, 4);
}

TEST(MapVictoryCondition, EvaluateCountsOnlyMatchingEvents) {
  engine::HeadlessApp app;
  auto c = Condition("", 2);
  EXPECT_FALSE(c->Evaluate(nullptr));
  AchievementEvent other;
  EXPECT_FALSE(c->Evaluate(&other));
  MapVictoryEvent e;
  e.mapId = "9";
  // The first matching event brings the count to 1 of 2, so the condition is still unmet; the
  // second one meets it.
  EXPECT_FALSE(c->Evaluate(&e));
  EXPECT_EQ(c->currentVictoryCount, 1);
  EXPECT_TRUE(c->Evaluate(&e));
  EXPECT_TRUE(c->Evaluate(nullptr));  // met
}
