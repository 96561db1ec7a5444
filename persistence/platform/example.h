// The rewarded-video ad wrapper, the one every reward button goes through: the menu starts the ad
// SDK once the privacy agreement is accepted; a request runs one at a time, a verified reward is
// counted toward the daily limit and then runs the caller's action, and 3 s of real time must pass
// after a request ended before the next one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/object.h"

class Example : public engine::Component {
 public:
  static inline Example* Instance = nullptr;  // the one created last

  // Privacy settings handed to the SDK: no phone state, no location (fixed coordinates).
  static constexpr double kFixedLatitude = 39.4;
  static constexpr double kFixedLongitude = 115.7;
  static constexpr float kCooldownSeconds = 3;
  static constexpr const char* kCooldownText = "激励广告3秒冷却中，请稍后再试";
  // Tells the player a refusal (the menu's message box, wired by the menu scene).
  static inline std::function<void(const std::string&)> tell;

  void Awake() override;
  void OnDestroy() override;

  void StartAdSdk();
  // Shows a rewarded advert; onReward runs on the main thread only on a verified reward. Ignored
  // while a request runs; refused during the cooldown.
  void ShowRewardAd(std::function<void()> onReward);
  bool IsWatching() const { return watching_; }

 private:
  void EndRequest();
  bool watching_ = false;
  float cooldownEnd_ = 0;
  uint64_t request_ = 0;  // a late completion of an older request is ignored
  std::function<void()> reward_;
};
