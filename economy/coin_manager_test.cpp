// The coin wallet: integrity hash, load-time tamper reset, the 5 s check with its three restores,
// the one-time legacy migration, wallet rules and number forms.
#include "economy/coin_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "economy/achievement_manager.h"
#include "economy/economy_settings.h"
#include "economy/log_capture.h"
#include "engine/platform/prefs.h"
#include "engine/testing/headless_app.h"

using engine::Prefs;

namespace {

// The text stops right before the amount, so Count(kRestored) counts restores of any balance,
// while a test that cares about the number appends it.
constexpr const char* kRestored = "金币数据已恢复为: ";
constexpr const char* kLimitReached = "达到最大恢复尝试次数，重置金币为0";
constexpr const char* kTamperedAtLoad = "检测到金币数据被篡改，已重置为0";

// Every test works on the raw keys from both sides: the Store helpers and TamperHash write them
// behind the wallet's back, StepOneCheck lets the periodic check run, and StoredIsValid reads back
// what the wallet left there.
class CoinWalletTest : public ::testing::Test {
 protected:
  CoinWalletTest() : app(0.1) {}

  // A fresh wallet, as after a restart: the previous one (if any) is gone first.
  CoinManager& MakeWallet() {
    // Destroyed at once rather than at the end of the frame, so that two wallets never work on the
    // same keys.
    if (auto* old = walletObject.get()) app.scene().DestroyImmediate(*old);
    auto& go = app.scene().CreateObject("CoinManager");
    walletObject = go;
    auto& wallet = go.AddComponent<CoinManager>();
    events.clear();
    // Subscribed before LoadedWallet calls LoadData, so an event raised by loading would be
    // recorded too; tests that compare the whole list rely on loading raising none.
    token = wallet.onCoinsChanged.Subscribe([this](int64_t v) { events.push_back(v); });
    return wallet;
  }
  // The reference is good only until the next MakeWallet or LoadedWallet, which destroys the
  // wallet behind it.
  CoinManager& LoadedWallet() {
    auto& wallet = MakeWallet();
    wallet.LoadData();
    return wallet;
  }
  // Takes the hash as given, so a test can store a pair that does not match. ASSERT_TRUE needs a
  // void function and leaves only this one: a failed write marks the test as failed, but the
  // caller goes on.
  static void Store(int64_t coins, const std::string& hash) {
    ASSERT_TRUE(Prefs::SetLong("PlayerCoins", coins));
    ASSERT_TRUE(Prefs::SetString("CoinHash", hash));
  }
  static void StoreValid(int64_t coins) { Store(coins, CoinManager::GenerateHash(coins)); }
  // This text is 16 characters long and a real hash is 44, so it can match no balance. The stored
  // balance stays as it was.
  static void TamperHash() { ASSERT_TRUE(Prefs::SetString("CoinHash", "bm90IHRoZSBoYXNo")); }
  // The default of -999 keeps a missing balance from passing as a stored 0: the hash of 0 would
  // then be compared with the hash of -999.
  static bool StoredIsValid() {
    return Prefs::GetString("CoinHash") == CoinManager::GenerateHash(Prefs::GetLong("PlayerCoins", -999));
  }
  // One periodic check after a load made at the current time.
  void StepOneCheck() { app.StepSeconds(5.05); }

