// The warehouse screen's frame costs on the null backend: a 20 x 20 warehouse of 400 one-cell
// stacks drawn with all its item views, one frame of dragging a stack across it (ray casts and the
// placement preview), the drop frame (placement, events, the source and target records written in
// one batch), and reading the 400 stacks in one call.
// Goal: (a), (b) and (c) under 1 ms of main-thread time each.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/testing/headless_app.h"
#include "engine/ui/ui_driver.h"
#include "engine/ui/ui_factory.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "inventory/grid_inventory_panel.h"
#include "inventory/grid_item_data_utility.h"
#include "inventory/grid_panel_ui_view.h"
#include "inventory/inventory_controller.h"

namespace game {
namespace {

constexpr int kSide = 20;
constexpr float kCell = 40, kGap = 2;

struct Screen {
  Screen() {
    engine::Log::SetEcho(false);
    ui.readInput = false;
    ui.Install(app.engine());
    hub = &app.scene().CreateObject("Hub").AddComponent<InventoryController>();
    hub->noSave = false;
    bag = &Panel("Backpack", {-900, 450}, 1001, 6, 5);
    wh = &Panel("Warehouse", {-100, 450}, 8, kSide, kSide);
    hub->backpackPanel = *bag;
    hub->warehousePanel = *wh;
    hub->ApplyPanelDefaults();
    hub->SubscribeToInventoryEvents();
    hub->ReadWarehouse();
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        auto rec = std::make_unique<GridItemData>();
        rec->SetItemName("零件" + std::to_string((x + y) % 40));
        rec->itemType = ItemType::其他;
        rec->maxCount = 10;
        rec->count = 3;
        GridItemUI* item = GridItemUIUtility::CreateItemUI(&wh->transform(), std::move(rec), false);
        wh->Place(item, x, y, false);
      }
    hub->SaveWarehouse();
    app.Step(2);
  }
  GridInventoryPanel& Panel(const char* name, engine::Vector2 at, int id, int columns, int rows) {
    engine::GameObject& go = engine::UiFactory::CreateObject(canvas.transform(), name);
    engine::UiFactory::Place(go, at, {columns * kCell + (columns - 1) * kGap, rows * kCell + (rows - 1) * kGap},
                             {0.5f, 0.5f}, {0, 1});
    auto& p = go.AddComponent<GridInventoryPanel>();
    p.controller = hub;
    p.inventoryID = id;
    p.autoCellSizeFromWidth = false;
    p.cellSize = {kCell, kCell};
    p.spacing = {kGap, kGap};
    p.SetCapacity(columns, rows);
    go.AddComponent<GridPanelUiView>().Attach(p);
    return p;
  }
  engine::Vector2 Cell(engine::Vector2 origin, int x, int y) const {
    return engine::Canvas::screenSize() * 0.5f +
           engine::Vector2{origin.x + (kCell + kGap) * x + kCell / 2, origin.y - (kCell + kGap) * y - kCell / 2};
  }

  engine::HeadlessApp app;
  bool sized = (engine::Canvas::SetScreenSize({1920, 1080}), true);  // before the canvas reads it
  engine::UiSystem ui;
  engine::UiDriver driver{&ui.eventSystem()};
  engine::Canvas& canvas = engine::UiFactory::CreateCanvas(app.scene(), "Canvas");
  InventoryController* hub = nullptr;
  GridInventoryPanel* bag = nullptr;
  GridInventoryPanel* wh = nullptr;
};

// (a) A frame of the screen with the warehouse and its 400 views.
void BM_WarehouseFrame(benchmark::State& state) {
  Screen s;
  for (auto _ : state) s.app.Step();
  state.counters["stacks"] = static_cast<double>(s.wh->Items().size());
}
BENCHMARK(BM_WarehouseFrame)->Unit(benchmark::kMicrosecond);

// (b) One frame of a drag over the full warehouse: a pointer move, its ray casts and the preview.
void BM_DragFrame(benchmark::State& state) {
  Screen s;
  const engine::Vector2 origin{-100, 450};
  s.driver.Press(s.Cell(origin, 0, 0));
  s.app.Step();
  if (!GridInventoryBase::globalDraggingItem.get()) s.driver.MoveTo(s.Cell(origin, 1, 1));
  if (!GridInventoryBase::globalDraggingItem.get()) state.SkipWithError("no drag started");
  int step = 0;
  for (auto _ : state) {
    s.driver.MoveTo(s.Cell(origin, 1 + step % 18, 1 + (step / 18) % 18));
    s.app.Step();
    ++step;
  }
  s.driver.Release(s.Cell(origin, 0, 0));
  state.counters["stacks"] = 400;
}
BENCHMARK(BM_DragFrame)->Unit(benchmark::kMicrosecond);

// (c) The drop frame: a stack dragged from the backpack lands in the warehouse's one free cell;
// both records are written in one batch. The pick-up and the drag are untimed.
void BM_DropFrame(benchmark::State& state) {
  Screen s;
  const engine::Vector2 whOrigin{-100, 450}, bagOrigin{-900, 450};
  GridItemUI* freed = s.wh->ItemAt(19, 19);
  s.wh->Remove(freed);
  engine::Destroy(freed->gameObject());
  s.app.Step();
  for (auto _ : state) {
    state.PauseTiming();
    auto rec = std::make_unique<GridItemData>();
    rec->SetItemName("样品");
    rec->maxCount = 1;
    GridItemUI* item = GridItemUIUtility::CreateItemUI(&s.bag->transform(), std::move(rec), false);
    s.bag->Place(item, 0, 0, false);
    s.app.Step();
    s.driver.Press(s.Cell(bagOrigin, 0, 0));
    s.app.Step();
    s.driver.MoveTo(s.Cell(whOrigin, 19, 19));
    s.app.Step();
    state.ResumeTiming();
    s.driver.Release(s.Cell(whOrigin, 19, 19));
    s.app.Step();
    state.PauseTiming();
    if (item->currentPanel.get() != s.wh || item->gridPosition != engine::Vector2Int(19, 19)) {
      state.SkipWithError("the stack did not land in the warehouse");
      break;
    }
    s.wh->Remove(item);
    engine::Destroy(item->gameObject());
    s.app.Step();
    state.ResumeTiming();
  }
  state.counters["stacks"] = 400;
}
BENCHMARK(BM_DropFrame)->Unit(benchmark::kMicrosecond);

// (d) ReadWarehouse of the 400 stacks in one call.
void BM_ReadWarehouse(benchmark::State& state) {
  Screen s;
  for (auto _ : state) {
    s.hub->ReadWarehouse();
    state.PauseTiming();
    s.app.Step();  // the replaced views go at the end of the frame
    state.ResumeTiming();
  }
  state.counters["stacks"] = static_cast<double>(s.wh->Items().size());
}
BENCHMARK(BM_ReadWarehouse)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace game
