// Buying attachments and skins: all or nothing between the records and the wallets.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "economy/log_capture.h"
#include "engine/platform/prefs.h"
#include "engine/testing/headless_app.h"
#include "weapons/modification/loadout_record.h"
#include "weapons/modification/modification_test_fixture.h"

namespace {

using engine::Prefs;

// Balances kept in the store like the real wallets, so a rolled-back batch takes a charge back.
struct StoreWallets : ModificationWallets {
  // The first two flags say which wallets exist; refuse makes Spend fail even when the balance is
  // enough.
  bool coins = true, diamonds = true, refuse = false;
  int rereads = 0, spends = 0;
  // Kept apart from the store so a test can catch the two disagreeing. Balance reads it with at(),
  // which throws for a currency not yet in the map, so Set or Reread has to come first.
  std::map<CurrencyType, int64_t> memory;
  static const char* Key(CurrencyType c) { return c == CurrencyType::钻石 ? "TestDiamonds" : "TestCoins"; }
  bool Exists(CurrencyType c) const override { return c == CurrencyType::钻石 ? diamonds : coins; }
  int64_t Balance(CurrencyType c) const override { return memory.at(c); }
  bool Spend(CurrencyType c, int64_t amount) override {
    // Counted before the checks, so a refused charge is an attempt as well; the table below relies
    // on this.
    ++spends;
    if (refuse || amount <= 0 || memory[c] < amount) return false;
    memory[c] -= amount;
    // Memory is already lowered when the store write fails, so it takes a Reread to bring it back
    // in line with the store.
    return Prefs::SetLong(Key(c), memory[c]).ok;
  }
  void Reread() override {
    ++rereads;
    for (auto c : {CurrencyType::金币, CurrencyType::钻石}) memory[c] = Prefs::GetLong(Key(c));
  }
  // Goes through the store and then Reread, so both start equal; the counter is cleared so that
  // this set-up read is not counted.
  void Set(int64_t c, int64_t d) {
    Prefs::SetLong(Key(CurrencyType::金币), c);
    Prefs::SetLong(Key(CurrencyType::钻石), d);
    Reread();
    rereads = 0;
  }
};

struct Shop {
  engine::HeadlessApp app;
  StoreWallets wallets;
  WeaponModificationSystem* m = nullptr;
  // The wallets are installed in a static pointer before the system exists, and the destructor
  // clears it because they die with the Shop. The names are set before LoadOnCreate, since the
  // record keys used by the tests contain them.
  Shop() {
    WeaponModificationSystem::wallets = &wallets;
    m = &modtest::MakeSystem(app.scene());
    m->assetName = "HK416_Data";
    m->weaponName = "HK-416";
    // Skins without a currency are priced in coins, as the cases below show: 沙漠迷彩 costs 100 coins
    // and 黄金 5 diamonds.
    m->availableSkins = {{.skinName = "经典", .isDefault = true},
                         {.skinName = "沙漠迷彩", .price = 100},
                         {.skinName = "黄金", .currencyType = CurrencyType::钻石, .price = 5},
                         {.skinName = "免费", .price = 0},
                         {.skinName = "坏价", .price = -5}};
    m->LoadOnCreate();
  }
  ~Shop() { WeaponModificationSystem::wallets = nullptr; }
  bool OwnsSkin(const std::string& n) const { return m->IsSkinPurchased(n); }
};

TEST(WeaponPurchases, ASkinIsGrantedExactlyWhenItsPriceIsPaid) {
  struct Case {
    // One answer serves as both the return value and the ownership expected afterwards, so a skin
    // granted without payment, or paid for and not granted, fails.
    const char* name;
    const char* skin;
    int64_t coins, diamonds;
    bool noDiamondWallet, walletRefuses;
    bool answer;
    int64_t coinsAfter, diamondsAfter;
    int spends;
  };
  // With 99 coins against a price of 100 the purchase stops before the wallet is asked, so spends
  // is 0. A refusing wallet with 500 coins is asked once and keeps all 500. The free and the
  // negative price do not reach Spend either, yet only the free one is granted.
  const std::vector<Case> cases = {
      {"coins cover the price", "沙漠迷彩", 100, 0, false, false, true, 0, 0, 1},
      {"one coin short", "沙漠迷彩", 99, 0, false, false, false, 99, 0, 0},
      {"diamonds cover the price", "黄金", 0, 5, false, false, true, 0, 0, 1},
      {"no diamond wallet", "黄金", 0, 5, true, false, false, 0, 5, 0},
      {"the wallet refuses", "沙漠迷彩", 500, 0, false, true, false, 500, 0, 1},
      {"free: no wallet touched", "免费", 0, 0, false, false, true, 0, 0, 0},
      {"a negative price", "坏价", 100, 0, false, false, false, 100, 0, 0},
  };
  for (const Case& c : cases) {
    // A new Shop for each case, because several cases buy the same skin and must not find it
    // already owned.
    Shop s;
    s.wallets.Set(c.coins, c.diamonds);
    s.wallets.diamonds = !c.noDiamondWallet;
    s.wallets.refuse = c.walletRefuses;
    EXPECT_EQ(s.m->PurchaseSkin(c.skin), c.answer) << c.name;
    EXPECT_EQ(s.OwnsSkin(c.skin), c.answer) << c.name;
    EXPECT_EQ(Prefs::GetLong("TestCoins"), c.coinsAfter) << c.name;
    EXPECT_EQ(Prefs::GetLong("TestDiamonds"), c.diamondsAfter) << c.name;
    EXPECT_EQ(s.wallets.memory[CurrencyType::金币], c.coinsAfter) << c.name << ": memory follows the store";
    EXPECT_EQ(s.wallets.spends, c.spends) << c.name;
  }
}

TEST(WeaponPurchases, AnAttachmentIsBoughtOnceAndStoredAtOnce) {
  Shop s;
  LogCapture log;
  s.wallets.Set(1000, 10);
  ASSERT_TRUE(s.m->PurchaseAttachment("A"));
  EXPECT_FALSE(s.m->PurchaseAttachment("A"));
  EXPECT_TRUE(log.Has("配件 A 已购买"));
  EXPECT_EQ(Prefs::GetLong("TestCoins"), 900) << "charged once";
  // Read straight from the store with no save call in between, so the purchase itself must have
  // written the record.
  EXPECT_EQ(ReadStoredLoadout("WeaponLoadoutHK416_Data").data.purchasedAttachments, (std::vector<std::string>{"A"}));
  EXPECT_FALSE(s.m->IsAttachmentEquipped("A")) << "buying does not fit it";
  EXPECT_FALSE(s.m->PurchaseAttachment("Nope"));
  EXPECT_TRUE(log.Has("配件 Nope 不存在"));
  EXPECT_TRUE(s.m->PurchaseAttachment("G")) << "free";
  // Just the first purchase of A reached the wallet; the repeat, the unknown name and the free G
  // did not.
  EXPECT_EQ(s.wallets.spends, 1);

  const auto costs = s.m->GetUnpurchasedTotalCost();
  // A and G are owned by now and drop out of the sums.
  EXPECT_EQ(costs.coins, 200 + 800);  // B and M
  EXPECT_EQ(costs.diamonds, 5);       // C
}

TEST(WeaponPurchases, AFailedRecordWriteChargesNothing) {
  Shop s;
  // There is money enough for both purchases, so the refusals below can come only from the missing
  // store.
  s.wallets.Set(1000, 10);
  // The store is gone after the load: neither the record nor the charge can be kept.
  Prefs::Install(nullptr);
  EXPECT_FALSE(s.m->PurchaseAttachment("A"));
  EXPECT_FALSE(s.m->PurchaseSkin("沙漠迷彩"));
  // The store is put back first because the checks below read balances from it.
  Prefs::Install(&s.app.prefs());
  EXPECT_EQ(Prefs::GetLong("TestCoins"), 1000);
  EXPECT_EQ(s.wallets.memory[CurrencyType::金币], 1000);
  EXPECT_FALSE(s.m->IsAttachmentPurchased("A"));
  EXPECT_FALSE(s.OwnsSkin("沙漠迷彩"));
}

TEST(WeaponPurchases, AnUnreadableRecordRefusesBeforeAnyCharge) {
  // Either record being unreadable blocks both kinds of purchase, not only the kind it holds.
  for (const char* key : {"WeaponLoadoutHK416_Data", "HK-416_purchased_skins"}) {
    Shop s;
    LogCapture log;
    s.wallets.Set(1000, 10);
    // Damaged after the Shop has loaded, so the refusal shows that a purchase looks at the stored
    // records again and does not rely on what was loaded.
    Prefs::SetString(key, "%%%");
    EXPECT_FALSE(s.m->PurchaseAttachment("A")) << key;
    EXPECT_FALSE(s.m->PurchaseSkin("沙漠迷彩")) << key;
    EXPECT_EQ(log.Count("改装存档无法读取，暂时不能购买"), 2) << key;
    EXPECT_EQ(s.wallets.spends, 0) << key;
    // The unreadable text stays as it was; a fresh record written over it would lose whatever it
    // held.
    EXPECT_EQ(Prefs::GetString(key), "%%%") << key;
  }
}

}  // namespace
