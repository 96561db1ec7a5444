// Attachment and skin purchases charging the game's own wallets.
#include "economy/modification_wallets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "economy/coin_manager.h"
#include "economy/wallets.h"
#include "engine/platform/prefs.h"
#include "engine/testing/headless_app.h"
#include "weapons/modification/loadout_record.h"

namespace {

// Each row makes one purchase and checks the answer, the balances and the stored loadout together.
// The coin rows sit on the boundary: 100 coins pay a price of 100 and leave 0, while a price of
// 101 is refused and leaves all 100.
TEST(ModificationWallets, PurchasesChargeTheRunningWallets) {
  struct Case {
    const char* name;
    CurrencyType currency;
    int price;
    int64_t coins;
    int diamonds;
    bool diamondWallet;
    bool answer;
    int64_t coinsAfter;
    int diamondsAfter;
  };
  const std::vector<Case> cases = {
      {"coins 100, price 100", CurrencyType::金币, 100, 100, 0, true, true, 0, 0},
      {"coins 100, price 101", CurrencyType::金币, 101, 100, 0, true, false, 100, 0},
      {"diamonds 5, price 5", CurrencyType::钻石, 5, 0, 5, true, true, 0, 0},
      {"no diamond wallet", CurrencyType::钻石, 5, 0, 5, false, false, 0, 5},
  };
  for (const Case& c : cases) {
    // A new app for each row keeps the rows apart: the last one expects no stored purchase under
    // the key that the row before it wrote.
    engine::HeadlessApp app;
    auto& coins = app.scene().CreateObject("CoinManager").AddComponent<CoinManager>();
    coins.LoadData();
    coins.AddCoins(c.coins);
    // Stays null in the row without a diamond wallet, whose diamondsAfter is then not compared.
    DiamondManager* diamonds = nullptr;
    if (c.diamondWallet) {
      diamonds = &app.scene().CreateObject("DiamondManager").AddComponent<DiamondManager>();
      diamonds->AddDiamonds(c.diamonds, false);
    }
    auto& root = app.scene().CreateObject("HK_Model");
    auto& m = root.AddComponent<WeaponModificationSystem>();
    m.assetName = "HK416_Data";
    m.weaponName = "HK-416";
    m.availableAttachments = {{.attachmentName = "红点瞄准镜", .currencyType = c.currency, .price = c.price}};
    m.LoadOnCreate();
    EXPECT_EQ(m.PurchaseAttachment("红点瞄准镜"), c.answer) << c.name;
    EXPECT_EQ(coins.GetCurrentCoins(), c.coinsAfter) << c.name;
    if (diamonds) {
      EXPECT_EQ(diamonds->GetCurrentDiamonds(), c.diamondsAfter) << c.name;
    }
    // Reads the purchase back from the store and not from the component, so a purchase that was
    // charged but not saved fails here.
    const auto stored = ReadStoredLoadout(LoadoutKey("HK416_Data")).data.purchasedAttachments;
    EXPECT_EQ(stored, c.answer ? std::vector<std::string>{"红点瞄准镜"} : std::vector<std::string>{}) << c.name;
  }
  // The pointer is static and outlives the apps above, so it is cleared for whatever test runs
  // next.
  WeaponModificationSystem::wallets = nullptr;
}

}  // namespace
