/*
 * Counts finished matches that pass a filter of mode, map, difficulty and outcome, and stores the
 * count after each hit. A match arrives either directly through AddVictory or as an event through
 * Evaluate; both use Counts to decide and Count to record, so the same rules and the same saving
 * apply.
 */
#include "economy/map_victory_condition.h"

#include "economy/achievement_manager.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/platform/prefs.h"

bool MapVictoryCondition::IsMapIdMatch(std::string_view eventMapId) const {
  if (mapId.empty()) return true;
  const std::string_view wanted = engine::TrimSpace(eventMapId);
  if (wanted.empty()) return false;
  std::string_view rest = mapId;
  while (true) {
    const size_t bar = rest.find('|');
    // Without a further bar, find returns npos and substr takes the whole remainder, so the last
    // id is compared before the loop gives up. "3| 7" accepts both "3" and "7".
    if (engine::TrimSpace(rest.substr(0, bar)) == wanted) return true;
    if (bar == std::string_view::npos) return false;
    rest.remove_prefix(bar + 1);
  }
}

bool MapVictoryCondition::Counts(MatchGameMode matchMode, std::string_view matchMapId, int difficulty,
                                 bool victory) const {
  return matchMode == mode && IsMapIdMatch(matchMapId) && (!useDifficulty || difficulty == requiredDifficulty) &&
         (!useVictory || victory == requireVictory);
}

void MapVictoryCondition::Count() {
  ++currentVictoryCount;
  SaveProgress(achievementId);
  engine::Log::Info(engine::Format("Victory count for '{0}' is now {1}", GetDescription(), currentVictoryCount));
}

void MapVictoryCondition::AddVictory(MatchGameMode matchMode, std::string_view matchMapId, int difficulty,
                                     bool victory) {
  if (!Counts(matchMode, matchMapId, difficulty, victory)) return;
  Count();
  // The event carries no match, so evaluating this condition with it returns true from the IsMet
  // check and counts nothing twice.
  if (IsMet()) AchievementManager::PostEvent(nullptr);
}

bool MapVictoryCondition::Evaluate(const AchievementEvent* eventData) {
  // Once the goal is reached, further events no longer raise the count here.
  if (IsMet()) return true;
  const auto* e = dynamic_cast<const MapVictoryEvent*>(eventData);
  if (!e || !Counts(e->mode, e->mapId, e->difficulty, e->victory)) return false;
  Count();
  return IsMet();
}

std::string MapVictoryCondition::GetDescription() const {
  std::string text = engine::Format("在模式[{0}]", GameModeName(mode));
  if (!mapId.empty()) {
    std::string ids;
    // Turns "3|7" into "3或7" for the player.
    for (char c : mapId) ids += c == '|' ? std::string("或") : std::string(1, c);
    text += "的地图[" + ids + "]";
  }
  if (useDifficulty) text += engine::Format("，难度{0}", requiredDifficulty);
  if (useVictory) text += requireVictory ? "胜利" : "失败";
  return text + engine::Format("{0}次", requiredVictoryCount);
}

void MapVictoryCondition::ResetCondition(const std::string& id) {
  currentVictoryCount = 0;
  engine::Prefs::DeleteKey(GetProgressKey(id));
}

void MapVictoryCondition::SaveProgress(const std::string& id) {
  engine::Prefs::SetInt(GetProgressKey(id), currentVictoryCount);
}

void MapVictoryCondition::LoadProgress(const std::string& id) {
  currentVictoryCount = engine::Prefs::GetInt(GetProgressKey(id), 0);
}
