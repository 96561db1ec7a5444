// Stand-in for the rewarded-video ad SDK: start-up with a completion that tells whether it
// succeeded and whether the SDK is ready, and the rewarded-video request with its outcome. The
// desktop build has no ads: it starts at once, is ready, and a video counts as watched through at
// once. The fake holds both completions until a test delivers them.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace engine {

struct AdSdkConfig {
  std::string appId;
  std::string appName;
  bool useMediation = true;
  bool debug = false;
  int ageGroup = 0;
  bool paid = false;
  int titleBarTheme = 0;
  std::string keywords;
  // Privacy switches passed to the SDK: nothing is allowed by default.
  bool allowPhoneState = false;
  bool allowLocation = false;
  double latitude = 0, longitude = 0;
};

struct AdSdkStartResult {
  bool success = false;
  int code = 0;
  std::string message;
};

// How a rewarded-video request ended: not shown (load or show error), or shown and closed with
// or without a verified reward.
struct RewardedVideoResult {
  bool shown = false;
  bool verified = false;
  std::string rewardType;
  std::string error;
};

class AdSdk {
 public:
  using StartCallback = std::function<void(const AdSdkStartResult&)>;
  using VideoCallback = std::function<void(const RewardedVideoResult&)>;
  virtual ~AdSdk() = default;
  // The completion runs later, on the main thread.
  virtual void Start(const AdSdkConfig& config, StartCallback done) = 0;
  virtual bool IsReady() const = 0;
  // Loads and shows one rewarded video; the completion runs later, on the main thread, once.
  virtual void ShowRewardedVideo(const std::string& userId, VideoCallback done) = 0;

  static AdSdk& Current();
  static void Install(std::unique_ptr<AdSdk> sdk);  // nullptr restores the desktop one
};

class DesktopAdSdk : public AdSdk {
 public:
  void Start(const AdSdkConfig& config, StartCallback done) override;
  bool IsReady() const override { return started_; }
  void ShowRewardedVideo(const std::string& userId, VideoCallback done) override;

 private:
  bool started_ = false;
};

class FakeAdSdk : public AdSdk {
 public:
  int startCalls = 0;
  AdSdkConfig lastConfig;
  bool ready = false;

  void Start(const AdSdkConfig& config, StartCallback done) override;
  int videoRequests = 0;
  std::string lastVideoUserId;

  bool IsReady() const override { return ready; }
  // Delivers the waiting completion now (false when none waits).
  bool Complete(const AdSdkStartResult& result);
  void ShowRewardedVideo(const std::string& userId, VideoCallback done) override;
  bool VideoWaiting() const { return static_cast<bool>(pendingVideo_); }
  // Ends the waiting video request now (false when none waits).
  bool FinishVideo(const RewardedVideoResult& result);
  // The video shown through to its end, its reward verified or not.
  bool WatchVideo(bool verified = true) { return FinishVideo({true, verified, "test", ""}); }

 private:
  StartCallback pending_;
  VideoCallback pendingVideo_;
};

}  // namespace engine
