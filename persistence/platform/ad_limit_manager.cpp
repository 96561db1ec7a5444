/*
 * Decides whether one more video fits into today by comparing the stored date with the local one
 * as plain numbers. Counting first runs that check, which clears a stale count, and then stores
 * the new count with today's date.
 */
#include "persistence/platform/ad_limit_manager.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/wall_clock.h"
#include "engine/platform/prefs.h"

namespace {

// "yyyy-MM-dd" as a comparable number, or -1 when the text is not in that form.
long DateNumber(const std::string& text) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return -1;
  // The %c matches only if something follows the day: "2025-03-1x" fills four fields, not three,
  // and is refused.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return -1;
  if (m < 1 || m > 12 || d < 1 || d > 31) return -1;
  return y * 10000L + m * 100L + d;
}

}  // namespace

std::string AdLimitManager::Today() {
  const engine::LocalDateTime now = engine::WallClock::NowLocal();
  return engine::WallClock::Format(now).substr(0, 10);
}

bool AdLimitManager::CanWatchAdToday() {
  const long last = DateNumber(engine::Prefs::GetString(kDateKey));
  if (last < 0 || last < DateNumber(Today())) {
    // The stored date stays old until an increment stamps today, so repeated checks before that
    // simply write 0 again.
    ResetAdCount();
    return true;
  }
  return GetTodayAdCount() < kDailyLimit;
}

void AdLimitManager::IncrementAdCountToday() {
  // Must run before the count is read: yesterday's 50 becomes 0 here and is then stored as 1.
  if (!CanWatchAdToday()) {
    engine::Log::Warning("每天只能观看五十次广告哦");
    return;
  }
  const int count = std::clamp(GetTodayAdCount() + 1, 0, kDailyLimit);
  (void)engine::Prefs::SetInt(kCountKey, count);
  (void)engine::Prefs::SetString(kDateKey, Today());
  (void)engine::Prefs::Flush();
}

int AdLimitManager::GetTodayAdCount() { return engine::Prefs::GetInt(kCountKey, 0); }

void AdLimitManager::ResetAdCount() {
  (void)engine::Prefs::SetInt(kCountKey, 0);
  (void)engine::Prefs::Flush();
}
