// Dragging items between panels with the pointer, through the UI's event system: the store never
// loses or doubles an item, whatever the drag ends in.
#include "inventory/grid_item_ui.h"

#include "engine/ui/ui_test_support.h"
#include "inventory/grid_inventory_panel.h"
#include "inventory/grid_panel_ui_view.h"
#include "inventory/hub_test_fixture.h"

namespace game {
namespace {

// A lobby hub with a 4 x 3 backpack left and a 4 x 3 warehouse right, 64-unit cells.
class DragTest : public engine::uitest::UiFixture {
 protected:
  // The hub comes first because MakePanel hands it to each panel as its controller. Both panels
  // are assigned to the hub before ApplyPanelDefaults, SubscribeToInventoryEvents and
  // ReadWarehouse run on it, and one frame passes before a test touches the pointer.
  DragTest() {
    hub = &app.scene().CreateObject("Hub").AddComponent<InventoryController>();
    hub->noSave = false;
    bag = &MakePanel("Backpack", {-600, 300}, 1001);
    wh = &MakePanel("Warehouse", {100, 300}, 8);
    hub->backpackPanel = *bag;
    hub->warehousePanel = *wh;
    hub->ApplyPanelDefaults();
    hub->SubscribeToInventoryEvents();
    hub->ReadWarehouse();
    app.Step();
  }
  // The rectangle is exactly the grid: 4 cells of 64 with 3 gaps of 4 give 268, 3 cells with 2
  // gaps give 200. SetCapacity runs before Attach, since attaching the view lays the grid out at
  // once from the panel's columns and rows.
  GridInventoryPanel& MakePanel(const char* name, engine::Vector2 at, int id) {
    engine::GameObject& go = engine::UiFactory::CreateObject(canvas.transform(), name);
    engine::UiFactory::Place(go, at, {268, 200}, {0.5f, 0.5f}, {0, 1});
    auto& p = go.AddComponent<GridInventoryPanel>();
    p.controller = hub;
    p.inventoryID = id;
    p.autoCellSizeFromWidth = false;
    p.SetCapacity(4, 3);
    go.AddComponent<GridPanelUiView>().Attach(p);
    return p;
  }
  // The centre of a cell, stepping 68 (64 plus a gap of 4) from the panel's top-left corner, with
  // rows going down as y falls. Cell (1, 1) of the backpack is (-600 + 68 + 32, 300 - 68 - 32) =
  // (-500, 200) before At converts it. The origins repeat those given in the constructor and must
  // change with them; a panel other than `bag` is taken for the warehouse.
  engine::Vector2 CellOf(GridInventoryBase& p, int x, int y) const {
    const engine::Vector2 origin = &p == bag ? engine::Vector2{-600, 300} : engine::Vector2{100, 300};
    return At({origin.x + 68.0f * x + 32, origin.y - 68.0f * y - 32});
  }
  // A failed placement is reported but does not stop the test, and the item is returned either
  // way.
  GridItemUI* Put(GridInventoryBase& p, const std::string& name, int count, int x, int y) {
    GridItemUI* item = testing::PlainItem(p, name, 1, 1, true, 10, count);
    EXPECT_TRUE(p.Place(item, x, y, false));
    return item;
  }
  // Sums over both panels, so a move between them leaves the number unchanged while a lost or
  // doubled stack shifts it.
  int Stored(const std::string& name) const { return testing::StoredUnits({bag, wh}, name); }
  // Both panels emptied, waiting items included.
  void Empty() {
    for (GridInventoryBase* p : {static_cast<GridInventoryBase*>(bag), static_cast<GridInventoryBase*>(wh)}) {
      // A list of its own, because Remove changes the panel's contents while the loop runs.
      std::vector<GridItemUI*> all = p->Items();
      for (GridItemUI* w : p->OverflowItems()) all.push_back(w);
      for (GridItemUI* i : all) {
        p->Remove(i);
        engine::Destroy(i->gameObject());
      }
    }
    app.Step();
  }
  // Press, move in steps and release, one frame each, checking the store after every frame.
  // `unitsAfter` (when not -1): the stacks' units after the drop (rounds loaded into a weapon).
  void DragAndCheck(engine::Vector2 from, engine::Vector2 to, const std::string& name, int units,
                    const std::function<void(int step)>& during = {}, int unitsAfter = -1) {
    // The press gets a frame of its own, so the store is first checked after the first move.
    // `during` runs between a move and its frame, which puts whatever it changes under the same
    // frame's check.
    driver.Press(from);
    app.Step();
    for (int i = 1; i <= 8; ++i) {
      // Each step covers an eighth of the way: from backpack cell (1, 1) to warehouse cell (2, 0)
      // that is 768 / 8 = 96 canvas units across.
      driver.MoveTo(from + (to - from) * (static_cast<float>(i) / 8));
      if (during) during(i);
      app.Step();
      EXPECT_EQ(Stored(name), units) << "frame " << i;
    }
    driver.Release(to);
    app.Step();
    // Zero is a real expectation here; a negative value falls back to `units`.
    EXPECT_EQ(Stored(name), unitsAfter < 0 ? units : unitsAfter) << "after the drop";
  }

