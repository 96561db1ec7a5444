// Reward codes against a local game server that checks signatures and enciphers each reward under
// the request's verification code: the panel's checks, payment once per code, refused rewards.
#include "online/cdk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "economy/coin_manager.h"
#include "economy/wallets.h"
#include "engine/core/time.h"
#include "engine/platform/base64.h"
#include "engine/platform/crypto.h"
#include "engine/platform/prefs.h"
#include "engine/testing/local_test_server.h"
#include "online/read_only_store_test_support.h"
#include "online/request_log_test_support.h"
#include "engine/ui/input_field.h"
#include "match/session/build_settings.h"

namespace {

using engine::LocalTestServer;
using engine::StepUntil;
using engine::TestRequest;
using engine::TestResponse;

// Runs the CDK panel against a local server whose handler looks a code up in a table and returns
// the reward enciphered for that one request. Encipher hashes the server secret and the request's
// verification code into the AES key and takes the key's first 16 bytes as the IV, so the panel
// must derive both the same way. Most tests go through Click, which lets the click interval pass,
// types a code and steps the app until a message arrives; one calls RedeemCDK directly to overlap
// requests. The handler runs on the server's threads, which is why it takes a mutex and the hold
// flag is atomic.
std::string Encipher(const std::string& plain, const std::string& verification) {
  auto key = engine::Sha256(BuildSettings::Current().gameServerSecret + verification);
  auto cipher = engine::AesCbcEncrypt(key, std::span<const uint8_t>(key.data(), 16), engine::AsBytes(plain));
  return engine::Base64Encode(*cipher);
}

class CdkTest : public ::testing::Test {
 protected:
  CdkTest() {
    server.Post(std::string(CDK::kRedeemPath), [this](const TestRequest& req, TestResponse& res) {
      while (holdReplies) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // Taken after the wait above, so a held reply does not keep the lock from other handlers.
      std::lock_guard lock(mutex);
      // Logged before the signature and the code are checked, so refused requests are counted as
      // well.
      requests.Add(req);
      const std::string code = req.Param("cdk");
      // The expected signature is the MD5 hex of the code followed directly by the server secret.
      if (req.Param("sign") != engine::Md5Hex(code + BuildSettings::Current().gameServerSecret)) {
        res.SetContent("{\"success\":false,\"message\":\"签名错误\"}", "application/json");
        return;
      }
      // An entry is never removed, so the server grants the same code again and again. Paying it
      // once is up to the client's own mark.
      auto reward = rewards.find(code);
      if (reward == rewards.end()) {
        res.SetContent("{\"success\":false,\"message\":\"兑换码无效\"}", "application/json");
        return;
      }
      // Base64 text has no characters that JSON needs escaped, so it can be joined into the string
      // as it is.
      res.SetContent("{\"success\":true,\"message\":\"ok\",\"content\":\"" +
                         Encipher(reward->second, req.Param("verification_code")) + "\"}",
                     "application/json");
    });
    EXPECT_TRUE(server.Start());
    BuildSettings::Current().gameServerBase = server.Url();
    auto& wallets = app.scene().CreateObject("Wallets");
    coins = &wallets.AddComponent<CoinManager>();
    diamonds = &wallets.AddComponent<DiamondManager>();
    auto& panel = app.scene().CreateObject("CDK");
    input = &panel.AddComponent<engine::InputField>();
    cdk = &panel.AddComponent<CDK>();
    cdk->cdkInput = input;
    shown = cdk->onMessage.Subscribe([this](const std::string& text) { messages.push_back(text); });
    // Amounts are strings inside the JSON, so the panel has to parse them. The entries starting
    // with BAD and TOO-MANY decipher correctly and fail only when the reward is handled.
    rewards = {{"VS-COIN-100", "{\"type\":\"coin\",\"content\":\"100\"}"},
               {"VS-DIAMOND-10", "{\"type\":\"diamond\",\"content\":\"10\"}"},
               {"VS-WEAPON", "{\"type\":\"weapon\",\"content\":\"AK-47\"}"},
               {"PlayerDiamonds", "{\"type\":\"coin\",\"content\":\"5\"}"},
               {"BAD-TYPE", "{\"type\":\"gem\",\"content\":\"5\"}"},
               {"BAD-NUMBER", "{\"type\":\"coin\",\"content\":\"lots\"}"},
               {"TOO-MANY", "{\"type\":\"coin\",\"content\":\"100000001\"}"},
               {"BAD-WEAPON", "{\"type\":\"weapon\",\"content\":\"木棍\"}"}};
  }
  // A handler still waiting on the flag would never return, and joining its thread would hang the
  // test.
  ~CdkTest() override {
    holdReplies = false;  // before the server's workers are joined
    BuildSettings::Reset();
  }

