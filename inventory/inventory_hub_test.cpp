// The hub's panels and its save, read and clear roads, as the lobby and the match driver use them.
#include "inventory/inventory_controller.h"

#include "engine/ui/canvas.h"
#include "inventory/compendium_unlock_data.h"
#include "inventory/hub_test_fixture.h"

namespace game {
namespace {

using testing::HubFixture;
using testing::LogLines;
using testing::MatchHubFixture;

// The lobby hub saves a change as it happens, the match hub leaves saving to its driver. Tests
// that expect the carried panels to be written first set noSave to false; warehouse saves go
// through without that.
class HubRoadTest : public HubFixture {};
class MatchRoadTest : public MatchHubFixture {};

// The warehouse keeps the 8 it was given, while the zeroed ids must come back as fallbacks:
// mainWeapon ends as 1002, not as the struct's default of 2. The container is not zeroed here
// because its default is already 0, and it ends as 1005.
TEST(HubPanelsTest, AnIdTheSceneSetIsKeptAndAZeroIdGetsItsFallback) {
  engine::HeadlessApp app;
  auto db = std::make_shared<GridItemDatabase>();
  InventoryHubIds ids{};
  ids.warehouse = 8;
  ids.backpack = ids.mainWeapon = ids.viceWeapon = ids.safe = ids.helmet = ids.armor = ids.keychain = 0;
  InventoryController& hub = BuildInventoryHub(app.scene().CreateObject("Canvas").transform(), db, true, ids);
  struct Case {
    GridInventoryBase* panel;
    int id;
  } cases[] = {{hub.warehousePanel.get(), 8},
               {hub.backpackPanel.get(), 1001},
               {hub.mainWeaponSlot.get(), 1002},
               {hub.viceWeaponSlot.get(), 1003},
               {hub.safePanel.get(), 1004},
               {hub.containerPanel.get(), 1005},
               {hub.helmetSlot.get(), 1007},
               {hub.armorSlot.get(), 1008},
               {hub.keychainPanel.get(), 20001}};
  for (const Case& c : cases) EXPECT_EQ(c.panel->inventoryID, c.id) << c.panel->gameObject().name();
  EXPECT_EQ(hub.mainWeaponSlot->acceptedType, ItemType::主武器);
  EXPECT_EQ(hub.viceWeaponSlot->acceptedType, ItemType::副武器);
  EXPECT_EQ(hub.helmetSlot->acceptedType, ItemType::头盔);
  EXPECT_EQ(hub.armorSlot->acceptedType, ItemType::防弹衣);
  struct Size {
    GridInventoryBase* panel;
    int columns, rows;
  } sizes[] = {{hub.backpackPanel.get(), 6, 5}, {hub.safePanel.get(), 2, 1}, {hub.warehousePanel.get(), 8, 10},
               {hub.keychainPanel.get(), 2, 1}, {hub.mainWeaponSlot.get(), 1, 1}};
  for (const Size& s : sizes) {
    EXPECT_EQ(s.panel->columns(), s.columns) << s.panel->gameObject().name();
    EXPECT_EQ(s.panel->rows(), s.rows) << s.panel->gameObject().name();
  }
}

// The first four units go unsaved while noSave holds. Once it is lifted, adding three stores 7,
// because a save writes the panel's whole content and not just the latest change.
TEST_F(HubRoadTest, NothingOfTheCarriedPanelsIsWrittenWhileNoSaveHolds) {
  Put(*hub->backpackPanel, "螺丝", 4);
  hub->SaveBackpack();
  EXPECT_FALSE(engine::Prefs::HasKey("GridInventory_1001"));
  hub->noSave = false;
  Put(*hub->backpackPanel, "螺丝", 3);
  EXPECT_EQ(StoredUnits("螺丝"), 7) << "in the lobby every change is saved at once";
}

TEST_F(HubRoadTest, ClearingTheBackpackSparesTheEquipmentOfAnInsuredPlayerOnce) {
  hub->noSave = false;
  Put(*hub->backpackPanel, "螺丝", 2);
  Put(*hub->mainWeaponSlot, "突击步枪", 1, 0, 0);
  Put(*hub->helmetSlot, "1级防弹头盔", 1, 0, 0);
  Put(*hub->armorSlot, "2级防弹衣", 1, 0, 0);
  // Proves the equipment really was stored before the clear; without it the later sums could not
  // tell spared items from items never saved.
  ASSERT_EQ(StoredUnits("突击步枪"), 1);
  engine::Prefs::SetInt("dnots", 1);
  LogLines log;
  hub->ClearBackpack();
  EXPECT_FALSE(engine::Prefs::HasKey("GridInventory_1001"));
  EXPECT_EQ(StoredUnits("突击步枪") + StoredUnits("1级防弹头盔") + StoredUnits("2级防弹衣"), 3);
  EXPECT_TRUE(log.Has("被保人"));
  // The insurance is used up by the clear it covers, so the second clear below finds 0 and takes
  // the weapon, helmet and armour out of the record too.
  EXPECT_EQ(engine::Prefs::GetInt("dnots"), 0);
  hub->ClearBackpack();
  EXPECT_EQ(StoredUnits("突击步枪") + StoredUnits("1级防弹头盔") + StoredUnits("2级防弹衣"), 0);
  EXPECT_TRUE(log.Has("清空护甲"));
}

// Insurance covers only the weapon and armour slots: the backpack is emptied in both rounds, and
// the safe and the keychain keep their content in both.
TEST_F(MatchRoadTest, AFailedRaidEmptiesTheBackpackAndTheEquipmentUnlessInsured) {
  for (bool insured : {true, false}) {
    SCOPED_TRACE(insured);
    engine::Prefs::SetInt("dnots", insured ? 1 : 0);
    Put(*hub->backpackPanel, "螺丝", 2);
    Put(*hub->mainWeaponSlot, "突击步枪", 1, 0, 0);
    Put(*hub->helmetSlot, "1级防弹头盔", 1, 0, 0);
    Put(*hub->safePanel, "金条", 1);
    Put(*hub->keychainPanel, "宿舍钥匙", 1);
    hub->ClearInventoryContainers();
    app.Step();
    EXPECT_TRUE(hub->backpackPanel->Items().empty());
    EXPECT_EQ(hub->mainWeaponSlot->GetWeaponItem() != nullptr, insured);
    EXPECT_EQ(hub->helmetSlot->GetArmorItem() != nullptr, insured);
    EXPECT_EQ(Held(*hub->safePanel, "金条"), 1);
    EXPECT_EQ(Held(*hub->keychainPanel, "宿舍钥匙"), 1);
    EXPECT_FALSE(engine::Prefs::HasKey("GridInventory_1001")) << "nothing is saved: the match driver saves";
    // The safe and the keychain survive the clear, so without this the second round would hold two
    // gold bars and two keys and fail its counts of 1.
    Empty(hub->CarriedPanels());
  }
}

// A save made from a panel that has not been read would replace the stored items with whatever the
// panel shows. Here that would turn the stored 5 into 0 on the save, or into 1 on the add; reading
// first gives 5 + 1 = 6.
TEST_F(HubRoadTest, TheWarehouseIsNeverWrittenBeforeItWasRead) {
  // Five items stored in an earlier session.
  {
    InventorySaveData stored{8, 10, {}};
    ItemSaveData bolts;
    bolts.n = "螺丝";
    bolts.t = 7;
    bolts.c = 5;
    bolts.w = bolts.h = 1;
    bolts.mc = 20;
    stored.i.push_back(bolts);
    engine::Prefs::SetString("GridInventory_8", WriteInventorySaveText(stored));
  }
  LogLines log;
  hub->SaveWarehouse();
  EXPECT_EQ(StoredUnits("螺丝"), 5) << "an unread warehouse refuses to save";
  EXPECT_TRUE(hub->AddItemToWarehouse("螺丝", 1));
  EXPECT_TRUE(log.Has("检测到仓库数据未加载"));
  EXPECT_EQ(StoredUnits("螺丝"), 6) << "the add reads first, never writing a warehouse of one";
  EXPECT_EQ(Held(*hub->warehousePanel, "螺丝"), 6);
}

// The same rule on the bulk transfer: the stored 5 must be read before the 2 from the backpack
// arrive, so that the save that follows writes 7 and not 2.
TEST_F(HubRoadTest, MovingEverythingIntoAnUnreadWarehouseReadsItFirst) {
  {
    InventorySaveData stored{8, 10, {}};
    ItemSaveData bolts;
    bolts.n = "螺丝";
    bolts.t = 7;
    bolts.c = 5;
    bolts.w = bolts.h = 1;
    bolts.mc = 20;
    stored.i.push_back(bolts);
    engine::Prefs::SetString("GridInventory_8", WriteInventorySaveText(stored));
  }
  Put(*hub->backpackPanel, "螺丝", 2);
  hub->OneClickTransferAllItems();
  EXPECT_EQ(StoredUnits("螺丝"), 7) << "the stored five are kept beside the two moved in";
  EXPECT_EQ(Held(*hub->warehousePanel, "螺丝"), 7);
}

TEST_F(HubRoadTest, AnEmptyStoredWarehouseNeedsNoRead) {
  // The null round writes no key at all: a missing record counts as a loaded warehouse, not as a
  // failed read.
  for (const char* stored : {static_cast<const char*>(nullptr), ""}) {
    if (stored) engine::Prefs::SetString("GridInventory_8", stored);
    LogLines log;
    EXPECT_TRUE(hub->EnsureWarehouseDataLoaded());
    EXPECT_FALSE(log.Has("检测到仓库数据未加载"));
    EXPECT_FALSE(log.Has("[ReadWarehouse]"));
  }
}

TEST_F(HubRoadTest, ASaveAskedWhileTheWarehouseIsReadWritesNothing) {
  // Reading once marks the warehouse as loaded, so the next Put is saved and leaves a record for
  // the second read to load.
  hub->ReadWarehouse();
  Put(*hub->warehousePanel, "螺丝", 5);
  ASSERT_EQ(StoredUnits("螺丝"), 5);
  const std::string stored = engine::Prefs::GetString("GridInventory_8");
  bool sawLoading = false;
  // Subscribed only after the Put above, so the handler runs for items added by the second read.
  // It asks for a save at the one moment the panel is half filled, when a save would store a part
  // of the warehouse.
  auto during = hub->warehousePanel->OnItemAdded.Subscribe([&](GridItemUI&) {
    sawLoading = hub->IsWarehouseLoading();
    engine::Prefs::SetString("GridInventory_8", "");  // would be written over by a save now
    hub->SaveWarehouse();
  });
  LogLines log;
  engine::Prefs::SetString("GridInventory_8", stored);
  hub->ReadWarehouse();
  EXPECT_TRUE(sawLoading);
  EXPECT_TRUE(log.Has("[SaveWarehouse] 仓库正在加载中，跳过保存操作，避免数据被覆盖"));
  EXPECT_EQ(engine::Prefs::GetString("GridInventory_8"), "");
  EXPECT_FALSE(hub->IsWarehouseLoading());
}

TEST_F(HubRoadTest, ReadingTheBackpackWritesNothing) {
  hub->noSave = false;
  Put(*hub->backpackPanel, "螺丝", 2);
  Put(*hub->mainWeaponSlot, "突击步枪", 1, 0, 0);
  Put(*hub->helmetSlot, "1级防弹头盔", 1, 0, 0);
  // The injected failure serves as a tripwire: the next write would use it up, so finding it still
  // pending proves that the read wrote nothing.
  app.prefs().InjectWriteFailure(1);
  hub->ReadBackpack();
  EXPECT_TRUE(app.prefs().WriteFailurePending()) << "the loads' item events reached no save";
  // Disarmed before the last Put, whose save has to succeed to bring the stored count from 2 to 3.
  app.prefs().InjectWriteFailure(0);
  EXPECT_EQ(Held(*hub->backpackPanel, "螺丝"), 2);
  ASSERT_NE(hub->mainWeaponSlot->GetWeaponItem(), nullptr);
  Put(*hub->backpackPanel, "螺丝", 1);
  EXPECT_EQ(StoredUnits("螺丝"), 3) << "the handlers are back after the read";
}

TEST_F(MatchRoadTest, ReadingTheBackpackInAMatchRebuildsTheWeaponsInHand) {
  hub->noSave = false;
  Put(*hub->mainWeaponSlot, "突击步枪", 1, 0, 0);
  // A match does not save on change, so the rifle is stored by hand to give ReadBackpack something
  // to load.
  hub->SaveBackpack();
  std::vector<std::string> calls;
  // The hooks are set after the Put and the save, so calls records only what the read itself
  // triggers.
  hub->weapons.currentTabIndex = [] { return 0; };
  hub->weapons.syncWeaponsWithInventory = [&](bool force) { calls.push_back(force ? "sync(true)" : "sync(false)"); };
  hub->ReadBackpack();
  EXPECT_EQ(calls, std::vector<std::string>{"sync(true)"}) << "the load itself fired no sync";
  ASSERT_NE(hub->mainWeaponSlot->GetWeaponItem(), nullptr);
  // Steps two seconds on to catch a sync that an item event might have scheduled during the load;
  // the forced one must stay the only call.
  app.StepSeconds(2);
  EXPECT_EQ(calls.size(), 1u) << "and started no delayed one";
}

// Only keyboard and mouse mode takes the controls away on opening and gives them back on closing;
// in the other mode the window opens and closes without a call.
TEST_F(MatchRoadTest, MatchWindowsFreeTheCursorAndTakeTheControlsUntilClosed) {
  for (bool keyboard : {true, false}) {
    SCOPED_TRACE(keyboard);
    // A fresh list for each round. The control hook refers to it, which is why both hooks are set
    // again before the window is opened.
    std::vector<std::string> calls;
    hub->scene.isKeyboardMouseMode = [keyboard] { return keyboard; };
    hub->scene.setPlayerControl = [&](bool on) { calls.push_back(on ? "control on" : "control off"); };
    hub->OpenBackpack(false);
    EXPECT_TRUE(hub->IsInventoryVisible());
    hub->CloseBackpack();
    EXPECT_FALSE(hub->IsInventoryVisible());
    const std::vector<std::string> expected =
        keyboard ? std::vector<std::string>{"control off", "control on"} : std::vector<std::string>{};
    EXPECT_EQ(calls, expected);
  }
}

// The door comes first: when the hook reports that it opened one, no window appears. When it
// returns false, the same call shows the backpack together with the container window.
TEST_F(HubRoadTest, OpeningWithTheContainerKeyOpensADoorInViewInstead) {
  bool doorInView = true;
  int opened = 0;
  hub->scene.tryOpenDoorInView = [&] {
    if (doorInView) ++opened;
    return doorInView;
  };
  hub->OpenBackpack(true);
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(hub->IsInventoryVisible());
  doorInView = false;
  hub->OpenBackpack(true);
  EXPECT_TRUE(hub->IsInventoryVisible());
  EXPECT_GT(hub->containerCanvasGroup->alpha, 0);
}

// A press during loading is dropped, not queued: the window stays closed and openWarehouse stays
// false until the button is pressed again.
TEST_F(HubRoadTest, TheWarehouseButtonWaitsForTheLobbyToLoad) {
  bool loading = true;
  hub->scene.isLobbyLoading = [&] { return loading; };
  hub->OpenWarehousePanel();
  EXPECT_FALSE(hub->IsInventoryVisible());
  EXPECT_FALSE(hub->openWarehouse);
  loading = false;
  hub->OpenWarehousePanel();
  EXPECT_GT(hub->warehouseCanvasGroup->alpha, 0);
  EXPECT_TRUE(hub->openWarehouse);
}

TEST_F(HubRoadTest, ASellableSeenInAPanelIsUnlockedInTheCompendiumOnce) {
  Put(*hub->backpackPanel, "螺丝", 1);
  Put(*hub->safePanel, "金条", 1);
  Put(*hub->backpackPanel, "胶带", 1);  // not a sellable type
  // Names are kept in the order they were first seen. The lookup below also shows that spaces
  // around a name are ignored.
  EXPECT_EQ(engine::Prefs::GetString("CompendiumUnlockedItems"), R"({"items":["螺丝","金条"]})");
  EXPECT_TRUE(CompendiumUnlockData::IsUnlocked(" 金条 "));
  EXPECT_FALSE(CompendiumUnlockData::IsUnlocked("胶带"));
  app.prefs().InjectWriteFailure(1);
  CompendiumUnlockData::MarkUnlocked("螺丝");
  EXPECT_TRUE(app.prefs().WriteFailurePending()) << "nothing new, nothing written";
  app.prefs().InjectWriteFailure(0);
  // Names are stored in lower case, so spellings that differ only in case share one entry.
  CompendiumUnlockData::MarkUnlocked("Gold Bar");
  EXPECT_EQ(CompendiumUnlockData::UnlockedNames().back(), "gold bar");
}

// Types without a label of their own, such as 7 and 11, and numbers out of range, here -1 and 14,
// share the label of type 3.
TEST(HubLabelsTest, ShortTypeLabels) {
  struct Case {
    int type;
    const char* label;
  } cases[] = {{0, "主武"}, {1, "副武"}, {2, "弹药"}, {3, "其他"}, {4, "药品"},  {5, "头盔"}, {6, "护甲"},
               {7, "其他"}, {11, "其他"}, {12, "钥匙"}, {13, "修甲"}, {-1, "其他"}, {14, "其他"}};
  for (const Case& c : cases) EXPECT_EQ(InventoryController::GetItemTypeString(c.type), c.label) << c.type;
}

#if GAME_DEV_BUILD
TEST_F(HubRoadTest, ASecondSearchStartsAfreshAndStopsAtFifty) {
  // Seventy matching records, numbered 0 to 69, exceed the limit of 50, so the count shows the cut
  // and not the number of matches.
  for (int i = 0; i < 70; ++i)
    AddRecord(R"({"itemName":"测试零件)" + std::to_string(i) + R"(","itemType":"其他"})");
  hub->PerformItemSearch("测试零件");
  EXPECT_EQ(hub->searchResultCount, 50);
  EXPECT_EQ(hub->searchResults.size(), 50u);
  // Five results and not 55 prove that the first search's results were dropped. An empty query
  // clears the list as well.
  hub->PerformItemSearch("MM");
  EXPECT_EQ(hub->searchResultCount, static_cast<int>(hub->searchResults.size()));
  EXPECT_EQ(hub->searchResultCount, 5) << "the table's 5.8mm, 7.62mm and 9mm rows, case folded";
  hub->PerformItemSearch("");
  EXPECT_EQ(hub->searchResultCount, 0);
}
#endif

}  // namespace
}  // namespace game
