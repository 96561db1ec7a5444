// Stand-in for the store platform's SDK: initialise, the age and real-name compliance check with
// its result codes, login with a public profile, logout and the update prompt.
//
//   StoreSdk::Current().RegisterComplianceCallback([](int code, const std::string& msg) { ... });
//   StoreSdk::Current().StartCompliance(unionId);   // the answer comes through the callback
//   StoreSdk::Current().Login({"public_profile"}, [](const StoreLoginResult& r) { ... });
//
// Answers arrive later, on the main thread, as the platform's would. Two implementations: the
// desktop one the game ships with (a local account; every check passes), and a scriptable fake
// for tests. Install() swaps them; nullptr restores the desktop one.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/result.h"

namespace engine {

struct StoreSdkOptions {
  std::string clientId;
  std::string clientToken;
  std::string region = "CN";  // mainland China
  std::string preferredLanguage = "zh_Hans";
  bool enableLog = false;
  int screenOrientation = 1;
  bool showSwitchAccount = true;
  bool useAgeRange = false;
};

struct StoreAccount {
  std::string unionId;
  std::string openId;
  std::string name;
  std::string avatar;  // URL
};

enum class StoreLoginStatus { Success, Cancelled, Failed };

struct StoreLoginResult {
  StoreLoginStatus status = StoreLoginStatus::Failed;
  StoreAccount account;
  std::string error;
};

// The platform's compliance result codes.
namespace StoreComplianceCode {
inline constexpr int kPassed = 500;
inline constexpr int kExited = 1000;
inline constexpr int kSwitchAccount = 1001;
inline constexpr int kPeriodRestricted = 1030;
inline constexpr int kDurationLimit = 1050;
inline constexpr int kAgeLimit = 1100;
inline constexpr int kRequestFailed = 1200;
inline constexpr int kRealNameStop = 9002;
}  // namespace StoreComplianceCode

class StoreSdk {
 public:
  using ComplianceCallback = std::function<void(int code, const std::string& message)>;
  using LoginCallback = std::function<void(const StoreLoginResult&)>;

  virtual ~StoreSdk() = default;
  virtual Status Initialize(const StoreSdkOptions& options) = 0;
  virtual void RegisterComplianceCallback(ComplianceCallback callback) = 0;
  // Starts a check for the user; its code comes through the compliance callback.
  virtual Status StartCompliance(const std::string& userIdentifier) = 0;
  virtual void Login(const std::vector<std::string>& scopes, LoginCallback done) = 0;
  virtual void Logout() = 0;
  // The platform's update prompt; onDismissed runs when the player closes it.
  virtual void ShowUpdatePrompt(std::function<void()> onDismissed) = 0;

  static StoreSdk& Current();
  static void Install(std::unique_ptr<StoreSdk> sdk);
};

// What the desktop build ships with: the login answers a local account, every compliance check
// passes (500), the update prompt closes at once.
class DesktopStoreSdk : public StoreSdk {
 public:
  static constexpr const char* kLocalUnionId = "local-player";
  static constexpr const char* kLocalName = "本地玩家";

  Status Initialize(const StoreSdkOptions& options) override;
  void RegisterComplianceCallback(ComplianceCallback callback) override { compliance_ = std::move(callback); }
  Status StartCompliance(const std::string& userIdentifier) override;
  void Login(const std::vector<std::string>& scopes, LoginCallback done) override;
  void Logout() override {}
  void ShowUpdatePrompt(std::function<void()> onDismissed) override;

 private:
  ComplianceCallback compliance_;
  bool initialized_ = false;
};

// Scripted answers for tests. Nothing answers on its own unless a script says so; tests deliver
// answers with the Send/Answer calls (which run the callbacks at once, as on the main thread).
class FakeStoreSdk : public StoreSdk {
 public:
  // The next N Initialize calls fail with initializeError.
  int failInitializations = 0;
  std::string initializeError = "network unavailable";
  // Codes answered to the next StartCompliance calls, one each, at the next main-thread pump.
  std::deque<int> complianceScript;
  // Answers to the next Login calls, delivered at the next main-thread pump; none: it waits.
  std::deque<StoreLoginResult> loginScript;
  bool dismissUpdatePromptAtOnce = true;

  // What the game asked.
  int initializeCalls = 0;
  StoreSdkOptions lastOptions;
  std::vector<std::string> complianceRequests;
  std::vector<std::vector<std::string>> loginScopes;
  int logoutCalls = 0;
  int updatePrompts = 0;

  Status Initialize(const StoreSdkOptions& options) override;
  void RegisterComplianceCallback(ComplianceCallback callback) override { compliance_ = std::move(callback); }
  Status StartCompliance(const std::string& userIdentifier) override;
  void Login(const std::vector<std::string>& scopes, LoginCallback done) override;
  void Logout() override { ++logoutCalls; }
  void ShowUpdatePrompt(std::function<void()> onDismissed) override;

  // Delivers a compliance code now (false when no callback is registered).
  bool SendCompliance(int code, const std::string& message = {});
  // Answers the waiting login now (false when none waits).
  bool AnswerLogin(const StoreLoginResult& result);
  bool loginPending() const { return static_cast<bool>(pendingLogin_); }
  bool DismissUpdatePrompt();

 private:
  ComplianceCallback compliance_;
  LoginCallback pendingLogin_;
  std::function<void()> pendingUpdate_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);  // posted answers die with the fake
};

}  // namespace engine
