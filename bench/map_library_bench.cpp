// The map library screen with 500 local maps, each with a 256 x 256 cover: opening it (the menu's
// 地图 button's road through the built list) and RefreshMapList (every create, copy, rename,
// delete, import and download rebuilds the list from disk) must each stay under 100 ms of
// main-thread work, the frame that lays the list out included.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "app/menu_scene.h"
#include "bench/map_bench_support.h"
#include "app/scene_table.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/platform/files.h"
#include "engine/render/render.h"
#include "engine/testing/headless_app.h"
#include "engine/ui/ui_system.h"
#include "mapeditor/map_data_saver.h"
#include "mapeditor/map_list_item_ui.h"
#include "mapeditor/map_manager.h"
#include "match/menu_panels.h"

namespace {

struct Library {
  engine::HeadlessApp app;
  engine::UiSystem ui;

  Library() {
    ui.Install(app.engine());
    app::RegisterScenes();
    engine::Texture2D picture(256, 256);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) picture.SetPixel(x, y, {x / 255.0f, y / 255.0f, 0.5f, 1});
    const std::vector<uint8_t> jpeg = picture.EncodeToJPG();
    engine::Log::SetEcho(false);
    (void)MakeListedMaps(500);
    for (int i = 0; i < 500; ++i)
      (void)engine::Files::WriteFileAtomic(*MapDataSaver::GetLocalCoverPath("地图" + std::to_string(i)), jpeg);
    engine::SceneManager::LoadNow(*engine::SceneManager::FindEntry(app::kMenuSceneName));
    app.Step(3);
  }
  ~Library() { engine::Log::SetEcho(true); }
};

void BM_OpenMapLibrary500(benchmark::State& state) {
  Library lib;
  if (!MenuMapLibrary::show || !MapManager::instance) state.SkipWithError("no map library in the menu");
  for (auto _ : state) {
    MenuMapLibrary::show();
    lib.app.Step();  // the frame that lays out the new entries
    state.PauseTiming();
    MapManager::instance->HideMapList();
    lib.app.Step();
    state.ResumeTiming();
  }
  state.counters["entries"] = static_cast<double>(MapManager::instance->mapListContent->transform().childCount());
}
BENCHMARK(BM_OpenMapLibrary500)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RefreshMapList500(benchmark::State& state) {
  Library lib;
  if (!MapManager::instance) state.SkipWithError("no map library in the menu");
  MenuMapLibrary::show();
  lib.app.Step();
  for (auto _ : state) {
    MapManager::instance->RefreshMapList();
    lib.app.Step();
  }
}
BENCHMARK(BM_RefreshMapList500)->Unit(benchmark::kMillisecond)->Iterations(10);

// From the 地图 button to the last of the 500 covers shown: the pictures are read and decoded on the
// workers while the frames go on.
void BM_AllCoversShown500(benchmark::State& state) {
  Library lib;
  if (!MenuMapLibrary::show || !MapManager::instance) state.SkipWithError("no map library in the menu");
  int frames = 0;
  for (auto _ : state) {
    MenuMapLibrary::show();
    auto pending = [] {
      for (engine::Transform* entry : MapManager::instance->mapListContent->transform().children())
        if (auto* item = entry->gameObject().GetComponent<MapListItemUI>(); item && item->CoverPending()) return true;
      return false;
    };
    frames = 0;
    do {
      lib.app.Step();
      ++frames;
    } while (pending());
    state.PauseTiming();
    MapManager::instance->HideMapList();
    lib.app.Step();
    state.ResumeTiming();
  }
  state.counters["frames"] = frames;
}
BENCHMARK(BM_AllCoversShown500)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
