// Reward codes redeemed at the game server: the panel's checks, the signed request, and the
// enciphered reward, paid once in one store batch with the code's mark.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "economy/fp_weapon_data.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/platform/json.h"

namespace engine {
class InputField;
}

struct CDKResponse {
  bool success = false;
  std::string message;
  std::string content;
};
GAME_JSON_RECORD(CDKResponse, success, message, content)

struct RewardData {
  std::string type;
  std::string content;
};
GAME_JSON_RECORD(RewardData, type, content)

class CDK : public engine::Component {
 public:
  static inline CDK* Instance = nullptr;
  static constexpr float CLICK_INTERVAL = 5;
  static constexpr size_t kMaxCodeLength = 64;
  static constexpr std::string_view kRedeemPath = "/mq/CDK/redeem_cdk.php";
  static constexpr std::string_view kMarkPrefix = "CDK_";

  std::string currentVerificationCode;  // the latest request's; each request keeps its own
  float lastClickTime = -5;
  bool isRedeeming = false;
  engine::GameObject* plan = nullptr;
  engine::InputField* cdkInput = nullptr;
  std::string cdkcode;
  weapons weapon;

  // What the menu's message box was handed (the box itself is the menu's).
  engine::Event<const std::string&> onMessage;

  void Awake() override;
  void OnDestroy() override;

  void OnCDKButtonClick();
  // callback(success, message), once.
  void RedeemCDK(const std::string& cdkCode, std::function<void(bool, const std::string&)> callback);
  void 兑换CDK();
  void ShowCDK();
  void HideCDK();

  static std::string GenerateVerificationCode();
  static std::string GenerateSign(std::string_view cdk);
  // Redeemed on this device: "CDK_" + code, or the bare code an earlier build stored.
  static bool IsRedeemed(const std::string& code);
  std::string UnlockWeapon(const std::string& weaponId);
  static std::string GetUserID();
  // The reply cipher under that request's verification code.
  static engine::Result<std::string> DecryptContent(std::string_view encryptedContent,
                                                    std::string_view verificationCode);

 private:
  enum class Outcome { Paid, AlreadyPaid, Refused };
  void RedeemCDK(const std::string& cdkCode, bool markAsText,
                 std::function<void(bool, const std::string&)> callback);
  engine::Routine Redeem(std::string code, bool markAsText, std::function<void(bool, const std::string&)> callback);
  Outcome ProcessReward(const CDKResponse& response, const std::string& code, const std::string& verificationCode,
                        bool markAsText);
  void Say(const std::string& text);
  void Announce(const std::string& text);
};
