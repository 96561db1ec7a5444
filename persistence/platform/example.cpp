#include "persistence/platform/example.h"

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/platform/ad_sdk.h"
#include "engine/platform/application.h"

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
  // The desktop SDK plays no video: a ready SDK counts as watched through.
  if (!engine::AdSdk::Current().IsReady()) {
    engine::Log::Warning("广告未就绪");
    return;
  }
  if (onReward) onReward();
}
