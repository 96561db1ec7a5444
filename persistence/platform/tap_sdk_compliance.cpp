/*
 * Takes the player from SDK start to a permitted game start. The start road initialises the SDK
 * with retries, reads the stored login and runs a compliance check; a fresh login ends in the same
 * check. The check waits frame by frame on a shared record, while the SDK's callback sets
 * hasCheckedCompliance and marks that record done. The start gate reads the login, compliance and
 * initialisation flags.
 */
#include "persistence/platform/tap_sdk_compliance.h"

#include <optional>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/platform/prefs.h"
#include "engine/platform/store_sdk.h"
#include "match/session/build_settings.h"
#include "match/session/interface_sounds.h"
#include "match/session/player_id.h"
#include "persistence/platform/sdk_management.h"

using engine::Log;
using engine::Prefs;

TapSDKCompliance::TapSDKCompliance()
    : clientToken(BuildSettings::Current().storeClientToken), clientId(BuildSettings::Current().storeClientId) {}

void TapSDKCompliance::Awake() {
  // The version query logs out through this component.
  if (onAwake) onAwake(*this);
}

// ---------------------------------------------------------------------------------------------
// The start road

void TapSDKCompliance::StartOpenSDK() {
  if (CurrentSDKType() != SDKType::TapTap) return;
  StartRoutine(StartRoad());
}

engine::Routine TapSDKCompliance::StartRoad() {
  co_await InitializeAndCheckCompliance();
  // Covers the case where the retries ran out and the stored login was never looked at. After a
  // missing login the panel is already up and this changes nothing.
  if (!isLogin) ShowLoginPanel(true);
}

engine::Routine TapSDKCompliance::InitializeAndCheckCompliance() {
  while (true) {
    engine::Status status = engine::Status::Ok();
    // A later start skips this part, so a successful initialisation registers the compliance
    // callback once.
    if (!isInitialized) {
      status = InitializeSDK();
      if (status) isInitialized = true;
    }
    if (status) {
      co_await CheckLoginStatus();
      co_return;
    }
    Log::Error("初始化或检查合规性失败: " + status.error);
    // With a maximum of 3 there are four attempts in all: the first, then one after each of three
    // waits.
    if (currentRetryCount >= maxRetryCount) {
      Log::Error("达到最大重试次数，请检查网络连接或重启游戏");
      co_return;
    }
    ++currentRetryCount;
    Log::Info(engine::Format("正在重试第 {0} 次...", currentRetryCount));
    co_await engine::WaitRealtime(kRetryDelaySeconds);
  }
}

engine::Status TapSDKCompliance::InitializeSDK() {
  engine::StoreSdkOptions options;
  options.clientId = clientId;
  options.clientToken = clientToken;
  engine::StoreSdk& sdk = engine::StoreSdk::Current();
  engine::Status status = sdk.Initialize(options);
  if (!status) {
    Log::Error("初始化失败: " + status.error);
    return status;
  }
  // The SDK can hold the callback longer than this component lives; the reference then gives null
  // and the answer is dropped.
  engine::Ref<TapSDKCompliance> self(this);
  sdk.RegisterComplianceCallback([self](int code, const std::string& message) {
    if (TapSDKCompliance* c = self.get()) c->HandleComplianceCallback(code, message);
  });
  Log::Info("TapSDK初始化完成");
  return status;
}

engine::Routine TapSDKCompliance::CheckLoginStatus() {
  std::string unionId = Prefs::GetString(kUnionIdKey);
  // Login writes both keys and Logout empties both, so an id without a name does not count as a
  // login.
  if (unionId.empty() || Prefs::GetString(kNameKey).empty()) {
    Log::Info("未检测到登录状态，请先登录");
    isLogin = false;
    ShowLoginPanel(true);
    co_return;
  }
  Log::Info("检测到登录状态，开始合规检查");
  // Set before the check, because an answer such as 1000 logs out while the check is waiting; set
  // afterwards, it would undo that.
  isLogin = true;
  co_await CheckCompliance(unionId);
  if (lastComplianceResult_) ShowLoginPanel(false);
  else Log::Info("合规检查未通过，无法开始游戏");
}

// ---------------------------------------------------------------------------------------------
// The compliance check

engine::Routine TapSDKCompliance::CheckCompliance(std::string userIdentifier) {
  // Cleared first, so each early return below leaves a failure for the caller to read.
  lastComplianceResult_ = false;
  if (userIdentifier.empty()) {
    Log::Error("合规检查失败: 用户标识符不能为空");
    hasCheckedCompliance = false;
    co_return;
  }
  hasCheckedCompliance = false;
  auto waiting = std::make_shared<Completion>();
  // Stored before the request starts, so an answer arriving during the call finds it. The local
  // pointer keeps this check on its own record even if another check replaces the member.
  complianceTcs = waiting;
  engine::Status started = engine::StoreSdk::Current().StartCompliance(userIdentifier);
  if (!started) {
    Log::Error("合规检查失败: " + started.error);
    hasCheckedCompliance = false;
    co_return;
  }
  // 30000 / 1000.0 gives 30 s of real time. The division is in floating point, so a limit such as
  // 1500 would keep its half second.
  const double deadline = engine::Time::realtimeAsDouble() + ComplianceTimeoutMs / 1000.0;
  while (!waiting->done && engine::Time::realtimeAsDouble() < deadline) co_await engine::NextFrame();
  if (!waiting->done) {
    Log::Error("合规检查超时");
    hasCheckedCompliance = false;
    co_return;
  }
  lastComplianceResult_ = hasCheckedCompliance;
}

