// Compiled into every test executable: tests run headless (offscreen video, dummy audio) and find
// this checkout's assets, whether ctest or a person starts them. Values already set win.
#include <cstdlib>

namespace {
struct TestEnvironment {
  TestEnvironment() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("GAME_ASSETS_DIR", GAME_TEST_ASSETS_DIR, 0);
  }
};
const TestEnvironment kEnvironment;
}  // namespace
