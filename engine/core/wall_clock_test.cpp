// The local wall clock: ticks of fixed dates (above 2^53, so exact integer arithmetic matters),
// its text form and the test override.
#include "engine/core/wall_clock.h"

#include <gtest/gtest.h>

using engine::LocalDateTime;
using engine::WallClock;

TEST(WallClock, TicksAndTextOfFixedLocalTimes) {
  struct Case {
    LocalDateTime t;
    int64_t ticks;
    const char* text;
  };
  const Case cases[] = {
      {{1, 1, 1, 0, 0, 0}, 0, "0001-01-01 00:00:00"},
      {{1970, 1, 1, 0, 0, 0}, 621355968000000000, "1970-01-01 00:00:00"},
      {{2000, 2, 29, 12, 30, 5}, 630874242050000000, "2000-02-29 12:30:05"},
      {{2025, 1, 1, 0, 0, 0}, 638712864000000000, "2025-01-01 00:00:00"},
      {{2025, 12, 31, 23, 59, 59}, 639028223990000000, "2025-12-31 23:59:59"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WallClock::Ticks(c.t), c.ticks) << c.text;
    EXPECT_EQ(WallClock::Format(c.t), c.text);
  }
}

TEST(WallClock, TheOverrideFixesNowUntilCleared) {
  const LocalDateTime fixed{2024, 6, 1, 8, 0, 0};
  WallClock::SetNowForTesting(fixed);
  EXPECT_EQ(WallClock::NowLocal(), fixed);
  WallClock::SetNowForTesting(std::nullopt);
  EXPECT_NE(WallClock::NowLocal(), fixed);
  EXPECT_GE(WallClock::NowLocal().year, 2024);
}

TEST(WallClock, TheUnixOverrideIsSeparateFromTheLocalOne) {
  WallClock::SetUnixNowForTesting(1000);
  WallClock::SetNowForTesting(std::nullopt);
  EXPECT_EQ(WallClock::UnixNow(), 1000);
  EXPECT_GE(WallClock::NowLocal().year, 2024);  // the local date still follows the real clock
  WallClock::SetUnixNowForTesting(std::nullopt);
  EXPECT_GE(WallClock::UnixNow(), int64_t{1735689600});  // 2025-01-01 UTC
}