  // The order of these members matters: achievements is built from app.scene(), and app, declared
  // first, is destroyed last, after the log, the object reference and the event token.
  engine::HeadlessApp app;
  // Present in every test because a successful SpendCoins reports its amount here as hidden
  // progress "69".
  AchievementManager& achievements = app.scene().CreateObject("Achievements").AddComponent<AchievementManager>();
  LogCapture log;
  engine::Ref<engine::GameObject> walletObject;
  std::vector<int64_t> events;
  engine::EventToken token;
};

// ---------------------------------------------------------------------------------------------
// The integrity value and the load

TEST_F(CoinWalletTest, HashIsPinnedToTheShippedSalt) {
  // Every stored balance depends on these values: a changed salt or text form breaks every save.
  struct Case {
    int64_t coins;
    const char* hash;
  };
  // The hashes are written out, since comparing GenerateHash with itself would still pass after a
  // salt change. -5 pins the minus sign in the hashed text, and 1500000 pins digits without group
  // separators.
  for (const Case& c : std::vector<Case>{{0, "K3wB+OYBZxX/XXWGbrQYee+x1CfJpju06sKRXoENXeQ="},
                                         {-5, "V9Ge469QhzbGp1sx+vvatHWZT1lQAAWan1dNLFcMi64="},
                                         {1500000, "AsxC4epSBUXJa2KkN3LKLvzTOut+4rPkR3Vt5a2kaEo="}}) {
    EXPECT_EQ(CoinManager::GenerateHash(c.coins), c.hash) << c.coins;
  }
  // Each text breaks one rule: the first has 5 characters; the other two have the required 10 but
  // contain lower-case letters or a '-'.
  EXPECT_FALSE(economy_settings::IsSaltForm("SHORT"));
  EXPECT_FALSE(economy_settings::IsSaltForm("lower_case"));
  EXPECT_FALSE(economy_settings::IsSaltForm("ABCDE-GHIJ"));
}

TEST_F(CoinWalletTest, FirstLaunchWritesZeroWithItsHash) {
  auto& wallet = LoadedWallet();
  EXPECT_EQ(wallet.GetCurrentCoins(), 0);
  EXPECT_TRUE(Prefs::HasKey("PlayerCoins"));
  // The default of -1 tells a stored 0 from a missing key.
  EXPECT_EQ(Prefs::GetLong("PlayerCoins", -1), 0);
  EXPECT_EQ(Prefs::GetString("CoinHash"), CoinManager::GenerateHash(0));
  // SHA-256 gives 32 bytes; Base64 turns each started group of 3 into 4 characters, so 11 groups
  // make 44.
  EXPECT_EQ(Prefs::GetString("CoinHash").size(), 44u);
  EXPECT_FALSE(log.Has(kTamperedAtLoad));
}

TEST_F(CoinWalletTest, StoredBalanceLoadsOnlyWithItsHash) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    int64_t expected;
    bool tampered;
  };
  // A balance without a hash counts as tampering, but a hash without a balance counts as a first
  // launch: the last row ends at 0 with no warning.
  std::vector<Case> cases = {
      {"valid", [] { StoreValid(500); }, 500, false},
      {"valid negative", [] { StoreValid(-20); }, -20, false},
      {"hash absent", [] { ASSERT_TRUE(Prefs::SetLong("PlayerCoins", 500)); }, 0, true},
      {"balance edited", [] { Store(501, CoinManager::GenerateHash(500)); }, 0, true},
      {"hash made with another salt", [] { Store(500, "BbJ8gAAHkDgEEhOscrknRGysq9TZcE1KNFkPdc1leJU="); }, 0, true},
      {"hash without a balance", [] { ASSERT_TRUE(Prefs::SetString("CoinHash", "x")); }, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case's wallet still exists here, but no time passes until LoadedWallet destroys
    // it, so its periodic check cannot repair the pair being arranged.
    ASSERT_TRUE(Prefs::DeleteAll());
    c.arrange();
    log.Clear();
    auto& wallet = LoadedWallet();
    EXPECT_EQ(wallet.GetCurrentCoins(), c.expected);
    EXPECT_EQ(log.HasType(kTamperedAtLoad, engine::LogType::Warning), c.tampered);
    // The reset must be written back together with a matching hash, or the following load would
    // report tampering again.
    EXPECT_EQ(Prefs::GetLong("PlayerCoins", -1), c.expected);
    EXPECT_TRUE(StoredIsValid());
  }
}

TEST_F(CoinWalletTest, BalanceSurvivesARestart) {
  // Nothing asks for a save: AddCoins alone has to store the balance and its hash.
  LoadedWallet().AddCoins(1234);
  app.ReopenPrefs();
  EXPECT_EQ(LoadedWallet().GetCurrentCoins(), 1234);
  EXPECT_FALSE(log.Has(kTamperedAtLoad));
}

