/*
 * Answers the current time from a test override if one is set, otherwise from the system clock,
 * and turns calendar fields into text or ticks. The local and Unix overrides are separate, so
 * setting one leaves the other on the real clock.
 */
#include "engine/core/wall_clock.h"

#include <cstdio>

namespace engine {
namespace {

std::optional<LocalDateTime>& FixedNow() {
  static std::optional<LocalDateTime> now;
  return now;
}

std::optional<int64_t>& FixedUnixNow() {
  static std::optional<int64_t> now;
  return now;
}

// Days from 0001-01-01 in the proleptic Gregorian calendar.
int64_t DaysSinceYearOne(int year, int month, int day) {
  // Years are counted from March, which puts the leap day last. For 0001-01-01, y is 0, mp is 10
  // and doy is 306, so the result is 306 - 306 = 0.
  const int64_t y = year - (month <= 2 ? 1 : 0);
  // Division truncates toward zero, so a negative y is shifted by 399 to round down and keep yoe
  // within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t mp = (month + 9) % 12;
  const int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t fromMarchZero = era * 146097 + doe;  // days since 0000-03-01
  return fromMarchZero - 306;                         // 0001-01-01 is day 306 of that count
}

}  // namespace

LocalDateTime WallClock::ToLocal(std::time_t unixSeconds) {
  std::tm tm{};
  localtime_r(&unixSeconds, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

LocalDateTime WallClock::NowLocal() {
  if (FixedNow()) return *FixedNow();
  return ToLocal(std::time(nullptr));
}

int64_t WallClock::UnixNow() {
  if (FixedUnixNow()) return *FixedUnixNow();
  return static_cast<int64_t>(std::time(nullptr));
}

std::string WallClock::Format(const LocalDateTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return text;
}

int64_t WallClock::Ticks(const LocalDateTime& t) {
  // The day count is 64-bit, which carries the whole sum into 64-bit arithmetic; seconds since
  // year one do not fit in 32 bits.
  const int64_t seconds = DaysSinceYearOne(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
  return seconds * 10'000'000;
}

void WallClock::SetNowForTesting(std::optional<LocalDateTime> now) { FixedNow() = now; }

void WallClock::SetUnixNowForTesting(std::optional<int64_t> now) { FixedUnixNow() = now; }

}  // namespace engine
