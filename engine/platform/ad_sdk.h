// Stand-in for the rewarded-video ad SDK: start-up with a completion that tells whether it
// succeeded and whether the SDK is ready. The desktop build has no ads: it starts at once and is
// ready. The fake holds the completion until a test delivers it.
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

class AdSdk {
 public:
  using StartCallback = std::function<void(const AdSdkStartResult&)>;
  virtual ~AdSdk() = default;
  // The completion runs later, on the main thread.
  virtual void Start(const AdSdkConfig& config, StartCallback done) = 0;
  virtual bool IsReady() const = 0;

  static AdSdk& Current();
  static void Install(std::unique_ptr<AdSdk> sdk);  // nullptr restores the desktop one
};

class DesktopAdSdk : public AdSdk {
 public:
  void Start(const AdSdkConfig& config, StartCallback done) override;
  bool IsReady() const override { return started_; }

 private:
  bool started_ = false;
};

class FakeAdSdk : public AdSdk {
 public:
  int startCalls = 0;
  AdSdkConfig lastConfig;
  bool ready = false;

  void Start(const AdSdkConfig& config, StartCallback done) override;
  bool IsReady() const override { return ready; }
  // Delivers the waiting completion now (false when none waits).
  bool Complete(const AdSdkStartResult& result);

 private:
  StartCallback pending_;
};

}  // namespace engine
