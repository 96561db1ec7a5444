// The game's one wall clock: the local date and time of the process's time zone, its text form
// and its tick count (100-nanosecond intervals since 0001-01-01 00:00, taken from the local date
// and time without any time-zone conversion, as map records store it). Tests set a fixed time.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace engine {

struct LocalDateTime {
  int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  bool operator==(const LocalDateTime&) const = default;
};

class WallClock {
 public:
  static LocalDateTime NowLocal();
  // Seconds since 1970-01-01 UTC: the stamps servers sign and caches compare.
  static int64_t UnixNow();
  // A moment (Unix seconds) as the process's time zone shows it.
  static LocalDateTime ToLocal(std::time_t unixSeconds);
  // "yyyy-MM-dd HH:mm:ss"
  static std::string Format(const LocalDateTime& t);
  static int64_t Ticks(const LocalDateTime& t);

  // Tests only: NowLocal answers this while set.
  static void SetNowForTesting(std::optional<LocalDateTime> now);
  // Tests only: UnixNow answers this while set.
  static void SetUnixNowForTesting(std::optional<int64_t> now);
};

}  // namespace engine