void TapSDKCompliance::HandleComplianceCallback(int code, const std::string& message) {
  Log::Info(engine::Format("合规回调: {0} - {1}", code, message));
  // Each answer first withdraws the permission and only 500 gives it back, so a 1050 that arrives
  // after a pass closes the gate again.
  hasCheckedCompliance = false;
  switch (code) {
    case 500:
      Log::Info("合规检查通过，可以开始游戏");
      hasCheckedCompliance = true;
      break;
    case 1000:
      Log::Info("防沉迷认证退出，需重新登录");
      Logout();
      ShowLoginPanel(true);
      break;
    case 1001:
      Log::Info("用户切换账号，需重新登录");
      Logout();
      ShowLoginPanel(true);
      break;
    case 1030:
      Log::Info("当前时段无法游戏");
      break;
    case 1050:
      Log::Info("今日可玩时长已用完");
      break;
    case 1100:
      Log::Error("当前用户因年龄限制无法进入游戏");
      Logout();
      // Has to follow Logout, which clears this flag.
      ageLimited = true;
      if (engine::GameObject* panel = ageAlertUI.get()) panel->SetActive(true);
      break;
    case 1200:
      Log::Error("合规检查请求失败，请检查网络连接");
      Logout();
      break;
    // The waiting check is completed below without a pass unless the new answer comes during the
    // call. A later answer finds the record done and changes only hasCheckedCompliance, which is
    // enough to open the gate.
    case 9002: {
      Log::Info("实名认证中断，重新触发合规检查");
      std::string unionId = Prefs::GetString(kUnionIdKey);
      if (unionId.empty()) {
        Logout();
        ShowLoginPanel(true);
      } else {
        (void)engine::StoreSdk::Current().StartCompliance(unionId);
      }
      break;
    }
    default:
      Log::Warning(engine::Format("未知回调代码: {0}", code));
      Logout();
      break;
  }
  CompleteWaitingCheck();
}

void TapSDKCompliance::CompleteWaitingCheck() {
  // The record stays in place after completion, so the done test keeps a repeated or unasked
  // callback from overwriting the first answer.
  if (complianceTcs && !complianceTcs->done) {
    complianceTcs->done = true;
    complianceTcs->value = hasCheckedCompliance;
  }
}

// ---------------------------------------------------------------------------------------------
// Login and logout

void TapSDKCompliance::SetLogin() { StartRoutine(Login()); }

engine::Routine TapSDKCompliance::Login() {
  Log::Info("Login");
  (void)PlayerId::EnsureStored();
  if (showPlayerId) showPlayerId(PlayerId::Stored());

  // Shared with the callback, so the storage lasts as long as either side needs it; an empty
  // optional means no answer yet.
  auto answer = std::make_shared<std::optional<engine::StoreLoginResult>>();
  engine::StoreSdk::Current().Login({kLoginScope}, [answer](const engine::StoreLoginResult& r) { *answer = r; });
  while (!answer->has_value()) co_await engine::NextFrame();
  const engine::StoreLoginResult result = **answer;

  if (result.status == engine::StoreLoginStatus::Cancelled) {
    Log::Info("用户取消登录");
    isLogin = false;
    ShowLoginPanel(true);
    co_return;
  }
  if (result.status != engine::StoreLoginStatus::Success) {
    Log::Error(engine::Format("登录失败: {0}", result.error));
    ShowLoginPanel(true);
    isLogin = false;
    co_return;
  }
  Log::Info("昵称：" + result.account.name);
  (void)Prefs::SetString(kUnionIdKey, result.account.unionId);
  (void)Prefs::SetString(kNameKey, result.account.name);
  // Before the check for the same reason as in CheckLoginStatus: a refusal may log out.
  isLogin = true;
  co_await CheckCompliance(result.account.unionId);
  if (!lastComplianceResult_) {
    Log::Info("合规检查未通过，停留在当前界面");
    co_return;
  }
  ShowLoginPanel(false);
  // Loads the scene that is already active, so its objects are created again with the account now
  // stored.
  engine::SceneManager::LoadScene(engine::SceneManager::GetActiveScene().name());
}

void TapSDKCompliance::Logout() {
  (void)Prefs::SetString(kUnionIdKey, "");
  (void)Prefs::SetString(kNameKey, "");
  isLogin = false;
  ageLimited = false;
  // Keeps a pass earned by one account from serving the next.
  hasCheckedCompliance = false;
  engine::StoreSdk::Current().Logout();
}

// ---------------------------------------------------------------------------------------------
// The gate and panels

bool TapSDKCompliance::CanStartGame() {
  switch (CurrentSDKType()) {
    case SDKType::好游快爆:
      return true;
    case SDKType::空:
      return false;
    case SDKType::TapTap:
      break;
  }
  if (!isLogin) {
    ShowLoginPanel(true);
    return false;
  }
  // Reads the latest answer, not lastComplianceResult_, so codes that arrive outside a waiting
  // check count too.
  return hasCheckedCompliance && isInitialized;
}

void TapSDKCompliance::CheckUpdate() {
  engine::StoreSdk::Current().ShowUpdatePrompt([] { Log::Info("更新完成，可以开始游戏"); });
}

void TapSDKCompliance::HideAgeAlertUI() {
  InterfaceSounds::Click();
  if (engine::GameObject* panel = ageAlertUI.get()) panel->SetActive(false);
}

void TapSDKCompliance::ShowLoginPanel(bool show) {
  // A panel that is not wired or is already destroyed is skipped.
  if (engine::GameObject* panel = taptapLoginedUI.get()) panel->SetActive(show);
}
