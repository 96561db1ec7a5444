// Test support: an HTTP server on a loopback address at a free port, and a frame stepper that
// waits (with a generous bound) for replies handed back to the main thread. The server library
// stays inside engine/testing: routes see only the plain request and response below.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/testing/headless_app.h"

namespace engine {

struct TestRequest {
  std::string method;
  std::string path;
  std::string body;
  // Query and url-encoded form fields, in arrival order.
  std::vector<std::pair<std::string, std::string>> params;
  std::vector<std::pair<std::string, std::string>> headers;

  // The first field of that name, or "".
  std::string Param(std::string_view name) const;
  // The first header of that name (case-insensitive), or "".
  std::string Header(std::string_view name) const;
};

struct TestResponse {
  int status = 200;
  std::string body;
  std::string contentType = "text/plain";
  std::vector<std::pair<std::string, std::string>> headers;

  void SetContent(std::string text, std::string type = "text/plain");
  void Redirect(std::string location, int code = 302);
};

using TestRoute = std::function<void(const TestRequest&, TestResponse&)>;

class LocalTestServer {
 public:
  static constexpr auto kBound = std::chrono::seconds(10);  // only a hang reaches it

  LocalTestServer();
  ~LocalTestServer();  // shuts the worker pool down first: no transfer outlives the server
  LocalTestServer(const LocalTestServer&) = delete;
  LocalTestServer& operator=(const LocalTestServer&) = delete;

  // Routes are added before Start; a path is matched whole.
  void Get(const std::string& path, TestRoute route);
  void Post(const std::string& path, TestRoute route);
  // Any 127.x.y.z address serves; a second one stands for another host.
  bool Start(std::string host = "127.0.0.1");
  std::string Url() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Steps frames until `done` answers true; false when the bound passed first.
bool StepUntil(HeadlessApp& app, const std::function<bool()>& done);
// The same in frames of `frameSeconds`: a short frame keeps a slow reply from moving the game clock
// far (at most the bound's milliseconds times `frameSeconds`).
bool StepUntil(HeadlessApp& app, const std::function<bool()>& done, double frameSeconds);

}  // namespace engine
