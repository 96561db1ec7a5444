/*
 * Asks Android for the required permissions one after another, remembers the outcomes in Prefs and
 * offers a retry panel while something is missing. Confirming the panel starts ProcessPermissions,
 * which filters the list through ShouldRequestPermission and awaits RequestOne for each permission
 * left. OnPermissionsCompleted then checks the system afresh and reports. The isProcessing flag
 * keeps a second run from starting and keeps a resume from opening the panel in the middle of one.
 */
#include "persistence/permission_manager.h"

#include <charconv>
#include <chrono>
#include <optional>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/platform/android_bridge.h"
#include "engine/platform/prefs.h"

using engine::Log;
using engine::Prefs;

// One request's answer. Its callbacks hold it, so an answer that arrives after the wait gave up
// (or names another permission) is seen as stale and ignored.
struct PermissionManager::Request {
  std::string permission;
  // Stays false on a time-out, which tells silence from a refusal.
  bool answered = false;
  bool granted = false;
  bool open = true;  // still waited for
};

namespace {

// The whole text must be a number: "12x", an empty text and a value beyond 64 bits all give
// nullopt.
std::optional<int64_t> ParseSeconds(const std::string& text) {
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

void PermissionManager::Awake() {
  if (!engine::ClaimSingleton(this, Instance, engine::SecondInstance::DestroyObject, /*persist=*/true)) return;
  // The lookup includes inactive objects because the panel may be hidden at this time. The button
  // has to be assigned before Awake runs, or the caption can't be changed later.
  if (engine::Button* button = permissionIntroConfirmButton.get())
    confirmLabel_ = button->GetComponentInChildren<engine::Text>(/*includeInactive=*/true);
}

void PermissionManager::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

// Wall-clock time, because the stored refusal times are compared again in later sessions.
int64_t PermissionManager::Now() const {
  if (unixClock) return unixClock();
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

void PermissionManager::StartPermissionRequest(const std::function<void(bool)>& callback) {
  Log::Info("StartPermissionRequest");
  if (callback) callback(true);
}

void PermissionManager::OnIntroConfirm() {
  (void)Prefs::SetInt(kIntroConfirmedKey, 1);
  SetPanelActive(false);
  Log::Info("用户同意权限说明，开始权限申请流程");
  // Checked after the panel is hidden, so a confirmation during a run still closes it but starts
  // no second routine.
  if (isProcessing) return;
  StartRoutine(ProcessPermissions());
}

// ---------------------------------------------------------------------------------------------
// Checks and keys

bool PermissionManager::IsPermissionGranted(const std::string& perm) {
  return engine::AndroidBridge::Current().HasUserAuthorizedPermission(perm);
}

// Stops at the first missing permission, so the log names only that one. An empty list counts as
// granted.
bool PermissionManager::AllPermissionsGranted() {
  for (const std::string& perm : requiredPermissions) {
    if (!IsPermissionGranted(perm)) {
      Log::Info("权限未授予: " + perm);
      return false;
    }
  }
  Log::Info("所有权限已授予");
  return true;
}

bool PermissionManager::ShouldRequestPermission(const std::string& perm) {
  if (IsPermissionGranted(perm)) {
    Log::Info("权限已授予: " + perm);
    return false;
  }
  // The flag is stored on a grant, so a permission that was granted and later withdrawn is not
  // asked for again while the key exists.
  if (Prefs::GetInt(kRequestedPrefix + perm, 0) == 1) {
    Log::Info("权限已申请过: " + perm);
    return false;
  }
  std::string key = kDeniedTimePrefix + perm;
  if (!Prefs::HasKey(key)) return true;
  std::optional<int64_t> deniedAt = ParseSeconds(Prefs::GetString(key));
  if (!deniedAt) return true;  // an unreadable time counts as no refusal
  int64_t elapsed = Now() - *deniedAt;
  // Strictly more: at 86399 s the pause still holds and the log shows 23 hours (86399 / 3600,
  // rounded down); at 86400 s the permission is asked for again.
  if (elapsed > kCooldownSeconds) return true;
  Log::Info(engine::Format("权限在冷却期内: {0} - {1}小时", perm, elapsed / 3600));
  return false;
}

void PermissionManager::SavePermissionRequested(const std::string& perm) {
  (void)Prefs::SetInt(kRequestedPrefix + perm, 1);
  (void)Prefs::Save();
}

void PermissionManager::SavePermissionDenied(const std::string& perm) {
  (void)Prefs::SetString(kDeniedTimePrefix + perm, std::to_string(Now()));
  (void)Prefs::Save();
}

// ---------------------------------------------------------------------------------------------
// The run

engine::Routine PermissionManager::ProcessPermissions() {
  isProcessing = true;
  Log::Info("开始处理权限流程");
  pendingPermissions.clear();
  for (const std::string& perm : requiredPermissions) {
    bool ask = ShouldRequestPermission(perm);
    Log::Info((ask ? "需要申请权限: " : "不需要申请权限: ") + perm);
    if (ask) pendingPermissions.push_back(perm);
  }
  Log::Info(engine::Format("需要申请的权限数量: {0}", static_cast<int>(pendingPermissions.size())));
  if (pendingPermissions.empty()) {
    Log::Info("无需申请任何权限，直接完成");
    // Nothing to ask does not mean everything is granted: a refusal still in its pause ends here
    // too and brings up the retry panel.
    OnPermissionsCompleted();
    co_return;
  }
  allGranted_ = true;
  // The loop runs over a copy because it is suspended between requests, and the public member
  // could change meanwhile.
  const std::vector<std::string> pending = pendingPermissions;
  for (const std::string& perm : pending) {
    auto request = std::make_shared<Request>();
    request->permission = perm;
    co_await RequestOne(request);
    co_await engine::WaitRealtime(kPauseSeconds);
  }
  Log::Info(engine::Format("权限流程完成，全部授予: {0}", allGranted_));
  OnPermissionsCompleted();
}

engine::Routine PermissionManager::RequestOne(std::shared_ptr<Request> request) {
  // A reference into the request, valid across the waits because the coroutine holds the shared
  // pointer itself.
  const std::string& perm = request->permission;
  Log::Info("开始申请权限: " + perm);
  const float start = engine::Time::unscaledTime();
  if (IsPermissionGranted(perm)) {
    Log::Info("[系统检查] 已有权限: " + perm);
    request->granted = true;
  } else {
    Log::Info("请求权限: " + perm);
    std::weak_ptr<Request> weak = request;
    // Each answer counts only for its own request, and only while it is waited for.
    auto answer = [weak](const char* line, bool granted) {
      return [weak, line, granted](const std::string& answered) {
        auto r = weak.lock();
        // During the pause after a time-out the request still exists but is closed; once the loop
        // has moved on, the lock gives null.
        if (!r || !r->open || answered != r->permission) {
          Log::Warning("已忽略过期的权限回调: " + answered);
          return;
        }
        Log::Info(line + answered);
        r->answered = true;
        r->granted = granted;
      };
    };
    engine::AndroidBridge::Current().RequestUserPermission(
        perm, {answer("[回调] 权限授予: ", true), answer("[回调] 权限拒绝: ", false),
               answer("[回调] 权限拒绝且不再询问: ", false)});
    while (!request->answered && engine::Time::unscaledTime() - start < kAnswerTimeoutSeconds)
      co_await engine::NextFrame();
    request->open = false;
    if (!request->answered) {
      Log::Warning("[超时] 权限申请未响应: " + perm);
      // The system may have granted it without any callback, so its own state decides after a
      // time-out.
      if (IsPermissionGranted(perm)) {
        Log::Info("[超时后检查] 已有权限: " + perm);
        request->granted = true;
      }
    }
  }
  if (request->granted) {
    Log::Info("[结果] 权限授予: " + perm);
    SavePermissionRequested(perm);
  } else {
    Log::Warning("[结果] 权限拒绝: " + perm);
    // An unanswered request is stored like a refusal and starts the same pause.
    SavePermissionDenied(perm);
    allGranted_ = false;
  }
}

void PermissionManager::OnPermissionsCompleted() {
  bool all = AllPermissionsGranted();
  Log::Info(engine::Format("最终权限检测结果: {0}", all));
  if (!all) {
    Log::Info("有权限被拒绝，显示重试选项");
    ShowRetryOption();
  } else {
    Log::Info("所有权限已授予");
    SetPanelActive(false);
    SetConfirmCaption(kConfirmCaption);
  }
  // Runs while isProcessing is still set, so confirming from inside this callback starts no new
  // run.
  if (onAllPermissionsResult) onAllPermissionsResult(all);
  isProcessing = false;
}

void PermissionManager::ShowRetryOption() {
  Log::Info("部分权限被拒绝，显示重试选项");
  SetConfirmCaption(kRetryCaption);
  SetPanelActive(true);
  if (engine::Button* button = permissionIntroConfirmButton.get()) {
    // Replaces whatever the button did before. Repeated calls therefore don't stack listeners, and
    // a click now shows the tip instead of starting a run.
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener(*this, [this] { ShowManualSettingTip(); });
  }
}

void PermissionManager::ShowManualSettingTip() {
  if (showMessage) showMessage("请手动开启所需权限后重新启动游戏");
}

void PermissionManager::OnApplicationPause(bool paused) {
  Log::Info(engine::Format("应用暂停状态: {0}", paused));
  if (paused) return;
  Log::Info("应用从后台返回");
  engine::GameObject* panel = permissionIntroUI.get();
  if (isProcessing || isFirstLaunch || !panel || panel->activeSelf()) return;
  // Permissions granted in the system settings while the game was away end here, without a panel.
  if (AllPermissionsGranted()) return;
  Log::Info("权限不全且UI未激活，显示重试选项");
  ShowRetryOption();
}

// ---------------------------------------------------------------------------------------------
// Maintenance (nothing in the game calls these)

void PermissionManager::ResetPermissionStatus() {
  Log::Info("重置所有权限状态");
  // The confirmation key is left alone; only the per-permission records go.
  for (const std::string& perm : requiredPermissions) {
    (void)Prefs::DeleteKey(kRequestedPrefix + perm);
    (void)Prefs::DeleteKey(kDeniedTimePrefix + perm);
  }
  (void)Prefs::Save();
  Log::Info("权限申请状态已重置");
}

// Changes only the stored records. The system's own grants stay as they are, so
// AllPermissionsGranted can still answer false.
void PermissionManager::ForceGrantAllPermissions() {
  Log::Info("强制授予所有权限");
  for (const std::string& perm : requiredPermissions) {
    (void)Prefs::SetInt(kRequestedPrefix + perm, 1);
    (void)Prefs::DeleteKey(kDeniedTimePrefix + perm);
  }
  (void)Prefs::Save();
  SetPanelActive(false);
  isProcessing = false;
  Log::Info("所有权限强制授予完成");
}

void PermissionManager::SetConfirmCaption(const char* caption) {
  if (engine::Text* label = confirmLabel_.get()) label->SetText(caption);
}

void PermissionManager::SetPanelActive(bool active) {
  if (engine::GameObject* panel = permissionIntroUI.get()) panel->SetActive(active);
}
