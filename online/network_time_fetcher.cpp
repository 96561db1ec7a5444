/*
 * Asks the time service for the current time and hands the result to callbacks. Get and
 * GetCurTimestamp both start the Fetch routine, which sends the request, parses the reply and
 * passes on milliseconds or nothing. Get turns them into the static day stamp, shared by all
 * instances; GetCurTimestamp gives them straight to its caller and leaves the stamp alone.
 */
#include "online/network_time_fetcher.h"

#include <charconv>
#include <chrono>
#include <cstdio>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/platform/web.h"
#include "match/session/build_settings.h"

std::optional<int64_t> NetworkTimeFetcher::ParseMilliseconds(std::string_view body) {
  size_t colon = body.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view rest = body.substr(colon + 1);
  std::string piece(rest.substr(0, rest.find(':')));  // the second piece of a split at ":"
  // The brace goes before the trim: in "1700000000123 }" the space before it would otherwise stay
  // at the end and fail the number check.
  std::erase(piece, '}');
  std::string_view number = engine::TrimSpace(piece);
  // std::from_chars accepts a minus sign but no plus sign.
  if (!number.empty() && number.front() == '+') number.remove_prefix(1);
  int64_t value = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  // The number must fill the whole piece: "1,\"b\"" stops at the comma and is refused, as is a
  // value too large for 64 bits.
  if (number.empty() || ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

std::string NetworkTimeFetcher::TimestampToDateString(int64_t unixSeconds) {
  using namespace std::chrono;
  // Rounds down, not towards zero, so a time before 1970 keeps its own day: -1 gives 19691231. No
  // local time is involved.
  const sys_days day = floor<days>(sys_seconds(seconds(unixSeconds)));
  const year_month_day ymd(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()));
  return text;
}

engine::Routine NetworkTimeFetcher::Fetch(std::function<void(std::optional<int64_t>)> done) {
  const BuildSettings& settings = BuildSettings::Current();
  auto request = engine::WebRequest::Get(settings.timeServiceBase + std::string(kTimeServicePath),
                                         settings.timeServiceTimeoutSeconds);
  engine::WebResponse reply = co_await engine::Web::Send(std::move(request));
  std::optional<int64_t> ms;
  if (!reply.ok()) engine::Log::Warning("获取网络时间失败: " + reply.error);
  else if (!(ms = ParseMilliseconds(reply.text()))) engine::Log::Warning("网络时间无法解析");
  // Reached once on each path, with an empty value after a failed transfer or an unreadable body.
  done(ms);
}

void NetworkTimeFetcher::Get(std::function<void()> callback) {
  StartRoutine(Fetch([callback = std::move(callback)](std::optional<int64_t> ms) {
    // Milliseconds become seconds first: 1700000000123 gives 1700000000, the day 20231114. A
    // failure also wipes a stamp from an earlier success.
    CurTimestamp = ms ? TimestampToDateString(*ms / 1000) : "";
    if (callback) callback();
  }));
}

void NetworkTimeFetcher::GetCurTimestamp(std::function<void(int64_t)> callback, std::function<void()> failAction) {
  StartRoutine(Fetch([callback = std::move(callback), failAction = std::move(failAction)](std::optional<int64_t> ms) {
    if (ms) {
      if (callback) callback(*ms);
    } else if (failAction) {
      failAction();
    }
  }));
}