  size_t RequestCount() { return requests.Count(); }
  // A click with that code typed, five seconds after the last; returns the message shown.
  std::string Click(const std::string& code, bool wait = true) {
    app.StepSeconds(CDK::CLICK_INTERVAL + 0.1);
    input->SetText(code);
    // Tells a message from this click apart from older ones; if none came, the result is an empty
    // string.
    const size_t before = messages.size();
    cdk->OnCDKButtonClick();
    // A check that refuses the click has already added its message, so this ends at once;
    // otherwise it waits for the reply. Callers pass wait as false when no request is expected.
    if (wait) EXPECT_TRUE(StepUntil(app, [&] { return !cdk->isRedeeming && messages.size() > before; })) << code;
    return messages.size() > before ? messages.back() : "";
  }

  engine::HeadlessApp app;
  LocalTestServer server;
  std::mutex mutex;
  std::atomic<bool> holdReplies = false;  // the server answers only once it is cleared
  RequestLog requests;
  std::map<std::string, std::string> rewards;
  CoinManager* coins = nullptr;
  DiamondManager* diamonds = nullptr;
  engine::InputField* input = nullptr;
  CDK* cdk = nullptr;
  engine::EventToken shown;
  std::vector<std::string> messages;
};

TEST_F(CdkTest, RewardsArePaidShownAndTheCodeIsMarked) {
  const int64_t coinsBefore = coins->GetCurrentCoins();
  EXPECT_EQ(Click("VS-COIN-100"), "获得金币:100");
  EXPECT_EQ(coins->GetCurrentCoins(), coinsBefore + 100);
  EXPECT_EQ(engine::Prefs::GetInt("CDK_VS-COIN-100"), 1);
  EXPECT_FALSE(engine::Prefs::HasKey("VS-COIN-100"));  // a typed code never writes a game key
  // The answer comes from the stored mark: the request count below stays at one.
  EXPECT_EQ(Click("VS-COIN-100"), "您已经兑换过了");
  EXPECT_EQ(RequestCount(), 1u);

  EXPECT_EQ(Click("VS-DIAMOND-10"), "获得钻石:10");
  // Compared with a plain 10, so the diamond balance is expected to start at zero.
  EXPECT_EQ(diamonds->GetCurrentDiamonds(), 10);

  // The reward names the weapon by showWeaponName, while the message below uses weaponName. Null
  // entries in the list are skipped.
  auto ak = std::find_if(cdk->weapon.weaponDatas.begin(), cdk->weapon.weaponDatas.end(),
                         [](const auto& d) { return d && d->showWeaponName == "AK-47"; });
  ASSERT_NE(ak, cdk->weapon.weaponDatas.end());
  const int owned = (*ak)->GetCount();
  EXPECT_EQ(Click("VS-WEAPON"), "获得武器:" + (*ak)->weaponName);
  EXPECT_EQ((*ak)->GetCount(), owned + 1);

  // The stored key of a code named like a wallet key is its mark, not the wallet.
  diamonds->LoadDiamonds();
  const int diamondsBefore = diamonds->GetCurrentDiamonds();
  EXPECT_EQ(Click("PlayerDiamonds"), "获得金币:5");
  // Reads the balance back from the store. A mark written without the CDK_ prefix would have
  // replaced the stored 10 with 1.
  diamonds->LoadDiamonds();
  EXPECT_EQ(diamonds->GetCurrentDiamonds(), diamondsBefore);
}

TEST_F(CdkTest, ThePanelsChecksComeInOrderBeforeAnyRequest) {
  // Marks stored under the bare code, as a number or as text, must still count as redeemed.
  engine::Prefs::SetInt("OLD-INT", 1);
  engine::Prefs::SetString("OLD-TEXT", "1");
  struct Case {
    std::string code;
    std::string message;
  };
  for (const Case& c : {Case{"", "请输入兑换码"}, Case{std::string(65, 'A'), "兑换码格式不正确"},
                        Case{"A\tB", "兑换码格式不正确"}, Case{"OLD-INT", "您已经兑换过了"},
                        Case{"OLD-TEXT", "您已经兑换过了"}}) {
    // These refusals come from inside the click, so no frames are needed.
    EXPECT_EQ(Click(c.code, false), c.message) << c.code;
  }
  EXPECT_EQ(RequestCount(), 0u);

  // A click while one runs, and one within five seconds of an accepted one even after it ended.
  // The reply is held until the second click: a reply already in is taken at once.
  app.StepSeconds(CDK::CLICK_INTERVAL + 0.1);
  input->SetText("VS-COIN-100");
  holdReplies = true;
  cdk->OnCDKButtonClick();
  cdk->OnCDKButtonClick();
  holdReplies = false;
  EXPECT_EQ(messages.back(), "正在兑换中，请稍候");
  // Short frames: a reply slowed by a busy machine must not carry the clock past the interval.
  ASSERT_TRUE(StepUntil(app, [&] { return !cdk->isRedeeming; }, 1e-4));
  // If the interval had already passed, the next click would be accepted and the check below would
  // test nothing.
  ASSERT_LT(engine::Time::time() - cdk->lastClickTime, CDK::CLICK_INTERVAL);
  input->SetText("VS-DIAMOND-10");
  cdk->OnCDKButtonClick();
  EXPECT_EQ(messages.back(), "兑换的太频繁，请稍后再试");
  // The single request is the first click's; neither refused click sent one.
  EXPECT_EQ(RequestCount(), 1u);
}

TEST_F(CdkTest, RewardsThatCannotBeHonouredPayNothingButMarkTheCode) {
  const int64_t coinsBefore = coins->GetCurrentCoins();
  // In turn: an unknown type, text that is no number, an amount of 100000001 and a weapon that
  // cannot be found. The server did grant each code, so it is marked even though nothing is paid.
  for (const char* code : {"BAD-TYPE", "BAD-NUMBER", "TOO-MANY", "BAD-WEAPON"}) {
    EXPECT_EQ(Click(code), "兑换失败: 处理奖励失败") << code;
    EXPECT_TRUE(CDK::IsRedeemed(code)) << code;
  }
  EXPECT_EQ(coins->GetCurrentCoins(), coinsBefore);
  EXPECT_EQ(Click("NO-SUCH-CODE"), "兑换失败: 兑换码无效");
  // A refusal by the server leaves no mark, so the same code can be tried again.
  EXPECT_FALSE(CDK::IsRedeemed("NO-SUCH-CODE"));
}

TEST_F(CdkTest, AStoreThatCannotBeWrittenPaysNothing) {
  const int64_t coinsBefore = coins->GetCurrentCoins();
  {
    ReadOnlyStore readOnly(app);
    EXPECT_EQ(Click("VS-COIN-100"), "兑换失败: 处理奖励失败");
    // Checked while the store still refuses writes: the balance in memory must not run ahead of
    // the stored one.
    EXPECT_EQ(coins->GetCurrentCoins(), coinsBefore);
  }
  // Reloading replaces the balance in memory with the stored one, which shows that nothing was
  // half written.
  coins->LoadData();
  EXPECT_EQ(coins->GetCurrentCoins(), coinsBefore);
  // Unlike a reward that cannot be handled, a failed write leaves the code unmarked, so it can be
  // redeemed later.
  EXPECT_FALSE(CDK::IsRedeemed("VS-COIN-100"));
}

TEST_F(CdkTest, EachAnswerDeciphersWithItsOwnKeyAndACodePaysOnce) {
  const int64_t coinsBefore = coins->GetCurrentCoins();
  std::vector<std::string> results;
  auto record = [&](bool ok, const std::string& m) { results.push_back((ok ? "+" : "-") + m); };
  // Calling RedeemCDK directly goes round the button's running and interval checks, so three
  // requests overlap. Each carries its own verification code, and a key shared between them would
  // fail to decipher some of the answers.
  cdk->RedeemCDK("VS-COIN-100", record);
  cdk->RedeemCDK("VS-COIN-100", record);
  cdk->RedeemCDK("VS-DIAMOND-10", record);
  ASSERT_TRUE(StepUntil(app, [&] { return results.size() == 3; }));
  // The server grants both requests for this code, yet the coins rise by 100 and not 200: the
  // second answer finds the code already paid.
  EXPECT_EQ(coins->GetCurrentCoins(), coinsBefore + 100);
  EXPECT_EQ(diamonds->GetCurrentDiamonds(), 10);
}

TEST_F(CdkTest, AnAnswerFromElsewhereOrNoneAtAllPaysNothing) {
  LocalTestServer elsewhere;
  elsewhere.Post(std::string(CDK::kRedeemPath), [](const TestRequest&, TestResponse& res) {
    // Had the redirect been followed, this success with undecipherable content would have led to
    // the reward-handling message, not the network one.
    res.SetContent("{\"success\":true,\"content\":\"x\"}", "application/json");
  });
  ASSERT_TRUE(elsewhere.Start("127.0.0.2"));
  LocalTestServer redirecting;
  redirecting.Post(std::string(CDK::kRedeemPath), [&](const TestRequest&, TestResponse& res) {
    // Status 307 keeps the method and body, so a client that followed it would reach the other
    // server's POST handler.
    res.Redirect(elsewhere.Url() + std::string(CDK::kRedeemPath), 307);
  });
  ASSERT_TRUE(redirecting.Start());
  BuildSettings::Current().gameServerBase = redirecting.Url();
  const int64_t coinsBefore = coins->GetCurrentCoins();
  // rfind with position 0 tests for a prefix; the rest of the text depends on the network error.
  EXPECT_EQ(Click("VS-COIN-100").rfind("兑换失败: 网络请求失败: ", 0), 0u);
  EXPECT_FALSE(CDK::IsRedeemed("VS-COIN-100"));

  BuildSettings::Current().gameServerBase = "http://example.invalid";  // plain HTTP elsewhere
  // The message names the address as the reason, so the request was refused before any attempt to
  // connect.
  EXPECT_EQ(Click("VS-COIN-100"), "兑换失败: 网络请求失败: 服务器地址不受信任");
  EXPECT_EQ(coins->GetCurrentCoins(), coinsBefore);

  LocalTestServer stalled;
  stalled.Post(std::string(CDK::kRedeemPath), [](const TestRequest&, TestResponse& res) {
    // Longer than the one-second time-out set below, so the client gives up before this reply is
    // sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    res.SetContent("{\"success\":true}", "application/json");
  });
  ASSERT_TRUE(stalled.Start());
  BuildSettings::Current().gameServerBase = stalled.Url();
  BuildSettings::Current().gameServerTimeoutSeconds = 1;
  EXPECT_EQ(Click("VS-COIN-100").rfind("兑换失败: 网络请求失败: ", 0), 0u);
  EXPECT_FALSE(cdk->isRedeeming);  // the panel takes the next click
}

}  // namespace
