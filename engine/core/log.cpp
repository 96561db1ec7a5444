/*
 * Sends each entry to standard error and to the subscribed listeners, on the thread that logs. The
 * three level functions go through Write, and one mutex-guarded state holds the listeners, the id
 * counter and the echo switch. Subscribe returns an id inside a token whose destruction leads back
 * to Unsubscribe.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace engine {
namespace {

struct LogState {
  std::mutex mutex;
  std::vector<std::pair<int, Log::Listener>> listeners;
  // Starts at 1 because id 0 marks an empty LogSubscription, which removes nothing.
  int nextId = 1;
  bool echo = true;
};

LogState& State() {
  static LogState state;
  return state;
}

const char* Prefix(LogType type) {
  switch (type) {
    case LogType::Info: return "[info] ";
    case LogType::Warning: return "[warning] ";
    case LogType::Error: return "[error] ";
  }
  return "";
}

}  // namespace

void Log::Info(std::string_view m) { Write(LogType::Info, m); }
void Log::Warning(std::string_view m) { Write(LogType::Warning, m); }
void Log::Error(std::string_view m) { Write(LogType::Error, m); }

void Log::Write(LogType type, std::string_view message, std::string_view stackTrace) {
  LogEntry entry{std::string(message), std::string(stackTrace), type};
  // The copy lets listeners change the list during the loop; one removed meanwhile may still get
  // this entry.
  std::vector<Listener> listeners;
  bool echo;
  {
    // Listeners run outside the lock so that they may log or unsubscribe themselves.
    std::lock_guard lock(State().mutex);
    echo = State().echo;
    for (auto& [id, l] : State().listeners) listeners.push_back(l);
  }
  if (echo) std::fprintf(stderr, "%s%s\n", Prefix(type), entry.message.c_str());
  for (auto& l : listeners) l(entry);
}

LogSubscription Log::Subscribe(Listener listener) {
  std::lock_guard lock(State().mutex);
  int id = State().nextId++;
  State().listeners.emplace_back(id, std::move(listener));
  return LogSubscription(id);
}

void Log::Unsubscribe(int id) {
  std::lock_guard lock(State().mutex);
  auto& ls = State().listeners;
  std::erase_if(ls, [id](auto& p) { return p.first == id; });
}

void Log::SetEcho(bool echo) {
  std::lock_guard lock(State().mutex);
  State().echo = echo;
}

}  // namespace engine
