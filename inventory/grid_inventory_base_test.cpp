// The grid model: placement, first fit with turning, stacking, pointer drops, capacity, queries,
// consumption, the overflow list and the event order.
#include <gtest/gtest.h>

#include "inventory/grid_test_fixture.h"

namespace game {
namespace {

using engine::Vector2;
using engine::Vector2Int;
using testing::GridFixture;
using testing::WarningLog;

using GridModel = GridFixture;

// Picture draws the grid row by row from the top, with '/' between rows, '.' for a free cell and
// the first letter of the name for a taken one. The 2 x 2 box at (1,1) therefore leaves row 0
// empty and column 0 free.
TEST_F(GridModel, PlaceTestsBoundsAndOccupancy) {
  GridItemUI* box = PlaceNew("Box", 1, 1, 2, 2);
  EXPECT_EQ(Picture(*panel), ".../.BB/.BB");
  EXPECT_EQ(panel->occupiedCellCount(), 4);
  GridItemUI* one = MakeItem("One");
  struct Case {
    int x, y;
    bool can;
  };
  // The single cell is refused at (2,2) because the box holds it, and at the other three places
  // because they lie outside the 3 x 3 grid, where valid indexes run from 0 to 2.
  const std::vector<Case> cases = {{0, 0, true}, {2, 2, false}, {3, 0, false}, {-1, 0, false}, {0, 3, false}};
  for (const auto& c : cases) EXPECT_EQ(panel->CanPlace(one, c.x, c.y), c.can) << c.x << "," << c.y;
  // A move of the box within the grid: its own cells count as free.
  EXPECT_FALSE(panel->CanPlace(box, 0, 0));
  // At (0,0) the box would cover (1,1), which it holds itself, so only the ignoring check lets it
  // move there. At (2,2) it would reach column 3, and ignoring its own cells does not lift the
  // bounds check.
  EXPECT_TRUE(panel->CanPlaceIgnoring(box, 0, 0));
  EXPECT_FALSE(panel->CanPlaceIgnoring(box, 2, 2));
  EXPECT_FALSE(panel->CanPlace(nullptr, 0, 0));
}

TEST_F(GridModel, FirstFitFillsTheTopRowFromTheLeftFirst) {
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(panel->AddItem(MakeItem(std::string(1, static_cast<char>('a' + i)))));
  EXPECT_EQ(Picture(*panel), "abc/de./...");
}

TEST_F(GridModel, FirstFitTurnsARotatableItemIntoTheOnlySpace) {
  auto& narrow = MakePanel(2, 2, 7);
  PlaceNew("X", 0, 0, 1, 2, 1, 1, &narrow);  // only column 1, two cells high, is free
  struct Case {
    bool rotatable, placed, rotatedAfter;
  };
  // The fixed item goes first because its failure leaves the panel as it was for the turnable one.
  // Lying flat, 2 x 1 needs two free columns; turned to 1 x 2 it fills column 1. A failed add must
  // also leave rotated unset.
  for (const Case& c : std::vector<Case>{{false, false, false}, {true, true, true}}) {
    GridItemUI* wide = MakeItem("W", 2, 1, c.rotatable, 1, 1, &narrow);
    EXPECT_EQ(narrow.AddItem(wide), c.placed);
    EXPECT_EQ(wide->rotated, c.rotatedAfter);
    if (c.placed) {
      EXPECT_EQ(wide->gridPosition, Vector2Int(1, 0));
      EXPECT_EQ(Picture(narrow), "XW/XW");
    }
  }
}

TEST_F(GridModel, AddingAViewTakesItOutOfItsOldPanelEvenWhenTheAddFails) {
  auto& full = MakePanel(1, 1, 8);
  PlaceNew("F", 0, 0, 1, 1, 1, 1, &full);
  GridItemUI* item = PlaceNew("M", 0, 0);
  // The item has left its old panel by the time the add is refused, so a caller that wants it back
  // there must place it again itself.
  EXPECT_FALSE(full.AddItem(item));
  EXPECT_EQ(panel->ItemAt(0, 0), nullptr);
  auto& other = MakePanel(2, 1, 9);
  EXPECT_TRUE(other.AddItem(item));
  EXPECT_EQ(item->currentPanel.get(), &other);
}

// Adding records: top-up first, then new stacks by first fit; reports the units placed.
TEST_F(GridModel, AddRecordTopsUpThenPlacesNewStacks) {
  struct Case {
    const char* name;
    int columns, rows;
    std::vector<int> existing;  // stacks of the same item already present, in reading order
    int limit, count;
    std::vector<int> expected;  // stack counts afterwards, in reading order
    int placed;
  };
  // Each row can be worked by hand: in the first, the stack of 7 takes 3, and the remaining 22
  // make new stacks of 10, 10 and 2. In the single-cell grid, 3 of the 5 units are absorbed and
  // the other 2 have nowhere to go, so 3 is reported.
  const std::vector<Case> cases = {
      // 25 into one stack of 7 with limit 10 gives 10, 10, 10 and 2.
      {"top-up then three stacks", 3, 3, {7}, 10, 25, {10, 10, 10, 2}, 25},
      {"limit 1 makes single stacks", 3, 3, {}, 1, 3, {1, 1, 1}, 3},
      {"count 0 counts as 1", 3, 3, {}, 5, 0, {1}, 1},
      {"absorbed units stay when no stack fits", 1, 1, {7}, 10, 5, {10}, 3},
      {"partial new stacks", 2, 1, {}, 10, 25, {10, 10}, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& p = MakePanel(c.columns, c.rows, 100);
    for (int n : c.existing) p.AddItem(MakeItem("Ammo", 1, 1, true, c.limit, n, &p));
    GridItemData data;
    data.SetItemName("AMMO ");  // matched by normalised name
    data.maxCount = c.limit;
    data.count = c.count;
    // The count is asked for before the add, since the add fills the very space being measured.
    // Both must give the same number, so CountAddable has to follow the same top-up and first-fit
    // rules as AddItem.
    EXPECT_EQ(p.CountAddable(&data), c.placed);
    EXPECT_EQ(p.AddItem(&data), c.placed);
    EXPECT_EQ(data.count, c.count);  // the record passed in is never changed
    std::vector<int> counts;
    // Rows form the outer loop to give reading order, and an item is counted only at its top-left
    // cell, so one that covers several cells would still appear once.
    for (int y = 0; y < p.rows(); ++y)
      for (int x = 0; x < p.columns(); ++x)
        if (GridItemUI* item = p.ItemAt(x, y); item && item->gridPosition == Vector2Int(x, y))
          counts.push_back(item->itemData->count);
    EXPECT_EQ(counts, c.expected);
    // Destruction is carried out when the frame is stepped, so the step clears this case's panel
    // before the next one is made.
    engine::Destroy(p.gameObject());
    app.Step(1);
  }
}

TEST_F(GridModel, AddByNameUsesTheTableOrABasicRecord) {
  EXPECT_EQ(panel->AddItem("ammo", 15), 15);  // the table's limit of 10
  EXPECT_EQ(CountsInReadingOrder(*panel, "Ammo"), (std::vector<int>{10, 5}));
  // An unknown name still gets a record here, and with limit 1 the three units take three cells.
  // AddItemByName differs: it adds nothing for a name it does not know.
  EXPECT_EQ(panel->AddItem("Mystery", 3), 3);  // unknown: a basic record, limit 1
  EXPECT_EQ(CountsInReadingOrder(*panel, "Mystery"), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(panel->AddItem("AP Ammo"), 5);  // the definition's own count
  EXPECT_EQ(panel->AddItemByName("Nope"), 0);
  EXPECT_EQ(panel->AddItem("", 2), 0);
  // The name is compared without regard to case or outer spaces, but as a whole: 10 + 5 gives 15,
  // and the 5 units of AP Ammo are not included.
  EXPECT_EQ(panel->GetItemTotalCount(" AMMO"), 15);
}

TEST_F(GridModel, StackingUpToTheTargetsLimit) {
  struct Case {
    int target, source;
    bool usedUp;
    int targetAfter, sourceAfter;
  };
  // In the second row 7 + 8 is 15, so the target stops at 10 and the source keeps 5. In the last
  // row a count of 0 is treated as 1 on both sides, which gives 2.
  for (const Case& c : std::vector<Case>{{7, 3, true, 10, 0}, {7, 8, false, 10, 5}, {0, 0, true, 2, 0}}) {
    GridItemUI* target = PlaceNew("Ammo", 0, 0, 1, 1, 10, c.target);
    GridItemUI* source = MakeItem("ammo", 1, 1, true, 10, c.source);
    EXPECT_EQ(panel->TryStack(target, source), c.usedUp);
    EXPECT_EQ(target->itemData->count, c.targetAfter);
    EXPECT_EQ(source->gameObject().destroyRequested(), c.usedUp);
    // The count left in the source matters only while the source survives; a used-up one is
    // already marked for destruction.
    if (!c.usedUp) {
      EXPECT_EQ(source->itemData->count, c.sourceAfter);
    }
    // The target is taken off so that the next round can place its own at (0,0).
    panel->Remove(target);
    app.Step(1);
  }
  GridItemUI* single = PlaceNew("Rifle", 0, 0);  // limit 1 never stacks
  EXPECT_FALSE(panel->TryStack(single, MakeItem("Rifle")));
}

// The source sits in the grid when it is merged. Its view lives on until the frame ends, so
// TryStack itself must release the cell; no frame is stepped before the checks.
TEST_F(GridModel, AStackMergedAwayLeavesItsCellsAtOnce) {
  GridItemUI* target = PlaceNew("Ammo", 0, 0, 1, 1, 10, 2);
  GridItemUI* source = PlaceNew("Ammo", 2, 2, 1, 1, 10, 3);
  EXPECT_TRUE(panel->TryStack(target, source));
  EXPECT_EQ(panel->ItemAt(2, 2), nullptr);
  EXPECT_EQ(panel->occupiedCellCount(), 1);
}

TEST_F(GridModel, ScreenToGridCellsGapsAndEdges) {
  // 3 x 3 cells of 64 with gaps of 4: the grid is 200 across; a gap belongs to the cell before it.
  struct Case {
    Vector2 point;
    Vector2Int cell;
  };
  // Cells repeat every 68 units (64 plus the gap of 4), so 66 still belongs to column 0 and 68
  // starts column 1. The far edge at 200 counts as inside, while 200.5 gives (-1,-1).
  const std::vector<Case> cases = {
      {{0, 0}, {0, 0}},     {{63.9f, 10}, {0, 0}}, {{66, 10}, {0, 0}},       {{68, 10}, {1, 0}},
      {{136, 140}, {2, 2}}, {{200, 200}, {2, 2}},  {{200.5f, 10}, {-1, -1}}, {{-0.5f, 10}, {-1, -1}},
      {{10, -1}, {-1, -1}}, {{10, 201}, {-1, -1}},
  };
  for (const auto& c : cases) EXPECT_EQ(panel->ScreenToGrid(c.point), c.cell) << c.point.x << "," << c.point.y;
  panel->spacing = {0, 0};  // without gaps the far edge would be one past the last cell
  panel->cellSize = {10, 10};
  EXPECT_EQ(panel->ScreenToGrid({30, 30}), Vector2Int(2, 2));
  // The pointer is over cell (2,2), but a 2 x 2 item can start no further than 3 - 2 = 1 on each
  // axis.
  EXPECT_EQ(panel->ScreenToGridClamped({25, 25}, {2, 2}), Vector2Int(1, 1));
  // An item 4 wide in 3 columns gives 3 - 4 = -1 for x. The result is not raised to 0, so a caller
  // must be ready for a negative cell.
  EXPECT_EQ(panel->ScreenToGridClamped({25, 5}, {4, 1}), Vector2Int(-1, 0));
}

struct OffsetView : GridPanelView {
  bool fail = false;
  int drops = 0;
  std::optional<Vector2> ScreenToGridSpace(GridInventoryBase&, Vector2 screen) override {
    if (fail) return std::nullopt;
    return Vector2{screen.x - 100, 500 - screen.y};  // grid's top-left at (100, 500), y up on screen
  }
  void PlayDropSound(GridInventoryBase&) override { ++drops; }
};

TEST_F(GridModel, TheViewConvertsScreenPointsIntoGridSpace) {
  auto& v = panel->gameObject().AddComponent<OffsetView>();
  panel->view = &v;
  // The screen point becomes (70, 140) in grid space. With a step of 68 that is column 1 and row
  // 2.
  EXPECT_EQ(panel->ScreenToGrid({100 + 70, 500 - 140}), Vector2Int(1, 2));
  v.fail = true;
  // The same screen point as before, so only the failed conversion can account for the result: it
  // is reported like a point outside the grid.
  EXPECT_EQ(panel->ScreenToGrid({170, 360}), Vector2Int(-1, -1));
}

// Pointer positions at the centre of a cell, in grid space (no view).
Vector2 CellCentre(int x, int y) { return {x * 68.0f + 32, y * 68.0f + 32}; }

TEST_F(GridModel, DropMergesWithTheStackUnderThePointer) {
  GridItemUI* target = PlaceNew("Ammo", 1, 1, 1, 1, 10, 7);
  GridItemUI* small = MakeItem("Ammo", 1, 1, true, 10, 3);
  EXPECT_TRUE(panel->TryPlaceAtPointer(small, CellCentre(1, 1)));
  EXPECT_EQ(target->itemData->count, 10);
  EXPECT_TRUE(small->gameObject().destroyRequested());
  // The rest of a bigger stack must lie under the pointer, which the full stack holds: the drop
  // reports failure and the drag takes the rest back.
  GridItemUI* big = MakeItem("Ammo", 1, 1, true, 10, 8);
  target->itemData->count = 7;
  // False does not mean that nothing happened: 7 + 8 fills the target to 10, and the 3 units moved
  // stay there. The caller must go on with the reduced source of 5, which is why its view must not
  // be destroyed.
  EXPECT_FALSE(panel->TryPlaceAtPointer(big, CellCentre(1, 1)));
  EXPECT_EQ(target->itemData->count, 10);
  EXPECT_EQ(big->itemData->count, 5);
  EXPECT_FALSE(big->gameObject().destroyRequested());
}

TEST_F(GridModel, DropPlacesTheTopLeftUnderThePointerOrTheNearestFreeSpot) {
  struct Case {
    const char* name;
    const char* before;  // 'x' cells are taken
    int w, h;
    Vector2Int pointer;
    bool placed;
    Vector2Int at;
    bool rotated;
  };
  // The pointer's cell is tried as the top-left first. In the tie row that would need row 2, which
  // is taken; (0,0) and (1,0) both cover the pointer, and the earlier one wins. In the wide row
  // only column 1 is free, so the 2 x 1 item is turned and starts at (1,0), one cell above the
  // pointer. An item that is not placed keeps (-1,-1).
  const std::vector<Case> cases = {
      {"top-left under the pointer", "..../..../..../....", 2, 2, {1, 1}, true, {1, 1}, false},
      {"moved left and up at the edge", "..../..../..../....", 2, 2, {3, 3}, true, {2, 2}, false},
      {"pointer over the lower-right of the only free 2x2", "xxxx/x..x/x..x/xxxx", 2, 2, {2, 2}, true, {1, 1}, false},
      {"tie: the first in x-then-y order", "..../..../xxxx/xxxx", 2, 2, {1, 1}, true, {0, 0}, false},
      {"turned when only the turn fits", "x.xx/x.xx/xxxx/xxxx", 1, 2, {1, 0}, true, {1, 0}, false},
      {"turned when only the turn fits (wide)", "x.xx/x.xx/xxxx/xxxx", 2, 1, {1, 1}, true, {1, 0}, true},
      {"no room near the pointer", "xxxx/xx.x/xxxx/xxxx", 2, 1, {2, 1}, false, {-1, -1}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& p = MakePanel(4, 4, 200);
    // Each row of the picture takes five characters, four cells and a slash, so index 8 is x 3, y
    // 1. The slash falls on x 4 and is skipped because it is not an 'x'.
    for (int i = 0; c.before[i]; ++i) {
      const int x = i % 5, y = i / 5;
      if (c.before[i] == 'x') PlaceNew("x", x, y, 1, 1, 1, 1, &p);
    }
    GridItemUI* item = MakeItem("I", c.w, c.h, true, 1, 1, &p);
    EXPECT_EQ(p.TryPlaceAtPointer(item, CellCentre(c.pointer.x, c.pointer.y)), c.placed);
    EXPECT_EQ(item->gridPosition, c.at);
    EXPECT_EQ(item->rotated, c.rotated);
    engine::Destroy(p.gameObject());
    app.Step(1);
  }
}

TEST_F(GridModel, DropsThatFailAtOnce) {
  auto& tall = MakePanel(3, 4, 300);
  GridItemUI* wide = MakeItem("W", 4, 1, true, 1, 1, &tall);  // turned it would fit, but is never tried
  EXPECT_FALSE(tall.TryPlaceAtPointer(wide, CellCentre(1, 1)));
  EXPECT_FALSE(wide->rotated);
  // A single cell would fit anywhere in this empty grid, but a pointer outside it is refused and
  // not moved to the nearest cell.
  EXPECT_FALSE(tall.TryPlaceAtPointer(MakeItem("O", 1, 1, true, 1, 1, &tall), {-10, 10}));
  // The grid is still empty and the pointer is over a free cell, so the lock alone causes the
  // refusal.
  GridItemUI* locked = MakeItem("L", 1, 1, true, 1, 1, &tall);
  locked->isLocked = true;
  EXPECT_FALSE(tall.TryPlaceAtPointer(locked, CellCentre(0, 0)));
  EXPECT_EQ(tall.occupiedCellCount(), 0);
}

// While a split is pending, the source keeps its full count and the piece records how much it will
// take. The source pays only when the piece is placed, so an abandoned drag has nothing to give
// back.
TEST_F(GridModel, DropSettlesAPendingSplit) {
  GridItemUI* source = PlaceNew("Ammo", 0, 0, 1, 1, 10, 10);
  auto& v = panel->gameObject().AddComponent<OffsetView>();
  panel->view = &v;
  struct Case {
    int take, sourceAfter;
    bool sourceGone;
  };
  // The rounds share one source, so their order matters: 10 - 4 leaves 6, and taking 6 then
  // empties it, which destroys the source and frees its cell.
  for (const Case& c : std::vector<Case>{{4, 6, false}, {6, 0, true}}) {
    GridItemUI* piece = MakeItem("Ammo", 1, 1, true, 10, c.take);
    piece->splitFrom = source;
    piece->splitTake = c.take;
    // The view's grid space: screen (100 + x, 500 - y).
    const Vector2 at = CellCentre(2, 2);
    EXPECT_TRUE(panel->TryPlaceAtPointer(piece, {100 + at.x, 500 - at.y}));
    EXPECT_EQ(source->itemData->count, c.sourceAfter);
    EXPECT_EQ(source->gameObject().destroyRequested(), c.sourceGone);
    // The split link must be cleared once it is settled, or a later move of the same piece could
    // charge the source again.
    EXPECT_EQ(piece->splitFrom.get(), nullptr);
    EXPECT_EQ(piece->splitTake, 0);
    // This frees (2,2); otherwise the second piece would land on the first and merge with it.
    panel->Remove(piece);
  }
  EXPECT_EQ(panel->ItemAt(0, 0), nullptr);
  EXPECT_EQ(v.drops, 2);  // one drop sound per drop
}

TEST_F(GridModel, ConsumeTakesStacksInReadingOrder) {
  // Column order would meet (0,1) first; reading order meets (1,0) first.
  struct Case {
    int amount;
    bool whole;
    std::vector<int> left;  // reading order
  };
  // For 8 units, the 5 at (1,0) go first and 3 come from the 6 at (0,1), leaving 3 and 5. Asking
  // for 20 when 16 are present returns false but still uses up all 16, so a caller that wants all
  // or nothing must check the total first.
  for (const Case& c : std::vector<Case>{{8, true, {3, 5}}, {5, true, {6, 5}}, {16, true, {}}, {20, false, {}}}) {
    auto& p = MakePanel(3, 3, 400);
    PlaceNew("Ammo", 1, 0, 1, 1, 10, 5, &p);
    PlaceNew("Ammo", 0, 1, 1, 1, 10, 6, &p);
    PlaceNew("Ammo", 2, 1, 1, 1, 10, 5, &p);
    PlaceNew("Bolt", 0, 2, 1, 1, 20, 9, &p);
    EXPECT_EQ(p.ConsumeItem(" ammo", c.amount), c.whole) << c.amount;
    EXPECT_EQ(CountsInReadingOrder(p, "Ammo"), c.left) << c.amount;
    EXPECT_EQ(p.GetItemTotalCount("Bolt"), 9);
    engine::Destroy(p.gameObject());
    app.Step(1);
  }
  // An amount of 0 is reported as a failure, although nothing would be lacking.
  EXPECT_FALSE(panel->ConsumeItem("Ammo", 0));
  EXPECT_FALSE(panel->ConsumeItem("", 1));
}

TEST_F(GridModel, CachesListEachItemOnceInColumnOrder) {
  GridItemUI* box = PlaceNew("Box", 1, 0, 2, 2);
  GridItemUI* a = PlaceNew("A", 0, 2);
  GridItemUI* b = PlaceNew("B", 0, 1);
  // The type is written straight into the record, which the panel cannot notice, so the cache has
  // to be invalidated by hand before asking by type. Remove, further down, refreshes the lists by
  // itself.
  box->itemData->itemType = ItemType::头盔;
  panel->InvalidateItemsCache();
  // Columns are walked from the left and each from the top: column 0 gives b at (0,1) and then a
  // at (0,2), and column 1 gives the box, listed once despite its four cells.
  EXPECT_EQ(panel->Items(), (std::vector<GridItemUI*>{b, a, box}));
  EXPECT_EQ(panel->Items(ItemType::头盔), (std::vector<GridItemUI*>{box}));
  EXPECT_TRUE(panel->Items(ItemType::钥匙).empty());
  EXPECT_EQ(panel->FindItemsByName("A"), (std::vector<GridItemUI*>{a}));
  EXPECT_TRUE(panel->FindItemsByName("a").empty());  // exact names
  panel->Remove(a);
  EXPECT_EQ(panel->Items(), (std::vector<GridItemUI*>{b, box}));
  EXPECT_TRUE(panel->FindItemsByName("A").empty());
}

TEST_F(GridModel, ListenersSeeTheNewContentAndEventsComeInOrder) {
  std::vector<std::string> events;
  // The listeners query the panel from inside the event. If its lists were still stale, a suffix
  // such as " unseen" or " still listed" would enter the log and the final comparison would fail.
  auto added = panel->OnItemAdded.Subscribe([&](GridItemUI& i) {
    events.push_back("added " + i.itemData->itemName() + (panel->Items().size() ? "" : " unseen"));
  });
  auto removed = panel->OnItemRemoved.Subscribe([&](GridItemUI& i) {
    bool listed = std::find(panel->Items().begin(), panel->Items().end(), &i) != panel->Items().end();
    events.push_back("removed " + i.itemData->itemName() + (listed ? " still listed" : ""));
  });
  auto updated = panel->OnItemUpdated.Subscribe(
      [&](GridItemUI& i) { events.push_back("updated " + std::to_string(i.itemData->count)); });
  auto changed = panel->OnContentChanged.Subscribe([&] { events.push_back("changed"); });

  GridItemUI* stack = PlaceNew("Ammo", 0, 0, 1, 1, 10, 8);
  GridItemData more;
  more.SetItemName("Ammo");
  more.maxCount = 10;
  more.count = 5;
  // The stack of 8 takes 2 of the 5 units, and the other 3 form a new stack. Consuming 11 then
  // uses up the 10 and takes 1 from the 3, which leaves 2.
  panel->AddItem(&more);
  panel->ConsumeItem("Ammo", 11);
  // The stack has already left the grid through ConsumeItem, and the expected list ends before
  // this call: removing an item that is not there raises no event.
  panel->Remove(stack);
  // A count that changes without an item entering or leaving raises only the update: nothing
  // follows "updated 2".
  const std::vector<std::string> expected = {
      "added Ammo",   "changed",                  // Place
      "updated 10",   "added Ammo", "changed",    // AddItem(record): top-up, then the new stack
      "removed Ammo", "changed",    "updated 2",  // ConsumeItem: the used-up stack, then the partial one
  };
  EXPECT_EQ(events, expected);
}

TEST_F(GridModel, GrowingKeepsCellsAndShrinkingNeverDestroys) {
  PlaceNew("A", 0, 0);
  PlaceNew("Box", 1, 1, 2, 2);
  PlaceNew("C", 2, 0);
  EXPECT_TRUE(panel->SetCapacity(4, 4));
  EXPECT_EQ(Picture(*panel), "A.C./.BB./.BB./....");
  WarningLog warnings;
  // A stays at (0,0). C stood in column 2, now cut off, and moves to (1,0); the 2 x 2 box would
  // need all four cells, so it waits in the overflow list with a warning.
  EXPECT_TRUE(panel->SetCapacity(2, 2));  // C moves by first fit, the box fits nowhere
  EXPECT_EQ(Picture(*panel), "AC/..");
  ASSERT_EQ(panel->OverflowItems().size(), 1u);
  EXPECT_EQ(panel->OverflowItems()[0]->itemData->itemName(), "Box");
  EXPECT_TRUE(warnings.Contains("Box"));
  EXPECT_FALSE(panel->SetCapacity(0, 3));
  // The upper limit is held for each axis, so a width of 3 does not help when the height is one
  // too many. A refused size leaves the grid as it was.
  EXPECT_FALSE(panel->SetCapacity(3, panel->maxCapacity.y + 1));
  EXPECT_EQ(panel->columns(), 2);
  // Room made: the waiting box goes in at the end of the frame.
  panel->Remove(panel->ItemAt(1, 0));
  panel->Remove(panel->ItemAt(0, 0));
  // Removing items does not bring the box back at once; the retry waits for the frame step, so
  // code that removes and then places in the same frame still finds the cells free.
  EXPECT_EQ(panel->OverflowItems().size(), 1u);
  app.Step(1);
  EXPECT_TRUE(panel->OverflowItems().empty());
  EXPECT_EQ(Picture(*panel), "BB/BB");
}

TEST_F(GridModel, HasEnoughSpaceByFirstFitWithTurning) {
  struct Case {
    std::vector<Vector2Int> sizes;
    bool rotatable, fits;
  };
  // The grid is 3 x 3. The third row fills it exactly: 2 x 2 at (0,0), 1 x 3 in column 2 and 2 x 1
  // below the square. In the fifth, 2 x 3 leaves a single column, which 3 x 1 could use only if
  // turned. The eighth adds up to 9 cells yet fails without turning, so a comparison of areas is
  // not enough.
  const std::vector<Case> cases = {
      {{{3, 3}}, true, true},
      {{{3, 3}, {1, 1}}, true, false},
      {{{2, 2}, {1, 3}, {2, 1}}, true, true},
      {{{4, 1}}, true, false},
      {{{2, 3}, {3, 1}}, false, false},
      {{{2, 3}, {1, 3}}, false, true},
      {{{2, 2}, {1, 2}, {3, 1}}, true, true},
      {{{2, 2}, {2, 1}, {3, 1}}, false, false},
      {{}, true, true},
  };
  PlaceNew("Z", 0, 0, 3, 3);  // the panel's own content plays no part
  for (const auto& c : cases) {
    std::vector<GridItemUI*> items;
    for (auto s : c.sizes) items.push_back(MakeItem("I", s.x, s.y, c.rotatable));
    EXPECT_EQ(panel->HasEnoughSpace(items), c.fits) << items.size();
  }
}

TEST_F(GridModel, ValidateNoOverlapFindsABrokenFootprint) {
  GridItemUI* box = PlaceNew("Box", 0, 0, 2, 2);
  PlaceNew("A", 2, 2);
  EXPECT_TRUE(panel->ValidateNoOverlap());
  WarningLog warnings;
  // Only the recorded position is moved, not the cells. The footprint from (1,0) now includes
  // (2,0), which the box does not hold, and that is the cell named in the warning.
  box->gridPosition = {1, 0};  // the cells say (0, 0)
  EXPECT_FALSE(panel->ValidateNoOverlap());
  // The test matches this log text literally, so a change to the message must be made here too.
  EXPECT_TRUE(warnings.Contains("[AutoArrange] 物品 Box 的位置不连续: 期望 (2, 0), 但不在占用列表中"));
}

TEST_F(GridModel, AViewDestroyedInTheGridGivesItsCellsBack) {
  GridItemUI* box = PlaceNew("Box", 1, 1, 2, 2);
  // The view is destroyed without a call to Remove first. The panel must still drop it from its
  // cells and its lists, or they would refer to a view that no longer exists.
  engine::Destroy(box->gameObject());
  app.Step(1);
  EXPECT_EQ(panel->occupiedCellCount(), 0);
  EXPECT_TRUE(panel->Items().empty());
  EXPECT_TRUE(panel->CanPlace(MakeItem("Box", 2, 2), 1, 1));
}

TEST_F(GridModel, StackKeysAndStackability) {
  GridItemData a, b;
  a.SetItemName(" Ammo");
  b.SetItemName("AMMO");
  a.maxCount = b.maxCount = 10;
  EXPECT_TRUE(GridInventoryBase::CanStack(&a, &b));
  EXPECT_EQ(GridInventoryBase::GetStackKey(&a), "name:ammo");
  // The names still match, so the limit alone decides: one side with limit 1 is enough to rule out
  // stacking.
  b.maxCount = 1;
  EXPECT_FALSE(GridInventoryBase::CanStack(&a, &b));
  b.SetItemName("");
  EXPECT_FALSE(GridInventoryBase::GetStackKey(&b));
  EXPECT_FALSE(GridInventoryBase::CanStack(&a, nullptr));
}

}  // namespace
}  // namespace game
