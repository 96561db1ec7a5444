// Moves between the hub's panels, the quick and one-click transfers, split and drop, and the
// warehouse and backpack queries other rooms ask; the store never loses or doubles an item.
#include "inventory/inventory_controller.h"

#include "engine/ui/canvas.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "inventory/dropped_item_manager.h"
#include "inventory/hub_test_fixture.h"

namespace game {
namespace {

using testing::HubFixture;
using testing::MatchHubFixture;
using testing::WarningLog;

// The tests set up panels through the fixture, often filling one to force a refusal, and then
// check three things: where the item lies, which tip was shown last and how many units the store
// holds. The first part covers moves, split and drop; the last three tests cover the counting,
// adding and consuming queries. Table cases share one hub, so each loop empties its panels, and
// resets windows or flags it changed, before the next case.
class TransferTest : public HubFixture {
 protected:
  TransferTest() {
    // Saving is switched on because many tests compare the stored units.
    hub->noSave = false;
    // A helmet of one cell, needed for the swap test, where the worn helmet covers 2 x 2.
    AddRecord(R"({"itemName":"小头盔","itemType":"头盔","maxCount":1,"width":1,"height":1,
                  "armorData":{"armorValue":10,"maxArmorValue":10,"armorLevel":1}})");
    WatchTips();
  }
  GridInventoryBase& bag() { return *hub->backpackPanel; }
  GridInventoryBase& wh() { return *hub->warehousePanel; }
  // Frees the cells of the rectangle [x0, x1) x [y0, y1).
  void Clear(GridInventoryBase& p, int x0, int x1, int y0, int y1) {
    // An item larger than one cell is removed whole at the first of its cells found, so it frees
    // cells outside the rectangle too if it reaches there.
    for (int x = x0; x < x1; ++x)
      for (int y = y0; y < y1; ++y)
        if (GridItemUI* item = p.ItemAt(x, y)) {
          p.Remove(item);
          engine::Destroy(item->gameObject());
        }
    // The step lets the destroyed objects go before the test continues.
    app.Step();
  }
  // An empty string stands for no tip, which is what the cases without a message expect.
  std::string LastTip() { return tips_.empty() ? std::string() : tips_.back(); }
};

class MatchTransferTest : public MatchHubFixture {};

TEST_F(TransferTest, TheQuickTransferPicksItsTarget) {
  struct Case {
    const char* what;
    // Functions rather than items, because each setup must run in its own round, after the
    // previous one has been emptied.
    std::function<GridItemUI*()> setUp;  // the item transferred
    std::function<GridInventoryBase*()> landsIn;
    const char* tip;
  } cases[] = {
      {"a worn helmet goes to the backpack", [&] { return Put(*hub->helmetSlot, "1级防弹头盔", 1, 0, 0); },
       [&] { return &bag(); }, ""},
      {"a helmet from the backpack is worn", [&] { return Put(bag(), "1级防弹头盔", 1); },
       [&] { return hub->helmetSlot.get(); }, ""},
      {"container loot with a full backpack goes to the safe",
       [&] {
         // With the backpack full the first target refuses, so the item can only land in the
         // second one, the safe.
         Fill(bag());
         return Put(*hub->containerPanel, "金条", 1);
       },
       [&] { return hub->safePanel.get(); }, ""},
      {"container loot with nowhere to go stays",
       [&] {
         Fill(bag());
         Fill(*hub->safePanel);
         return Put(*hub->containerPanel, "金条", 1);
       },
       [&] { return hub->containerPanel.get(); }, "背包和保险箱空间不足"},
      {"backpack loot with no window open stays", [&] { return Put(bag(), "金条", 1); }, [&] { return &bag(); },
       ""},
      {"backpack loot goes to the open warehouse",
       [&] {
         // Without an open window the same item would stay, as the case before shows.
         InventoryController::ShowWindow(hub->warehouseCanvasGroup.get(), true);
         return Put(bag(), "金条", 1);
       },
       [&] { return &wh(); }, ""},
      {"a warehouse item goes to the backpack", [&] { return Put(wh(), "金条", 1); }, [&] { return &bag(); }, ""},
  };
  hub->ReadWarehouse();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Tips of an earlier case would otherwise be taken for this one's.
    tips_.clear();
    GridItemUI* item = c.setUp();
    hub->TransferItem(item);
    EXPECT_EQ(item->currentPanel.get(), c.landsIn());
    EXPECT_TRUE(InventoryController::InAPanel(item));
    EXPECT_EQ(LastTip(), c.tip);
    // Closed again for every case, so the open warehouse does not change the route of the next
    // one.
    InventoryController::ShowWindow(hub->warehouseCanvasGroup.get(), false);
    std::vector<GridInventoryBase*> all = AllPanels();
    all.push_back(hub->containerPanel.get());
    Empty(all);
  }
}