  // Plain pointers to components that live on scene objects; the fixture does not delete them.
  InventoryController* hub = nullptr;
  GridInventoryPanel* bag = nullptr;
  GridInventoryPanel* wh = nullptr;
};

TEST_F(DragTest, ADragFromTheBackpackToTheWarehouseWritesBothAtTheDrop) {
  GridItemUI* gold = Put(*bag, "金条", 3, 1, 1);
  ASSERT_EQ(Stored("金条"), 3);
  // Read after Put, so the text already holds the gold. By step 4 the item has left the live grid,
  // yet the text must be the same, because the drag's SaveScope is still open.
  const std::string bagBefore = engine::Prefs::GetString("GridInventory_1001");
  DragAndCheck(CellOf(*bag, 1, 1), CellOf(*wh, 2, 0), "金条", 3, [&](int step) {
    if (step == 4) EXPECT_EQ(engine::Prefs::GetString("GridInventory_1001"), bagBefore) << "a drag is not a change";
  });
  EXPECT_EQ(gold->currentPanel.get(), wh);
  EXPECT_EQ(gold->gridPosition, engine::Vector2Int(2, 0));
  // Together with the total of 3 checked after the drop, this proves that the backpack's stored
  // copy is gone.
  EXPECT_EQ(testing::StoredUnits({wh}, "金条"), 3);
  EXPECT_EQ(GridInventoryBase::globalDraggingItem.get(), nullptr);
}

// Both cases end at the same cell by different paths: the first through OnEndDrag finding no
// target, the second through CancelDragAndRestore once the view notices a running arrange.
TEST_F(DragTest, ADropOverNothingOrAfterAnArrangeStartsPutsTheItemBack) {
  struct Case {
    const char* what;
    bool arrange;
  } cases[] = {{"dropped over nothing", false}, {"an arrange starts mid-drag", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GridItemUI* gold = Put(*bag, "金条", 3, 1, 1);
    Put(*bag, "螺丝", 2, 3, 2);
    DragAndCheck(CellOf(*bag, 1, 1), At({800, -400}), "金条", 3, [&](int step) {
      // The arrange runs in the warehouse although the item came from the backpack:
      // IsArrangeInProgress is asked without naming a panel, so it ends drags from elsewhere too.
      if (c.arrange && step == 3) wh->AutoArrange();
    });
    while (GridInventoryBase::IsArrangeInProgress()) app.Step();
    EXPECT_EQ(gold->currentPanel.get(), bag);
    EXPECT_EQ(gold->gridPosition, engine::Vector2Int(1, 1)) << "back at its cell";
    EXPECT_EQ(Stored("金条"), 3);
    Empty();
  }
}

// The dragged item leaves its cell free, so step 4 can fill it. With one blocker at (1, 1) the
// gold falls to (0, 0), the first free cell; with all 12 cells taken it goes to the overflow list
// but still belongs to the backpack.
TEST_F(DragTest, ADropWhoseOldCellWasTakenMeanwhileLandsByFirstFitOrWaits) {
  for (bool full : {false, true}) {
    SCOPED_TRACE(full ? "no room left" : "room elsewhere");
    GridItemUI* gold = Put(*bag, "金条", 3, 1, 1);
    DragAndCheck(CellOf(*bag, 1, 1), At({800, -400}), "金条", 3, [&](int step) {
      if (step != 4) return;
      // Meanwhile something else takes its cell (and, in the second case, every other cell).
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
          if (!bag->ItemAt(x, y) && (full || (x == 1 && y == 1))) Put(*bag, "螺丝", 1, x, y);
    });
    EXPECT_EQ(gold->currentPanel.get(), bag);
    if (full) {
      // A waiting item lies in no grid, hence (-1, -1), while the stored units must still be 3.
      EXPECT_EQ(gold->gridPosition, engine::Vector2Int(-1, -1));
      ASSERT_EQ(bag->OverflowItems().size(), 1u) << "it waits, and is saved there";
    } else {
      EXPECT_EQ(gold->gridPosition, engine::Vector2Int(0, 0)) << "first fit";
    }
    EXPECT_EQ(Stored("金条"), 3);
    Empty();
  }
}

TEST_F(DragTest, RoundsDroppedOnAWeaponLoadItAndTheRestGoesBack) {
  GridItemUI* rifle = testing::PlainItem(*wh, "Rifle", 1, 1, false, 1, 1);
  rifle->itemData->itemType = ItemType::主武器;
  GridItemData::WeaponData w;
  w.maxBulletCount = 30;
  w.bulletCount = 25;
  w.bulletName = "Ammo";
  w.bullets = std::vector<std::string>{"Ammo"};
  rifle->itemData->weaponData = w;
  ASSERT_TRUE(wh->Place(rifle, 2, 1, false));
  // The refused kind comes first, so the rifle still holds 25 of 30 when the accepted one arrives.
  // That drop then loads min(30 - 25, 45) = 5, leaving 30 loaded and 40 in the stack.
  struct Case {
    const char* ammo;
    int stack;
    int loadedAfter, stackAfter;
  } cases[] = {{"Other", 45, 25, 45}, {"Ammo", 45, 30, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ammo);
    GridItemUI* rounds = Put(*bag, c.ammo, 1, 1, 0);
    // The record is edited directly, without going through the panel, so the backpack is saved
    // before the drag; the check after the first move already expects the full stack in the store.
    rounds->itemData->maxCount = 60;
    rounds->itemData->count = c.stack;
    rounds->itemData->itemType = ItemType::子弹;
    hub->SaveBackpack();
    DragAndCheck(CellOf(*bag, 1, 0), CellOf(*wh, 2, 1), c.ammo, c.stack, {}, c.stackAfter);
    EXPECT_EQ(testing::StoredUnits({wh}, "Rifle"), 1);
    EXPECT_EQ(rifle->itemData->weaponData->bulletCount, c.loadedAfter);
    EXPECT_EQ(rounds->itemData->count, c.stackAfter);
    EXPECT_EQ(rounds->currentPanel.get(), bag);
    EXPECT_EQ(rounds->gridPosition, engine::Vector2Int(1, 0)) << "the rest is back at its cell";
    EXPECT_EQ(wh->ItemAt(2, 1), rifle);
    // Only the rounds are cleared away, not both panels as Empty would do: the rifle has to stay
    // for the next case.
    bag->Remove(rounds);
    engine::Destroy(rounds->gameObject());
    app.Step();
  }
}

TEST_F(DragTest, TheStartingPanelsDeleteAreaDiscardsTheItemAwayFromEveryPanel) {
  engine::GameObject& area = engine::UiFactory::CreateObject(canvas.transform(), "DeleteArea");
  // The area overlaps neither panel, so the release finds no target and the discard depends on
  // OnEndDrag asking the source panel about its delete area.
  engine::UiFactory::Place(area, {0, -400}, {300, 150});
  bag->deleteArea = *area.GetComponent<engine::RectTransform>();
  GridItemUI* gold = Put(*bag, "金条", 3, 0, 0);
  // An engine::Ref reads as null once its object is destroyed; `gold` itself would dangle by the
  // time of the check.
  engine::Ref<GridItemUI> watch;
  watch = *gold;
  driver.Press(CellOf(*bag, 0, 0));
  app.Step();
  for (int i = 1; i <= 4; ++i) {
    driver.MoveTo(CellOf(*bag, 0, 0) + (At({0, -400}) - CellOf(*bag, 0, 0)) * (i / 4.0f));
    app.Step();
  }
  driver.Release(At({0, -400}));
  app.Step();
  EXPECT_EQ(watch.get(), nullptr) << "discarded in the lobby";
  EXPECT_EQ(Stored("金条"), 0);
}

TEST_F(DragTest, AReadOfTheWarehouseMidDragPutsTheDraggedItemBackFirst) {
  GridItemUI* gold = Put(*bag, "金条", 3, 2, 2);
  hub->SaveBackpack();
  driver.Press(CellOf(*bag, 2, 2));
  app.Step();
  driver.MoveTo(CellOf(*wh, 1, 1));
  app.Step();
  ASSERT_EQ(GridInventoryBase::globalDraggingItem.get(), gold);
  // The read comes while the item is in no grid, so it has to be settled in the backpack before
  // the warehouse is rebuilt.
  hub->ReadWarehouse();
  EXPECT_EQ(GridInventoryBase::globalDraggingItem.get(), nullptr);
  EXPECT_EQ(gold->currentPanel.get(), bag);
  EXPECT_EQ(gold->gridPosition, engine::Vector2Int(2, 2));
  // The pointer is still down over the warehouse. OnEndDrag finds no drag state left and returns
  // before it looks for a target.
  driver.Release(CellOf(*wh, 1, 1));
  app.Step();
  EXPECT_EQ(gold->currentPanel.get(), bag) << "the release of a settled drag moves nothing";
  EXPECT_EQ(Stored("金条"), 3);
}

// OnPointerClick turns masked and searched items away at once, but lets a locked one through to
// the selection; OnBeginDrag refuses all three.
TEST_F(DragTest, MaskedSearchedAndLockedItemsAnswerThePointerAsTheyMay) {
  struct Case {
    const char* what;
    bool revealed, searched, locked;
    bool selects;
  } cases[] = {{"masked", false, false, false, false},
               {"being searched", true, true, false, false},
               {"locked: selects for its unlock button", true, false, true, true}};
  auto& window = app.scene().CreateObject("WarehouseWindow").AddComponent<engine::CanvasGroup>();
  hub->warehouseCanvasGroup = window;
  InventoryController::ShowWindow(&window, true);  // a transfer would go to the warehouse
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GridItemUI* gold = Put(*bag, "金条", 3, 0, 0);
    gold->isRevealed = c.revealed;
    gold->isSearched = c.searched;
    gold->isLocked = c.locked;
    app.Step(1, 1.0);
    driver.Press(CellOf(*bag, 0, 0));
    driver.Release(CellOf(*bag, 0, 0));
    EXPECT_EQ(bag->IsItemSelected(gold), c.selects);
    // No frame passes between the two taps, so they count as a pair; for the locked item this
    // reaches the transfer branch, where the lock stops it.
    driver.Press(CellOf(*bag, 0, 0));
    driver.Release(CellOf(*bag, 0, 0));  // a double tap: no transfer either
    DragAndCheck(CellOf(*bag, 0, 0), CellOf(*wh, 1, 1), "金条", 3);
    EXPECT_EQ(gold->currentPanel.get(), bag) << "never dragged nor transferred";
    EXPECT_EQ(gold->gridPosition, engine::Vector2Int(0, 0));
    // The locked item is still selected here, and must be released before Empty destroys it.
    if (bag->IsItemSelected(gold)) bag->SetItemUnselected(gold);
    Empty();
  }
}

TEST_F(DragTest, TwoTapsWithinAThirdOfASecondTransferTheItem) {
  InventoryController::ShowWindow(
      &app.scene().CreateObject("WarehouseWindow").AddComponent<engine::CanvasGroup>(), true);
  hub->warehouseCanvasGroup = *engine::GameObject::Find("WarehouseWindow")->GetComponent<engine::CanvasGroup>();
  // 0.30 lies right on the limit and still counts, thanks to the small tolerance in
  // OnPointerClick; 0.31 is past it, so the second tap stands alone and toggles the selection back
  // off.
  struct Case {
    double gap;
    bool transferred;
  } cases[] = {{0.30, true}, {0.31, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap);
    GridItemUI* gold = Put(*bag, "金条", 3, 0, 0);
    app.Step(1, 1.0);  // the previous case's taps are long past
    const engine::Vector2 at = CellOf(*bag, 0, 0);
    driver.Press(at);
    driver.Release(at);
    EXPECT_TRUE(bag->IsItemSelected(gold)) << "the first tap selects";
    app.Step(1, c.gap);
    driver.Press(at);
    driver.Release(at);
    app.Step();
    EXPECT_EQ(gold->currentPanel.get(), c.transferred ? wh : bag);
    if (!c.transferred) EXPECT_FALSE(bag->IsItemSelected(gold)) << "a second single tap unselects";
    Empty();
  }
}

}  // namespace
}  // namespace game