// A wallet made outside the menu (a match opened on its own) has read nothing yet: its check must
// not take the empty memory for tampering, and a change starts from the stored balance.
TEST_F(CoinWalletTest, AWalletThatHasNotLoadedNeitherChecksNorStartsFromZero) {
  StoreValid(5000);
  // MakeWallet without LoadData: memory holds 0 while the store holds 5000.
  auto& idle = MakeWallet();
  StepOneCheck();
  StepOneCheck();
  EXPECT_EQ(Prefs::GetLong("PlayerCoins"), 5000);
  EXPECT_TRUE(StoredIsValid());
  EXPECT_FALSE(log.Has("检测到内存中的金币数据被篡改"));
  // The first change reads the stored 5000 before adding, giving 5030; starting from the empty
  // memory would store 30 and lose the rest.
  idle.AddCoins(30);
  EXPECT_EQ(idle.GetCurrentCoins(), 5030);
  EXPECT_EQ(Prefs::GetLong("PlayerCoins"), 5030);
  auto& spender = MakeWallet();
  // Spending needs the same first read: against a balance of 0 the 1000 would be refused, against
  // the stored 5030 it leaves 4030.
  EXPECT_TRUE(spender.SpendCoins(1000));
  EXPECT_EQ(spender.GetCurrentCoins(), 4030);
}

// The check compares the stored hash with memory, so an edited balance alone is seen at the next load.
TEST_F(CoinWalletTest, EditedBalanceWhileRunningIsResetAtTheNextLoad) {
  auto& wallet = LoadedWallet();
  wallet.AddCoins(100);
  // Memory still holds 100 and the stored hash is still that of 100, so the running check passes
  // and rewrites nothing. The load then compares 999999 with that hash and resets to 0, not to
  // 100, because the last good balance lives only in memory.
  ASSERT_TRUE(Prefs::SetLong("PlayerCoins", 999999));
  StepOneCheck();
  EXPECT_EQ(wallet.GetCurrentCoins(), 100);
  app.ReopenPrefs();
  EXPECT_EQ(LoadedWallet().GetCurrentCoins(), 0);
  EXPECT_TRUE(log.Has(kTamperedAtLoad));
}

// ---------------------------------------------------------------------------------------------
// The check while running

TEST_F(CoinWalletTest, TamperedHashIsRepairedWithTheLoadedBalanceAfterFiveSeconds) {
  StoreValid(500);
  auto& wallet = LoadedWallet();
  TamperHash();  // before any periodic check has passed
  // 4.8 s and then 0.4 s more, 5.2 s in all, bracket the 5 s interval from both sides.
  app.StepSeconds(4.8);
  EXPECT_FALSE(StoredIsValid()) << "checked before 5 s";
  app.StepSeconds(0.4);
  EXPECT_EQ(wallet.GetCurrentCoins(), 500) << "the balance that passed the load check is the good one";
  EXPECT_TRUE(StoredIsValid());
  EXPECT_EQ(Prefs::GetLong("PlayerCoins"), 500);
  // Both numbers are 500 because only the stored hash was changed; the balance in memory never
  // differed from the last good one.
  EXPECT_TRUE(log.Has("检测到内存中的金币数据被篡改: 500 -> 500"));
  EXPECT_TRUE(log.Has(std::string(kRestored) + "500"));
  EXPECT_TRUE(events.empty()) << "recovery raises no change event";
}

TEST_F(CoinWalletTest, ThreeRestoresThenTheFourthMismatchResetsToZero) {
  auto& wallet = LoadedWallet();
  wallet.AddCoins(1000);
  // Drops the event of AddCoins, so the empty list at the end shows that neither the restores nor
  // the final reset raise one.
  events.clear();
  // A restore does not clear the attempt count, only a passing check does. Each round holds
  // exactly one check, and it fails, so the count climbs 1, 2, 3.
  for (int restore = 1; restore <= 3; ++restore) {
    TamperHash();
    StepOneCheck();
    ASSERT_EQ(wallet.GetCurrentCoins(), 1000) << "restore " << restore;
    ASSERT_TRUE(StoredIsValid());
  }
  EXPECT_EQ(log.Count(kRestored), 3);
  TamperHash();
  StepOneCheck();
  EXPECT_EQ(wallet.GetCurrentCoins(), 0);
  EXPECT_TRUE(log.HasType(kLimitReached, engine::LogType::Error));
  EXPECT_EQ(Prefs::GetLong("PlayerCoins", -1), 0);
  EXPECT_TRUE(StoredIsValid());
  EXPECT_TRUE(events.empty());
}

TEST_F(CoinWalletTest, APassingCheckStartsTheRestoreCountAfresh) {
  auto& wallet = LoadedWallet();
  wallet.AddCoins(1000);
  for (int i = 0; i < 3; ++i) {
    TamperHash();
    StepOneCheck();
  }
  StepOneCheck();  // passes
  TamperHash();
  StepOneCheck();
  EXPECT_EQ(wallet.GetCurrentCoins(), 1000);
  // The attempt count went 1, 2, 3, back to 0 at the passing check, then 1, so the fourth restore
  // is allowed.
  EXPECT_EQ(log.Count(kRestored), 4);
  EXPECT_FALSE(log.Has(kLimitReached));
}

