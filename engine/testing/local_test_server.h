// Test support: an HTTP server (cpp-httplib) on a loopback address at a free port, and a frame
// stepper that waits (with a generous bound) for replies handed back to the main thread. Game
// folders' tests reach the server library only through this header.
#pragma once

#include <httplib.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "engine/platform/worker.h"
#include "engine/testing/headless_app.h"

namespace engine {

class LocalTestServer {
 public:
  static constexpr auto kBound = std::chrono::seconds(10);  // only a hang reaches it

  httplib::Server server;

  // Call after adding the routes. Any 127.x.y.z address serves; a second one stands for
  // another host.
  bool Start(std::string host = "127.0.0.1") {
    host_ = std::move(host);
    port_ = server.bind_to_any_port(host_);
    if (port_ <= 0) return false;
    thread_ = std::thread([this] { server.listen_after_bind(); });
    auto deadline = std::chrono::steady_clock::now() + kBound;
    while (!server.is_running() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return server.is_running();
  }
  ~LocalTestServer() {
    Workers::Shutdown();  // no transfer outlives the server
    server.stop();
    if (thread_.joinable()) thread_.join();
  }
  std::string Url() const { return "http://" + host_ + ":" + std::to_string(port_); }

 private:
  std::string host_;
  int port_ = 0;
  std::thread thread_;
};

// Steps frames until `done` answers true; false when the bound passed first.
inline bool StepUntil(HeadlessApp& app, const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + LocalTestServer::kBound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    app.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace engine
