// Achievement conditions: the base every condition derives from (an authored data asset with
// the eight overridable operations and its progress entry "Condition_" + achievement id + "_" +
// asset name), the event records the registry posts to them, and the bullet-counting kill
// condition the match end reports to.
#pragma once

#include <string>

class FP_WeaponData;

// A record posted to the conditions through AchievementManager::PostEvent.
struct AchievementEvent {
  virtual ~AchievementEvent() = default;
};

class AchievementCondition {
 public:
  virtual ~AchievementCondition() = default;

  std::string name;  // the asset's name: part of the progress key
  bool resetOnSessionEnd = false;
  bool useDifficulty = false;
  int requiredDifficulty = 0;
  std::string achievementId;

  void SetAchievementId(const std::string& id) { achievementId = id; }
  std::string GetProgressKey(const std::string& id) const { return "Condition_" + id + "_" + name; }
  // True without `useDifficulty`, else when the set-up's difficulty is the required one.
  bool IsDifficultyMatch() const;

  virtual std::string GetDescription() const { return {}; }
  virtual void ResetCondition(const std::string&) {}
  virtual void SaveProgress(const std::string&) {}
  virtual void SetProgressFromSave(float) {}
  virtual std::string GetCurrentProgress() const { return {}; }
  virtual bool IsMet() const { return false; }
  virtual void LoadProgress(const std::string&) {}
  virtual bool Evaluate(const AchievementEvent* eventData) = 0;

 protected:
  // Nearest whole number, halves to even (the stored progress is a float in saves).
  static int RoundHalfToEven(float value);
  static std::string ProgressText(int count, int required);
};

class KillWithWeaponCondition : public AchievementCondition {
 public:
  std::string weaponId;  // empty: any weapon
  bool includeSubWeapons = false;
  bool useWeaponType = false;
  int weaponType = 0;  // WeaponDataType
  bool countByBullet = false;
  int requiredKillCount = 1;
  int currentKillCount = 0;

  bool IsWeaponMatch(const FP_WeaponData* weaponData) const;
  // The match end's report: the shots one weapon fired.
  void AddBulletCount(int count, const FP_WeaponData* weaponData);
  // A reload of a matching weapon starts the count again (the stored progress stays until saved).
  void ResetProgressOnReload() { currentKillCount = 0; }

  std::string GetDescription() const override;
  void ResetCondition(const std::string& id) override;
  void SaveProgress(const std::string& id) override;
  void SetProgressFromSave(float value) override { currentKillCount = RoundHalfToEven(value); }
  std::string GetCurrentProgress() const override { return ProgressText(currentKillCount, requiredKillCount); }
  bool IsMet() const override { return currentKillCount >= requiredKillCount; }
  void LoadProgress(const std::string& id) override;
  bool Evaluate(const AchievementEvent*) override { return IsMet(); }
};
