// The panel's look and its pointer side: levels and colours, cell layout, grid lines, the
// placement preview and tap-to-place driven through the UI's event system.
#include "inventory/grid_panel_ui_view.h"

#include "engine/ui/input_field.h"
#include "engine/ui/ui_test_support.h"
#include "inventory/grid_inventory_panel.h"
#include "inventory/grid_item_data_utility.h"
#include "inventory/grid_test_fixture.h"
#include "inventory/inventory_controller.h"

namespace game {
namespace {

// The cases sit on both sides of an interval edge: 499 stays at level 1 and 500 opens level 2, so
// a lower bound belongs to its own level. Negative values fall to 0 and huge ones stay at 4. An
// authored level wins even when it is 0, so isCustomLevel decides, not a non-zero customLevel.
TEST(GridStyleTest, LevelsFollowTheValueIntervalsUnlessAuthored) {
  GridInventoryStyle style;
  struct Case {
    int value;
    bool custom;
    int customLevel;
    int level;
  } cases[] = {{99, false, 0, 0},   {100, false, 0, 1}, {-5, false, 0, 0},  {499, false, 0, 1},
               {500, false, 0, 2},  {4999, false, 0, 3}, {5000, false, 0, 4}, {1000000, false, 0, 4},
               {99, true, 3, 3},    {5000, true, 0, 0}};
  for (const Case& c : cases) {
    GridItemData rec;
    rec.value = c.value;
    rec.isCustomLevel = c.custom;
    rec.customLevel = c.customLevel;
    EXPECT_EQ(style.GetItemLevel(&rec), c.level) << c.value << (c.custom ? " custom" : "");
  }
  // Without a record or without intervals the level falls back to 0.
  EXPECT_EQ(style.GetItemLevel(nullptr), 0);
  style.valueIntervals.reset();
  EXPECT_EQ(style.GetLevelByValue(9999), 0);
}

// Levels outside the table, here 7 and -1, give one fallback colour that stays opaque and ignores
// the requested alpha. Known levels take their alpha from the argument, which is 1 when omitted.
TEST(GridStyleTest, TheSharedLevelColourTable) {
  struct Case {
    int level;
    float alpha;
    engine::Color color;
  } cases[] = {{7, 0.5f, {1, 0.05490196f, 0, 1}},
               {-1, 0.5f, {1, 0.05490196f, 0, 1}},
               {2, 0.5f, {0.7294118f, 0.39607844f, 1, 0.5f}},
               {2, 1, {0.7294118f, 0.39607844f, 1, 1}},
               {0, 1, {1, 1, 1, 1}},
               {1, 0, {0, 0.5647059f, 1, 0}}};
  for (const Case& c : cases) EXPECT_EQ(LevelColors::GetColorByLevel(c.level, c.alpha), c.color) << c.level;
  EXPECT_EQ(LevelColors::GetColorByLevel(3).a, 1);
}

// Three columns of 64 with gaps of 4 span 200, and two rows span 132. There is one line more than
// cells on each axis, with the vertical lines first in the list. Line k starts at the far edge of
// cell k, before the gap: 2 x 64 + 4 = 132 for k = 2.
TEST(GridStyleTest, LinesLieOnTheCellBoundaries) {
  const auto quads = GridLineQuads(3, 2, {64, 64}, {4, 4}, 2);
  ASSERT_EQ(quads.size(), 4u + 3u);
  const float xs[] = {0, 64, 132, 200};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(quads[k].position, engine::Vector2(xs[k], 0));
    EXPECT_EQ(quads[k].size, engine::Vector2(2, 132)) << "spans the grid's height";
  }
  const float ys[] = {0, 64, 132};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(quads[4 + k].position, engine::Vector2(0, ys[k]));
    EXPECT_EQ(quads[4 + k].size, engine::Vector2(200, 2));
  }
}

