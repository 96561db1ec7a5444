// Map folders: the library rebuilds its list from disk after every change, so GetAllMaps over 500
// map folders must stay under 30 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/log.h"
#include "engine/platform/files.h"
#include "engine/platform/json.h"
#include "engine/testing/headless_app.h"
#include "mapeditor/map_data_saver.h"

namespace {

void BM_GetAllMaps500(benchmark::State& state) {
  engine::HeadlessApp app{1.0 / 60, engine::WithPresentation::No};
  for (int i = 0; i < 500; ++i) {
    MapData m;
    m.mapName = "地图" + std::to_string(i);
    m.mapMode = "自由模式";
    m.createTime = "2025-01-01 00:00:00";
    m.createTimestamp = 638712864000000000 + i;
    if (!MapDataSaver::SaveMapData(m)) state.SkipWithError("cannot save a record");
    (void)engine::Files::WriteFileAtomic(*MapDataSaver::GetMapFilePath(m.mapName), std::string(4096, 'v'));
  }
  engine::Log::SetEcho(false);  // the loaded lines would dominate the figure
  for (auto _ : state) {
    auto maps = MapDataSaver::GetAllMaps();
    benchmark::DoNotOptimize(maps.data());
    if (maps.size() != 500) state.SkipWithError("wrong count");
  }
  engine::Log::SetEcho(true);
  state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_GetAllMaps500)->Unit(benchmark::kMillisecond);

}  // namespace
