// Test helper: records every log entry while it lives.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"

// Subscribes on construction and collects entries in the order they arrive, for tests to search by
// prefix, whole text, type or fragment.
class LogCapture {
 public:
  LogCapture()
      : subscription_(engine::Log::Subscribe([this](const engine::LogEntry& e) { entries_.push_back(e); })) {}

  // The log handler captures this object's address, so a copy would receive no entries of its own.
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<engine::LogEntry>& entries() const { return entries_; }
  void Clear() { entries_.clear(); }

  // Entries whose text starts with `prefix`.
  int Count(std::string_view prefix) const {
    int n = 0;
    for (const auto& e : entries_)
      if (std::string_view(e.message).substr(0, prefix.size()) == prefix) ++n;
    return n;
  }
  // Compares the whole message; Mentions accepts a fragment anywhere in it.
  bool Has(std::string_view message) const {
    for (const auto& e : entries_)
      if (e.message == message) return true;
    return false;
  }
  bool HasType(std::string_view message, engine::LogType type) const {
    for (const auto& e : entries_)
      if (e.message == message && e.type == type) return true;
    return false;
  }
  bool Mentions(std::string_view part) const {
    for (const auto& e : entries_)
      if (e.message.find(part) != std::string::npos) return true;
    return false;
  }

 private:
  // Declared before the subscription, so it exists before the first entry can arrive and is
  // destroyed after the subscription.
  std::vector<engine::LogEntry> entries_;
  engine::LogSubscription subscription_;
};
