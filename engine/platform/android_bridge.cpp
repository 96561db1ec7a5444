/*
 * Keeps the current Android bridge in a replaceable slot, and converts between file paths and file
 * URIs. The desktop bridge posts a grant for each request. The fake records requests in order and
 * answers them through Respond(), either called by a test or posted from a scripted answer.
 */
#include "engine/platform/android_bridge.h"

#include <sstream>
#include <utility>

#include "engine/core/main_thread.h"
#include "engine/platform/web.h"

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
  // An index stays valid when later requests make the vector reallocate; a pointer to the element
  // would not.
  size_t index = requests_.size() - 1;
  std::weak_ptr<int> life = life_;
  MainThread::Post([this, life, index, answer] {
    // The weak pointer expires with the fake, so an answer still queued then never touches the
    // destroyed object.
    if (!life.expired()) Respond(index, answer);
  });
}

bool FakeAndroidBridge::Respond(size_t index, Answer answer) {
  if (index >= requests_.size() || requests_[index].answered || answer == Answer::None) return false;
  Request& r = requests_[index];
  // Set before any callback runs, so a nested Respond() for the same index returns false.
  r.answered = true;
  // Copies: a callback may start another request, which grows the list.
  std::string permission = r.permission;
  PermissionCallbacks cb = r.callbacks;
  if (answer == Answer::Granted) {
    // Recorded first, so a callback that checks the permission already sees it granted; denials
    // leave the stored state unchanged.
    granted_[permission] = true;
    if (cb.granted) cb.granted(permission);
  } else if (answer == Answer::Denied) {
    if (cb.denied) cb.denied(permission);
  } else if (cb.deniedAndDontAskAgain) {
    cb.deniedAndDontAskAgain(permission);
  }
  return true;
}

std::unique_ptr<std::istream> FakeAndroidBridge::OpenReadDescriptor(const std::string& uri) {
  auto it = contents_.find(uri);
  if (it == contents_.end()) return nullptr;
  return std::make_unique<std::istringstream>(it->second, std::ios::binary);
}

std::string FileUri(const std::string& absolutePath) {
  std::string uri = "file://";
  size_t start = 0;
  while (start <= absolutePath.size()) {
    const size_t slash = absolutePath.find('/', start);
    const size_t end = slash == std::string::npos ? absolutePath.size() : slash;
    uri += Web::EscapeURL(std::string_view(absolutePath).substr(start, end - start));
    if (slash == std::string::npos) break;
    uri += '/';
    start = slash + 1;
  }
  return uri;
}

std::optional<std::string> FileUriPath(const std::string& uri) {
  constexpr std::string_view kScheme = "file://";
  // Searching backwards from position 0 can match only at the very start, making this a prefix
  // test.
  if (uri.rfind(kScheme, 0) != 0) return std::nullopt;
  return Web::UnEscapeURL(std::string_view(uri).substr(kScheme.size()));
}

}  // namespace engine