TEST_F(TransferTest, InTheExtractionMatchAWeaponGoesToTheFreeSlot) {
  hub->scene.isExtractionMatch = [] { return true; };
  // The rifle starts in the main slot, so that slot is ruled out as a target and the empty
  // secondary is chosen. This leaves the main slot free for the pistol.
  GridItemUI* rifle = Put(*hub->mainWeaponSlot, "突击步枪", 1, 0, 0);
  hub->TransferItem(rifle);
  EXPECT_EQ(hub->viceWeaponSlot->GetWeaponItem(), rifle) << "a main-slot weapon moves to the empty secondary";
  GridItemUI* pistol = Put(bag(), "制式手枪", 1);
  hub->TransferItem(pistol);
  EXPECT_EQ(hub->mainWeaponSlot->GetWeaponItem(), pistol) << "the first empty slot, main first";
}

TEST_F(TransferTest, AFailedMoveLeavesTheItemAtItsCellAndTurn) {
  GridItemUI* box = Put(bag(), "高级医疗箱", 1, 2, 1);  // 2 x 2
  // The box is square, so setting the turn directly does not change the cells it covers. It only
  // marks a state that the failed move must restore.
  box->rotated = true;
  hub->ReadWarehouse();
  Fill(wh());
  EXPECT_FALSE(hub->TryMoveToPanel(box, &wh()));
  EXPECT_EQ(box->currentPanel.get(), &bag());
  EXPECT_EQ(box->gridPosition, engine::Vector2Int(2, 1));
  EXPECT_TRUE(box->rotated);
  // TryMoveToPanel stays silent; the same refusal through MoveItemToPanel below shows a tip.
  EXPECT_TRUE(tips_.empty());
  hub->MoveItemToPanel(box, &wh());
  EXPECT_EQ(LastTip(), "目标容器空间不足");
  EXPECT_EQ(box->gridPosition, engine::Vector2Int(2, 1));
}

TEST_F(TransferTest, ASwapWithoutRoomForTheWornPieceMovesNeither) {
  GridItemUI* worn = Put(*hub->helmetSlot, "1级防弹头盔", 1, 0, 0);  // 2 x 2
  GridItemUI* small = Put(bag(), "小头盔", 1, 5, 4);                 // 1 x 1
  // With the rest of the backpack full, the small helmet leaves a single free cell at (5, 4), too
  // little for the 2 x 2 helmet coming back. The swap is refused although the small one would fit
  // the slot.
  Fill(bag());
  hub->MoveItemToPanel(small, hub->helmetSlot.get());
  EXPECT_EQ(LastTip(), "原位置空间不足，无法交换");
  EXPECT_EQ(hub->helmetSlot->GetArmorItem(), worn);
  EXPECT_EQ(small->currentPanel.get(), &bag());
  EXPECT_EQ(small->gridPosition, engine::Vector2Int(5, 4));
}

