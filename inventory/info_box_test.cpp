// What the info box says of an item, which buttons it offers, where it opens, and the sale and
// armour repair behind its buttons.
#include "inventory/info_box.h"

#include "economy/wallets.h"
#include "engine/ui/canvas.h"
#include "inventory/hub_test_fixture.h"

namespace game {
namespace {

using testing::HubFixture;
using testing::MatchHubFixture;

// The fixture gives the tests a hub with a real wallet and four records of their own, so the
// expected prices follow from numbers written here. Tests put item views into its panels, ask
// InfoBox for texts and button names, or call the hub action behind a button and compare panel,
// store and wallet. Views made by Put belong to a panel, while those from Make belong to none.
class InfoBoxTest : public HubFixture {
 protected:
  InfoBoxTest() {
    AddRecord(R"({"itemName":"旧头盔","itemType":"头盔","maxCount":1,"width":2,"height":2,"value":1000,
                  "armorData":{"armorValue":25,"maxArmorValue":100,"armorLevel":2}})");
    AddRecord(R"({"itemName":"铜线","itemType":"低级变卖品","maxCount":10,"value":10,"weight":0.2})");
    AddRecord(R"({"itemName":"芯片","itemType":"中级变卖品","maxCount":5,"value":1000})");
    AddRecord(R"({"itemName":"练习枪","itemType":"副武器","maxCount":1,"width":2,"value":1000,
                  "weaponData":{"name":"练习枪","maxBulletCount":10,"bullets":["9mm 手枪弹"]}})");
    wallet = &app.scene().CreateObject("Wallet").AddComponent<CurrencyManager>();
    hub->currencyManager = *wallet;
    // The hub starts with noSave true, which makes SaveBackpack return at once; the sale test
    // could not find its items in the store without this.
    hub->noSave = false;
    WatchTips();
  }
  // Copies the database record, so setting the count leaves the shared definition alone. The name
  // must exist: the result of FindByName is dereferenced unchecked.
  static GridItemData Record(const GridItemDatabase& db, const std::string& name, int count) {
    GridItemData rec = *db.FindByName(name);
    rec.count = count;
    return rec;
  }
  CurrencyManager* wallet = nullptr;
};

class MatchInfoBoxTest : public MatchHubFixture {};

TEST_F(InfoBoxTest, ValuesWeightAndDescription) {
  struct Case {
    const char* item;
    int count;
    int64_t value;
  } cases[] = {{"旧头盔", 1, 238},  // 1000 x 25 % = 250, x 95 % = 237.5, to the even 238
               {"铜线", 3, 30},
               {"金砖", 2, 3000000000},
               {"练习枪", 1, 950}};
  // Stacks multiply by their count: 3 x 10 = 30 for 铜线. The gun gives 1000 x 95 % = 950. The 金砖
  // total of 3000000000 is above the 32-bit signed limit of 2147483647, so a value narrowed to int
  // anywhere would fail here.
  for (const Case& c : cases) {
    const GridItemData rec = Record(*db, c.item, c.count);
    EXPECT_EQ(InfoBox::ItemValue(rec), c.value) << c.item;
  }
  EXPECT_EQ(InfoBox::ValueText(db->FindByName("旧头盔")), "价值: 238");
  EXPECT_EQ(InfoBox::WeightText(db->FindByName("铜线")), "0.2 KG");
  // The record of 铜线 carries no description, so the placeholder text is expected.
  EXPECT_EQ(InfoBox::DescriptionText(db->FindByName("铜线")), "暂无简介");
}

TEST(InfoBoxPlacementTest, TheBoxOpensBesideTheItemAndStaysOnTheScreen) {
  const engine::Vector2 screen{1920, 1080}, box{300, 400};
  struct Case {
    const char* what;
    float left, right, bottom, top;
    engine::Vector2 at;
  } cases[] = {
      {"right of the item, hanging from its bottom", 100, 164, 600, 664, {166, 600}},
      {"near the right edge: left of it", 1800, 1864, 600, 664, {1800 - 2 - 300, 600}},
      {"near the bottom: above it", 100, 164, 100, 164, {166, 564}},
      {"a tall item near the bottom never leaves the top", 100, 164, 100, 900, {166, 1080}},
  };
  // y grows upwards and the result is the box's top left corner, 2 units away from the item. On
  // the right, 1864 + 2 + 300 = 2166 exceeds 1920, so x becomes 1800 - 2 - 300 = 1498. Hanging
  // from 100, a 400 high box would end at -300, so its top goes to 164 + 400 = 564. For the tall
  // item 900 + 400 = 1300 is cut to the screen height of 1080.
  for (const Case& c : cases)
    EXPECT_EQ(InfoBox::Placement(c.left, c.right, c.bottom, c.top, 1, box, screen), c.at) << c.what;
}

