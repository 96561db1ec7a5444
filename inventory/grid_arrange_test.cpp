// Auto-arrange: the pure packing search, the arrange order, consolidation, and the routine
// (worker packing, 25 placements per frame, restore on failure or stop, one arrange at a time).
#include "inventory/grid_arrange.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/core/time.h"
#include "engine/platform/prefs.h"
#include "inventory/grid_test_fixture.h"

namespace game {
namespace {

using engine::Prefs;
using engine::Vector2Int;
using testing::GridFixture;

// Each row gives the grid size, the locked rectangles and the size triples, then the expected
// placements, or nullopt where the search must fail as a whole.
TEST(RunArrangeSimulation, FirstFitWithTurningAndNoPartialResult) {
  using P = ArrangePlacement;
  struct Case {
    const char* name;
    ArrangeSimInput input;
    std::optional<std::vector<P>> expected;
  };
  // Two rows traced: in the turned case the 3 x 1 item is wider than 2 columns, so it stands in
  // column 0 and the 1 x 2 item takes column 1. In the clipped case the locked rectangles leave
  // only the corners (2, 2) and (0, 0) marked, so the 2 x 2 item cannot start at (0, 0) and moves
  // one column right.
  const std::vector<Case> cases = {
      {"nothing to move", {3, 3, std::nullopt, {}}, std::vector<P>{}},
      {"rows from the top, columns from the left",
       {3, 3, std::nullopt, {2, 2, 1, 1, 1, 1, 1, 1, 1}},
       std::vector<P>{{0, 0, 0, false}, {1, 2, 0, false}, {2, 2, 1, false}}},
      {"around locked cells",
       {3, 3, std::vector<int32_t>{0, 0, 2, 2}, {1, 1, 1, 2, 1, 1}},
       std::vector<P>{{0, 2, 0, false}, {1, 0, 2, false}}},
      {"turned only when upright fails",
       {2, 3, std::nullopt, {3, 1, 1, 1, 2, 1}},
       std::vector<P>{{0, 0, 0, true}, {1, 1, 0, false}}},
      {"a non-rotatable misfit fails the whole search", {2, 3, std::nullopt, {1, 1, 1, 3, 1, 0}}, std::nullopt},
      {"no partial result", {3, 3, std::nullopt, {1, 1, 1, 4, 4, 1}}, std::nullopt},
      {"a locked rect without height marks nothing",
       {3, 3, std::vector<int32_t>{0, 0, 3, 0}, {3, 3, 0}},
       std::vector<P>{{0, 0, 0, false}}},
      {"locked rects are clipped to the grid",
       {3, 3, std::vector<int32_t>{2, 2, 5, 5, -1, -1, 2, 2}, {2, 2, 0}},
       std::vector<P>{{0, 1, 0, false}}},
      {"an empty footprint fits at the first cell",
       {1, 1, std::vector<int32_t>{0, 0, 1, 1}, {0, 0, 0, -2, 1, 0}},
       std::vector<P>{{0, 0, 0, false}, {1, 0, 0, false}}},
      {"a trailing partial size is ignored", {2, 2, std::nullopt, {1, 1, 0, 5}}, std::vector<P>{{0, 0, 0, false}}},
      {"a negative grid has no cells", {-4, 3, std::nullopt, {1, 1, 1}}, std::nullopt},
      {"an absurd grid is refused", {1 << 16, 1 << 16, std::nullopt, {}}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(RunArrangeSimulation(c.input), c.expected) << c.name;
}

// Index 3 leads the four keys of area 6 by its side of 6. Indices 4 and 1 share database index 3,
// so the count of 4 goes before the count of 1, and index 0 with database index 7 follows. Index 2
// has the lowest database index and the highest count, yet its area of 4 keeps it behind them.
TEST(ArrangeOrder, AreaThenLongestSideThenDatabaseIndexThenCount) {
  // 2x3 (database 7), 3x2 (database 3, two counts), 1x6 (database 9), 2x2 (database 0).
  const std::vector<ArrangeSortKey> keys = {{6, 3, 7, 1}, {6, 3, 3, 1}, {4, 2, 0, 9},
                                            {6, 6, 9, 1}, {6, 3, 3, 4}, {1, 1, 0, 1}};
  EXPECT_EQ(ArrangeOrder(keys), (std::vector<size_t>{3, 4, 1, 0, 2, 5}));
}

class Arrange : public GridFixture {
 protected:
  // Adds `count` distinct 1 x 1 items, filling the grid from its last cell backwards.
  void FillBackwards(GridInventoryBase& p, int count) {
    // Cells are numbered x + columns * y. In an 8 x 10 panel, 60 items take cells 79 down to 20,
    // which leaves the first two rows and half of the third empty, so an arrange has to move
    // items.
    int cell = p.columns() * p.rows() - 1;
    for (int i = 0; i < count; ++i, --cell)
      PlaceNew("i" + std::to_string(i), cell % p.columns(), cell / p.columns(), 1, 1, 1, 1, &p);
  }
  // Waits on the flag that all panels share, so it covers an arrange started on any of them. Tests
  // assert the result, so a wait that does not succeed fails there.
  bool Finish() {
    return StepUntil([] { return !GridInventoryBase::IsArrangeInProgress(); });
  }
  // Returns the raw stored text, so comparing two reads shows whether a save has changed it.
  // Panels with the same inventory ID share the entry.
  std::string Saved(int id) { return Prefs::GetString("GridInventory_" + std::to_string(id)); }
};

// Counts the sound calls. The routine makes the call after its first frame wait and before it
// looks for movable items, so one call is expected even when nothing can move.
struct RecordingView : GridPanelView {
  int sortedOut = 0;
  void PlaySortedOutSound(GridInventoryBase&) override { ++sortedOut; }
};

TEST_F(Arrange, ConsolidationFillsStacksNearTheTopLeftAndNeverLosesUnits) {
  struct Stack {
    Vector2Int cell;
    int count;
  };
  struct Case {
    const char* name;
    int columns, rows;
    std::vector<Stack> stacks;
    std::vector<int> expected;  // reading order
  };
  // The first row totals 21 units, which at a limit of 10 gives two full stacks and a rest of 1.
  // The last two rows both total 23: with a free cell the extra 3 become a new stack, and in the
  // full 2 x 1 panel they are added to the last stack, making 13.
  const std::vector<Case> cases = {
      {"7, 5, 9 at limit 10", 3, 3, {{{0, 0}, 7}, {{1, 1}, 5}, {{0, 2}, 9}}, {10, 10, 1}},
      {"an exact multiple frees a stack", 3, 3, {{{2, 0}, 6}, {{0, 1}, 4}, {{1, 1}, 10}}, {10, 10}},
      {"stacks above the limit spill into a new one", 3, 3, {{{0, 0}, 15}, {{1, 0}, 8}}, {10, 10, 3}},
      {"without room the rest stays on the last stack", 2, 1, {{{0, 0}, 15}, {{1, 0}, 8}}, {10, 13}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& p = MakePanel(c.columns, c.rows, 500);
    for (const auto& s : c.stacks) PlaceNew("Ammo", s.cell.x, s.cell.y, 1, 1, 10, s.count, &p);
    GridItemUI* locked = nullptr;
    // Only the 3 x 3 panels have room for a locked stack; in the 2 x 1 panel the two stacks
    // already fill every cell.
    if (c.columns * c.rows > 4) {
      locked = PlaceNew("Ammo", 2, 2, 1, 1, 10, 4, &p);  // locked stacks stay out of it
      locked->isLocked = true;
    }
    p.ConsolidateStacks();
    auto counts = CountsInReadingOrder(p, "Ammo");
    if (locked) {
      EXPECT_EQ(locked->itemData->count, 4);
      // The locked stack sits at (2, 2), the last cell in reading order, so its count is the last
      // one and is dropped before comparing.
      counts.pop_back();
    }
    EXPECT_EQ(counts, c.expected);
    engine::Destroy(p.gameObject());
    app.Step(1);
  }
}

TEST_F(Arrange, SortsBiggestFirstByTheDatabaseAndPacksAroundLockedItems) {
  auto& p = MakePanel(6, 6, 8);
  auto& view = p.gameObject().AddComponent<RecordingView>();
  p.view = &view;
  auto place = [&](const char* name, int x, int y, bool rotated = false) {
    GridItemUI* item = MakeFromTable(name, -1, &p);
    item->rotated = rotated;
    EXPECT_TRUE(p.Place(item, x, y)) << name;
    return item;
  };
  place("Box", 0, 0);
  place("Wide", 2, 0);
  place("Tall", 0, 2);
  place("Pole", 0, 5, /*rotated=*/true);
  GridItemUI* locked = place("Medkit", 5, 3);
  locked->isLocked = true;
  ASSERT_EQ(Picture(p), "BBWWW./BBWWW./TT..../TT...M/TT..../PPPPPP");
  ASSERT_TRUE(p.AutoArrange());
  ASSERT_TRUE(Finish());
  // 1x6 first (longest side), then 2x3 and 3x2 in table order, then the 2x2; the locked medkit stays.
  EXPECT_EQ(Picture(p), "PTTWWW/PTTWWW/PTTBB./P..BBM/P...../P.....");
  // The pole began turned. The search works from unrotated sizes and tries upright first, so the
  // arrange must also clear the old flag.
  EXPECT_FALSE(p.ItemAt(0, 0)->rotated);
  EXPECT_EQ(view.sortedOut, 1);
  EXPECT_TRUE(p.ValidateNoOverlap());
}

// The bar has the larger area and goes first. Three cells wide, it cannot lie in 2 columns, so it
// stands in column 0 and pushes the single cell item to column 1.
TEST_F(Arrange, AnItemThatFitsOnlyTurnedIsTurned) {
  auto& p = MakePanel(2, 3, 9);
  GridItemUI* bar = MakeItem("P", 3, 1, true, 1, 1, &p);
  bar->rotated = true;
  ASSERT_TRUE(p.Place(bar, 1, 0));
  PlaceNew("a", 0, 0, 1, 1, 1, 1, &p);
  ASSERT_TRUE(p.AutoArrange());
  ASSERT_TRUE(Finish());
  EXPECT_EQ(Picture(p), "Pa/P./P.");
  EXPECT_TRUE(bar->rotated);
}

TEST_F(Arrange, ANonRotatableMisfitFailsWithTheMessageAndMovesNothing) {
  auto& p = MakePanel(2, 3, 9);
  auto& overlay = app.scene().CreateObject("Overlay");
  overlay.SetActive(false);
  p.underOrganizationPanel = &overlay;
  std::vector<std::string> messages;
  auto token = hub->OnMessageShown.Subscribe([&](const std::string& m) { messages.push_back(m); });
  GridItemUI* bar = MakeItem("P", 3, 1, /*rotatable=*/false, 1, 1, &p);
  bar->rotated = true;  // saved turned, though its record says it may not turn
  ASSERT_TRUE(p.Place(bar, 0, 0));
  PlaceNew("a", 1, 2, 1, 1, 1, 1, &p);
  const std::string before = Picture(p);
  // True only means that the arrange has started. The failure comes later, through the message,
  // once the search has found no room for a bar 3 wide in 2 columns.
  ASSERT_TRUE(p.AutoArrange());
  EXPECT_TRUE(overlay.activeSelf());
  ASSERT_TRUE(Finish());
  EXPECT_EQ(Picture(p), before);
  EXPECT_TRUE(bar->rotated);
  EXPECT_EQ(messages, std::vector<std::string>{"整理失败：空间不足"});
  EXPECT_FALSE(overlay.activeSelf());
}

// With no movable item the routine skips the search and goes straight to its finish step, so this
// is not treated as a failure.
TEST_F(Arrange, OnlyLockedItemsMeansNothingMovesButTheHooksRun) {
  auto& overlay = app.scene().CreateObject("Overlay");
  overlay.SetActive(false);
  panel->underOrganizationPanel = &overlay;
  auto& view = panel->gameObject().AddComponent<RecordingView>();
  panel->view = &view;
  PlaceNew("L", 2, 2)->isLocked = true;
  ASSERT_TRUE(panel->AutoArrange());
  EXPECT_TRUE(overlay.activeSelf());
  ASSERT_TRUE(Finish());
  EXPECT_EQ(Picture(*panel), ".../.../..L");
  EXPECT_EQ(view.sortedOut, 1);
  EXPECT_FALSE(overlay.activeSelf());
}

TEST_F(Arrange, SixtyItemsArePlacedTwentyFivePerFrame) {
  auto& p = MakePanel(8, 10, 8);
  FillBackwards(p, 60);
  std::map<int64_t, int> perFrame;
  // Subscribed after the fill, so only the placements of the arrange are counted. The map is
  // ordered by frame number, which lets the loop below compare neighbouring frames.
  auto token = p.OnItemAdded.Subscribe([&](GridItemUI&) { ++perFrame[engine::Time::frameCount()]; });
  ASSERT_TRUE(p.AutoArrange());
  ASSERT_TRUE(Finish());
  std::vector<int> counts;
  int64_t previous = -1;
  for (auto [frame, n] : perFrame) {
    if (previous >= 0) {
      EXPECT_EQ(frame, previous + 1);  // consecutive frames
    }
    previous = frame;
    counts.push_back(n);
  }
  EXPECT_EQ(counts, (std::vector<int>{25, 25, 10}));
  EXPECT_EQ(Picture(p).substr(0, 9), "iiiiiiii/");  // rows from the top: 7 full rows and 4 more
  EXPECT_NE(p.ItemAt(3, 7), nullptr);
  EXPECT_EQ(p.ItemAt(4, 7), nullptr);
}

// The in-progress flag is static, so a running arrange blocks its own panel and the other one
// alike. The refused calls must not disturb the run, and the other panel is accepted once it ends.
TEST_F(Arrange, OneArrangeAtATimeInTheWholeGame) {
  auto& other = MakePanel(3, 3, 1);
  PlaceNew("a", 2, 2);
  ASSERT_TRUE(panel->AutoArrange());
  EXPECT_TRUE(GridInventoryBase::IsArrangeInProgress());
  EXPECT_FALSE(panel->AutoArrange());
  EXPECT_FALSE(other.AutoArrange());
  ASSERT_TRUE(Finish());
  EXPECT_EQ(Picture(*panel), "a../.../...");
  EXPECT_TRUE(other.AutoArrange());
  ASSERT_TRUE(Finish());
}

TEST_F(Arrange, SavesOnceAtTheEndNotPerChange) {
  auto& p = MakePanel(8, 10, 8);
  FillBackwards(p, 60);
  // These two go into cells the backward fill left empty. They merge into one stack of 8, so the
  // arrange places 61 items in all.
  PlaceNew("Ammo", 0, 0, 1, 1, 10, 4, &p);
  PlaceNew("Ammo", 1, 0, 1, 1, 10, 4, &p);  // consolidation changes these
  p.autoSave = true;
  ASSERT_TRUE(p.SaveData());
  const std::string before = Saved(8);
  int placements = 0;
  bool savedMidway = false;
  auto token = p.OnItemAdded.Subscribe([&](GridItemUI&) {
    // Placement 30 falls inside the second batch of 25, where a save made per change would already
    // have altered the stored text.
    if (++placements == 30) savedMidway = Saved(8) != before;
  });
  ASSERT_TRUE(p.AutoArrange());
  p.SaveData();  // an explicit save while arranging waits for the end
  EXPECT_EQ(Saved(8), before);
  ASSERT_TRUE(Finish());
  EXPECT_FALSE(savedMidway);
  const std::string after = Saved(8);
  EXPECT_NE(after, before);
  // A second panel with the same inventory ID loads the stored text, which proves that the save
  // holds the final layout and not a half-applied one.
  auto& copy = MakePanel(8, 10, 8);
  copy.LoadData();
  EXPECT_EQ(Picture(copy), Picture(p));
}

// Covers both ways an arrange can be cut off from outside: the panel is deactivated or its object
// is destroyed.
TEST_F(Arrange, AStoppedArrangePutsEveryItemBack) {
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "deactivated");
    auto& p = MakePanel(8, 10, 8);
    FillBackwards(p, 60);
    p.autoSave = true;
    ASSERT_TRUE(p.SaveData());
    const std::string before = Saved(8);
    const std::string picture = Picture(p);
    int placements = 0;
    auto token = p.OnItemAdded.Subscribe([&](GridItemUI&) { ++placements; });
    ASSERT_TRUE(p.AutoArrange());
    // Stops after the first batch, when 25 items are in their new cells and the other 35 are out
    // of the grid. The check below makes sure the run was still incomplete.
    ASSERT_TRUE(StepUntil([&] { return placements >= 25; }));
    ASSERT_LT(placements, 60);
    if (destroy) {
      engine::Destroy(p.gameObject());
      app.Step(1);
      EXPECT_FALSE(GridInventoryBase::IsArrangeInProgress());
    } else {
      p.gameObject().SetActive(false);
      // No frame is stepped before these checks: deactivating must end the arrange and restore the
      // items at once. After a destroy the panel cannot be inspected, so that branch checks only
      // the shared flag and, below, the stored text.
      EXPECT_FALSE(GridInventoryBase::IsArrangeInProgress());
      EXPECT_EQ(Picture(p), picture);
      EXPECT_TRUE(p.ValidateNoOverlap());
      engine::Destroy(p.gameObject());
      app.Step(1);
    }
    EXPECT_EQ(Saved(8), before);  // saved once, restored as it was
  }
}

// A panel whose placement refuses once while arranging, as an override or a changed grid may.
struct RefusingPanel : GridInventoryPanel {
  // Counts from 1; the default 0 refuses nothing, because calls is raised before the comparison.
  int refuseAt = 0;
  int calls = 0;
  bool Place(GridItemUI* item, int x, int y, bool playSound = true) override {
    // IsArranging is tested first, so filling the panel does not advance the counter. After the
    // refusal the counter has moved past refuseAt, so the calls that restore the items go through.
    if (IsArranging() && ++calls == refuseAt) return false;
    return GridInventoryPanel::Place(item, x, y, playSound);
  }
};

TEST_F(Arrange, AFailedPlacementRestoresEveryItem) {
  auto& p = app.scene().CreateObject("Refusing").AddComponent<RefusingPanel>();
  p.controller = hub;
  p.inventoryID = 8;
  p.SetCapacity(8, 10);
  // Call 30 is the fifth of the second batch, so 29 items already sit in new cells when the
  // refusal comes.
  p.refuseAt = 30;
  FillBackwards(p, 59);
  GridItemUI* bar = MakeItem("W", 2, 1, true, 1, 1, &p);
  bar->rotated = true;
  ASSERT_TRUE(p.Place(bar, 0, 0));
  const std::string picture = Picture(p);
  std::vector<std::string> messages;
  auto token = hub->OnMessageShown.Subscribe([&](const std::string& m) { messages.push_back(m); });
  ASSERT_TRUE(p.AutoArrange());
  ASSERT_TRUE(Finish());
  EXPECT_EQ(Picture(p), picture);
  // The bar has the largest area, so it was placed first and upright. The restore therefore has to
  // bring back its turn as well as its cell.
  EXPECT_TRUE(bar->rotated);
  EXPECT_EQ(bar->gridPosition, Vector2Int(0, 0));
  EXPECT_TRUE(p.ValidateNoOverlap());
  EXPECT_EQ(messages, std::vector<std::string>{"整理失败：空间不足"});
}

}  // namespace
}  // namespace game
