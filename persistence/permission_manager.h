// Runtime permissions the ad SDK may use (precise and approximate location, phone state). The
// start menu's entry answers "granted" at once and asks nothing; the full road (one request per
// permission with a 15 s answer limit, a day's pause after a refusal, a retry panel) runs only
// when the player confirms the explanation panel.
//
// Keys: "PermissionRequested_" + p (int 1 once granted through a request), "PermissionDeniedTime_"
// + p (Unix seconds of the last refusal, decimal text), "PermissionRequest" (int 1 once confirmed).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/widgets.h"

class PermissionManager : public engine::Component {
 public:
  static inline PermissionManager* Instance = nullptr;
  // The menu's message box; the menu driver (above) fills it when it wakes.
  static inline std::function<void(const std::string&)> showMessage;

  static constexpr const char* kRequestedPrefix = "PermissionRequested_";
  static constexpr const char* kDeniedTimePrefix = "PermissionDeniedTime_";
  static constexpr const char* kIntroConfirmedKey = "PermissionRequest";
  static constexpr float kAnswerTimeoutSeconds = 15;  // unscaled
  static constexpr float kPauseSeconds = 0.5f;        // between two requests, unscaled
  static constexpr int64_t kCooldownSeconds = 86399;  // asked again once more than this passed
  static constexpr const char* kConfirmCaption = "同 意";
  static constexpr const char* kRetryCaption = "重 试";

  engine::Ref<engine::GameObject> permissionIntroUI;
  engine::Ref<engine::Button> permissionIntroConfirmButton;
  std::vector<std::string> requiredPermissions = {"android.permission.ACCESS_FINE_LOCATION",
                                                  "android.permission.ACCESS_COARSE_LOCATION",
                                                  "android.permission.READ_PHONE_STATE"};
  std::vector<std::string> permissionDescriptions = {"位置权限：用于为您提供更精准的广告推荐",
                                                     "位置权限：用于为您提供更精准的广告推荐",
                                                     "设备信息权限：用于广告投放优化"};
  std::vector<std::string> pendingPermissions;
  std::function<void(bool)> onAllPermissionsResult;
  bool isProcessing = false;
  bool isFirstLaunch = true;
  // Unix seconds (UTC); tests set their own clock.
  std::function<int64_t()> unixClock;

  void Awake() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;

  // The start menu's entry: callback(true) at once; nothing is asked or stored.
  void StartPermissionRequest(const std::function<void(bool)>& callback);
  void OnIntroConfirm();
  bool ShouldRequestPermission(const std::string& perm);
  bool IsPermissionGranted(const std::string& perm);
  bool AllPermissionsGranted();
  void SavePermissionRequested(const std::string& perm);
  void SavePermissionDenied(const std::string& perm);
  void ShowRetryOption();
  void ShowManualSettingTip();
  void OnPermissionsCompleted();
  void ResetPermissionStatus();
  void ForceGrantAllPermissions();

  engine::Routine ProcessPermissions();
  engine::Text* confirmLabel() const { return confirmLabel_.get(); }

 private:
  struct Request;
  engine::Routine RequestOne(std::shared_ptr<Request> request);
  void SetConfirmCaption(const char* caption);
  void SetPanelActive(bool active);
  int64_t Now() const;

  engine::Ref<engine::Text> confirmLabel_;
  bool allGranted_ = true;  // of the running pass
};
