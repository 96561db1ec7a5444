// The engine log: three levels, plain text, and subscribers that receive every entry with its
// stack text and type (the crash guard listens here). Never log secrets.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

enum class LogType { Info, Warning, Error };

struct LogEntry {
  std::string message;
  std::string stackTrace;  // best-effort text; may be empty
  LogType type = LogType::Info;
};

class LogSubscription;

class Log {
 public:
  using Listener = std::function<void(const LogEntry&)>;

  static void Info(std::string_view message);
  static void Warning(std::string_view message);
  static void Error(std::string_view message);
  static void Write(LogType type, std::string_view message, std::string_view stackTrace = {});

  // The listener is removed when the returned token is destroyed.
  [[nodiscard]] static LogSubscription Subscribe(Listener listener);

  // Standard error output of entries (on by default; tests may quiet it).
  static void SetEcho(bool echo);

 private:
  friend class LogSubscription;
  static void Unsubscribe(int id);
};

class LogSubscription {
 public:
  LogSubscription() = default;
  explicit LogSubscription(int id) : id_(id) {}
  LogSubscription(LogSubscription&& o) noexcept : id_(o.id_) { o.id_ = 0; }
  LogSubscription& operator=(LogSubscription&& o) noexcept {
    if (this != &o) { Reset(); id_ = o.id_; o.id_ = 0; }
    return *this;
  }
  LogSubscription(const LogSubscription&) = delete;
  LogSubscription& operator=(const LogSubscription&) = delete;
  ~LogSubscription() { Reset(); }
  void Reset() { if (id_) { Log::Unsubscribe(id_); id_ = 0; } }

 private:
  int id_ = 0;
};

}  // namespace engine
