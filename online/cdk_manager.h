// Gift codes redeemed at the store platform's gift-code service: one signed JSON record per
// redemption, sent again on transient failures (and when no reply came at all), and the granted
// items handed to the panel. Only a trusted origin is asked; the device identifier and the code
// reach the log only with verbose logging, the identifier by its last four characters.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/platform/json.h"

struct CDKItem {
  std::string name;
  int32_t number = 0;
};
GAME_JSON_RECORD(CDKItem, name, number)

// An object without members; kept so the reward carries it as the service sends it.
struct CDKCustom {};

struct CDKRequest {
  std::string client_id;
  std::string gift_code;
  std::string character_id;
  std::string nonce_str;
  std::string sign;
  int64_t timestamp = 0;
};
GAME_JSON_RECORD(CDKRequest, client_id, gift_code, character_id, nonce_str, sign, timestamp)

// The service's reply (its `custom` member, an empty object, is not read). Named apart from the
// game server's code reply.
struct CDKSubmitResponse {
  std::string activity_id;
  std::vector<CDKItem> content_obj;
  int32_t error = 0;
  bool success = false;
};
GAME_JSON_RECORD(CDKSubmitResponse, activity_id, content_obj, error, success)

struct CDKReward {
  std::string activityId;
  std::vector<CDKItem> items;
  CDKCustom custom;
};

class CDKManager : public engine::Component {
 public:
  static inline CDKManager* instance = nullptr;
  static constexpr std::string_view SUBMIT_SIMPLE_API = "/api/v1.0/cdk/game/submit-simple";
  static constexpr double REQUEST_COOLDOWN_SECONDS = 5;
  static constexpr int MAX_RETRY_COUNT = 2;
  static constexpr float RETRY_DELAY_SECONDS = 3;
  static constexpr size_t kMaxUserIdLength = 50;
  static constexpr std::string_view kUsedUpText = "兑换失败，礼包码已被使用或者达到使用限制";
  static constexpr std::string_view kNetworkText = "网络请求失败，请稍后重试";

  std::string clientId;
  std::string serverDomain;
  bool verboseLogging = GAME_DEV_BUILD != 0;
  bool isRedeeming = false;
  // Start of the last accepted redemption on the real-time clock, so a device clock set back
  // neither blocks nor shortens the cool-down.
  std::optional<double> lastRequestTime;

  struct RequestResult {
    bool completed = false;
  };

  void Awake() override;
  void OnDestroy() override;

  void RedeemCDK(const std::string& cdkCode, const std::string& userId, std::function<void(const CDKReward&)> onSuccess,
                 std::function<void(const std::string&)> onFail);

  static std::string GenerateNonceStr(int length);
  static std::string GenerateSign(int64_t timestamp, std::string_view nonceStr, std::string_view clientId);
  bool ShouldRetry(long httpCode) const;
  static std::string GetErrorMessage(int errorCode);
  static std::string GetHttpErrorMessage(long httpCode, std::string_view errorMsg);

 private:
  engine::Routine Redemption(CDKRequest record, std::function<void(const CDKReward&)> onSuccess,
                             std::function<void(const std::string&)> onFail);
  engine::Routine Attempt(const CDKRequest& record, RequestResult& result,
                          const std::function<void(const CDKReward&)>& onSuccess,
                          const std::function<void(const std::string&)>& onFail);
  void Verbose(const std::string& line) const;
};
