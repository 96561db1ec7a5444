/*
 * Holds one process-wide ad SDK in a replaceable slot, filled with the desktop version on first
 * use. The desktop version posts its results to the main thread instead of calling back directly,
 * while the fake parks each completion until a test delivers it.
 */
#include "engine/platform/ad_sdk.h"

#include <utility>

#include "engine/core/main_thread.h"

namespace engine {
namespace {

std::unique_ptr<AdSdk>& Slot() {
  static std::unique_ptr<AdSdk> sdk = std::make_unique<DesktopAdSdk>();
  return sdk;
}

}  // namespace

AdSdk& AdSdk::Current() { return *Slot(); }

// The assignment destroys the previous SDK, so a reference from Current() must not be kept across
// this call.
void AdSdk::Install(std::unique_ptr<AdSdk> sdk) { Slot() = sdk ? std::move(sdk) : std::make_unique<DesktopAdSdk>(); }

void DesktopAdSdk::Start(const AdSdkConfig&, StartCallback done) {
  started_ = true;
  if (done) MainThread::Post([done = std::move(done)] { done({true, 0, "desktop: no ads"}); });
}

void DesktopAdSdk::ShowRewardedVideo(const std::string&, VideoCallback done) {
  if (done) MainThread::Post([done = std::move(done)] { done({true, true, "desktop", ""}); });
}

void FakeAdSdk::Start(const AdSdkConfig& config, StartCallback done) {
  ++startCalls;
  lastConfig = config;
  pending_ = std::move(done);
}

bool FakeAdSdk::Complete(const AdSdkStartResult& result) {
  if (!pending_) return false;
  // Emptied before the call, so a completion that starts again can park a new callback without
  // losing it.
  auto done = std::exchange(pending_, nullptr);
  done(result);
  return true;
}

void FakeAdSdk::ShowRewardedVideo(const std::string& userId, VideoCallback done) {
  ++videoRequests;
  lastVideoUserId = userId;
  pendingVideo_ = std::move(done);
}

bool FakeAdSdk::FinishVideo(const RewardedVideoResult& result) {
  if (!pendingVideo_) return false;
  auto done = std::exchange(pendingVideo_, nullptr);
  done(result);
  return true;
}

}  // namespace engine
