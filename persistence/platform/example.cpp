/*
 * Carries one rewarded video from the button to the reward. ShowRewardAd passes the cooldown,
 * running-request and readiness gates, keeps the caller's action and gives the SDK a callback.
 * That callback ends the request first and then counts and pays a verified result.
 */
#include "persistence/platform/example.h"

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/platform/ad_sdk.h"
#include "engine/core/time.h"
#include "engine/platform/application.h"
#include "engine/platform/prefs.h"
#include "persistence/platform/ad_limit_manager.h"

void Example::Awake() { Instance = this; }

void Example::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

void Example::StartAdSdk() {
  engine::AdSdkConfig config;
  config.appName = std::string(engine::Application::kProductName);
  config.useMediation = true;
  config.debug = false;
  config.allowPhoneState = false;
  config.allowLocation = false;
  config.latitude = kFixedLatitude;
  config.longitude = kFixedLongitude;
  engine::Log::Info("开始初始化广告SDK");
  engine::AdSdk::Current().Start(config, [](const engine::AdSdkStartResult& r) {
    engine::Log::Info(engine::Format("广告SDK初始化{0}，就绪: {1}", r.success ? "成功" : "失败",
                                     engine::AdSdk::Current().IsReady()));
    if (!r.success) engine::Log::Warning(engine::Format("广告SDK初始化失败: {0} {1}", r.code, r.message));
  });
}

void Example::ShowRewardAd(std::function<void()> onReward) {
  // The end time starts at 0, so the first request is not held back. This refusal is told to the
  // player; the two below are not.
  if (engine::Time::realtimeSinceStartup() < cooldownEnd_) {
    engine::Log::Warning(kCooldownText);
    if (tell) tell(kCooldownText);
    return;
  }
  if (watching_) return;
  if (!engine::AdSdk::Current().IsReady()) {
    engine::Log::Warning("广告未就绪");
    return;
  }
  watching_ = true;
  reward_ = std::move(onReward);
  // The callback keeps its own copy of the number: a completion carrying 1 while request_ is 2 is
  // dropped and cannot end the newer request.
  const uint64_t request = ++request_;
  std::string userId = engine::Prefs::GetString("unionId");
  if (userId.empty()) userId = "user123";
  engine::Ref<Example> self = *this;  // the wrapper may be gone when the video ends
  engine::AdSdk::Current().ShowRewardedVideo(userId, [self, request](const engine::RewardedVideoResult& r) {
    if (!self || request != self->request_) return;
    // Comes before the result is examined, so a failed load or an early close also frees the
    // wrapper and starts the cooldown.
    self->EndRequest();
    if (!r.shown) {
      engine::Log::Warning("激励视频播放失败: " + r.error);
      return;
    }
    engine::Log::Info(engine::Format("激励视频奖励: 已验证 {0}, 类型 {1}", r.verified, r.rewardType));
    if (!r.verified) return;
    AdLimitManager::IncrementAdCountToday();
    if (self->reward_) self->reward_();
  });
}

void Example::EndRequest() {
  watching_ = false;
  cooldownEnd_ = engine::Time::realtimeSinceStartup() + kCooldownSeconds;
}