TEST_F(InfoBoxTest, TheButtonsOfAnItem) {
  using List = std::vector<std::string>;
  hub->ReadWarehouse();
  GridItemUI* locked = Put(*hub->warehousePanel, "铜线", 5);
  locked->isLocked = true;
  EXPECT_EQ(InfoBox::Buttons(*hub, *locked), List{"unlock"}) << "only the unlock button";
  GridItemUI* loose = Put(*hub->warehousePanel, "铜线", 5);
  EXPECT_EQ(InfoBox::Buttons(*hub, *loose), (List{"split", "lock", "sell", "放入背包", "放入保险箱"}));
  GridItemUI* kit = Put(*hub->backpackPanel, "便捷医疗包", 1);
  EXPECT_EQ(InfoBox::Buttons(*hub, *kit), (List{"sell", "放入保险箱"})) << "no use or discard in the lobby";
  // Only the window's visibility changes here, and that alone adds 放入仓库 to the kit's list.
  InventoryController::ShowWindow(hub->warehouseCanvasGroup.get(), true);
  EXPECT_EQ(InfoBox::Buttons(*hub, *kit), (List{"sell", "放入保险箱", "放入仓库"}));
  EXPECT_EQ(InfoBox::Buttons(*hub, *loose), (List{"split", "lock", "sell", "放入背包", "放入保险箱"}))
      << "never put into the warehouse what lies there";
  GridItemUI* gun = Put(*hub->backpackPanel, "练习枪", 1);
  gun->itemData->modificationItems = std::vector<std::string>{"A", "B"};
  // Loaded rounds and attachments are both set, so the list must hold unload as well as
  // modification. A 副武器 is offered both weapon slots.
  gun->itemData->weaponData->bulletCount = 3;
  gun->itemData->weaponData->bulletName = "9mm 手枪弹";
  EXPECT_EQ(InfoBox::ModificationText(*gun->itemData), "配件: A, B");
  EXPECT_EQ(InfoBox::Buttons(*hub, *gun),
            (List{"modification", "unload", "sell", "装备武器1", "装备武器2", "放入保险箱", "放入仓库"}));
  // Make leaves the view outside every panel; with splitFrom and a positive splitTake it is a
  // split piece still waiting to be placed.
  GridItemUI* piece = Make("铜线", 2);
  piece->splitFrom = loose;
  piece->splitTake = 2;
  EXPECT_TRUE(InfoBox::Buttons(*hub, *piece).empty()) << "a pending piece can only be placed";
}

TEST_F(MatchInfoBoxTest, InAMatchMedicineIsUsedAndItemsDiscarded) {
  GridItemUI* kit = Put(*hub->backpackPanel, "便捷医疗包", 1);
  EXPECT_EQ(InfoBox::Buttons(*hub, *kit), (std::vector<std::string>{"use", "放入保险箱", "丢弃"}));
}

