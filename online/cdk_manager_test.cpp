// Gift codes against the stand-in's platform service: the checks before a request, the signed
// record (the same on every attempt), the retries, and what the panel pays and queues.
#include "online/cdk_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "economy/coin_manager.h"
#include "economy/wallets.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/wall_clock.h"
#include "engine/platform/device_id.h"
#include "engine/platform/prefs.h"
#include "engine/testing/local_port.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "inventory/grid_item_database.h"
#include "inventory/warehouse_pending_items.h"
#include "match/session/build_settings.h"
#include "online/cdk_input_ui.h"
#include "online/read_only_store_test_support.h"
#include "online/stand_in/game_server_stand_in.h"

namespace {

using engine::StepUntil;

// Runs gift-code redemptions through CDKManager on a headless app, with a local server taking the
// service's place. Redeem starts one redemption and steps the app until its callback has run, and
// Cool then lets the cool-down pass so that the next one is accepted. A test steers the server by
// adding codes, or by scripting a number of answers that come ahead of its normal handling.
// GiftPanelTest reuses that fixture and adds the input panel, so that clicks lead to wallet
// balances, reward entries and the warehouse queue.
const std::string kPath(CDKManager::SUBMIT_SIMPLE_API);

class GiftCodeTest : public ::testing::Test {
 protected:
  GiftCodeTest() {
    EXPECT_TRUE(stand.Start());
    // The settings point at the local server before the manager is created, and the server must
    // already run for its address to be known.
    BuildSettings::Current().UseServer(stand.Url());
    // One second is shorter than the 1500 ms stall scripted in the retry test, which therefore
    // ends in a time-out.
    BuildSettings::Current().giftCodeTimeoutSeconds = 1;
    // A fixed identifier of 32 characters gives the log test a known tail: its last four
    // characters are "cdef".
    engine::DeviceId::SetForTesting("0123456789abcdef0123456789abcdef");
    auto& wallets = app.scene().CreateObject("Wallets");
    coins = &wallets.AddComponent<CoinManager>();
    diamonds = &wallets.AddComponent<DiamondManager>();
    currency = &wallets.AddComponent<CurrencyManager>();
    manager = &app.scene().CreateObject("CDKManager").AddComponent<CDKManager>();
    app.Step(1);
  }
  // The build settings, device id, clock override and showReward are static state that outlives
  // the fixture, so they are put back for the next test. The panel fixture's showReward captures
  // its own this pointer and must not stay set once the fixture is gone.
  ~GiftCodeTest() override {
    BuildSettings::Reset();
    engine::DeviceId::SetForTesting(std::nullopt);
    engine::WallClock::SetUnixNowForTesting(std::nullopt);
    CDKInputUI::showReward = nullptr;
  }

  // One redemption; returns the failure text, or "" after a success (the reward kept).
  std::string Redeem(const std::string& code, const std::string& user = "user-1") {
    // Both callbacks capture these locals by reference, so the redemption has to end before this
    // method returns.
    bool ended = false;
    std::string failure;
    manager->RedeemCDK(
        code, user,
        [&](const CDKReward& r) {
          // Written on success alone: after a failure, reward still holds what an earlier
          // redemption in the same test brought.
          reward = r;
          ended = true;
        },
        [&](const std::string& text) {
          failure = text;
          ended = true;
        });
    // Waits for the flag as well as the callback, because a redemption started while isRedeeming
    // is set is refused. A call refused before sending has already run its callback here, so the
    // wait ends at once.
    EXPECT_TRUE(StepUntil(app, [&] { return ended && !manager->isRedeeming; })) << code;
    return failure;
  }
  // Lets the cool-down pass.
  void Cool() { app.StepSeconds(CDKManager::REQUEST_COOLDOWN_SECONDS + 0.1); }

