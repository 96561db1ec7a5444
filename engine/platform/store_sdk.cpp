/*
 * Holds the process-wide store SDK object and implements its desktop and scriptable versions.
 * Callers reach the object through Current, and Install swaps it. The desktop version posts its
 * compliance and login answers to the main thread, while the fake records requests and answers
 * from its scripts, also by a post, or when a test calls a delivery method.
 */
#include "engine/platform/store_sdk.h"

#include <utility>

#include "engine/core/main_thread.h"

namespace engine {
namespace {

// Built on first use, so it is ready even for code that runs during static initialisation.
std::unique_ptr<StoreSdk>& Slot() {
  static std::unique_ptr<StoreSdk> sdk = std::make_unique<DesktopStoreSdk>();
  return sdk;
}

}  // namespace

StoreSdk& StoreSdk::Current() { return *Slot(); }

void StoreSdk::Install(std::unique_ptr<StoreSdk> sdk) {
  // The assignment destroys the previous SDK, so a reference kept from an earlier Current() must
  // not be used after this.
  Slot() = sdk ? std::move(sdk) : std::make_unique<DesktopStoreSdk>();
}

// ---------------------------------------------------------------------------------------------
// Desktop

Status DesktopStoreSdk::Initialize(const StoreSdkOptions&) {
  initialized_ = true;
  return Status::Ok();
}

Status DesktopStoreSdk::StartCompliance(const std::string& userIdentifier) {
  if (!initialized_) return Status::Fail("store SDK not initialised");
  if (userIdentifier.empty()) return Status::Fail("empty user identifier");
  // The post carries its own copy of the callback and does not touch this object, so the answer
  // still arrives if the SDK is swapped first.
  auto callback = compliance_;
  if (callback) MainThread::Post([callback] { callback(StoreComplianceCode::kPassed, "passed"); });
  return Status::Ok();
}

void DesktopStoreSdk::Login(const std::vector<std::string>&, LoginCallback done) {
  if (!done) return;
  StoreLoginResult result;
  result.status = StoreLoginStatus::Success;
  result.account = {kLocalUnionId, kLocalUnionId, kLocalName, ""};
  MainThread::Post([done = std::move(done), result] { done(result); });
}

void DesktopStoreSdk::ShowUpdatePrompt(std::function<void()> onDismissed) {
  if (onDismissed) onDismissed();
}

// ---------------------------------------------------------------------------------------------
// Fake

Status FakeStoreSdk::Initialize(const StoreSdkOptions& options) {
  ++initializeCalls;
  lastOptions = options;
  if (failInitializations > 0) {
    --failInitializations;
    return Status::Fail(initializeError);
  }
  return Status::Ok();
}

Status FakeStoreSdk::StartCompliance(const std::string& userIdentifier) {
  complianceRequests.push_back(userIdentifier);
  if (!complianceScript.empty()) {
    int code = complianceScript.front();
    complianceScript.pop_front();
    // The post holds only a weak reference; a shared one would keep the token alive and the check
    // below could never see that the fake is gone.
    std::weak_ptr<int> life = life_;
    MainThread::Post([this, life, code] {
      if (!life.expired()) SendCompliance(code, "scripted");
    });
  }
  return Status::Ok();
}

void FakeStoreSdk::Login(const std::vector<std::string>& scopes, LoginCallback done) {
  loginScopes.push_back(scopes);
  pendingLogin_ = std::move(done);
  if (!loginScript.empty()) {
    StoreLoginResult result = loginScript.front();
    loginScript.pop_front();
    std::weak_ptr<int> life = life_;
    MainThread::Post([this, life, result] {
      if (!life.expired()) AnswerLogin(result);
    });
  }
}

void FakeStoreSdk::ShowUpdatePrompt(std::function<void()> onDismissed) {
  ++updatePrompts;
  pendingUpdate_ = std::move(onDismissed);
  // Runs after the callback is stored, since dismissing takes it from pendingUpdate_.
  if (dismissUpdatePromptAtOnce) DismissUpdatePrompt();
}

bool FakeStoreSdk::SendCompliance(int code, const std::string& message) {
  if (!compliance_) return false;
  auto callback = compliance_;  // the callback may register another
  callback(code, message);
  return true;
}

bool FakeStoreSdk::AnswerLogin(const StoreLoginResult& result) {
  if (!pendingLogin_) return false;
  // Empties the slot before the call, so a callback that starts another Login does not have its
  // new request wiped.
  auto done = std::exchange(pendingLogin_, nullptr);
  done(result);
  return true;
}

bool FakeStoreSdk::DismissUpdatePrompt() {
  if (!pendingUpdate_) return false;
  auto done = std::exchange(pendingUpdate_, nullptr);
  done();
  return true;
}

}  // namespace engine
