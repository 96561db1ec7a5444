// Finish matches of one mode, on some maps, at a difficulty, with an outcome. The match end
// reports every match through AddVictory; the count is kept in the condition's progress entry.
#pragma once

#include <string>
#include <string_view>

#include "economy/achievement_condition.h"
#include "match/session/game_mode.h"

struct MapVictoryEvent : AchievementEvent {
  MatchGameMode mode = MatchGameMode::Td;
  std::string mapId;
  int difficulty = 0;
  bool victory = false;
};

class MapVictoryCondition : public AchievementCondition {
 public:
  MatchGameMode mode = MatchGameMode::Td;
  std::string mapId;  // accepted ids separated by "|"; empty accepts every map
  int requiredVictoryCount = 1;
  bool useVictory = false;
  bool requireVictory = true;
  int currentVictoryCount = 0;

  std::string GetDescription() const override;
  void ResetCondition(const std::string& id) override;
  void SaveProgress(const std::string& id) override;
  void SetProgressFromSave(float value) override { currentVictoryCount = RoundHalfToEven(value); }
  std::string GetCurrentProgress() const override { return ProgressText(currentVictoryCount, requiredVictoryCount); }
  bool IsMet() const override { return currentVictoryCount >= requiredVictoryCount; }
  void LoadProgress(const std::string& id) override;
  bool Evaluate(const AchievementEvent* eventData) override;

  void AddVictory(MatchGameMode matchMode, std::string_view matchMapId, int difficulty, bool victory);
  bool IsMapIdMatch(std::string_view eventMapId) const;

 private:
  bool Counts(MatchGameMode matchMode, std::string_view matchMapId, int difficulty, bool victory) const;
  void Count();
};