TEST_F(CoinWalletTest, LoadingAgainKeepsASingleCheck) {
  // The menu loads the wallet each time it opens; the checks must not pile up (a second check in
  // step would pass on the restored hash and keep the restore limit from ever being reached).
  auto& wallet = LoadedWallet();
  wallet.AddCoins(1000);
  // With the load in LoadedWallet this makes four loads, and each must replace the running check
  // instead of adding one. Four tampered rounds then still give three restores and the reset to 0.
  for (int i = 0; i < 3; ++i) wallet.LoadData();
  for (int i = 0; i < 4; ++i) {
    TamperHash();
    StepOneCheck();
  }
  EXPECT_EQ(log.Count(kRestored), 3);
  EXPECT_EQ(wallet.GetCurrentCoins(), 0);
}

TEST_F(CoinWalletTest, ADisabledWalletDoesNotCheck) {
  auto& wallet = LoadedWallet();
  wallet.AddCoins(70);
  wallet.SetEnabled(false);
  TamperHash();
  // 12 s covers two full intervals, so a check that kept running would have repaired the hash by
  // now.
  app.StepSeconds(12);
  EXPECT_FALSE(StoredIsValid());
  // Enabling must start the check again by itself, as no LoadData follows; the balance of 70 is
  // still in memory and serves for the repair.
  wallet.SetEnabled(true);
  StepOneCheck();
  EXPECT_TRUE(StoredIsValid());
  EXPECT_EQ(wallet.GetCurrentCoins(), 70);
}

// ---------------------------------------------------------------------------------------------
// Migration from the legacy text

