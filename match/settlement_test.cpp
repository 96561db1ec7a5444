#include "match/settlement.h"

#include <gtest/gtest.h>

#include <string>

#include "economy/coin_manager.h"
#include "economy/level_system.h"
#include "economy/log_capture.h"
#include "economy/wallets.h"
#include "engine/platform/prefs.h"
#include "engine/testing/headless_app.h"

namespace {

// The menu's part in a payout: the level, the wallets (the coin wallet of the run when there is
// one, loaded as the menu driver does) and the component that applies the record on its start.
struct Menu {
  LevelSystem* levels = nullptr;
  CoinManager* coins = nullptr;
  DiamondManager* diamonds = nullptr;
  settlement* apply = nullptr;
  engine::GameObject* upgradeUI = nullptr;
  engine::Text* upgradeText = nullptr;

  explicit Menu(engine::HeadlessApp& app) {
    levels = &app.scene().CreateObject("LevelSystem").AddComponent<LevelSystem>();
    coins = CoinManager::Instance ? CoinManager::Instance
                                  : &app.scene().CreateObject("CoinManager").AddComponent<CoinManager>();
    coins->LoadData();
    diamonds = &app.scene().CreateObject("DiamondManager").AddComponent<DiamondManager>();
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

// A record text as some writer left it, with the check value that text has.
void StoreText(const std::string& text) {
  ASSERT_TRUE(engine::Prefs::SetString(pending_reward::kRecordKey, text));
  ASSERT_TRUE(engine::Prefs::SetString(pending_reward::kCheckKey, pending_reward::CheckValue(text)));
}

void StoreCoins(int64_t coins) {
  ASSERT_TRUE(engine::Prefs::SetLong(CoinManager::COIN_KEY, coins));
  ASSERT_TRUE(engine::Prefs::SetString(CoinManager::HASH_KEY, CoinManager::GenerateHash(coins)));
}

// The game quits (killed or not: every transaction is whole) and starts again on the same store.
void Restart(engine::HeadlessApp& app) {
  app.scene().DestroyAll();
  app.ReopenPrefs();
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
      {"negative", [] { StoreText(R"({"exp":-5})"); }},
      // Out of the record's range or of its type, an amount would read as 0 and pay nothing
      // without a word.
      {"coins owed beyond int", [] { StoreText(R"({"exp":40,"coinsOwed":3000000000})"); }},
      {"experience beyond int", [] { StoreText(R"({"exp":2147483648})"); }},
      {"diamonds owed as a text", [] { StoreText(R"({"exp":40,"diamondsOwed":"7"})"); }},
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

// The stored form binds every build: what a settlement writes is pinned to the byte, check value
// included (the digest worked out apart from the code), and a record in the documented form, as
// another build may have left it (fields missing read as 0), pays at a menu start.
TEST(PendingReward, TheStoredFormIsPinnedBothWays) {
  engine::HeadlessApp app;
  CoinManager& wallet = app.scene().CreateObject("CoinManager").AddComponent<CoinManager>();
  wallet.LoadData();
  ASSERT_TRUE(pending_reward::Settle(300, 150));
  EXPECT_EQ(engine::Prefs::GetString(pending_reward::kRecordKey),
            R"({"exp":300,"coins":150,"diamonds":0,"coinsOwed":0,"diamondsOwed":0,"add1Used":false,"add2Used":false})");
  EXPECT_EQ(engine::Prefs::GetString(pending_reward::kCheckKey), "qtVwLl9Q8qABQhYD2YMLBWYO7130OSkFlM6TZzhmXwk=");

  Restart(app);
  ASSERT_TRUE(engine::Prefs::SetString(pending_reward::kRecordKey, R"({"exp":120,"coinsOwed":30,"diamondsOwed":4})"));
  ASSERT_TRUE(engine::Prefs::SetString(pending_reward::kCheckKey, "LthfEtSgYpFGmGcHQyqqEDYEo+hxCkKrLV9F8GXAPog="));
  Menu menu(app);
  const int64_t coinsBefore = menu.coins->GetCurrentCoins();
  menu.Start(app);
  EXPECT_FLOAT_EQ(menu.levels->currentExp, 120);
  EXPECT_EQ(menu.coins->GetCurrentCoins(), coinsBefore + 30);
  EXPECT_EQ(menu.diamonds->GetCurrentDiamonds(), 4);
  EXPECT_FALSE(engine::Prefs::HasKey(pending_reward::kRecordKey));
}

// A match pays its coins and keeps its experience for the menu; whatever write fails, in the
// settlement or in the menu start that applies it, and however often the game restarts between,
// the coins and the experience arrive exactly once (or, when the settlement itself failed, not at
// all, with nothing half-paid).
TEST(PendingReward, APayoutArrivesExactlyOnceAcrossRestartsWhereverAWriteFails) {
  enum class Failing { Settlement, MenuStart };
  for (Failing failing : {Failing::Settlement, Failing::MenuStart}) {
    for (int k = 1;; ++k) {
      SCOPED_TRACE(std::string(failing == Failing::Settlement ? "settlement" : "menu start") + ", write " +
                   std::to_string(k));
      engine::HeadlessApp app;
      StoreCoins(100);
      CoinManager& matchWallet = app.scene().CreateObject("CoinManager").AddComponent<CoinManager>();
      matchWallet.LoadData();
      if (failing == Failing::Settlement) app.prefs().InjectWriteFailure(k);
      const bool settled = pending_reward::Settle(300, 150).ok;
      bool fired = failing == Failing::Settlement && !app.prefs().WriteFailurePending();
      EXPECT_EQ(settled, !fired);
      EXPECT_EQ(matchWallet.GetCurrentCoins(), fired ? 100 : 250);
      EXPECT_EQ(engine::Prefs::HasKey(pending_reward::kRecordKey), !fired);
      const bool paid = !fired;

      Restart(app);
      {
        Menu menu(app);
        if (failing == Failing::MenuStart) app.prefs().InjectWriteFailure(k);
        menu.Start(app);
        if (failing == Failing::MenuStart) {
          fired = !app.prefs().WriteFailurePending();
          if (fired) {  // nothing of it in memory, the record kept for the next start
            EXPECT_FLOAT_EQ(menu.levels->currentExp, 0);
            EXPECT_EQ(menu.coins->GetCurrentCoins(), 250);
            EXPECT_TRUE(engine::Prefs::HasKey(pending_reward::kRecordKey));
          }
        }
      }
      Restart(app);
      Menu(app).Start(app);
      Restart(app);
      Menu last(app);
      last.Start(app);
      EXPECT_FLOAT_EQ(last.levels->currentExp, paid ? 300 : 0);
      EXPECT_EQ(last.coins->GetCurrentCoins(), paid ? 250 : 100);
      EXPECT_FALSE(engine::Prefs::HasKey(pending_reward::kRecordKey));
      if (!fired) {  // k is past the last write: every step has failed once
        EXPECT_GT(k, 1);
        break;
      }
    }
  }
}

// A record kept back (a menu start without the level or a wallet) takes the next settlements on
// top instead of being replaced; the newest settlement is what the panel and its doublings see.
TEST(PendingReward, AKeptRecordTakesTheNextSettlementsOnTop) {
  engine::HeadlessApp app;
  PendingReward kept = Reward(40, 25);
  kept.diamondsOwed = 3;
  kept.add1Used = true;
  ASSERT_TRUE(pending_reward::Store(kept));
  ASSERT_TRUE(pending_reward::Settle(300, 150));  // no coin wallet in this scene: owed
  PendingReward r;
  ASSERT_EQ(pending_reward::Load(r), pending_reward::LoadOutcome::Valid);
  EXPECT_EQ(r.exp, 340);
  EXPECT_EQ(r.coinsOwed, 175);
  EXPECT_EQ(r.diamondsOwed, 3);
  EXPECT_EQ(r.coins, 150);
  EXPECT_FALSE(r.add1Used);

  CoinManager& wallet = app.scene().CreateObject("CoinManager").AddComponent<CoinManager>();
  wallet.LoadData();
  ASSERT_TRUE(pending_reward::Settle(10, 20));
  EXPECT_EQ(wallet.GetCurrentCoins(), 20);
  Menu menu(app);
  menu.Start(app);
  EXPECT_FLOAT_EQ(menu.levels->currentExp, 350);
  EXPECT_EQ(wallet.GetCurrentCoins(), 195);
  EXPECT_EQ(menu.diamonds->GetCurrentDiamonds(), 3);
  EXPECT_FALSE(engine::Prefs::HasKey(pending_reward::kRecordKey));
}
