// The plain wallets (diamonds, tickets, extraction currency, achievement points) on their shared
// pattern, and the attachment price.
#include "economy/wallets.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "economy/achievement_manager.h"
#include "economy/coin_manager.h"
#include "economy/log_capture.h"
#include "economy/utilitys.h"
#include "engine/platform/prefs.h"
#include "engine/testing/headless_app.h"
#include "weapons/modification/weapon_modification_system.h"

using engine::Prefs;

namespace {

// One wallet seen through the pattern they share.
struct WalletKind {
  const char* name;
  const char* key;
  // Balance expected when the key is absent, and also what the first load must write back.
  int64_t newPlayerBalance;
  const char* saveError;  // nullptr: the wallet logs no save failure
  std::function<engine::Component&(engine::GameObject&)> create;  // created and loaded
  std::function<int64_t(engine::Component&)> get;
  // Amounts travel as int64_t for every kind; the rows of the 32-bit wallets narrow them to int,
  // so shared tests must stay within the int range.
  std::function<void(engine::Component&, int64_t)> add;
  std::function<bool(engine::Component&, int64_t)> spend;
  std::function<void(engine::Component&)> clear;
  std::function<engine::EventToken(engine::Component&, std::vector<int64_t>&)> listen;
  std::function<void(engine::Component&, engine::Text&)> setLabel;
};

// The cast is unchecked: W must be the very type that the same row's create returned.
template <class W>
W& As(engine::Component& c) { return static_cast<W&>(c); }

// W appears in no parameter, so callers have to name it, while V is deduced from the event. Values
// widen to int64_t on push_back, which lets one vector type serve all wallets.
template <class W, class V>
engine::EventToken Listen(engine::Event<V>& e, std::vector<int64_t>& out) {
  // The vector is captured by reference and must outlive the subscription; the tests therefore
  // declare it before the token.
  return e.Subscribe([&out](V v) { out.push_back(v); });
}

// One row per wallet, in the field order of WalletKind. A test that loops over the rows holds each
// wallet to the same rules, so a new plain wallet is covered by adding a row.
std::vector<WalletKind> Kinds() {
  return {
      {"diamonds", "PlayerDiamonds", 0, "保存钻石数据时发生错误: ",
       [](engine::GameObject& go) -> engine::Component& { return go.AddComponent<DiamondManager>(); },
       [](engine::Component& c) -> int64_t { return As<DiamondManager>(c).GetCurrentDiamonds(); },
       [](engine::Component& c, int64_t v) { As<DiamondManager>(c).AddDiamonds(static_cast<int>(v), false); },
       [](engine::Component& c, int64_t v) { return As<DiamondManager>(c).SpendDiamonds(static_cast<int>(v)); },
       [](engine::Component& c) { As<DiamondManager>(c).ClearDiamonds(); },
       [](engine::Component& c, std::vector<int64_t>& out) { return Listen<DiamondManager>(As<DiamondManager>(c).onDiamondsChanged, out); },
       [](engine::Component& c, engine::Text& t) { As<DiamondManager>(c).diamondText = t; }},
      {"tickets", "PlayerTickets", 0, nullptr,
       [](engine::GameObject& go) -> engine::Component& { return go.AddComponent<TicketManager>(); },
       [](engine::Component& c) -> int64_t { return As<TicketManager>(c).GetCurrentTickets(); },
       [](engine::Component& c, int64_t v) { As<TicketManager>(c).AddTickets(static_cast<int>(v)); },
       [](engine::Component& c, int64_t v) { return As<TicketManager>(c).SpendTickets(static_cast<int>(v)); },
       [](engine::Component& c) { As<TicketManager>(c).ClearTickets(); },
       [](engine::Component& c, std::vector<int64_t>& out) { return Listen<TicketManager>(As<TicketManager>(c).onTicketsChanged, out); },
       [](engine::Component& c, engine::Text& t) { As<TicketManager>(c).ticketText = t; }},
      {"extraction currency", "uidser", 30000, "保存货币数据时发生错误: ",
       [](engine::GameObject& go) -> engine::Component& {
         // This wallet does not load in Awake, so LoadData brings it to the state the others have
         // right after AddComponent.
         auto& w = go.AddComponent<CurrencyManager>();
         w.LoadData();
         return w;
       },
       [](engine::Component& c) -> int64_t { return As<CurrencyManager>(c).GetCurrentCurrency(); },
       [](engine::Component& c, int64_t v) { As<CurrencyManager>(c).AddCurrency(v); },
       [](engine::Component& c, int64_t v) { return As<CurrencyManager>(c).SpendCurrency(v); },
       [](engine::Component& c) { As<CurrencyManager>(c).ClearCurrency(); },
       [](engine::Component& c, std::vector<int64_t>& out) { return Listen<CurrencyManager>(As<CurrencyManager>(c).onCurrencyChanged, out); },
       [](engine::Component& c, engine::Text& t) { As<CurrencyManager>(c).currencyText = t; }},
      {"achievement points", "PlayerAchievementPoints", 0, "保存成就点数据时发生错误: ",
       [](engine::GameObject& go) -> engine::Component& { return go.AddComponent<AchievementPointManager>(); },
       [](engine::Component& c) -> int64_t { return As<AchievementPointManager>(c).GetCurrentPoints(); },
       [](engine::Component& c, int64_t v) { As<AchievementPointManager>(c).AddPoints(static_cast<int>(v)); },
       [](engine::Component& c, int64_t v) { return As<AchievementPointManager>(c).SpendPoints(static_cast<int>(v)); },
       [](engine::Component& c) { As<AchievementPointManager>(c).ClearPoints(); },
       [](engine::Component& c, std::vector<int64_t>& out) { return Listen<AchievementPointManager>(As<AchievementPointManager>(c).onPointsChanged, out); },
       [](engine::Component& c, engine::Text& t) { As<AchievementPointManager>(c).pointText = t; }},
  };
}

// The coin wallet has the same shape where the plain wallets' rules and its own agree.
WalletKind CoinKind() {
  // Kept out of Kinds because only the batch test below applies to it; that test appends this row
  // itself.
  return {"coins", "PlayerCoins", 0, "保存金币数据时发生错误: ",
          [](engine::GameObject& go) -> engine::Component& {
            auto& w = go.AddComponent<CoinManager>();
            w.LoadData();
            return w;
          },
          [](engine::Component& c) -> int64_t { return As<CoinManager>(c).GetCurrentCoins(); },
          [](engine::Component& c, int64_t v) { As<CoinManager>(c).AddCoins(v); },
          [](engine::Component& c, int64_t v) { return As<CoinManager>(c).SpendCoins(v); },
          [](engine::Component& c) { As<CoinManager>(c).ClearCoins(); },
          [](engine::Component& c, std::vector<int64_t>& out) { return Listen<CoinManager>(As<CoinManager>(c).onCoinsChanged, out); },
          [](engine::Component& c, engine::Text& t) { As<CoinManager>(c).coinText = t; }};
}

// Gives each test a headless app with its own scene, an achievement manager and a log capture.
// Wallets made through Make stay in the scene until the app goes, so several of one kind can be
// alive at once.
class WalletTest : public ::testing::Test {
 protected:
  engine::Component& Make(const WalletKind& kind) {
    return kind.create(app.scene().CreateObject(std::string(kind.name)));
  }
  // Declared first because the initializer of achievements below already uses app.scene().
  engine::HeadlessApp app;
  AchievementManager& achievements = app.scene().CreateObject("Achievements").AddComponent<AchievementManager>();
  LogCapture log;
};

TEST_F(WalletTest, NewPlayerBalanceIsWrittenBack) {
  for (const WalletKind& kind : Kinds()) {
    auto& wallet = Make(kind);
    EXPECT_EQ(kind.get(wallet), kind.newPlayerBalance) << kind.name;
    EXPECT_TRUE(Prefs::HasKey(kind.key)) << kind.name;
    // The fallback of -1 tells a missing entry from a stored 0. GetLong is used for every kind,
    // including those that write with SetInt.
    EXPECT_EQ(Prefs::GetLong(kind.key, -1), kind.newPlayerBalance) << kind.name;
  }
}

TEST_F(WalletTest, StoredBalanceLoadsAndChangesPersist) {
  for (const WalletKind& kind : Kinds()) {
    // Stored as a 32-bit value even for the extraction currency, whose load reads it with GetLong.
    ASSERT_TRUE(Prefs::SetInt(kind.key, 40));
    auto& wallet = Make(kind);
    EXPECT_EQ(kind.get(wallet), 40) << kind.name;
    kind.add(wallet, 2);
    // Reopening drops whatever was not flushed, so the 42 below proves that Add saved at once
    // without a separate call.
    app.ReopenPrefs();
    // A second wallet of the kind has to read the entry itself; asking the first would only show
    // its memory.
    EXPECT_EQ(kind.get(Make(kind)), 42) << kind.name << " after a restart";
  }
}

TEST_F(WalletTest, AddIgnoresAmountsBelowOneAndSpendRefusesUncoveredOnes) {
  for (const WalletKind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    auto& wallet = Make(kind);
    // Brings every kind to 0, as the extraction currency starts at 30000 and would cover the spend
    // of 1. Done before listening, so the event of the clear is not recorded.
    kind.clear(wallet);
    std::vector<int64_t> events;
    auto token = kind.listen(wallet, events);
    kind.add(wallet, 0);
    kind.add(wallet, -5);
    EXPECT_FALSE(kind.spend(wallet, 1)) << "nothing held";
    // Neither the ignored gains nor the refused spend may announce a change.
    EXPECT_TRUE(events.empty());
    kind.add(wallet, 30);
    EXPECT_FALSE(kind.spend(wallet, 0));
    EXPECT_FALSE(kind.spend(wallet, -3));
    // One more than the 30 held; the next line spends exactly 30, so the two together pin the
    // boundary.
    EXPECT_FALSE(kind.spend(wallet, 31));
    EXPECT_TRUE(kind.spend(wallet, 30)) << "the exact balance";
    EXPECT_EQ(kind.get(wallet), 0);
    // Two events for the two accepted changes, each carrying the balance afterwards: 0 + 30 = 30,
    // then 30 - 30 = 0.
    EXPECT_EQ(events, (std::vector<int64_t>{30, 0}));
    EXPECT_EQ(Prefs::GetLong(kind.key, -1), 0);
  }
}

TEST_F(WalletTest, LabelShowsTheGroupedBalance) {
  for (const WalletKind& kind : Kinds()) {
    auto& wallet = Make(kind);
    auto& label = app.scene().CreateObject("label").AddComponent<engine::Text>();
    kind.setLabel(wallet, label);
    // Without the clear, the extraction currency would show 1,264,567, its starting 30000
    // included.
    kind.clear(wallet);
    // Seven digits need two separators, so grouping is checked beyond the first thousand.
    kind.add(wallet, 1234567);
    EXPECT_EQ(label.text(), "1,234,567") << kind.name;
  }
}

TEST_F(WalletTest, FailedSavesAreLoggedExceptForTickets) {
  for (const WalletKind& kind : Kinds()) {
    auto& wallet = Make(kind);
    // Drops the lines written while the wallet was created, so only the failing save is counted.
    log.Clear();
    // With no store installed the save inside add fails, which is the failure under test.
    Prefs::Install(nullptr);
    kind.add(wallet, 1);
    // Put back before the checks, because the next wallet in the loop needs a working store to
    // load from.
    Prefs::Install(&app.prefs());
    if (kind.saveError) {
      // Exactly one line, because a failed write skips the flush and so cannot report a second
      // error.
      EXPECT_EQ(log.Count(kind.saveError), 1) << kind.name;
    } else {
      // The word occurs in all the error prefixes of these wallets, so its absence rules out any
      // of them.
      EXPECT_FALSE(log.Mentions("错误")) << kind.name;
    }
  }
}

// A payment and its goods go in one batch. When the batch fails, the wallet reads its entry again
// (event and label included), so memory never keeps what the store threw away; when it commits,
// the change stays and the wallet's own save inside it is no error.
TEST_F(WalletTest, AChangeInsideAFailedBatchIsReadBackFromTheStore) {
  // Coins join here because they must follow the same rollback rule, although they are not a plain
  // wallet.
  std::vector<WalletKind> kinds = Kinds();
  kinds.push_back(CoinKind());
  for (const WalletKind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    auto& wallet = Make(kind);
    kind.clear(wallet);
    // Saved outside the batch, so 40 is the balance the rollback has to return to.
    kind.add(wallet, 40);
    auto& label = app.scene().CreateObject("label").AddComponent<engine::Text>();
    kind.setLabel(wallet, label);
    std::vector<int64_t> events;
    auto token = kind.listen(wallet, events);
    log.Clear();
    // The exception thrown inside does not reach the test: Batch undoes the writes and reports
    // false.
    EXPECT_FALSE(Prefs::Batch([&] {
      kind.add(wallet, 5);
      throw std::runtime_error("the goods did not fit");
    }));
    EXPECT_EQ(kind.get(wallet), 40);
    EXPECT_EQ(Prefs::GetLong(kind.key), 40);
    // 45 is announced by the gain inside the batch, 40 by the reread after the rollback. A
    // listener therefore sees the short-lived balance but ends on the stored one.
    EXPECT_EQ(events, (std::vector<int64_t>{45, 40}));
    // The label was rewritten along with the second event; stopping at 45 would mean that the
    // reread skipped it.
    EXPECT_EQ(label.text(), "40");
    // 40 - 15 = 25, which also shows that the wallet works normally after a rollback.
    EXPECT_TRUE(Prefs::Batch([&] { EXPECT_TRUE(kind.spend(wallet, 15)); }));
    EXPECT_EQ(kind.get(wallet), 25);
    // The store is asked directly after reopening, so 25 must have been flushed by the committed
    // batch.
    app.ReopenPrefs();
    EXPECT_EQ(Prefs::GetLong(kind.key), 25);
    if (kind.saveError) EXPECT_EQ(log.Count(kind.saveError), 0);
  }
}

// A fresh extraction-currency wallet that no screen has loaded reads "uidser" before it changes or
// answers: a gain adds to the stored balance and a spend is covered by it.
TEST_F(WalletTest, CurrencyReadsItsStoredBalanceBeforeItsFirstChangeOrQuery) {
  struct Case {
    const char* what;
    std::function<void(CurrencyManager&)> act;
    int64_t stored;
  };
  // From a stored 123456: 123456 + 60000 = 183456 and 123456 - 100000 = 23456. A wallet that
  // started from its unread 0 would store 60000 for the gain and refuse the spend.
  const Case cases[] = {
      {"gain", [](CurrencyManager& c) { c.AddCurrency(60000); }, 183456},
      {"spend", [](CurrencyManager& c) { EXPECT_TRUE(c.SpendCurrency(100000)); }, 23456},
      {"query", [](CurrencyManager& c) { EXPECT_EQ(c.GetCurrentCurrencyFormatted(), "123,456"); }, 123456},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written again for each case, since the case before left its own result under the key.
    ASSERT_TRUE(Prefs::SetLong("uidser", 123456));
    // LoadData is left out on purpose: act must be the first thing that touches the balance.
    auto& currency = app.scene().CreateObject("c").AddComponent<CurrencyManager>();
    c.act(currency);
    // The entry is checked before the wallet is asked, so the query below cannot be what loaded or
    // saved it.
    EXPECT_EQ(Prefs::GetLong("uidser"), c.stored);
    EXPECT_EQ(currency.GetCurrentCurrency(), c.stored);
  }
}

TEST_F(WalletTest, DiamondGainsCountForTheAchievementsOnlyWhenAsked) {
  auto& diamonds = app.scene().CreateObject("d").AddComponent<DiamondManager>();
  std::vector<std::pair<std::string, int>> reports;  // (id, balance at the report)
  // Reads the wallet from inside the report, which captures the order of reporting and adding.
  auto token = achievements.onHiddenProgress.Subscribe(
      [&](const std::string& id, int) { reports.push_back({id, diamonds.GetCurrentDiamonds()}); });
  diamonds.AddDiamonds(25, true);
  // Both reports see 0, not 25, because AddDiamonds reports before it raises the balance.
  EXPECT_EQ(reports, (std::vector<std::pair<std::string, int>>{{"70", 0}, {"71", 0}}));
  diamonds.AddDiamonds(25, false);
  diamonds.AddDiamonds(0, true);
  // Still two: the gain without the flag reports nothing, and the amount of 0 is dropped before
  // any report.
  EXPECT_EQ(reports.size(), 2u);
  EXPECT_EQ(diamonds.GetCurrentDiamonds(), 50);
  // Only the flagged 25 counts as progress, although the balance is 50.
  EXPECT_EQ(achievements.GetHiddenProgress("70"), 25);
}

TEST_F(WalletTest, OnlyDiamondSpendsAndCurrencyLabelsAreLogged) {
  auto& diamonds = app.scene().CreateObject("d").AddComponent<DiamondManager>();
  auto& tickets = app.scene().CreateObject("t").AddComponent<TicketManager>();
  auto& currency = app.scene().CreateObject("c").AddComponent<CurrencyManager>();
  diamonds.AddDiamonds(20, false);
  tickets.AddTickets(20);
  // Forgets creation and gains, so the count below covers just the two spends.
  log.Clear();
  diamonds.SpendDiamonds(10);
  tickets.SpendTickets(10);
  EXPECT_TRUE(log.Has("消耗钻石: 10"));
  // The single entry is the diamond line; the ticket spend succeeded without writing one.
  EXPECT_EQ(log.entries().size(), 1u);
  currency.LoadData();
  // Comes from the label refresh in LoadData, which logs plain digits even though no label is set
  // here.
  EXPECT_TRUE(log.Has("30000"));
}

TEST_F(WalletTest, DebugButtonsMoveTheirAmounts) {
  auto& diamonds = app.scene().CreateObject("d").AddComponent<DiamondManager>();
  auto& currency = app.scene().CreateObject("c").AddComponent<CurrencyManager>();
  auto& points = app.scene().CreateObject("p").AddComponent<AchievementPointManager>();
  currency.LoadData();
  diamonds.测试加钻石();
  diamonds.测试减钻石();
  currency.测试加货币();
  currency.测试减货币();
  points.测试加成就点();
  points.测试减成就点();
  // 0 + 50 - 10 = 40.
  EXPECT_EQ(diamonds.GetCurrentDiamonds(), 40);
  // The debug gain counts in full; spending 10 afterwards takes no progress back.
  EXPECT_EQ(achievements.GetHiddenProgress("71"), 50);
  EXPECT_EQ(currency.GetCurrentCurrency(), 30000 + 10000000 - 100);
  EXPECT_EQ(points.GetCurrentPoints(), 90);
  diamonds.清空钻石();
  currency.清空货币();
  points.清空成就点();
  // Refused overspending keeps balances from going below 0, so a sum of 0 means that each one is
  // 0.
  EXPECT_EQ(diamonds.GetCurrentDiamonds() + currency.GetCurrentCurrency() + points.GetCurrentPoints(), 0);
}

// ---------------------------------------------------------------------------------------------
// Attachment prices

engine::Prefab ModelOffering(std::vector<WeaponModificationSystem::WeaponAttachment> list) {
  // The list is captured by value, so the template stays usable after the argument is gone and
  // offers the same attachments at each build.
  return [list](engine::Scene& scene, engine::Transform*) -> engine::GameObject& {
    auto& go = scene.CreateObject("model");
    go.AddComponent<WeaponModificationSystem>().availableAttachments = list;
    return go;
  };
}

// An empty model gives an entry without a template, which the price table must step over.
std::shared_ptr<FP_WeaponData> Weapon(const char* name, engine::Prefab model) {
  auto w = std::make_shared<FP_WeaponData>();
  w->weaponName = name;
  w->weaponPrefab = std::move(model);
  return w;
}

TEST(AttachmentPrice, FirstListingEntryDecidesDiamondsCountThirtyfold) {
  weapons list;
  // The order matters, since the first entry that lists the attachment wins. The null entry, the
  // one without a template and the one whose model has no modification system come before the real
  // AK entries to show that the search continues past them.
  list.weaponDatas = {
      nullptr,
      Weapon("M4", ModelOffering({{.attachmentName = "消音器", .currencyType = CurrencyType::金币, .price = 77}})),
      Weapon("AK", {}),  // no template
      Weapon("AK", [](engine::Scene& s, engine::Transform*) -> engine::GameObject& { return s.CreateObject("bare"); }),
      Weapon("AK", ModelOffering({{.attachmentName = "红点", .currencyType = CurrencyType::金币, .price = 500}})),
      Weapon("AK", ModelOffering({{.attachmentName = "消音器", .currencyType = CurrencyType::钻石, .price = 12}, {.attachmentName = "红点", .currencyType = CurrencyType::金币, .price = 1}})),
      Weapon("AK", ModelOffering({{.attachmentName = "消音器", .currencyType = CurrencyType::金币, .price = 999}})),
      Weapon("AWM", ModelOffering({{.attachmentName = "八倍镜", .currencyType = CurrencyType::钻石, .price = 100000000}})),
  };
  struct Case {
    const char* attachment;
    const weapons* list;
    const char* weapon;
    int expected;
  };
  // The last case converts to 100000000 x 30 = 3000000000, above the int maximum of 2147483647, so
  // the price is held there instead of wrapping to a negative number.
  std::vector<Case> cases = {
      {"消音器", &list, "AK", 360},   // 12 diamonds; the M4 entry and the earlier AK entries do not list it
      {"红点", &list, "AK", 500},     // coins, from the first AK entry that lists it
      {"消音器", &list, "M4", 77},
      {"握把", &list, "AK", 0},       // listed by nobody
      {"红点", &list, "P90", 0},      // no such weapon
      {"", &list, "AK", 0},
      {"红点", &list, "", 0},
      {"红点", nullptr, "AK", 0},
      {"八倍镜", &list, "AWM", 2147483647},  // converted price beyond 32 bits stays at the top
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utilitys::GetAttachmentPrice(c.attachment, c.list, c.weapon), c.expected) << c.attachment << " / " << c.weapon;
  }
}

TEST(CurrencyFormat, GroupsThousands) {
  EXPECT_EQ(Utilitys::GetFormattedCurrency(30000), "30,000");
  // The sign stays in front and is not counted as a digit when grouping.
  EXPECT_EQ(Utilitys::GetFormattedCurrency2(-1234567), "-1,234,567");
  EXPECT_EQ(Utilitys::GetFormattedCurrency(0), "0");
}

}  // namespace