TEST_F(CoinWalletTest, LegacyBalanceMigratesOnceWithItsCapAndIsDeletedAFrameLater) {
  struct Case {
    const char* legacy;
    int64_t expected;
    const char* message;
  };
  // The cap applies only above 1500000: exactly that amount counts as a plain migration, with the
  // other message. White space around the number and a leading '+' are accepted.
  std::vector<Case> cases = {
      {"2000000", 1500000, "金币数据已限制: 原数据 2000000 -> 限制后 1500000"},
      {"1500000", 1500000, "成功迁移金币数据: 1500000"},
      {" 42\n", 42, "成功迁移金币数据: 42"},
      {"+7", 7, "成功迁移金币数据: 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legacy);
    // This also removes the migration flag set by the previous case; with the flag left in place
    // the wallet would keep the 99 stored next.
    ASSERT_TRUE(Prefs::DeleteAll());
    StoreValid(99);  // a current balance is replaced by the migration
    ASSERT_TRUE(Prefs::Legacy().SetString("PlayerCoins", c.legacy));
    log.Clear();
    auto& wallet = LoadedWallet();
    EXPECT_EQ(wallet.GetCurrentCoins(), c.expected);
    EXPECT_EQ(Prefs::GetInt("CoinMigrationDone", 0), 1);
    EXPECT_EQ(Prefs::GetLong("PlayerCoins"), c.expected);
    EXPECT_TRUE(StoredIsValid());
    EXPECT_TRUE(log.Has(c.message));
    EXPECT_TRUE(Prefs::Legacy().HasKey("PlayerCoins")) << "deleted in the same frame";
    app.Step(1);
    EXPECT_FALSE(Prefs::Legacy().HasKey("PlayerCoins"));
    EXPECT_EQ(log.Count("旧数据已清理"), 1);
  }
}

TEST_F(CoinWalletTest, MigratedBalanceIsTheGoodOneForTheFirstCheck) {
  ASSERT_TRUE(Prefs::Legacy().SetString("PlayerCoins", "3000"));
  auto& wallet = LoadedWallet();
  TamperHash();
  StepOneCheck();
  // Migration has to set the last good balance as well as the current one, or this restore would
  // bring back 0.
  EXPECT_EQ(wallet.GetCurrentCoins(), 3000);
}

TEST_F(CoinWalletTest, MigrationDoesNotRunAgainOnceFlagged) {
  ASSERT_TRUE(Prefs::SetBool("CoinMigrationDone", true));
  StoreValid(300);
  ASSERT_TRUE(Prefs::Legacy().SetString("PlayerCoins", "9999"));
  auto& wallet = LoadedWallet();
  app.Step(2);
  EXPECT_EQ(wallet.GetCurrentCoins(), 300);
  // The clean-up belongs to a migration attempt; with the flag set there is none, so the old text
  // stays even after two frames.
  EXPECT_TRUE(Prefs::Legacy().HasKey("PlayerCoins"));
}

TEST_F(CoinWalletTest, UnreadableLegacyTextKeepsTheCurrentBalance) {
  struct Case {
    const char* name;
    bool currentStored;
    int64_t expected;
  };
  for (const Case& c : std::vector<Case>{{"with a current balance", true, 700}, {"without one", false, 0}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Prefs::DeleteAll());
    if (c.currentStored) StoreValid(700);
    // The text starts with digits but must be refused as a whole, not read as 12.
    ASSERT_TRUE(Prefs::Legacy().SetString("PlayerCoins", "12abc"));
    auto& wallet = LoadedWallet();
    EXPECT_EQ(wallet.GetCurrentCoins(), c.expected);
    // A failed migration leaves the flag unset.
    EXPECT_FALSE(Prefs::HasKey("CoinMigrationDone"));
    EXPECT_TRUE(StoredIsValid());
    app.Step(1);
    EXPECT_FALSE(Prefs::Legacy().HasKey("PlayerCoins")) << "a text that can never migrate is dropped";
  }
}

TEST_F(CoinWalletTest, DebugMigrationStartsFromALegacyFiveThousand) {
  auto& wallet = LoadedWallet();
  wallet.AddCoins(10);
  wallet.测试加金币1();
  // The legacy amount replaces the balance of 10 instead of being added to it, so the result is
  // not 5010.
  EXPECT_EQ(wallet.GetCurrentCoins(), 5000);
  EXPECT_EQ(Prefs::GetInt("CoinMigrationDone"), 1);
  app.Step(1);
  EXPECT_FALSE(Prefs::Legacy().HasKey("PlayerCoins"));
}

// ---------------------------------------------------------------------------------------------
// Adding and spending

TEST_F(CoinWalletTest, RefusedAmountsChangeNothing) {
  auto& wallet = LoadedWallet();
  wallet.AddCoins(100);
  events.clear();
  struct Case {
    const char* name;
    std::function<bool(CoinManager&)> act;  // false: refused
  };
  // AddCoins returns nothing, so its two rows return a fixed false and only the balance check
  // below tests them. 101 is one more than the wallet holds.
  std::vector<Case> cases = {
      {"add 0", [](CoinManager& w) { w.AddCoins(0); return false; }},
      {"add -5", [](CoinManager& w) { w.AddCoins(-5); return false; }},
      {"spend 0", [](CoinManager& w) { return w.SpendCoins(0); }},
      {"spend -1", [](CoinManager& w) { return w.SpendCoins(-1); }},
      {"spend more than held", [](CoinManager& w) { return w.SpendCoins(101); }},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.act(wallet)) << c.name;
    EXPECT_EQ(wallet.GetCurrentCoins(), 100) << c.name;
  }
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(achievements.GetHiddenProgress("69"), 0);
  // Each of the three refused spends logs a line; the refused adds log none with this prefix.
  EXPECT_EQ(log.Count("SpendCoins: "), 3);
}

TEST_F(CoinWalletTest, SpendingTheWholeBalanceLeavesZero) {
  auto& wallet = LoadedWallet();
  wallet.AddCoins(250);
  // An amount equal to the balance is allowed; only a larger one is refused.
  EXPECT_TRUE(wallet.SpendCoins(250));
  EXPECT_EQ(wallet.GetCurrentCoins(), 0);
  EXPECT_EQ(events, (std::vector<int64_t>{250, 0}));
  EXPECT_EQ(Prefs::GetLong("PlayerCoins", -1), 0);
  EXPECT_TRUE(StoredIsValid());
  EXPECT_TRUE(log.Has("SpendCoins: 250"));
}

