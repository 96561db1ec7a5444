/*
 * Sends gift codes to the gift-code service and hands the granted items back to the caller.
 * RedeemCDK checks the input, builds one signed record and starts Redemption, which repeats
 * Attempt until it settles or the retries run out. Attempt sets result.completed once it has
 * reported an outcome; leaving it false asks for another try. isRedeeming covers the whole run
 * including the waits between tries, and lastRequestTime keeps runs apart.
 */
#include "online/cdk_manager.h"

#include <random>
#include <utility>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/wall_clock.h"
#include "engine/platform/crypto.h"
#include "engine/platform/device_id.h"
#include "engine/platform/web.h"
#include "match/session/build_settings.h"

void CDKManager::Awake() {
  if (instance && instance != this) {
    // A duplicate removes its whole game object, not just this component. Its OnDestroy then
    // leaves instance alone, because instance points to the first manager.
    engine::Destroy(gameObject());
    return;
  }
  instance = this;
  const BuildSettings& settings = BuildSettings::Current();
  // Values set before Awake win; the build settings only fill the empty ones.
  if (clientId.empty()) clientId = settings.giftCodeClientId;
  if (serverDomain.empty()) serverDomain = settings.giftCodeServiceBase;
}

void CDKManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void CDKManager::Verbose(const std::string& line) const {
  if (verboseLogging) engine::Log::Info(line);
}

std::string CDKManager::GenerateNonceStr(int length) {
  static constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::mt19937 generator{std::random_device{}()};
  // Both bounds of the distribution are inclusive, hence the - 1: with 36 letters the index runs
  // from 0 to 35.
  std::uniform_int_distribution<size_t> pick(0, kLetters.size() - 1);
  std::string nonce;
  for (int i = 0; i < length; ++i) nonce += kLetters[pick(generator)];
  return nonce;
}

// The parts are joined in this order without separators: timestamp 1700000000, nonce "AB12C" and
// client "id" hash as "1700000000AB12Cid".
std::string CDKManager::GenerateSign(int64_t timestamp, std::string_view nonceStr, std::string_view clientId) {
  return engine::ToHex(engine::Sha1(std::to_string(timestamp) + std::string(nonceStr) + std::string(clientId)));
}

bool CDKManager::ShouldRetry(long httpCode) const {
  switch (httpCode) {
    // Only these statuses are worth another try; any other failed status ends the redemption with
    // a message.
    case 429: case 452: case 500: case 502: case 503: case 504: return true;
    default:
      if (verboseLogging) engine::Log::Warning(engine::Format("[CDK] HTTP {0} 错误不重试", httpCode));
      return false;
  }
}

// The error number is ignored here, so the player reads one text for every refusal, and the number
// goes to the verbose log.
std::string CDKManager::GetErrorMessage(int) { return std::string(kUsedUpText); }

std::string CDKManager::GetHttpErrorMessage(long, std::string_view) { return std::string(kUsedUpText); }

void CDKManager::RedeemCDK(const std::string& cdkCode, const std::string& userId,
                           std::function<void(const CDKReward&)> onSuccess,
                           std::function<void(const std::string&)> onFail) {
  // onFail is held by reference, so refuse may be used only before onFail is moved into the
  // routine at the end.
  auto refuse = [&onFail](const std::string& text) {
    if (onFail) onFail(text);
  };
  if (isRedeeming) return refuse("正在兑换中，请稍后再试");
  const double now = engine::Time::realtimeAsDouble();
  if (lastRequestTime && now - *lastRequestTime < REQUEST_COOLDOWN_SECONDS) {
    // The elapsed time is cut to whole seconds, so the wait is rounded up: with a cooldown of 5
    // and 2.7 s gone, it shows 5 - 2 = 3.
    const int wait = static_cast<int>(REQUEST_COOLDOWN_SECONDS) - static_cast<int>(now - *lastRequestTime);
    return refuse(engine::Format("请求过于频繁，请等待 {0} 秒后重试", wait));
  }
  if (cdkCode.empty()) return refuse("兑换码不能为空");
  if (userId.empty()) return refuse("用户ID不能为空");
  if (userId.size() > kMaxUserIdLength) return refuse("用户ID长度不能超过50字符");
  // The refusals above change no state, so an empty code can be corrected and sent at once. The
  // cooldown counts from this start, not from the answer.
  isRedeeming = true;
  lastRequestTime = now;

  CDKRequest record;
  record.client_id = clientId;
  record.gift_code = cdkCode;
  record.character_id = userId;
  record.nonce_str = GenerateNonceStr(5);
  record.timestamp = engine::WallClock::UnixNow();
  // The sign covers the timestamp and nonce stored in this record, so it must be made after both.
  // Retries send the same record again, with the same sign.
  record.sign = GenerateSign(record.timestamp, record.nonce_str, clientId);
  StartRoutine(Redemption(std::move(record), std::move(onSuccess), std::move(onFail)));
}

