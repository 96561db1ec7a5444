/*
 * Redeems a typed code at the game server and pays the reward on this device. A click passes the
 * panel's checks and starts the Redeem routine, which posts the signed code with a fresh
 * verification code. The server's answer is deciphered with that same verification code, and
 * ProcessReward decides what to pay before it writes the mark and the payment in one batch. The
 * stored mark is what IsRedeemed looks for on later clicks. isRedeeming is held from an accepted
 * click until the routine's callback, so the button runs one request at a time.
 */
#include "online/cdk.h"

#include <charconv>
#include <optional>
#include <utility>

#include "economy/coin_manager.h"
#include "economy/wallets.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/platform/base64.h"
#include "engine/platform/crypto.h"
#include "engine/platform/prefs.h"
#include "engine/platform/web.h"
#include "engine/ui/input_field.h"
#include "match/aus.h"
#include "match/main_menu.h"
#include "match/session/build_settings.h"

namespace {

// The whole text must be a decimal number from 1 to max. "12x" is refused because parsing stops at
// the x, short of the end. "0", an empty text and a number too large for int64_t are refused as
// well.
std::optional<int64_t> ParseAmount(std::string_view text, int64_t max) {
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 1 || value > max)
    return std::nullopt;
  return value;
}

bool HasControlCharacter(std::string_view text) {
  // Without the cast, a signed char would make the bytes of UTF-8 text negative, and Chinese
  // letters would count as control characters.
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

void PlayFail() {
  if (aus* a = aus::instance) a->PlayFailSound();
}

// After a batch that rolled back, the wallets take their stored balances again.
void ReloadWallets() {
  if (CoinManager* coins = CoinManager::Instance) coins->LoadData();
  if (DiamondManager* diamonds = DiamondManager::Instance) diamonds->LoadDiamonds();
}

}  // namespace

void CDK::Awake() {
  Instance = this;
  // A list that is already filled is kept. If loading fails the list stays empty, and
  // ProcessReward then recognises no weapon reward.
  if (weapon.weaponDatas.empty()) {
    auto loaded = LoadWeapons();
    if (loaded) weapon = std::move(*loaded);
  }
}

void CDK::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void CDK::Say(const std::string& text) {
  if (main* menu = main::Instance) menu->ShowMessage(text);
  onMessage.Invoke(text);
}

void CDK::Announce(const std::string& text) {
  if (main* menu = main::Instance) menu->SwitchMessageUI(text);
  onMessage.Invoke(text);
}

std::string CDK::GenerateVerificationCode() { return std::to_string(engine::Random::Range(100000, 999999)); }

// The secret follows the code directly, with no separator. The server has to join them the same
// way for the signs to match.
std::string CDK::GenerateSign(std::string_view cdk) {
  return engine::Md5Hex(std::string(cdk) + BuildSettings::Current().gameServerSecret);
}

std::string CDK::GetUserID() { return engine::Prefs::GetString("unionId", ""); }

bool CDK::IsRedeemed(const std::string& code) {
  // For the prefixed key its presence is enough, since ProcessReward may store it as text or as a
  // number. The bare key counts only with the value 1, in either type.
  if (engine::Prefs::HasKey(std::string(kMarkPrefix) + code)) return true;
  return engine::Prefs::GetInt(code, 0) == 1 || engine::Prefs::GetString(code, "") == "1";
}

