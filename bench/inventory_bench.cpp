// Grid inventory costs: the packing search of auto-arrange (worker thread) and the main-thread
// parts of an arrange (consolidation, sort, placement frames, the one save at the end).
// Goal: an arrange of a 20 x 20 warehouse costs the main thread under 1 ms in every frame, well
// inside the 2 ms of game work a phone frame allows. Work sizes are stated in each name/counter.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/prefs.h"
#include "engine/testing/headless_app.h"
#include "inventory/grid_arrange.h"
#include "inventory/grid_inventory_panel.h"
#include "inventory/grid_inventory_save.h"
#include "inventory/grid_item_data_utility.h"
#include "inventory/grid_item_database.h"
#include "inventory/inventory_controller.h"

namespace game {
namespace {

// --- Packing search inputs --------------------------------------------------------------------

enum Mix { kAllSingles = 0, kMixed = 1, kSinglesLastFails = 2, kMixedLastFails = 3 };

// Sizes in arrange order (biggest first), as the panel hands them to the worker.
void SortLikeArrange(std::vector<int32_t>& sizes) {
  std::vector<ArrangeSortKey> keys;
  for (size_t i = 0; i + 2 < sizes.size(); i += 3)
    keys.push_back({sizes[i] * sizes[i + 1], std::max(sizes[i], sizes[i + 1]), 0, 1});
  std::vector<int32_t> sorted;
  for (size_t k : ArrangeOrder(keys)) sorted.insert(sorted.end(), sizes.begin() + 3 * k, sizes.begin() + 3 * k + 3);
  sizes = std::move(sorted);
}

// 1 x 1 to 3 x 2 items filling the grid completely: bigger pieces while they pack, then 1 x 1.
std::vector<int32_t> MixedFullSet(int columns, int rows) {
  static const int32_t kPieces[][2] = {{3, 2}, {2, 2}, {2, 1}, {1, 2}, {3, 1}, {1, 1}};
  std::vector<int32_t> sizes;
  int area = 0;
  for (int i = 0; area < columns * rows * 3 / 4; ++i) {
    const auto* p = kPieces[i % 6];
    sizes.insert(sizes.end(), {p[0], p[1], 1});
    area += p[0] * p[1];
  }
  SortLikeArrange(sizes);
  while (!RunArrangeSimulation({columns, rows, std::nullopt, sizes})) sizes.resize(sizes.size() - 3);
  auto placed = RunArrangeSimulation({columns, rows, std::nullopt, sizes});
  int used = 0;
  for (size_t i = 0; i < placed->size(); ++i) used += sizes[3 * i] * sizes[3 * i + 1];
  for (int i = used; i < columns * rows; ++i) sizes.insert(sizes.end(), {1, 1, 1});
  return sizes;
}

ArrangeSimInput MakeInput(int columns, int rows, int mix) {
  ArrangeSimInput input{columns, rows, std::nullopt, {}};
  const int cells = columns * rows;
  if (mix == kAllSingles || mix == kSinglesLastFails) {
    for (int i = 0; i < cells; ++i) input.itemSizes.insert(input.itemSizes.end(), {1, 1, 1});
  } else {
    input.itemSizes = MixedFullSet(columns, rows);
  }
  if (mix == kSinglesLastFails || mix == kMixedLastFails) input.itemSizes.insert(input.itemSizes.end(), {1, 1, 1});
  return input;
}

void BM_RunArrangeSimulation(benchmark::State& state) {
  const auto input =
      MakeInput(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
  bool ok = false;
  for (auto _ : state) {
    auto result = RunArrangeSimulation(input);
    ok = result.has_value();
    benchmark::DoNotOptimize(result);
  }
  state.counters["cells"] = static_cast<double>(input.columns * input.rows);
  state.counters["items"] = static_cast<double>(input.itemSizes.size() / 3);
  state.counters["packed"] = ok ? 1 : 0;
}
BENCHMARK(BM_RunArrangeSimulation)
    ->ArgNames({"cols", "rows", "mix"})
    ->ArgsProduct({{8}, {10}, {kAllSingles, kMixed, kSinglesLastFails, kMixedLastFails}})
    ->ArgsProduct({{10}, {20}, {kAllSingles, kMixed, kSinglesLastFails, kMixedLastFails}})
    ->ArgsProduct({{20}, {20}, {kAllSingles, kMixed, kSinglesLastFails, kMixedLastFails}})
    ->Unit(benchmark::kMicrosecond);

// --- Main-thread parts ----------------------------------------------------------------------

std::shared_ptr<const GridItemDatabase> Table() {
  static std::shared_ptr<const GridItemDatabase> table = [] {
    auto loaded = LoadItemDatabase(DefaultItemTablePath());
    return loaded ? std::shared_ptr<const GridItemDatabase>(loaded.value()) : std::make_shared<GridItemDatabase>();
  }();
  return table;
}

// The 1 x 1 and 1 x 2 definitions of the shipped table, which a warehouse of 100 stacks holds.
std::vector<const GridItemData*> SmallDefinitions() {
  std::vector<const GridItemData*> out;
  for (const auto& def : Table()->items)
    if (def && def->width == 1 && def->height <= 2) out.push_back(def.get());
  return out;
}

// A warehouse with a hub and `count` stacks: partial stacks of stackable items, then singles.
struct Warehouse {
  explicit Warehouse(int columns, int rows, int count, bool autoSave = false) {
    engine::Log::SetEcho(false);
    hub = &app.scene().CreateObject("Hub").AddComponent<InventoryController>();
    hub->itemDatabase = Table();
    panel = &app.scene().CreateObject("Warehouse").AddComponent<GridInventoryPanel>();
    panel->controller = hub;
    panel->inventoryID = 8;
    panel->SetCapacity(columns, rows);
    Fill(count);
    panel->autoSave = autoSave;
  }
  void Fill(int count) {
    const auto defs = SmallDefinitions();
    for (int i = 0; i < count; ++i) {
      const GridItemData* def = defs[static_cast<size_t>(i) % defs.size()];
      // Full stacks: consolidation keeps every one of them, so the arrange moves `count` stacks.
      auto rec = GridItemDataUtility::CloneItemData(def, std::max(1, def->maxCount));
      auto* item = GridItemUIUtility::CreateItemUI(&panel->transform(), std::move(rec), false);
      // An arrange lifts and places every movable stack, so the layout it starts from does not
      // change its cost.
      if (!panel->AddItem(item, false)) engine::Destroy(item->gameObject());
    }
  }
  engine::HeadlessApp app;
  InventoryController* hub = nullptr;
  GridInventoryPanel* panel = nullptr;
};

// Partial stacks of a few items merged: 100 stacks of a third of their limit.
void BM_ConsolidateStacks(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Warehouse w(20, 20, 0);
  const auto defs = SmallDefinitions();
  for (auto _ : state) {
    state.PauseTiming();
    for (GridItemUI* item : std::vector<GridItemUI*>(w.panel->Items())) {
      w.panel->Remove(item);
      engine::Destroy(item->gameObject());
    }
    w.app.Step(1);
    for (int i = 0; i < count; ++i) {
      const GridItemData* def = defs[static_cast<size_t>(i) % defs.size()];
      auto rec = GridItemDataUtility::CloneItemData(def, std::max(1, def->maxCount / 3));
      w.panel->AddItem(GridItemUIUtility::CreateItemUI(&w.panel->transform(), std::move(rec), false), false);
    }
    state.ResumeTiming();
    w.panel->ConsolidateStacks();
  }
  state.counters["stacks"] = count;
}
BENCHMARK(BM_ConsolidateStacks)->Arg(100)->Unit(benchmark::kMicrosecond);

// The arrange order of 100 items: keys with one database lookup per item (as the panel does),
// against a comparator that looks both items up on every comparison.
std::vector<const GridItemData*> HundredRecords() {
  const auto defs = SmallDefinitions();
  std::vector<const GridItemData*> out;
  for (int i = 0; i < 100; ++i) out.push_back(defs[static_cast<size_t>(i * 7) % defs.size()]);
  return out;
}

void BM_ArrangeSortKeysOncePerItem(benchmark::State& state) {
  const auto records = HundredRecords();
  const auto table = Table();
  for (auto _ : state) {
    std::vector<ArrangeSortKey> keys;
    keys.reserve(records.size());
    for (const GridItemData* r : records)
      keys.push_back(
          {r->width * r->height, std::max(r->width, r->height), table->IndexOfName(r->GetNormalizedName()), r->count});
    auto order = ArrangeOrder(keys);
    benchmark::DoNotOptimize(order);
  }
  state.counters["items"] = 100;
  state.counters["table"] = static_cast<double>(table->items.size());
}
BENCHMARK(BM_ArrangeSortKeysOncePerItem)->Unit(benchmark::kMicrosecond);

void BM_ArrangeSortLookupPerComparison(benchmark::State& state) {
  const auto table = Table();
  for (auto _ : state) {
    auto records = HundredRecords();
    std::sort(records.begin(), records.end(), [&table](const GridItemData* a, const GridItemData* b) {
      const int areaA = a->width * a->height, areaB = b->width * b->height;
      if (areaA != areaB) return areaA > areaB;
      const int longA = std::max(a->width, a->height), longB = std::max(b->width, b->height);
      if (longA != longB) return longA > longB;
      const int ia = table->IndexOfName(a->itemName()), ib = table->IndexOfName(b->itemName());
      if (ia != ib) return ia < ib;
      return a->count > b->count;
    });
    benchmark::DoNotOptimize(records);
  }
  state.counters["items"] = 100;
}
BENCHMARK(BM_ArrangeSortLookupPerComparison)->Unit(benchmark::kMicrosecond);

// One placement frame: 25 Place calls with their events. With a save per placement (what a
// per-change save would cost) and without (the arrange suppresses it and saves once).
void BM_PlacementFrame(benchmark::State& state) {
  const bool savePerPlacement = state.range(0) != 0;
  Warehouse w(20, 20, 100, savePerPlacement);
  std::vector<GridItemUI*> batch(w.panel->Items().begin(), w.panel->Items().begin() + 25);
  std::vector<engine::Vector2Int> cells;
  for (GridItemUI* item : batch) cells.push_back(item->gridPosition);
  for (auto _ : state) {
    state.PauseTiming();
    const bool saving = w.panel->autoSave;
    w.panel->autoSave = false;
    for (GridItemUI* item : batch) w.panel->Remove(item);
    w.panel->autoSave = saving;
    state.ResumeTiming();
    for (size_t i = 0; i < batch.size(); ++i) w.panel->Place(batch[i], cells[i].x, cells[i].y, false);
  }
  state.counters["placements"] = 25;
  state.counters["stacks"] = 100;
}
BENCHMARK(BM_PlacementFrame)->ArgName("savePerPlacement")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The one save an arrange makes at its end, and a load of the same record.
void BM_SaveData(benchmark::State& state) {
  Warehouse w(20, 20, static_cast<int>(state.range(0)));
  for (auto _ : state) w.panel->SaveData();
  state.counters["stacks"] = static_cast<double>(w.panel->Items().size());
}
BENCHMARK(BM_SaveData)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);

void BM_LoadData(benchmark::State& state) {
  Warehouse w(20, 20, static_cast<int>(state.range(0)));
  w.panel->SaveData();
  for (auto _ : state) {
    w.panel->LoadData();
    state.PauseTiming();
    w.app.Step(1);  // the replaced views go at the end of the frame
    state.ResumeTiming();
  }
  state.counters["stacks"] = static_cast<double>(w.panel->Items().size());
}
BENCHMARK(BM_LoadData)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);

// What the end-of-arrange save is made of: the text, the store write, the store flush.
void BM_SaveParts(benchmark::State& state) {
  Warehouse w(20, 20, static_cast<int>(state.range(0)));
  w.panel->SaveData();
  const std::string key = w.panel->SaveKey();
  const std::string text = engine::Prefs::GetString(key);
  const int part = static_cast<int>(state.range(1));
  const InventorySaveData record = ParseInventorySaveText(text).value();
  for (auto _ : state) {
    if (part == 0) {
      benchmark::DoNotOptimize(WriteInventorySaveText(record));
    } else if (part == 1) {
      engine::Prefs::SetString(key, text);
    } else {
      engine::Prefs::SetString(key, text);
      engine::Prefs::Save();
    }
  }
  state.counters["stacks"] = static_cast<double>(w.panel->Items().size());
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_SaveParts)->ArgNames({"stacks", "part"})->ArgsProduct({{400}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);

// A whole arrange through the frame loop, repeated on one warehouse whose store is warm. Manual
// time = main-thread time over all frames. Counters: the slowest frame before the last, the mean
// of the last frame (it holds the one save when autoSave is on), and the frames that placed stacks. Frames
// here last microseconds, so the worker's result can take several of them to arrive; in a
// game frame it arrives within one.
void BM_AutoArrangeMainThread(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Warehouse w(20, 20, count, state.range(1) != 0);
  w.panel->SaveData();
  w.app.Step(2);
  int placedThisFrame = 0, placingFrames = 0;
  auto token = w.panel->OnItemAdded.Subscribe([&](GridItemUI&) { ++placedThisFrame; });
  using Clock = std::chrono::steady_clock;
  double slowestMs = 0, lastFrameSum = 0;
  int runs = 0;
  for (auto _ : state) {
    std::vector<double> frameSeconds;
    placingFrames = 0;
    auto start = Clock::now();
    w.panel->AutoArrange();
    frameSeconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    while (GridInventoryBase::IsArrangeInProgress()) {
      placedThisFrame = 0;
      start = Clock::now();
      w.app.Step(1);
      frameSeconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
      placingFrames += placedThisFrame > 0;
      std::this_thread::yield();  // let the worker run when there is one core
    }
    double total = 0;
    for (double f : frameSeconds) total += f;
    state.SetIterationTime(total);
    slowestMs = std::max(slowestMs, 1000 * *std::max_element(frameSeconds.begin(), frameSeconds.end() - 1));
    lastFrameSum += 1000 * frameSeconds.back();
    ++runs;
  }
  state.counters["stacks"] = static_cast<double>(w.panel->Items().size());
  state.counters["placingFrames"] = placingFrames;
  state.counters["slowestFrameMs"] = slowestMs;
  state.counters["lastFrameMeanMs"] = runs ? lastFrameSum / runs : 0;
}
BENCHMARK(BM_AutoArrangeMainThread)
    ->ArgNames({"stacks", "autoSave"})
    ->Args({100, 0})
    ->Args({100, 1})
    ->Args({400, 0})
    ->Args({400, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace game
