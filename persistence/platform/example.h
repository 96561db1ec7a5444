// The rewarded-video ad wrapper. For now its start-up only: the menu starts the ad SDK once the
// privacy agreement is accepted; nothing waits for it and no user data is passed. Requests,
// rewards and the daily limit come with the ads' own work.
#pragma once

#include <functional>

#include "engine/core/object.h"

class Example : public engine::Component {
 public:
  static inline Example* Instance = nullptr;  // the one created last

  // Privacy settings handed to the SDK: no phone state, no location (fixed coordinates).
  static constexpr double kFixedLatitude = 39.4;
  static constexpr double kFixedLongitude = 115.7;

  void Awake() override;
  void OnDestroy() override;

  void StartAdSdk();
  // Shows a rewarded advert; onReward runs on the main thread only when it was watched through.
  void ShowRewardAd(std::function<void()> onReward);
};