void CDK::OnCDKButtonClick() {
  aus::Click();
  if (isRedeeming) {
    Say("正在兑换中，请稍候");
    return;
  }
  // lastClickTime starts at -5, so a click at time 0 gives 5, which is not below the interval, and
  // passes. Only an accepted click moves the time, so a refused one does not lengthen the wait.
  if (engine::Time::time() - lastClickTime < CLICK_INTERVAL) {
    PlayFail();
    Say("兑换的太频繁，请稍后再试");
    return;
  }
  const std::string code = cdkInput ? cdkInput->text() : "";
  if (code.empty()) {
    PlayFail();
    Say("请输入兑换码");
    return;
  }
  // The length is counted in bytes, so a Chinese character in UTF-8 usually takes three of the 64.
  if (code.size() > kMaxCodeLength || HasControlCharacter(code)) {
    PlayFail();
    Say("兑换码格式不正确");
    return;
  }
  if (IsRedeemed(code)) {
    PlayFail();
    Say("您已经兑换过了");
    return;
  }
  lastClickTime = engine::Time::time();
  isRedeeming = true;
  RedeemCDK(code, false, [this, code](bool success, const std::string& message) {
    if (success) {
      engine::Log::Info("兑换成功: " + message);
    } else {
      PlayFail();
      Say("兑换失败: " + message);
      engine::Log::Warning("兑换失败: " + message);
    }
    // Each path through Redeem ends in the callback, so this one reset releases the button after
    // success and failure alike.
    isRedeeming = false;
  });
}

void CDK::兑换CDK() {
  RedeemCDK(cdkcode, true, [](bool success, const std::string& message) {
    engine::Log::Info((success ? "兑换成功: " : "兑换失败: ") + message);
  });
}

void CDK::ShowCDK() {
  aus::Click();
  if (plan) plan->SetActive(true);
  if (cdkInput) cdkInput->SetText("");
}

void CDK::HideCDK() {
  aus::Click();
  if (plan) plan->SetActive(false);
}

void CDK::RedeemCDK(const std::string& cdkCode, std::function<void(bool, const std::string&)> callback) {
  RedeemCDK(cdkCode, false, std::move(callback));
}

void CDK::RedeemCDK(const std::string& cdkCode, bool markAsText,
                    std::function<void(bool, const std::string&)> callback) {
  StartRoutine(Redeem(cdkCode, markAsText, std::move(callback)));
}

engine::Result<std::string> CDK::DecryptContent(std::string_view encryptedContent, std::string_view verificationCode) {
  // The 32-byte digest of secret and verification code is the AES key, and its first 16 bytes are
  // also the initial vector. A reply therefore deciphers only with the verification code that was
  // sent with its request.
  auto digest = engine::Sha256(BuildSettings::Current().gameServerSecret + std::string(verificationCode));
  auto cipher = engine::Base64Decode(encryptedContent);
  if (!cipher) return engine::Result<std::string>::Fail(cipher.error());
  auto plain = engine::AesCbcDecrypt(digest, std::span<const uint8_t>(digest.data(), 16), *cipher);
  if (!plain) return engine::Result<std::string>::Fail(plain.error());
  return std::string(plain->begin(), plain->end());
}

// The code and the callback are taken by value because the routine runs on after its caller has
// returned.
engine::Routine CDK::Redeem(std::string code, bool markAsText, std::function<void(bool, const std::string&)> callback) {
  const BuildSettings& settings = BuildSettings::Current();
  // Each request keeps its own key: an overlapping request must not decipher with another's.
  const std::string verification = GenerateVerificationCode();
  currentVerificationCode = verification;
  const std::string base = settings.gameServerBase;
  if (!IsTrustedServerBase(base)) {
    engine::Log::Warning("服务器地址不受信任，已跳过");
    callback(false, "网络请求失败: 服务器地址不受信任");
    co_return;
  }
  auto request = engine::WebRequest::PostForm(
      base + std::string(kRedeemPath), {{"cdk", code}, {"sign", GenerateSign(code)}, {"verification_code", verification}});
  request.timeoutSeconds = settings.gameServerTimeoutSeconds;
  request.maxResponseBytes = settings.smallAnswerMaxBytes;
  engine::WebResponse reply = co_await engine::Web::Send(std::move(request));
  if (!reply.ok()) {
    callback(false, "网络请求失败: " + reply.error);
    co_return;
  }
  // reply.url is compared with the base so that an answer which came from another host, for
  // instance after a redirect, is dropped before its body is read.
  if (!engine::Web::SameSchemeAndHost(reply.url, base)) {
    engine::Log::Warning("服务器地址不受信任，已跳过");
    callback(false, "网络请求失败: 服务器地址不受信任");
    co_return;
  }
  auto response = engine::ReadRecord<CDKResponse>(reply.text());
  if (!response) {
    callback(false, "解析响应失败: " + response.error());
    co_return;
  }
  if (!response->success) {
    callback(false, response->message);
    co_return;
  }
  // AlreadyPaid is reported as a success too; only Refused reaches the caller as a failure.
  if (ProcessReward(*response, code, verification, markAsText) == Outcome::Refused) {
    callback(false, "处理奖励失败");
    co_return;
  }
  callback(true, "兑换成功");
}

