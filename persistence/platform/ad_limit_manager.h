// The daily count of rewarded videos: at most 50 verified rewards per local calendar day, kept in
// "AdCountToday" and "LastWatchDate" ("yyyy-MM-dd"). A count from an earlier (or unreadable) date
// is reset the next time the limit is asked.
#pragma once

#include <string>

class AdLimitManager {
 public:
  static constexpr int kDailyLimit = 50;
  static constexpr const char* kCountKey = "AdCountToday";
  static constexpr const char* kDateKey = "LastWatchDate";

  static bool CanWatchAdToday();
  // Counts one video; refused (logged) once the day's limit is reached.
  static void IncrementAdCountToday();
  // As stored: a date change shows only after CanWatchAdToday ran.
  static int GetTodayAdCount();
  static void ResetAdCount();
  // Today's local date as "yyyy-MM-dd".
  static std::string Today();
};
