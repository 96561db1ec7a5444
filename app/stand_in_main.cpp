// voxelshooter-stand-in: the local stand-in game server on a free port of a loopback address. It
// prints its address ("stand-in: URL") and serves until interrupted; the game reaches it with
// --server URL.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

#include "online/stand_in/game_server_stand_in.h"

namespace {

std::atomic<bool> stop{false};

void OnSignal(int) { stop = true; }

constexpr const char* kUsage =
    "usage: voxelshooter-stand-in [--auto-approve] [--host 127.x.y.z]\n"
    "  --auto-approve   list uploaded maps at once (else after map_admin.php?action=approve&mapName=)\n"
    "  --host ADDRESS   the loopback address to serve on (default 127.0.0.1)\n";

}  // namespace

int main(int argc, char** argv) {
  GameServerStandIn::Options options;
  std::string host = "127.0.0.1";
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--auto-approve") {
      options.autoApprove = true;
    } else if (a == "--host" && i + 1 < argc && std::string_view(argv[i + 1]).starts_with("127.")) {
      host = argv[++i];
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      std::fprintf(stderr, "unknown or incomplete option %s\n%s", argv[i], kUsage);
      return 2;
    }
  }
  GameServerStandIn server(options);
  if (!server.Start(host)) {
    std::fprintf(stderr, "stand-in: cannot listen on %s\n", host.c_str());
    return 1;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::printf("stand-in: %s\n", server.Url().c_str());
  std::fflush(stdout);
  while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return 0;
}