// Four entry points are tried on one item: both moves, the quick transfer and the drop. It must
// still lie at (0, 0) afterwards.
TEST_F(TransferTest, NoMoveStartsOnALockedItemOrDuringAnAmmunitionOperation) {
  hub->ReadWarehouse();
  // The open warehouse gives the quick transfer a target; without it the item would stay for
  // another reason than the guard.
  InventoryController::ShowWindow(hub->warehouseCanvasGroup.get(), true);
  struct Case {
    const char* what;
    bool locked, ammoOperation;
  } cases[] = {{"locked", true, false}, {"loading ammunition", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GridItemUI* item = Put(bag(), "金条", 1, 0, 0);
    item->isLocked = c.locked;
    InventoryController::IsAmmoOperationInProgress = c.ammoOperation;
    EXPECT_FALSE(hub->TryMoveToPanel(item, &wh()));
    hub->MoveItemToPanel(item, &wh());
    hub->TransferItem(item);
    hub->DropItem(item);
    // The flag is static and would block moves in later tests, so it is cleared before the check.
    InventoryController::IsAmmoOperationInProgress = false;
    // Had the drop gone through, this step would let the destruction finish before the cell is
    // checked.
    app.Step();
    EXPECT_EQ(bag().ItemAt(0, 0), item);
    Empty({&bag()});
  }
}

TEST_F(TransferTest, TheOneClickTransferMovesAllOrNothing) {
  hub->ReadWarehouse();
  for (int i = 0; i < 3; ++i) Put(bag(), "古董花瓶", 1);  // 2 x 2 each
  Fill(wh());
  // Four by two cells hold two of the three vases. The third does not fit, so none may move.
  Clear(wh(), 0, 4, 0, 2);
  hub->OneClickTransferAllItems();
  EXPECT_EQ(LastTip(), "仓库空间不足，无法转移所有物品");
  EXPECT_EQ(Held(bag(), "古董花瓶"), 3);
  // Another two by two cells make room for the third vase.
  Clear(wh(), 4, 6, 0, 2);
  // Counted just before the transfer, to show that saving the vases leaves the other stored units
  // unchanged.
  const int boltsStored = StoredUnits("螺丝");
  hub->OneClickTransferAllItems();
  EXPECT_EQ(LastTip(), "成功转移 3 个物品到仓库");
  EXPECT_EQ(Held(wh(), "古董花瓶"), 3);
  EXPECT_EQ(StoredUnits("古董花瓶"), 3);
  EXPECT_EQ(StoredUnits("螺丝"), boltsStored);
}

TEST_F(TransferTest, DroppingDiscardsInTheLobbyAndKeepsTheItemWhenNoPickupCanBeMade) {
  GridItemUI* gold = Put(bag(), "金条", 2);
  // There is no manager yet, so the drop destroys the item without making a pickup.
  hub->DropItem(gold);
  app.Step();
  EXPECT_EQ(Held(bag(), "金条"), 0) << "the lobby's delete area";
  EXPECT_EQ(StoredUnits("金条"), 0);
  // From here on a manager exists but makes no pickup, and DropItem must return before it removes
  // anything.
  app.scene().CreateObject("Drops").AddComponent<DroppedItemManager>();
  GridItemUI* kept = Put(bag(), "金条", 2);
  hub->DropItem(kept);
  app.Step();
  EXPECT_EQ(Held(bag(), "金条"), 2) << "a manager that makes no pickup keeps the item";
  EXPECT_EQ(StoredUnits("金条"), 2);
}

// The cases cover both ends of the clamp and the small stacks: 2 always gives 1, 15 asked of 10
// gives 9, and 0 gives 1. A stack of 3 is the smallest where the request counts, so asking for 2
// gives 2.
TEST_F(TransferTest, ASplitTakesWhatTheStackCanGive) {
  struct Case {
    int count, asked, piece;
  } cases[] = {{2, 5, 1}, {10, 15, 9}, {10, 0, 1}, {10, 4, 4}, {3, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " asked " + std::to_string(c.asked));
    GridItemUI* stack = Put(bag(), "螺丝", c.count, 0, 0);
    // DoSplit works on the hub's current panel and item, which are set here.
    hub->ShowForItem(hub->backpackPanel.get(), stack);
    hub->DoSplit(c.asked);
    GridItemUI* piece = hub->currentItem.get();
    ASSERT_NE(piece, stack);
    EXPECT_EQ(piece->itemData->count, c.piece);
    // The piece and the remaining stack must add up to the old count: 10 asked for 4 leaves 6.
    EXPECT_EQ(stack->itemData->count, c.count - c.piece);
    EXPECT_EQ(StoredUnits("螺丝"), c.count) << "one write: no unit made or lost";
    Empty({&bag()});
  }
}

TEST_F(TransferTest, ASplitWithoutRoomLeavesAPendingPieceAndTheSourceWhole) {
  GridItemUI* stack = Put(bag(), "螺丝", 10, 0, 0);
  // Filled after the stack is placed, so the piece of 4 finds no free cell.
  Fill(bag());
  hub->ShowForItem(hub->backpackPanel.get(), stack);
  hub->DoSplit(4);
  GridItemUI* piece = hub->currentItem.get();
  ASSERT_NE(piece, stack);
  // The piece exists and is selected but has no cell, and the stack of 10 has given nothing yet.
  EXPECT_FALSE(InventoryController::InAPanel(piece));
  EXPECT_EQ(piece->splitFrom.get(), stack);
  EXPECT_EQ(stack->itemData->count, 10);
  EXPECT_EQ(LastTip(), "拆分失败：空间不足");
  // The source is used up meanwhile: the piece is discarded when it lands, never placed.
  bag().Remove(stack);
  engine::Destroy(stack->gameObject());
  app.Step();
  // The landing itself succeeds. Only FinalizeSplit finds the source gone and discards the piece,
  // since there is no stack left to take its units from.
  ASSERT_TRUE(hub->safePanel->AddItem(piece, false));
  hub->safePanel->FinalizeSplit(piece);
  app.Step();
  EXPECT_EQ(Held(*hub->safePanel, "螺丝"), 0);
}

TEST_F(TransferTest, TheSplitDialogOffersOneBelowTheStack) {
  auto& dialog = app.scene().CreateObject("Split");
  hub->splitPanel = dialog;
  hub->splitSlider = dialog.AddComponent<engine::Slider>();
  hub->splitInputField = app.scene().CreateObject("Input").AddComponent<engine::InputField>();
  hub->splitBtn = app.scene().CreateObject("Ok").AddComponent<engine::Button>();
  hub->cancelBtn = app.scene().CreateObject("Cancel").AddComponent<engine::Button>();
  struct Case {
    int count;
    float max;
  } cases[] = {{1, 1}, {2, 1}, {10, 9}};
  // A single unit still gets the range 1 to 1. The same dialog is opened three times, and each
  // opening must put the value and the text back to 1.
  for (const Case& c : cases) {
    hub->ShowSplitPanel(c.count);
    EXPECT_TRUE(dialog.activeSelf());
    EXPECT_EQ(hub->splitSlider->minValue(), 1);
    EXPECT_EQ(hub->splitSlider->maxValue(), c.max) << c.count;
    EXPECT_EQ(hub->splitSlider->value(), 1);
    EXPECT_EQ(hub->splitInputField->text(), "1");
  }
}

// --- Queries ---------------------------------------------------------------------------------

TEST_F(TransferTest, WarehouseConsumptionTakesUnlockedStacksAllOrNothing) {
  hub->ReadWarehouse();
  struct Case {
    const char* what;
    std::vector<std::pair<int, bool>> stacks;  // (count, locked) in item order
    int take;
    bool taken;
    std::vector<int> left;  // counts of the stacks left, in item order
  } cases[] = {
      {"over 3 and 4", {{3, false}, {4, false}}, 5, true, {2}},
      {"only 4 held", {{4, false}}, 5, false, {4}},
      {"a locked stack is never taken", {{3, true}, {4, false}}, 5, false, {3, 4}},
      {"past a locked stack", {{3, true}, {4, false}}, 4, true, {3}},
  };
  // Both methods run through the same table. Taking 5 from 3 and 4 uses up the first stack and
  // leaves 2 in the second. With the 3 locked only 4 are available, so 5 is refused and nothing
  // changes, while 4 empties the second stack.
  for (bool viaRemove : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (viaRemove ? " (remove)" : " (consume)"));
      int x = 0;
      // The stacks go side by side along the top row, which gives them the order the expected
      // counts are listed in.
      for (auto [count, locked] : c.stacks) Put(wh(), "螺丝", count, x++, 0)->isLocked = locked;
      const bool taken = viaRemove ? hub->RemoveItemFromWarehouse("螺丝", c.take) : hub->ConsumeItemInWarehouse("螺丝", c.take);
      EXPECT_EQ(taken, c.taken);
      // Stacks that were used up are looked for only after a step.
      app.Step();
      std::vector<int> left;
      for (GridItemUI* i : wh().Items()) left.push_back(i->itemData->count);
      EXPECT_EQ(left, c.left);
      // Locked units remain in the store, so they belong to the expected total as well.
      int total = 0;
      for (int n : c.left) total += n;
      EXPECT_EQ(StoredUnits("螺丝"), total);
      Empty({&wh()});
    }
  }
}

