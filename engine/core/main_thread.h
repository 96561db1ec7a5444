// Work handed back to the main thread: worker tasks and web requests post their completions here,
// and the frame loop runs them at the start of each frame. Everything else runs on the main thread.
#pragma once

#include <functional>

namespace engine {

class MainThread {
 public:
  // Thread-safe. The action runs on the main thread at the next Pump().
  static void Post(std::function<void()> action);
  // Runs every posted action (called by the frame loop; tests may call it directly).
  static void Pump();
  // Drops queued actions without running them (tear-down).
  static void Clear();
};

}  // namespace engine