engine::Routine CDKManager::Redemption(CDKRequest record, std::function<void(const CDKReward&)> onSuccess,
                                       std::function<void(const std::string&)> onFail) {
  Verbose("[CDK] 兑换码: " + record.gift_code + ", 用户: " + engine::DeviceId::ForLog(record.character_id) +
          ", 服务: " + serverDomain + ", 时间戳: " + std::to_string(record.timestamp) + ", 随机串: " +
          record.nonce_str);
  for (int attempt = 1;; ++attempt) {
    RequestResult result;
    // Attempt takes references into this routine's frame. They stay valid because this routine is
    // suspended until Attempt ends.
    co_await Attempt(record, result, onSuccess, onFail);
    if (result.completed) break;
    // The first try is not a retry: with 3 retries the fourth unsettled attempt ends the loop,
    // without a further wait.
    if (attempt == 1 + MAX_RETRY_COUNT) {
      if (verboseLogging) engine::Log::Warning(engine::Format("[CDK] 兑换失败，已重试 {0} 次", MAX_RETRY_COUNT));
      if (onFail) onFail(std::string(kNetworkText));
      break;
    }
    Verbose(engine::Format("[CDK] 第 {0} 次重试...", attempt));
    co_await engine::WaitRealtime(RETRY_DELAY_SECONDS);
  }
  // This is cleared after the callbacks have run, so a callback that calls RedeemCDK directly is
  // refused as still busy.
  isRedeeming = false;
}

engine::Routine CDKManager::Attempt(const CDKRequest& record, RequestResult& result,
                                    const std::function<void(const CDKReward&)>& onSuccess,
                                    const std::function<void(const std::string&)>& onFail) {
  auto fail = [&](std::string_view text) {
    // Marking the attempt completed stops the loop in Redemption, so a failure reported here is
    // not reported a second time.
    result.completed = true;
    if (onFail) onFail(std::string(text));
  };
  // Granted items pay: only a trusted origin is asked, and only its own answer is honoured.
  if (!IsTrustedServerBase(serverDomain)) {
    engine::Log::Warning("服务器地址不受信任，已跳过");
    fail(kNetworkText);
    co_return;
  }
  const BuildSettings& settings = BuildSettings::Current();
  auto request =
      engine::WebRequest::PostRaw(serverDomain + std::string(SUBMIT_SIMPLE_API), engine::WriteRecord(record), "application/json");
  request.timeoutSeconds = settings.giftCodeTimeoutSeconds;
  request.maxResponseBytes = settings.smallAnswerMaxBytes;
  engine::WebResponse reply = co_await engine::Web::Send(std::move(request));
  if (verboseLogging) {
    std::string headers;
    for (const auto& [name, value] : reply.headers) headers += engine::Format("[{0}: {1}] ", name, value);
    Verbose(engine::Format("[CDK] HTTP {0}, 响应头: {1}", reply.responseCode, headers));
    Verbose("[CDK] 响应内容: " + reply.text());
  }
  if (!reply.ok()) {
    engine::Log::Error(engine::Format("[CDK] 兑换请求失败 (HTTP {0}): {1}", reply.responseCode, reply.error));
    // No reply at all (no connection, time-out) is retried like a busy server.
    if (reply.responseCode == 0 || ShouldRetry(reply.responseCode)) co_return;
    fail(GetHttpErrorMessage(reply.responseCode, reply.error));
    co_return;
  }
  if (!engine::Web::SameSchemeAndHost(reply.url, serverDomain)) {
    engine::Log::Warning("服务器地址不受信任，已跳过");
    fail(kNetworkText);
    co_return;
  }
  const std::string body = reply.text();
  // A good status with an empty body is also retried, as it tells neither success nor refusal.
  if (body.empty()) co_return;
  auto response = engine::ReadRecord<CDKSubmitResponse>(body);
  if (!response) {
    engine::Log::Error("[CDK] 解析响应失败: " + response.error() + "\n响应内容: " + body);
    fail("解析响应失败");
    co_return;
  }
  // Success needs both signs: the flag set and the error number 0. A set flag with another number
  // is refused.
  if (!response->success || response->error != 0) {
    if (verboseLogging)
      engine::Log::Warning(engine::Format("[CDK] 兑换失败: {0} (错误码: {1})", kUsedUpText, response->error));
    fail(GetErrorMessage(response->error));
    co_return;
  }
  Verbose("[CDK] 兑换成功！活动ID: " + response->activity_id);
  result.completed = true;
  if (onSuccess) onSuccess(CDKReward{response->activity_id, std::move(response->content_obj), {}});
}
