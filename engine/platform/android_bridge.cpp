#include "engine/platform/android_bridge.h"

#include <utility>

#include "engine/core/main_thread.h"

namespace engine {
namespace {

std::unique_ptr<AndroidBridge>& Slot() {
  static std::unique_ptr<AndroidBridge> bridge = std::make_unique<DesktopAndroidBridge>();
  return bridge;
}

}  // namespace

AndroidBridge& AndroidBridge::Current() { return *Slot(); }

void AndroidBridge::Install(std::unique_ptr<AndroidBridge> bridge) {
  Slot() = bridge ? std::move(bridge) : std::make_unique<DesktopAndroidBridge>();
}

void DesktopAndroidBridge::RequestUserPermission(const std::string& permission, PermissionCallbacks callbacks) {
  if (callbacks.granted) MainThread::Post([permission, cb = std::move(callbacks.granted)] { cb(permission); });
}

bool FakeAndroidBridge::HasUserAuthorizedPermission(const std::string& permission) {
  auto it = granted_.find(permission);
  return it != granted_.end() && it->second;
}

void FakeAndroidBridge::RequestUserPermission(const std::string& permission, PermissionCallbacks callbacks) {
  requests_.push_back({permission, std::move(callbacks), false});
  auto it = script_.find(permission);
  Answer answer = it == script_.end() ? Answer::None : it->second;
  if (answer == Answer::None) return;
  size_t index = requests_.size() - 1;
  std::weak_ptr<int> life = life_;
  MainThread::Post([this, life, index, answer] {
    if (!life.expired()) Respond(index, answer);
  });
}

bool FakeAndroidBridge::Respond(size_t index, Answer answer) {
  if (index >= requests_.size() || requests_[index].answered || answer == Answer::None) return false;
  Request& r = requests_[index];
  r.answered = true;
  // Copies: a callback may start another request, which grows the list.
  std::string permission = r.permission;
  PermissionCallbacks cb = r.callbacks;
  if (answer == Answer::Granted) {
    granted_[permission] = true;
    if (cb.granted) cb.granted(permission);
  } else if (answer == Answer::Denied) {
    if (cb.denied) cb.denied(permission);
  } else if (cb.deniedAndDontAskAgain) {
    cb.deniedAndDontAskAgain(permission);
  }
  return true;
}

}  // namespace engine
