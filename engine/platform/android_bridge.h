// Stand-in for the Android bridge's runtime permissions: ask whether a permission is granted and
// request it with three answers (granted, denied, denied and never ask again). On desktop every
// permission is granted. The fake scripts the system's state and each request's answer, including
// no answer at all and an answer that arrives later.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct PermissionCallbacks {
  std::function<void(const std::string&)> granted;
  std::function<void(const std::string&)> denied;
  std::function<void(const std::string&)> deniedAndDontAskAgain;
};

class AndroidBridge {
 public:
  virtual ~AndroidBridge() = default;
  virtual bool HasUserAuthorizedPermission(const std::string& permission) = 0;
  // One of the callbacks runs later, on the main thread (or never, when the system does not answer).
  virtual void RequestUserPermission(const std::string& permission, PermissionCallbacks callbacks) = 0;

  static AndroidBridge& Current();
  static void Install(std::unique_ptr<AndroidBridge> bridge);  // nullptr restores the desktop one
};

class DesktopAndroidBridge : public AndroidBridge {
 public:
  bool HasUserAuthorizedPermission(const std::string&) override { return true; }
  void RequestUserPermission(const std::string& permission, PermissionCallbacks callbacks) override;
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

 private:
  std::map<std::string, bool> granted_;
  std::map<std::string, Answer> script_;
  std::vector<Request> requests_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);  // posted answers die with the fake
};

}  // namespace engine