  // Members are destroyed in reverse order, so the app and its components go before the server
  // they talk to.
  GameServerStandIn stand;
  engine::HeadlessApp app;
  CoinManager* coins = nullptr;
  DiamondManager* diamonds = nullptr;
  CurrencyManager* currency = nullptr;
  CDKManager* manager = nullptr;
  CDKReward reward;
};

TEST_F(GiftCodeTest, ChecksComeInOrderAndTheCoolDownFollowsTheRealTimeClock) {
  std::vector<std::string> refused;
  auto note = [&](const std::string& text) { refused.push_back(text); };
  // Taken before the call, so the measured time covers the whole span since the redemption was
  // accepted.
  const double asked = engine::Time::realtimeAsDouble();
  // The success callback is an empty function, which the manager has to accept. This redemption
  // succeeds and so adds nothing to refused.
  manager->RedeemCDK("VS-GIFT", "user-1", {}, note);
  manager->RedeemCDK("VS-GIFT", "user-1", {}, note);  // the first still runs
  ASSERT_TRUE(StepUntil(app, [&] { return !manager->isRedeeming; }));
  app.StepSeconds(1.2);
  // How many frames the answer took depends on the machine: the wait shown counts from the ask.
  const double elapsed = engine::Time::realtimeAsDouble() - asked;
  // Staying a second clear of the limit makes sure the next call still falls inside the cool-down.
  ASSERT_LT(elapsed, CDKManager::REQUEST_COOLDOWN_SECONDS - 1);
  // The wait is shown in whole seconds, with the elapsed time cut down first: 1.3 seconds elapsed
  // gives 5 - 1 = 4.
  const int left = static_cast<int>(CDKManager::REQUEST_COOLDOWN_SECONDS) - static_cast<int>(elapsed);
  // The device clock set back an hour changes nothing.
  engine::WallClock::SetUnixNowForTesting(engine::WallClock::UnixNow() - 3600);
  manager->RedeemCDK("X", "user-1", {}, note);
  EXPECT_EQ(refused, (std::vector<std::string>{"正在兑换中，请稍后再试",
                                               "请求过于频繁，请等待 " + std::to_string(left) + " 秒后重试"}));

  Cool();
  struct Case {
    std::string code, user, text;
  };
  // Each row breaks one rule and keeps the rest valid; 51 characters is one more than
  // kMaxUserIdLength allows.
  const Case cases[] = {
      {"", "user-1", "兑换码不能为空"},
      {"X", "", "用户ID不能为空"},
      {"X", std::string(51, 'u'), "用户ID长度不能超过50字符"},
  };
  for (const Case& c : cases) {
    refused.clear();
    manager->RedeemCDK(c.code, c.user, {}, note);
    EXPECT_EQ(refused, std::vector<std::string>{c.text});
  }
  // The one request is the first redemption. The call made while it ran, the one made too soon and
  // the three with bad arguments sent nothing.
  EXPECT_EQ(stand.CountTo(kPath), 1u);
  // There is no Cool() before this call, so it also shows that calls refused for their arguments
  // do not start the cool-down. The service does not know the code and its refusal arrives as the
  // used-up text.
  EXPECT_EQ(Redeem("NOT-A-CODE", std::string(50, 'u')), CDKManager::kUsedUpText);  // 50 passes
  EXPECT_EQ(stand.CountTo(kPath), 2u);
}

TEST_F(GiftCodeTest, TheSignedRecordIsTheSameOnEveryAttempt) {
  StandInAnswer busy;
  busy.status = 503;
  // Two scripted refusals use up both retries, so the third attempt gets the server's normal
  // answer.
  stand.Script(kPath, busy, 2);
  EXPECT_EQ(Redeem("VS-GIFT"), "");
  const auto requests = stand.RequestsTo(kPath);
  ASSERT_EQ(requests.size(), 3u);
  // Comparing the whole bodies covers the timestamp and nonce too: building either afresh for a
  // retry would show up here.
  EXPECT_EQ(requests[0].body, requests[1].body);
  EXPECT_EQ(requests[0].body, requests[2].body);
  auto record = engine::ReadRecord<CDKRequest>(requests[0].body);
  ASSERT_TRUE(record);
  EXPECT_EQ(requests[0].body, engine::WriteRecord(*record));  // fields in order, nothing else
  EXPECT_EQ(record->client_id, BuildSettings::Current().giftCodeClientId);
  EXPECT_EQ(record->character_id, "user-1");
  EXPECT_EQ(record->nonce_str.size(), 5u);
  EXPECT_EQ(record->nonce_str.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"), std::string::npos);
  // The signature is worked out again from the values in the record itself, so it must have been
  // made from the timestamp and nonce that were sent.
  EXPECT_EQ(record->sign, CDKManager::GenerateSign(record->timestamp, record->nonce_str, record->client_id));
  EXPECT_EQ(record->sign.size(), 40u);
  EXPECT_EQ(requests[0].Header("Content-Type"), "application/json");
  EXPECT_EQ(reward.activityId, "stand-in-gift");
  EXPECT_EQ(reward.items.size(), 3u);

  // Another client id: the service refuses the signature.
  Cool();
  manager->clientId = "someone-else";
  // The code itself is valid, which leaves the changed client id as the reason for the refusal.
  stand.AddGiftCode("VS-OTHER", {{"金币", 1}});
  EXPECT_EQ(Redeem("VS-OTHER"), CDKManager::kUsedUpText);
}

TEST_F(GiftCodeTest, TransientFailuresAreRetriedTwiceOthersEndAtOnce) {
  // times is how many scripted answers are queued, requests how many attempts the manager should
  // make. Where requests is larger, the remaining attempt gets the server's normal answer.
  struct Case {
    const char* what;
    StandInAnswer answer;
    int times;
    size_t requests;
    std::string text;  // "" = redeemed
  };
  StandInAnswer used{501, "{}", "application/json", 0, {}};
  StandInAnswer busy{503, "", "application/json", 0, {}};
  // An empty body counts as no reply even with status 200, so it is retried.
  StandInAnswer empty{200, "", "application/json", 0, {}};
  StandInAnswer stalled{200, "", "application/json", 1500, {}};
  // A reply that says success but carries a non-zero error is still a refusal.
  StandInAnswer refusedInside{200, "{\"success\":true,\"error\":3}", "application/json", 0, {}};
  StandInAnswer notJson{200, "<html>", "text/html", 0, {}};
  // A retried case makes at most 1 + MAX_RETRY_COUNT = 3 requests. The 503 queued three times uses
  // them all and ends in the network text, while one empty body costs two requests and then
  // redeems.
  const Case cases[] = {
      {"501", used, 1, 1, std::string(CDKManager::kUsedUpText)},
      {"503 three times", busy, 3, 3, std::string(CDKManager::kNetworkText)},
      {"an empty body once", empty, 1, 2, ""},
      {"a time-out each time", stalled, 3, 3, std::string(CDKManager::kNetworkText)},
      {"success with error 3", refusedInside, 1, 1, std::string(CDKManager::kUsedUpText)},
      {"not JSON", notJson, 1, 1, "解析响应失败"},
  };
  int code = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A code can be redeemed once, so each case gets its own, from RETRY-1 to RETRY-6.
    const std::string name = "RETRY-" + std::to_string(++code);
    stand.AddGiftCode(name, {{"金币", 1}});
    stand.Script(kPath, c.answer, c.times);
    const size_t before = stand.CountTo(kPath);
    EXPECT_EQ(Redeem(name), c.text);
    EXPECT_EQ(stand.CountTo(kPath) - before, c.requests);
    // Drops scripted answers left over when a case sent fewer requests than expected, so they
    // cannot spill into the next one.
    stand.Script(kPath, {}, 0);
    Cool();
  }
}

TEST_F(GiftCodeTest, NoConnectionIsRetriedAndSaidPlainly) {
  // Nothing listens on this port, so the connection itself fails and no HTTP status comes back.
  manager->serverDomain = "http://127.0.0.1:" + std::to_string(engine::UnusedLocalPort());
  EXPECT_EQ(Redeem("VS-GIFT"), CDKManager::kNetworkText);
  manager->serverDomain = "http://example.com";  // not trusted: nothing is sent
  Cool();
  EXPECT_EQ(Redeem("VS-GIFT"), CDKManager::kNetworkText);
  EXPECT_EQ(stand.CountTo(kPath), 0u);
}

TEST_F(GiftCodeTest, WithoutVerboseLoggingNeitherCodeNorDeviceReachesTheLog) {
  std::vector<std::string> lines;
  auto logs = engine::Log::Subscribe([&](const engine::LogEntry& e) { lines.push_back(e.message); });
  const std::string device = engine::DeviceId::Get();
  // The verbose run shows that the code and the tail do turn up in the log when allowed; without
  // it, finding neither in the quiet run would prove little.
  for (bool verbose : {true, false}) {
    lines.clear();
    manager->verboseLogging = verbose;
    Cool();
    Redeem("SECRET-CODE-" + std::to_string(verbose), device);
    bool code = false, full = false, tail = false;
    for (const std::string& l : lines) {
      code |= l.find("SECRET-CODE") != std::string::npos;
      full |= l.find(device) != std::string::npos;
      // The identifier has 32 characters, so substr(28) is the last four.
      tail |= l.find(device.substr(28)) != std::string::npos;
    }
    EXPECT_FALSE(full) << "the whole identifier is never logged";
    EXPECT_EQ(code, verbose);
    EXPECT_EQ(tail, verbose);
  }
}

class GiftPanelTest : public GiftCodeTest {
 protected:
  GiftPanelTest() {
    auto& root = app.scene().CreateObject("CDKPanel");
    auto& plan = app.scene().CreateObject("Plan", &root.transform());
    input = &app.scene().CreateObject("Input", &plan.transform()).AddComponent<engine::InputField>();
    confirm = &app.scene().CreateObject("Confirm", &plan.transform()).AddComponent<engine::Button>();
    message = &app.scene().CreateObject("Message", &plan.transform()).AddComponent<engine::Text>();
    // The component sits on the root while the plan it hides is a child, so hiding the plan leaves
    // the component's own object active.
    panel = &root.AddComponent<CDKInputUI>();
    panel->cdkInputUIPlan = &plan;
    panel->cdkInputField = input;
    panel->confirmButton = confirm;
    panel->messageText = message;
    auto table = game::LoadItemDatabase(game::DefaultItemTablePath());
    EXPECT_TRUE(table) << table.error();
    // A table that fails to load is reported above, and reading its value is then skipped.
    if (table) panel->itemDatabase = *table;
    // The routing test relies on this list: 突击步枪 is in it and 木棍 is not.
    panel->weaponNames = {"突击步枪"};
    // Records each shown reward as name/type/number, in the order of the calls.
    CDKInputUI::showReward = [this](const std::string& name, int type, int number) {
      entries.push_back(name + "/" + std::to_string(type) + "/" + std::to_string(number));
    };
    app.Step(1);
  }
  // Returns void because ASSERT_TRUE needs that; if it fails, the calling test still carries on.
  // The cool-down passes first, so calls can follow each other directly.
  void Confirm(const std::string& code) {
    Cool();
    input->SetText(code);
    panel->OnConfirmClick();
    // The click itself disables the button, before any frame runs, and it stays so until the
    // redemption ends.
    EXPECT_FALSE(confirm->interactable());
    ASSERT_TRUE(StepUntil(app, [&] { return !manager->isRedeeming; }));
    EXPECT_TRUE(confirm->interactable());
  }

