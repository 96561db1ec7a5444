// The store platform glue: starts the platform SDK, logs the player in with the platform account,
// runs the age and real-name compliance check, and decides whether the start button may open the
// mode selection. It works only in the TapTap flavour; elsewhere its start does nothing and its
// gate answers from the flavour alone. Leaderboards, the review page and the avatar come later.
//
// Sections: the start road, login and logout, the compliance check, the gate and panels.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/object.h"
#include "engine/core/result.h"

class SDKManagement;

class TapSDKCompliance : public engine::Component {
 public:
  static constexpr int ComplianceTimeoutMs = 30000;
  static constexpr float kRetryDelaySeconds = 1;
  static constexpr const char* kUnionIdKey = "unionId";
  static constexpr const char* kNameKey = "unname";
  static constexpr const char* kLoginScope = "public_profile";

  // Filled by the rooms above when they wake: the application object keeps the compliance for
  // its version query's logout; the menu shows the player's id.
  static inline std::function<void(TapSDKCompliance&)> onAwake;
  static inline std::function<void(const std::string&)> showPlayerId;

  bool hasCheckedCompliance = false;
  std::string clientToken, clientId;  // the platform credentials (build settings)
  bool isInitialized = false;
  int maxRetryCount = 3;
  int currentRetryCount = 0;
  bool isLogin = false;
  bool ageLimited = false;
  engine::Ref<engine::GameObject> ageAlertUI;
  engine::Ref<engine::GameObject> taptapLoginedUI;  // the login panel
  engine::Ref<SDKManagement> sdkManagement;

  TapSDKCompliance();
  void Awake() override;

  // Fire and forget: initialise, check the stored login, then show the login panel when needed.
  void StartOpenSDK();
  engine::Routine InitializeAndCheckCompliance();
  engine::Status InitializeSDK();
  engine::Routine CheckLoginStatus();
  // Sets lastComplianceResult: the platform's answer, or false after 30 s or a failure.
  engine::Routine CheckCompliance(std::string userIdentifier);
  bool lastComplianceResult() const { return lastComplianceResult_; }
  void HandleComplianceCallback(int code, const std::string& message);

  void SetLogin();  // the login button
  engine::Routine Login();
  void Logout();

  // The start button's gate.
  bool CanStartGame();
  // The update prompt; the desktop stand-in closes it at once.
  void CheckUpdate();
  void HideAgeAlertUI();

 private:
  struct Completion {
    bool done = false;
    bool value = false;
  };
  engine::Routine StartRoad();
  void CompleteWaitingCheck();
  void ShowLoginPanel(bool show);

  std::shared_ptr<Completion> complianceTcs;
  bool lastComplianceResult_ = false;
};