TEST_F(InfoBoxTest, ASalePaysTheValueAndWritesItemAndWalletTogether) {
  struct Case {
    const char* item;
    int count;
    int64_t paid;
  } cases[] = {{"芯片", 3, 3000}, {"练习枪", 1, 950}, {"金砖", 2, 3000000000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    GridItemUI* item = Put(*hub->backpackPanel, c.item, c.count);
    // Proves that the item had reached the store before the sale, so the 0 checked afterwards can
    // only come from the sale's own write.
    ASSERT_EQ(StoredUnits(c.item), c.count);
    const int64_t before = hub->GetCurrency();
    EXPECT_TRUE(hub->SellItem(item));
    app.Step();
    // The wallet carries over from case to case, so the pay is measured as a difference.
    EXPECT_EQ(hub->GetCurrency() - before, c.paid);
    EXPECT_EQ(Held(*hub->backpackPanel, c.item), 0);
    EXPECT_EQ(StoredUnits(c.item), 0);
    EXPECT_EQ(engine::Prefs::GetLong(CurrencyManager::CURRENCY_KEY), before + c.paid);
  }
  // A failed write keeps neither the sale nor the pay: the item is never sold twice nor paid twice.
  GridItemUI* item = Put(*hub->backpackPanel, "芯片", 1);
  const int64_t before = engine::Prefs::GetLong(CurrencyManager::CURRENCY_KEY);
  app.prefs().InjectWriteFailure(2);
  // True although the write fails: the result tells that the sale was accepted, not that it was
  // stored.
  EXPECT_TRUE(hub->SellItem(item));
  app.prefs().InjectWriteFailure(0);
  app.Step();
  EXPECT_EQ(StoredUnits("芯片"), 1);
  EXPECT_EQ(engine::Prefs::GetLong(CurrencyManager::CURRENCY_KEY), before);
  EXPECT_EQ(hub->GetCurrency(), before) << "the wallet reads back what the store kept";
}

TEST_F(InfoBoxTest, AKitRepairsTheWornPieceByItsLevel) {
  AddRecord(R"({"itemName":"练习修甲包","itemType":"修甲包","maxCount":3,"armorRepairKitData":{"name":"练习修甲包","level":1}})");
  AddRecord(R"({"itemName":"好修甲包","itemType":"修甲包","maxCount":3,"armorRepairKitData":{"name":"好修甲包","level":3}})");
  std::vector<std::pair<int, GridItemData::ArmorData>> fighter;
  // Stands in for the fighter and keeps copies, so later changes to the slot's record cannot alter
  // what was sent. A null record, meaning nothing worn, is not counted.
  hub->scene.armorToFighter = [&](int type, const GridItemData::ArmorData* a) {
    if (a) fighter.push_back({type, *a});
  };
  struct Case {
    const char* kit;
    float current, max;
    float after;
    const char* preview;
    const char* tip;
  } cases[] = {
      {"练习修甲包", 20, 50, 47, "20/50 → 47/47", "头盔维修完成！当前最大护甲值: 47.0"},
      {"好修甲包", 20, 50, 48.5f, "20/50 → 48/48", "头盔维修完成！当前最大护甲值: 48.5"},
      {"好修甲包", 50, 50, 50, "50/50 → 50/50", "头盔无需维修"},
      {"好修甲包", 20, 0, 20, "20/0 → 20/20", "头盔数据异常，无法维修"},
  };
  // From 20/50, 30 points are missing. The level 1 kit costs 3 points of maximum (50 - 3 = 47),
  // the level 3 kit 1.5 (48.5). The preview shows whole numbers, hence 48, while the tip keeps one
  // decimal. A full piece and one with maximum 0 are refused with their own tips and stay
  // unchanged.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preview);
    GridItemUI* helmet = Put(*hub->helmetSlot, "1级防弹头盔", 1, 0, 0);
    auto& a = *helmet->itemData->armorData;
    a.armorValue = c.current;
    a.maxArmorValue = c.max;
    a.currentMaxArmorValue = 0;  // not set yet: the maximum stands in
    GridItemUI* kit = Put(*hub->backpackPanel, c.kit, 2);
    if (c.max > 0) EXPECT_EQ(InfoBox::RepairPreview(a, kit->itemData->armorRepairKitData->level), c.preview);
    fighter.clear();
    const bool repaired = hub->UseArmorRepairKit(kit, true);
    EXPECT_EQ(tips_.back(), c.tip);
    EXPECT_FLOAT_EQ(a.armorValue, c.after);
    if (repaired) {
      EXPECT_FLOAT_EQ(a.currentMaxArmorValue, c.after);
      EXPECT_EQ(kit->itemData->count, 1) << "one use of the kit";
      ASSERT_EQ(fighter.size(), 1u);
      EXPECT_EQ(fighter[0].first, 0);
      EXPECT_FLOAT_EQ(fighter[0].second.armorValue, c.after);
    } else {
      EXPECT_TRUE(fighter.empty());
    }
    // Frees the helmet slot and the backpack, since the next case puts its helmet into the same
    // cell 0, 0.
    Empty(hub->CarriedPanels());
  }
  GridItemUI* kit = Put(*hub->backpackPanel, "练习修甲包", 1);
  EXPECT_FALSE(hub->UseArmorRepairKit(kit, false));
  EXPECT_EQ(tips_.back(), "未装备防弹衣");
}

}  // namespace
}  // namespace game