  engine::InputField* input = nullptr;
  engine::Button* confirm = nullptr;
  engine::Text* message = nullptr;
  CDKInputUI* panel = nullptr;
  std::vector<std::string> entries;
};

TEST_F(GiftPanelTest, ItemsAreRoutedByNameAndWarehouseItemsQueued) {
  stand.AddGiftCode("ROUTE", {{"金币", 5},
                              {"Gold Bar", 7},
                              {"diamond", 2},
                              {"ticket", 3},
                              {"突击步枪", 1},
                              {"木棍", 4},
                              {"", 9},
                              {"金币", 0},
                              {"金币", 1000001}});
  const int64_t c0 = coins->GetCurrentCoins();
  const int d0 = diamonds->GetCurrentDiamonds();
  const int64_t t0 = currency->GetCurrentCurrency();
  std::vector<std::string> warnings;
  auto logs = engine::Log::Subscribe([&](const engine::LogEntry& e) {
    if (e.message.starts_with("[CDK] 无法识别的奖励: ")) warnings.push_back(e.message);
  });
  Confirm("ROUTE");
  // 金币 and Gold Bar both pay coins, 5 + 7 = 12. The amounts 0 and 1000001 add nothing.
  EXPECT_EQ(coins->GetCurrentCoins(), c0 + 12);
  EXPECT_EQ(diamonds->GetCurrentDiamonds(), d0 + 2);
  EXPECT_EQ(currency->GetCurrentCurrency(), t0 + 3);
  // Entries keep the order of the reward and use the panel's own names for money, so Gold Bar
  // appears as 金币. The weapon keeps its name.
  EXPECT_EQ(entries, (std::vector<std::string>{"金币/1/5", "金币/1/7", "钻石/2/2", "货币/6/3", "突击步枪/3/1"}));
  ASSERT_EQ(game::WarehousePendingItems::Load().size(), 1u);
  EXPECT_EQ(game::WarehousePendingItems::Load()[0].name, "突击步枪");
  // The empty name is dropped without a warning, and just one of the two unusable 金币 entries is
  // reported.
  EXPECT_EQ(warnings, (std::vector<std::string>{"[CDK] 无法识别的奖励: 木棍", "[CDK] 无法识别的奖励: 金币"}));
  EXPECT_EQ(message->text(), CDKInputUI::kQueuedText);
  EXPECT_FALSE(panel->cdkInputUIPlan->activeSelf());
  EXPECT_EQ(input->text(), "");
}

TEST_F(GiftPanelTest, NothingGrantedHidesThePanelAndARefusedStorePaysNothing) {
  stand.AddGiftCode("EMPTY", {});
  const int64_t c0 = coins->GetCurrentCoins();
  Confirm("EMPTY");
  EXPECT_FALSE(panel->cdkInputUIPlan->activeSelf());
  EXPECT_EQ(coins->GetCurrentCoins(), c0);
  EXPECT_TRUE(entries.empty());

  // The redemption above hid the plan, so it is shown again for the next one.
  panel->cdkInputUIPlan->SetActive(true);
  stand.AddGiftCode("STORE", {{"金币", 5}, {"突击步枪", 1}});
  {
    // The store refuses writes until this block ends. The service still counts the code as used,
    // which the last redemption below depends on.
    ReadOnlyStore readOnly(app);
    Confirm("STORE");
  }
  // The reward mixes coins and a weapon, and neither part may get through when the store refuses.
  EXPECT_EQ(coins->GetCurrentCoins(), c0);
  EXPECT_TRUE(entries.empty());
  EXPECT_TRUE(game::WarehousePendingItems::Load().empty());

  // A refusal keeps the panel open with the text.
  panel->cdkInputUIPlan->SetActive(true);
  Confirm("STORE");  // used now
  EXPECT_EQ(message->text(), CDKManager::kUsedUpText);
  EXPECT_TRUE(panel->cdkInputUIPlan->activeSelf());
  // Spaces alone count as no code, and the message is set by the click itself, with no frame in
  // between.
  input->SetText("   ");
  panel->OnConfirmClick();
  EXPECT_EQ(message->text(), "请输入兑换码");
}

}  // namespace