// Looks the weapon up by showWeaponName, adds to the first match and returns its weaponName for
// display. With no match nothing is added and the id itself comes back.
std::string CDK::UnlockWeapon(const std::string& weaponId) {
  engine::Log::Info("解锁武器: " + weaponId);
  for (const auto& data : weapon.weaponDatas) {
    if (data && data->showWeaponName == weaponId) {
      data->AddCount();
      return data->weaponName;
    }
  }
  return weaponId;
}

CDK::Outcome CDK::ProcessReward(const CDKResponse& response, const std::string& code,
                                const std::string& verificationCode, bool markAsText) {
  const BuildSettings& settings = BuildSettings::Current();
  const std::string mark = std::string(kMarkPrefix) + code;
  auto writeMark = [&] {
    if (markAsText) engine::Prefs::SetString(mark, "1");
    else engine::Prefs::SetInt(mark, 1);
  };
  // What the reward pays, settled before anything is written.
  std::function<void()> pay;
  std::string shown;
  auto plain = DecryptContent(response.content, verificationCode);
  if (!plain) engine::Log::Error("解密失败: " + plain.error());
  auto reward = plain ? engine::ReadRecord<RewardData>(*plain) : engine::Result<RewardData>::Fail(plain.error());
  if (reward) {
    if (reward->type == "coin" && CoinManager::Instance) {
      if (auto amount = ParseAmount(reward->content, settings.codeMaxCoins)) {
        pay = [n = *amount] { CoinManager::Instance->AddCoins(n); };
        shown = "获得金币:" + std::to_string(*amount);
      }
    } else if (reward->type == "diamond" && DiamondManager::Instance) {
      if (auto amount = ParseAmount(reward->content, settings.codeMaxDiamonds)) {
        pay = [n = static_cast<int>(*amount)] { DiamondManager::Instance->AddDiamonds(n, true); };
        shown = "获得钻石:" + std::to_string(*amount);
      }
    } else if (reward->type == "weapon") {
      const std::string id = reward->content;
      bool known = std::any_of(weapon.weaponDatas.begin(), weapon.weaponDatas.end(),
                               [&](const auto& d) { return d && d->showWeaponName == id; });
      if (known) {
        // shown is filled when pay runs, because UnlockWeapon both adds the weapon and returns its
        // name. The reference holds, as the batch runs pay before this function returns.
        pay = [this, id, &shown] { shown = "获得武器:" + UnlockWeapon(id); };
      }
    }
  }
  if (!pay) engine::Log::Error("处理奖励失败: " + (reward ? "奖励内容无效: " + reward->type : reward.error()));

  // The mark is tested again inside the step that pays, so a second answer pays nothing.
  bool already = false;
  engine::Status written = engine::Prefs::Batch([&] {
    already = engine::Prefs::HasKey(mark);
    if (already) return;
    writeMark();
    if (pay) pay();
  });
  if (!written) {
    engine::Log::Error("处理奖励失败: " + written.error);
    ReloadWallets();
    return Outcome::Refused;
  }
  if (already) {
    engine::Log::Warning("兑换码奖励已发放，已忽略: " + code);
    return Outcome::AlreadyPaid;
  }
  if (!pay) return Outcome::Refused;
  // The reward is announced after the batch has committed, so a payment that rolled back is never
  // shown.
  Announce(shown);
  return Outcome::Paid;
}
