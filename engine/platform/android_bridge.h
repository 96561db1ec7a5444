// Stand-in for the Android bridge: runtime permissions (ask whether one is granted, request it
// with three answers: granted, denied, denied and never ask again), the intent the game was started
// with (handed out once per run), and the content resolver's read descriptor of a content URI as a
// stream. On desktop every permission is granted, the start intent is what the command line gave,
// and there are no content URIs. The fake scripts all of it, including permission requests that
// get no answer at all or one that arrives later.
#pragma once

#include <functional>
#include <istream>
#include <optional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

struct PermissionCallbacks {
  std::function<void(const std::string&)> granted;
  std::function<void(const std::string&)> denied;
  std::function<void(const std::string&)> deniedAndDontAskAgain;
};

struct StartIntent {
  static constexpr const char* kViewAction = "android.intent.action.VIEW";
  std::string action;
  std::string dataUri;  // empty: the intent has no data
};

class AndroidBridge {
 public:
  virtual ~AndroidBridge() = default;
  // The intent the game was started with; only the first call of a run gets it.
  virtual std::optional<StartIntent> TakeStartIntent() { return std::exchange(startIntent_, std::nullopt); }
  void SetStartIntent(StartIntent intent) { startIntent_ = std::move(intent); }
  // The content behind a content URI as a stream (a read descriptor); nullptr when it cannot open.
  virtual std::unique_ptr<std::istream> OpenReadDescriptor(const std::string& uri) = 0;
  virtual bool HasUserAuthorizedPermission(const std::string& permission) = 0;
  // One of the callbacks runs later, on the main thread (or never, when the system does not answer).
  virtual void RequestUserPermission(const std::string& permission, PermissionCallbacks callbacks) = 0;

  static AndroidBridge& Current();
  static void Install(std::unique_ptr<AndroidBridge> bridge);  // nullptr restores the desktop one

 private:
  std::optional<StartIntent> startIntent_;
};

// A file path as a file URI: "file://" and the path percent-encoded part by part, so any name
// (Chinese, spaces) survives; FileUriPath reads it back (nullopt for another scheme).
std::string FileUri(const std::string& absolutePath);
std::optional<std::string> FileUriPath(const std::string& uri);

class DesktopAndroidBridge : public AndroidBridge {
 public:
  bool HasUserAuthorizedPermission(const std::string&) override { return true; }
  void RequestUserPermission(const std::string& permission, PermissionCallbacks callbacks) override;
  std::unique_ptr<std::istream> OpenReadDescriptor(const std::string&) override { return nullptr; }
};

class FakeAndroidBridge : public AndroidBridge {
 public:
  enum class Answer { Granted, Denied, DeniedNeverAsk, None };

  struct Request {
    std::string permission;
    PermissionCallbacks callbacks;
    bool answered = false;
  };

  void SetGranted(const std::string& permission, bool granted) { granted_[permission] = granted; }
  // The answer every later request of the permission gets at the next main-thread pump (None:
  // the request waits for Respond()). Unscripted permissions get None.
  void Script(const std::string& permission, Answer answer) { script_[permission] = answer; }
  // Answers request `index` (in request order) now; a grant also grants it in the system.
  bool Respond(size_t index, Answer answer);

  bool HasUserAuthorizedPermission(const std::string& permission) override;
  void RequestUserPermission(const std::string& permission, PermissionCallbacks callbacks) override;
  const std::vector<Request>& requests() const { return requests_; }
  // What the content provider serves for a URI.
  void SetContent(const std::string& uri, std::string bytes) { contents_[uri] = std::move(bytes); }
  std::unique_ptr<std::istream> OpenReadDescriptor(const std::string& uri) override;

 private:
  std::map<std::string, bool> granted_;
  std::map<std::string, Answer> script_;
  std::vector<Request> requests_;
  std::map<std::string, std::string> contents_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);  // posted answers die with the fake
};

}  // namespace engine