TEST_F(CoinWalletTest, SpendIsCountedForTheAchievementBeforeTheBalanceChanges) {
  auto& wallet = LoadedWallet();
  // More than 32 bits can hold, so that the second spend can exceed the largest int.
  wallet.AddCoins(5000000000);
  std::vector<std::pair<int, int64_t>> seen;  // (value, balance at the report)
  auto t = achievements.onHiddenProgress.Subscribe(
      [&](const std::string& id, int value) { if (id == "69") seen.push_back({value, wallet.GetCurrentCoins()}); });
  ASSERT_TRUE(wallet.SpendCoins(300));
  ASSERT_TRUE(wallet.SpendCoins(4000000000));  // counted as the largest 32-bit count
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (std::pair<int, int64_t>{300, 5000000000}));
  // 4000000000 is held at 2147483647; a plain conversion to int would wrap to -294967296.
  EXPECT_EQ(seen[1], (std::pair<int, int64_t>{2147483647, 4999999700}));
}

TEST_F(CoinWalletTest, ClearKeepsTheLabelAndTheLastGoodBalance) {
  auto& wallet = LoadedWallet();
  auto& label = app.scene().CreateObject("coinText").AddComponent<engine::Text>();
  wallet.coinText = label;
  wallet.AddCoins(1000);
  EXPECT_EQ(label.text(), "1,000");
  wallet.ClearCoins();
  EXPECT_EQ(wallet.GetCurrentCoins(), 0);
  // The change event is raised even though the label keeps its old text.
  EXPECT_EQ(events.back(), 0);
  EXPECT_EQ(label.text(), "1,000");
  EXPECT_TRUE(StoredIsValid());
  // A mismatch before the next passing check restores the balance from before the clear.
  TamperHash();
  StepOneCheck();
  EXPECT_EQ(wallet.GetCurrentCoins(), 1000);
  EXPECT_EQ(label.text(), "1,000");
}

TEST_F(CoinWalletTest, SnapshotRestoreGoesThroughTheWallet) {
  auto& wallet = LoadedWallet();
  wallet.RestoreFromSnapshot(4321);
  EXPECT_EQ(events, (std::vector<int64_t>{4321}));
  EXPECT_TRUE(StoredIsValid());
  TamperHash();
  StepOneCheck();
  // Unlike ClearCoins, a snapshot restore also replaces the last good balance, so the recovery
  // returns 4321 and not the 0 from the load.
  EXPECT_EQ(wallet.GetCurrentCoins(), 4321);
}

TEST_F(CoinWalletTest, FailedSaveIsLogged) {
  auto& wallet = LoadedWallet();
  // With no store installed the write fails. The app's store is put back right after the call,
  // before anything else needs it.
  Prefs::Install(nullptr);
  wallet.AddCoins(5);
  Prefs::Install(&app.prefs());
  EXPECT_EQ(log.Count("保存金币数据时发生错误: "), 1);
}

TEST_F(CoinWalletTest, SaltIsNeverLogged) {
  ASSERT_TRUE(Prefs::Legacy().SetString("PlayerCoins", "2000000"));
  auto& wallet = LoadedWallet();
  app.Step(1);
  wallet.SpendCoins(10);
  TamperHash();
  StepOneCheck();
  // An empty log would pass the next check without proving anything. The steps above produce lines
  // from a capped migration, its clean-up, a spend and a recovery.
  ASSERT_FALSE(log.entries().empty());
  EXPECT_FALSE(log.Mentions(economy_settings::kCoinSalt));
}

// ---------------------------------------------------------------------------------------------
// Number forms

TEST(CoinFormats, ShortAndGroupedForms) {
  struct Case {
    int64_t value;
    const char* shortForm;
    const char* grouped;
  };
  // The unit is chosen from the value before rounding: 999999 is below a million, so it is divided
  // by 1000 and 999.999 rounds to "1000.0K". Negative values get no unit in the short form.
  std::vector<Case> cases = {
      {0, "0", "0"},
      {999, "999", "999"},
      {-5000, "-5000", "-5,000"},
      {1000, "1.0K", "1,000"},
      {1500, "1.5K", "1,500"},
      {999999, "1000.0K", "999,999"},
      {1234567, "1.2M", "1,234,567"},
      {2000000, "2.0M", "2,000,000"},
      {1000000000, "1.0B", "1,000,000,000"},
      {1000000000000, "1.0T", "1,000,000,000,000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CoinManager::GetFormattedCoins(c.value), c.shortForm) << c.value;
    EXPECT_EQ(CoinManager::GetFormattedCoins2(c.value), c.grouped) << c.value;
  }
}

}  // namespace
