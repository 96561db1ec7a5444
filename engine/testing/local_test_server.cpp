/*
 * Runs an httplib server on a thread of its own and translates its requests and responses to the
 * plain test types. A request first passes the pre-routing hook, which disguises multipart bodies,
 * then the wrapped route, which sees the original type again and whose response is copied back.
 * Routes run on the server's threads, so state they share with the test needs synchronizing. The
 * test's thread meanwhile steps engine frames through StepUntil until its condition holds.
 */
#include "engine/testing/local_test_server.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <thread>

#include "engine/platform/worker.h"

namespace engine {

namespace {
// Carries the real type of a multipart request from the pre-routing hook to Wrap.
constexpr const char* kRawContentType = "X-Local-Test-Content-Type";
}  // namespace

std::string TestRequest::Param(std::string_view name) const {
  for (const auto& [key, value] : params)
    if (key == name) return value;
  return {};
}

std::string TestRequest::Header(std::string_view name) const {
  // The length test comes first because std::equal reads as many characters from `name` as `key`
  // has.
  for (const auto& [key, value] : headers)
    if (key.size() == name.size() &&
        std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
      return value;
  return {};
}

void TestResponse::SetContent(std::string text, std::string type) {
  body = std::move(text);
  contentType = std::move(type);
}

void TestResponse::Redirect(std::string location, int code) {
  status = code;
  headers.emplace_back("Location", std::move(location));
}

struct LocalTestServer::Impl {
  httplib::Server server;
  std::string host;
  int port = 0;
  std::thread thread;

  httplib::Server::Handler Wrap(TestRoute route) {
    return [route = std::move(route)](const httplib::Request& in, httplib::Response& out) {
      TestRequest request{in.method, in.path, in.body, {}, {}};
      for (const auto& [key, value] : in.params) request.params.emplace_back(key, value);
      for (const auto& [key, value] : in.headers) {
        // A multipart request arrives with both headers: the saved type is handed on as
        // Content-Type and the substituted octet-stream one is dropped. Other requests keep theirs
        // unchanged.
        if (key == kRawContentType) request.headers.emplace_back("Content-Type", value);
        else if (key != "Content-Type" || !in.has_header(kRawContentType)) request.headers.emplace_back(key, value);
      }
      TestResponse response;
      route(request, response);
      out.status = response.status;
      for (const auto& [key, value] : response.headers) out.set_header(key, value);
      // With an empty body contentType is ignored.
      if (!response.body.empty()) out.set_content(response.body, response.contentType);
    };
  }
};

LocalTestServer::LocalTestServer() : impl_(std::make_unique<Impl>()) {
  // The library would split a multipart body into parts before any route sees it; routes get the
  // exact bytes instead, so the multipart type is hidden until the body is read.
  impl_->server.set_pre_routing_handler([](const httplib::Request& in, httplib::Response&) {
    if (in.is_multipart_form_data()) {
      // The library goes on to read the body according to this same request object, so the headers
      // must be changed in place despite the const reference.
      auto& request = const_cast<httplib::Request&>(in);
      std::string type = request.get_header_value("Content-Type");
      request.headers.erase("Content-Type");
      request.set_header("Content-Type", "application/octet-stream");
      request.set_header(kRawContentType, type);
    }
    // Unhandled lets normal routing continue, for multipart and other requests alike.
    return httplib::Server::HandlerResponse::Unhandled;
  });
}

LocalTestServer::~LocalTestServer() {
  Workers::Shutdown();
  // stop() makes listen_after_bind return, which lets the join finish. The thread is not joinable
  // when Start was not called or could not bind.
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

void LocalTestServer::Get(const std::string& path, TestRoute route) { impl_->server.Get(path, impl_->Wrap(std::move(route))); }

void LocalTestServer::Post(const std::string& path, TestRoute route) {
  impl_->server.Post(path, impl_->Wrap(std::move(route)));
}

bool LocalTestServer::Start(std::string host) {
  Impl& s = *impl_;
  s.host = std::move(host);
  s.port = s.server.bind_to_any_port(s.host);
  if (s.port <= 0) return false;
  // The port is already bound here, so Url() is settled before the thread starts. The loop below
  // waits for the listener to report that it is running, and Start returns false if the bound
  // passes first.
  s.thread = std::thread([&s] { s.server.listen_after_bind(); });
  auto deadline = std::chrono::steady_clock::now() + kBound;
  while (!s.server.is_running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return s.server.is_running();
}

std::string LocalTestServer::Url() const { return "http://" + impl_->host + ":" + std::to_string(impl_->port); }

namespace {

// `done` is tested before the deadline and before each step: a condition that already holds costs
// no frame, and one met by the last step still counts. The 1 ms sleep gives other threads time to
// work and limits the steps to about 10,000 in 10 s, so frames of 0.001 s ask for about 10 s of
// game time at most.
bool StepUntil(const std::function<void()>& step, const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + LocalTestServer::kBound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace

bool StepUntil(HeadlessApp& app, const std::function<bool()>& done) {
  return StepUntil([&] { app.Step(); }, done);
}

bool StepUntil(HeadlessApp& app, const std::function<bool()>& done, double frameSeconds) {
  return StepUntil([&] { app.Step(1, frameSeconds); }, done);
}

}  // namespace engine