// One scale serves both axes: the smaller of width / 268 and height / 68, capped at 1, so the
// cells keep their 64:32 shape. Line thickness follows the scale but stops at 1, so at 0.25 the
// 2-unit line becomes 1, not 0.5.
TEST(GridStyleTest, ATooSmallRectangleShrinksTheCellsUniformlyAndNeverGrowsThem) {
  GridLayoutInput in;
  in.columns = 4;
  in.rows = 2;
  in.autoCellSizeFromWidth = false;
  in.originalCellSize = {64, 32};
  in.authoredLineThickness = 2;
  // needs 268 x 68
  struct Case {
    engine::Vector2 rect;
    float scale;
  } cases[] = {{{134, 68}, 0.5f}, {{268, 17}, 0.25f}, {{1000, 1000}, 1}, {{268, 68}, 1}};
  for (const Case& c : cases) {
    in.rect = c.rect;
    const GridLayout out = ComputeGridLayout(in);
    EXPECT_FLOAT_EQ(out.cellSize.x, 64 * c.scale) << c.rect.x << "x" << c.rect.y;
    EXPECT_FLOAT_EQ(out.cellSize.y, 32 * c.scale);
    EXPECT_FLOAT_EQ(out.lineThickness, std::max(1.0f, 2 * c.scale));
  }
  in.rect = {134, 68};
  EXPECT_FLOAT_EQ(ComputeGridLayout(in).lineThickness, ComputeGridLayout(in).lineThickness)
      << "a second layout thins nothing further";
  // In this mode the width alone sets the cell and the aspect gives its height, so the rectangle's
  // height of 10 shrinks nothing.
  in.autoCellSizeFromWidth = true;
  in.rect = {400, 10};
  in.cellAspect = 0.5f;
  EXPECT_EQ(ComputeGridLayout(in).cellSize, engine::Vector2(97, 48.5f)) << "(400 - 3 x 4) / 4, by the aspect";
  in.limitMaxCellWidth = true;
  in.maxCellWidth = 60;
  EXPECT_TRUE(ComputeGridLayout(in).widthCapped);
  EXPECT_EQ(ComputeGridLayout(in).cellSize.x, 60);
}

// A 4 x 3 panel of 64-unit cells on an overlay canvas.
class PanelPointerTest : public engine::uitest::UiFixture {
 protected:
  // Capacity and style are set before Attach, and one frame runs before a test starts, so each
  // test begins with a panel already laid out.
  PanelPointerTest() {
    hub = &app.scene().CreateObject("Hub").AddComponent<InventoryController>();
    engine::GameObject& go = engine::UiFactory::CreateObject(canvas.transform(), "Grid");
    // 268 x 200 is exactly 4 x 3 cells of 64 with gaps of 4, so the layout runs at scale 1 and
    // neighbouring cells are 68 apart. The tests compute screen points from these numbers; change
    // them together with Cell().
    engine::UiFactory::Place(go, {-300, 200}, {268, 200}, {0.5f, 0.5f}, {0, 1});
    panel = &go.AddComponent<GridInventoryPanel>();
    panel->controller = hub;
    panel->autoCellSizeFromWidth = false;
    panel->SetCapacity(4, 3);
    style->gridLineThickness = 2;
    panel->style = style;
    gridView = &go.AddComponent<GridPanelUiView>();
    gridView->Attach(*panel);
    app.Step();
  }
  // The screen point at the centre of cell (x, y).
  engine::Vector2 Cell(int x, int y) const { return At({-300 + 68.0f * x + 32, 200 - 68.0f * y - 32}); }
  // Press and release get a frame each, so the event system sees two separate pointer states.
  void Tap(engine::Vector2 screen) {
    driver.Press(screen);
    app.Step();
    driver.Release(screen);
    app.Step();
  }
  // Without x and y the item stays unplaced, as a dragged one would be. The stack limit of 5 with
  // a count of 1 leaves room for items of the same name to merge.
  GridItemUI* Item(const std::string& name, int w, int h, bool rotatable, int x = -1, int y = -1) {
    GridItemUI* item = testing::PlainItem(*panel, name, w, h, rotatable, 5, 1);
    if (x >= 0) EXPECT_TRUE(panel->Place(item, x, y, false));
    return item;
  }

  InventoryController* hub = nullptr;
  GridInventoryPanel* panel = nullptr;
  GridPanelUiView* gridView = nullptr;
  std::shared_ptr<GridInventoryStyle> style = std::make_shared<GridInventoryStyle>();
};