TEST_F(TransferTest, WarehouseSpaceAndAdds) {
  hub->ReadWarehouse();
  Fill(wh());
  EXPECT_TRUE(hub->CanAddItemDatasToWarehouse({})) << "an empty list fits a full warehouse";
  GridItemData wires = *db->FindByName("电线");  // limit 10
  // With a limit of 10, 25 units need three stacks: 10, 10 and 5. Two free cells are therefore too
  // few and three are enough.
  wires.count = 25;
  struct Case {
    int freeCells;
    bool fits;
  } cases[] = {{2, false}, {3, true}};
  for (const Case& c : cases) {
    // The second round widens the gap in the same row from two cells to three. The refused add
    // before it must have left that gap empty.
    Clear(wh(), 0, c.freeCells, 9, 10);
    EXPECT_EQ(hub->CanAddItemDatasToWarehouse({&wires}), c.fits) << c.freeCells << " free footprints";
    EXPECT_EQ(hub->AddItemToWarehouse("电线", 25), c.fits);
    // A refused add must not leave the 20 units that two cells could have held.
    EXPECT_EQ(Held(wh(), "电线"), c.fits ? 25 : 0) << "all or nothing";
  }
  // A name the database does not know is refused, whatever room there is.
  EXPECT_FALSE(hub->AddItemToWarehouse("没有这个", 1));
}

