// The network time: a day stamp ("yyyyMMdd", UTC) from a public time service, which the
// rewarded-ad grants use for their daily limits. A failed fetch leaves the stamp empty, so its
// readers must test for "".
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/object.h"

class NetworkTimeFetcher : public engine::Component {
 public:
  static inline std::string CurTimestamp;  // "" until a fetch succeeds, and after a failed one

  // Fetches, sets CurTimestamp (or ""), then calls the callback in both cases.
  void Get(std::function<void()> callback = {});
  // One fetch: callback with Unix milliseconds, or failAction.
  void GetCurTimestamp(std::function<void(int64_t)> callback, std::function<void()> failAction);

  // The UTC date of Unix seconds, "yyyyMMdd", whatever the process's time zone.
  static std::string TimestampToDateString(int64_t unixSeconds);
  // The body's one numeric member: the piece after the first ":", without "}" and white space.
  static std::optional<int64_t> ParseMilliseconds(std::string_view body);

 private:
  engine::Routine Fetch(std::function<void(std::optional<int64_t>)> done);
};