// 134 x 100 is half the authored rectangle on both axes, so cells go from 64 to 32 and lines from
// 2 to 1. The second pass must give the same result, not shrink the shrunk values again. The
// thinner line is stored in the view, because writing it to the style would change every panel
// that uses it.
TEST_F(PanelPointerTest, TheLayoutKeepsTheSharedStyle) {
  engine::RectTransform* rt = panel->gameObject().GetComponent<engine::RectTransform>();
  rt->SetSizeDelta({134, 100});
  for (int i = 0; i < 2; ++i) gridView->RecalculateLayout(*panel);
  EXPECT_FLOAT_EQ(panel->cellSize.x, 32);
  EXPECT_FLOAT_EQ(gridView->lineThickness, 1);
  EXPECT_FLOAT_EQ(style->gridLineThickness, 2) << "other panels share the style";
}

TEST_F(PanelPointerTest, ThePreviewTurnsAnItemThatFitsOnlyTurned) {
  // Column 3 is free from row 0 to 2; everything else is full.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) Item("Bolt", 1, 1, false, x, y);
  // Lying flat at (3, 1) the bar would need column 4, which does not exist; turned, it covers the
  // free cells (3, 1) and (3, 2).
  GridItemUI* bar = Item("Bar", 2, 1, true);
  const auto& p = panel->UpdatePreview(bar, Cell(3, 1));
  EXPECT_TRUE(p.shown);
  EXPECT_TRUE(p.valid);
  EXPECT_EQ(p.size, engine::Vector2Int(1, 2));
  EXPECT_TRUE(bar->rotated) << "it stays turned";
  EXPECT_TRUE(gridView->previewImage->gameObject().activeSelf());
  EXPECT_EQ(gridView->previewImage->color, style->previewValidColor);
  // The cell is occupied in both of the next checks, and only the name differs: 1 + 1 bolts fit
  // the limit of 5, while a nut cannot join a bolt stack.
  GridItemUI* bolt = Item("Bolt", 1, 1, false);
  EXPECT_TRUE(panel->UpdatePreview(bolt, Cell(1, 1)).valid) << "over a stack of the same item";
  GridItemUI* nut = Item("Nut", 1, 1, false);
  EXPECT_FALSE(panel->UpdatePreview(nut, Cell(1, 1)).valid) << "over another item";
  EXPECT_EQ(gridView->previewImage->color, style->previewInvalidColor);
  EXPECT_FALSE(panel->UpdatePreview(nut, At({500, 400})).shown) << "off the grid";
}

TEST_F(PanelPointerTest, ATapPlacesTheSelectedItemAtTheNearestFitCoveringTheCell) {
  GridItemUI* box = Item("Box", 2, 2, false, 0, 0);
  Item("Bolt", 1, 1, false, 3, 2);
  panel->SetItemSelected(box);
  ASSERT_TRUE(panel->IsItemSelected(box));
  Tap(Cell(3, 1));  // (3, 1) as top-left is out of the grid; fits covering it: (2, 0) and (2, 1) is blocked by Bolt
  EXPECT_EQ(box->gridPosition, engine::Vector2Int(2, 0));
  // The selection is visible in two places, the panel and the static globalSelectedItem; both must
  // be cleared, since the static outlives this panel.
  EXPECT_FALSE(panel->IsItemSelected(box)) << "a tap ends the selection";
  EXPECT_EQ(GridInventoryBase::globalSelectedItem.get(), nullptr);
}

TEST_F(PanelPointerTest, ATapOnAFullPanelUnselectsAndMovesNothing) {
  GridItemUI* box = Item("Box", 2, 2, false, 0, 0);
  // The box holds 4 of the 12 cells and bolts fill the other 8. Skipping occupied cells keeps
  // Place from failing on the box's own footprint.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      if (!panel->ItemAt(x, y)) Item("Bolt", 1, 1, false, x, y);
  GridItemUI* bolt = panel->ItemAt(3, 2);
  panel->SetItemSelected(box);
  // The only 2 x 2 position inside the grid that covers (3, 2) starts at (2, 1) and lies wholly on
  // bolts, so the tap finds no place.
  Tap(Cell(3, 2));
  EXPECT_EQ(box->gridPosition, engine::Vector2Int(0, 0));
  EXPECT_EQ(panel->ItemAt(3, 2), bolt);
  EXPECT_FALSE(panel->IsItemSelected(box));
}

