// Log entries made where log listeners must not run (a worker thread: listeners are main-thread
// code), kept in order and written to the log later on the main thread. Direct mode writes at once,
// so one function serves both callers.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/log.h"

namespace engine {

class LogLines {
 public:
  enum class Mode { Direct, Kept };
  explicit LogLines(Mode mode = Mode::Direct) : mode_(mode) {}

  void Info(std::string_view m) { Add(LogType::Info, m); }
  void Warning(std::string_view m) { Add(LogType::Warning, m); }
  void Error(std::string_view m) { Add(LogType::Error, m); }
  // Writes the kept entries in the order they were made.
  void Flush() {
    for (auto& [type, message] : kept_) Log::Write(type, message);
    kept_.clear();
  }

 private:
  void Add(LogType type, std::string_view m) {
    if (mode_ == Mode::Direct) Log::Write(type, m);
    else kept_.emplace_back(type, std::string(m));
  }

  Mode mode_;
  std::vector<std::pair<LogType, std::string>> kept_;
};

}  // namespace engine
