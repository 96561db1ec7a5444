#include "match/settlement.h"

#include <gtest/gtest.h>

#include "economy/coin_manager.h"
#include "economy/level_system.h"
#include "economy/log_capture.h"
#include "engine/platform/prefs.h"
#include "engine/testing/headless_app.h"

namespace {

struct Menu {
  LevelSystem* levels = nullptr;
  CoinManager* coins = nullptr;
  settlement* apply = nullptr;
  engine::GameObject* upgradeUI = nullptr;
  engine::Text* upgradeText = nullptr;

  explicit Menu(engine::HeadlessApp& app) {
    levels = &app.scene().CreateObject("LevelSystem").AddComponent<LevelSystem>();
    coins = &app.scene().CreateObject("CoinManager").AddComponent<CoinManager>();
    upgradeUI = &app.scene().CreateObject("upgradeUI");
    upgradeUI->SetActive(false);
    upgradeText = &app.scene().CreateObject("upgradeText").AddComponent<engine::Text>();
    engine::GameObject& go = app.scene().CreateObject("settlement");
    go.SetActive(false);
    apply = &go.AddComponent<settlement>();
    apply->upgradeUI = *upgradeUI;
    apply->upgradeText = *upgradeText;
  }
  void Start(engine::HeadlessApp& app) {
    apply->gameObject().SetActive(true);
    app.Step();
  }
};

PendingReward Reward(int exp, int coinsOwed) {
  PendingReward r;
  r.exp = exp;
  r.coins = 50 + coinsOwed;
  r.coinsOwed = coinsOwed;
  return r;
}

}  // namespace

TEST(PendingReward, AValidRecordPaysOnceAndIsDeleted) {
  engine::HeadlessApp app;
  ASSERT_TRUE(pending_reward::Store(Reward(40, 25)).ok);
  Menu menu(app);
  const int64_t coinsBefore = menu.coins->GetCurrentCoins();
  menu.Start(app);
  EXPECT_FLOAT_EQ(menu.levels->currentExp, 40);
  EXPECT_EQ(menu.coins->GetCurrentCoins(), coinsBefore + 25);
  EXPECT_FALSE(engine::Prefs::HasKey(pending_reward::kRecordKey));
  EXPECT_FALSE(engine::Prefs::HasKey(pending_reward::kCheckKey));
  EXPECT_FALSE(menu.upgradeUI->activeSelf());
  EXPECT_FALSE(menu.apply->ApplyPendingReward());  // a second menu start
  EXPECT_FLOAT_EQ(menu.levels->currentExp, 40);
}

TEST(PendingReward, ChangedOrBrokenRecordsPayNothingAndAreDropped) {
  struct Case {
    const char* what;
    void (*tamper)();
  } cases[] = {
      {"text", [] { engine::Prefs::SetString(pending_reward::kRecordKey, R"({"exp":99999,"coins":0})"); }},
      {"check", [] { engine::Prefs::SetString(pending_reward::kCheckKey, "AAAA"); }},
      {"parse",
       [] {
         const std::string broken = "{\"exp\":";
         engine::Prefs::SetString(pending_reward::kRecordKey, broken);
         engine::Prefs::SetString(pending_reward::kCheckKey, pending_reward::CheckValue(broken));
       }},
      {"negative",
       [] {
         const std::string text = R"({"exp":-5})";
         engine::Prefs::SetString(pending_reward::kRecordKey, text);
         engine::Prefs::SetString(pending_reward::kCheckKey, pending_reward::CheckValue(text));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::HeadlessApp app;
    pending_reward::Store(Reward(40, 25));
    c.tamper();
    Menu menu(app);
    const int64_t coinsBefore = menu.coins->GetCurrentCoins();
    LogCapture log;
    menu.Start(app);
    EXPECT_FLOAT_EQ(menu.levels->currentExp, 0);
    EXPECT_EQ(menu.coins->GetCurrentCoins(), coinsBefore);
    EXPECT_FALSE(engine::Prefs::HasKey(pending_reward::kRecordKey));
    EXPECT_TRUE(log.HasType("结算奖励记录无效，已丢弃", engine::LogType::Warning));
  }
}

TEST(PendingReward, NoRecordDoesNothingAndALevelUpShowsThePanel) {
  {
    engine::HeadlessApp app;
    Menu menu(app);
    menu.Start(app);
    EXPECT_FLOAT_EQ(menu.levels->currentExp, 0);
  }
  {
    engine::HeadlessApp app;
    pending_reward::Store(Reward(150, 0));
    Menu menu(app);
    menu.Start(app);
    EXPECT_EQ(menu.levels->currentLevel, 1);
    EXPECT_TRUE(menu.upgradeUI->activeSelf());
    EXPECT_EQ(menu.upgradeText->text(), "等级提升至1级");
  }
}

TEST(PendingReward, CheckValueIsTheSaltedDigestOfTheText) {
  engine::HeadlessApp app;
  pending_reward::Store(Reward(1, 2));
  const std::string text = engine::Prefs::GetString(pending_reward::kRecordKey);
  EXPECT_EQ(text, R"({"exp":1,"coins":52,"diamonds":0,"coinsOwed":2,"diamondsOwed":0,"add1Used":false,"add2Used":false})");
  EXPECT_EQ(engine::Prefs::GetString(pending_reward::kCheckKey), pending_reward::CheckValue(text));
  EXPECT_NE(pending_reward::CheckValue(text), pending_reward::CheckValue(text + " "));
}
