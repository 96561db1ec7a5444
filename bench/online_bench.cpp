// Online answers on the main thread: a map list page of 1,000 records (about 300 KB) read and
// checked, and a ranking board of 1,000 rows taken from its cache and shown as rows of the
// menu's ranking panel, each under 100 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "app/menu_scene.h"
#include "engine/core/log.h"
#include "engine/core/wall_clock.h"
#include "engine/platform/json.h"
#include "engine/platform/prefs.h"
#include "engine/testing/headless_app.h"
#include "online/map_network_manager.h"
#include "online/ranking.h"

namespace {

std::string ListOf1000() {
  MapListResponse list{true, {}, 1, 1000, 1};
  for (int i = 0; i < 1000; ++i) {
    MapData m;
    m.mapName = "在线地图" + std::to_string(i);
    m.mapMode = "自由模式";
    m.authorId = "author-" + std::to_string(i % 37);
    m.authorName = "作者" + std::to_string(i % 37);
    m.fileSize = "12.5 KB";
    m.isPublic = true;
    m.createTime = "2026-01-01 12:00:00";
    m.createTimestamp = 639028656000000000 + i;
    m.downloadCount = i * 7;
    m.level = 1 + i % 3;
    list.data.push_back(m);
  }
  return engine::WriteRecord(list);
}

void BM_MapListOf1000(benchmark::State& state) {
  const std::string body = ListOf1000();
  engine::Log::SetEcho(false);
  for (auto _ : state) {
    auto parsed = MapNetworkManager::ParseMapList(body);
    if (!parsed || parsed->data.size() != 1000) state.SkipWithError("the list was refused");
    benchmark::DoNotOptimize(parsed);
  }
  state.counters["bytes"] = static_cast<double>(body.size());
  engine::Log::SetEcho(true);
}
BENCHMARK(BM_MapListOf1000)->Unit(benchmark::kMillisecond);

void BM_RankingBoardOf1000Shown(benchmark::State& state) {
  engine::HeadlessApp app{1.0 / 60, engine::WithPresentation::No};
  app::BuildMenuScene(app.scene());
  app.Step(2);
  ranking* board = app.scene().FindObjectOfType<ranking>(true);
  if (!board) {
    state.SkipWithError("the menu has no ranking board");
    return;
  }
  CachedRankingData cache;
  for (int i = 0; i < 1000; ++i)
    cache.ranking.push_back({"player-" + std::to_string(i), "玩家" + std::to_string(i), 1000 - i,
                             int64_t{5000000000} - i, 100000 - i});
  engine::Log::SetEcho(false);
  for (auto _ : state) {
    state.PauseTiming();
    cache.timestamp = engine::WallClock::UnixNow();
    (void)engine::Prefs::SetString(ranking::CACHE_KEY_GOLD, engine::WriteRecord(cache));
    board->OnCloseButtonClick();  // empties the boards and selects the level tab
    state.ResumeTiming();
    board->OnGoldButtonClick();  // the cache is fresh: read, parsed and shown at once
    if (board->rankingItems.size() != 1000) state.SkipWithError("the board was not shown");
  }
  engine::Log::SetEcho(true);
}
BENCHMARK(BM_RankingBoardOf1000Shown)->Unit(benchmark::kMillisecond);

}  // namespace