TEST_F(PanelPointerTest, SelectingAnotherItemDiscardsAPendingSplitPiece) {
  GridItemUI* stack = Item("Bolt", 1, 1, false, 0, 0);
  stack->itemData->count = 5;
  GridItemUI* piece = Item("Bolt", 1, 1, false);
  // A pending piece only records its source and how many units it will take; the source still
  // counts all 5. Dropping the piece therefore must neither subtract 2 from the stack nor return 2
  // to it, and the piece must not end up in the overflow.
  piece->splitFrom = stack;
  piece->splitTake = 2;
  panel->SetItemSelected(piece);
  GridItemUI* other = Item("Nut", 1, 1, false, 1, 0);
  panel->SetItemSelected(other);
  app.Step();
  EXPECT_EQ(panel->GetItemTotalCount("Bolt"), 5) << "the source keeps every unit";
  EXPECT_TRUE(panel->IsItemSelected(other));
  EXPECT_EQ(panel->OverflowItems().size(), 0u);
}

// A stack of 10 can give away 1 to 9, so at least one unit stays on each side. Text that is no
// number becomes 1 and 999 is cut to 9.
TEST_F(PanelPointerTest, TheSplitDialogTakesWhatIsTypedWithinItsRange) {
  GridItemUI* stack = Item("Bolt", 1, 1, false, 0, 0);
  stack->itemData->maxCount = 10;
  stack->itemData->count = 10;
  engine::GameObject& dialog = engine::UiFactory::CreateObject(canvas.transform(), "Split");
  engine::UiFactory::Place(dialog, {300, -200}, {400, 300});
  hub->splitPanel = dialog;
  hub->splitSlider = engine::UiFactory::CreateSlider(dialog.transform(), "Slider");
  engine::UiFactory::Place(hub->splitSlider->gameObject(), {0, 80}, {300, 30});
  hub->splitInputField = engine::UiFactory::CreateInputField(dialog.transform(), "Input", "");
  engine::UiFactory::Place(hub->splitInputField->gameObject(), {0, 20}, {200, 40});
  hub->splitBtn = engine::UiFactory::CreateButton(dialog.transform(), "Ok", "拆分");
  engine::UiFactory::Place(hub->splitBtn->gameObject(), {-80, -80}, {120, 40});
  hub->cancelBtn = engine::UiFactory::CreateButton(dialog.transform(), "Cancel", "取消");
  engine::UiFactory::Place(hub->cancelBtn->gameObject(), {80, -80}, {120, 40});
  // ShowSplitPanel receives only a count, so the selection made first is what ties the dialog to
  // this stack.
  panel->SetItemSelected(stack);
  hub->ShowSplitPanel(10);
  app.Step();
  struct Case {
    const char* typed;
    const char* shown;
  } cases[] = {{"abc", "1"}, {"999", "9"}, {"4", "4"}};
  for (const Case& c : cases) {
    // Clearing the field first keeps the previous case's text out of the new entry.
    hub->splitInputField->SetText("");
    ASSERT_TRUE(driver.Type(*hub->splitInputField, c.typed));
    driver.Key(engine::KeyCode::Return);
    app.Step();
    EXPECT_EQ(hub->splitInputField->text(), c.shown) << c.typed;
    EXPECT_EQ(hub->splitSlider->value(), std::stof(c.shown));
  }
  // The last case left 4 in the field, so confirming takes 4 and leaves 6. The total of 10 shows
  // that the taken units are already counted in the panel.
  ASSERT_TRUE(driver.Click(hub->splitBtn->gameObject()));
  app.Step();
  EXPECT_FALSE(dialog.activeSelf());
  EXPECT_EQ(stack->itemData->count, 6);
  EXPECT_EQ(panel->GetItemTotalCount("Bolt"), 10);
}

}  // namespace
}  // namespace game