TEST_F(TransferTest, CarriedAndSellableCounts) {
  hub->ReadWarehouse();
  EXPECT_TRUE(hub->HasItemInBackpackAndSafe("金条", 0)) << "nothing needed";
  EXPECT_FALSE(hub->HasItemInBackpackAndSafe("金条", 1));
  // The locked 2 in the backpack and the 1 in the safe count together, so 3 are there and 4 are
  // not.
  Put(bag(), "金条", 2)->isLocked = true;
  Put(*hub->safePanel, "金条", 1);
  EXPECT_TRUE(hub->HasItemInBackpackAndSafe("金条", 3));
  EXPECT_FALSE(hub->HasItemInBackpackAndSafe("金条", 4));
  EXPECT_TRUE(hub->ConsumeItemInBackpack("金条", 2)) << "locked stacks too";
  // One bar is still in the safe, but this call draws on the backpack alone, which is now empty.
  EXPECT_FALSE(hub->ConsumeItemInBackpack("金条", 1));
  Put(wh(), "螺丝", 4)->isLocked = true;
  Put(wh(), "螺丝", 6);
  Put(wh(), "胶带", 2);
  // The sellable list adds the locked 4 and the free 6 bolts to 10 and leaves out the tape, while
  // the plain count below sees only the 6 that are not locked.
  const auto sellable = hub->GetAllSellableItemsFromWarehouse();
  EXPECT_EQ(sellable, (std::map<std::string, int>{{"螺丝", 10}}));
  EXPECT_EQ(hub->GetItemCountInWarehouse("螺丝"), 6);
  ASSERT_NE(hub->FindItemInWarehouse("螺丝"), nullptr);
  // The locked stack was placed first, so the search must pass over it to reach the free one.
  EXPECT_FALSE(hub->FindItemInWarehouse("螺丝")->isLocked);
}

}  // namespace
}  // namespace game
