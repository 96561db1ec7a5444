// Match driver costs: one headless deathmatch frame with 40 team soldiers (least soldiers: an
// empty TickAI) and 20 extraction soldiers registered, the clock, the statistics and the HUD
// updates; and the batched tick alone. Goals: the driver's own work under 20 us per frame; the
// whole headless frame under 2 ms (the phone frame's game-work budget).
#include <benchmark/benchmark.h>

#include "ai/soldier/ai.h"
#include "engine/core/log.h"
#include "engine/testing/headless_app.h"
#include "match/game.h"
#include "ui/kill_feed_manager.h"
#include "ui/model_ui.h"

namespace {

constexpr int kTeamSoldiers = 40;
constexpr int kExtractionSoldiers = 20;

struct Match {
  engine::HeadlessApp app;
  Game* game = nullptr;

  Match() {
    engine::Log::SetEcho(false);  // the panel logs each update
    auto& hudObject = app.scene().CreateObject("ModelUi");
    hudObject.SetActive(false);
    auto& hud = hudObject.AddComponent<ModelUi>();
    hud.killTargetText = app.scene().CreateObject("clock").AddComponent<engine::Text>();
    hud.killCountText1 = app.scene().CreateObject("kills").AddComponent<engine::Text>();
    hud.rankText1 = app.scene().CreateObject("rank").AddComponent<engine::Text>();
    hud.killCountText2 = app.scene().CreateObject("leader").AddComponent<engine::Text>();
    hudObject.SetActive(true);
    app.scene().CreateObject("Feed").AddComponent<KillFeedManager>();
    auto& player = app.scene().CreateObject("Player");
    player.AddComponent<IDamageable>();
    game = &app.scene().CreateObject("Game").AddComponent<Game>();
    game->gameMode = Game::GameMode::Dm;
    game->aiPrefab = CreateSoldier;
    game->stopSettle = true;  // the clock may run out during long runs
    game->GameInit();
    game->Open(kTeamSoldiers / 2, kTeamSoldiers / 2 + 1);  // 40 soldiers and the player
    for (int i = 0; i < kExtractionSoldiers; ++i) {
      engine::GameObject& go = CreateSoldier(app.scene(), nullptr);
      go.SetActive(true);
      game->AddDmzAI(*go.GetComponent<AI>());
    }
    app.Step();
  }
};

void BM_MatchFrame(benchmark::State& state) {
  Match m;
  int frame = 0;
  for (auto _ : state) {
    // A kill every 30 frames: statistics, feed and the deathmatch panel.
    if (++frame % 30 == 0) {
      auto& ais = m.game->allAIs;
      m.game->UpdatePlayerKills(ais[frame % ais.size()]->damageable(), ais[(frame + 1) % ais.size()]->damageable());
    }
    m.app.Step();
  }
  state.counters["soldiers"] = kTeamSoldiers + kExtractionSoldiers;
}
BENCHMARK(BM_MatchFrame)->Unit(benchmark::kMicrosecond);

void BM_DriverUpdate(benchmark::State& state) {
  Match m;
  for (auto _ : state) m.game->Update();
  state.counters["soldiers"] = kTeamSoldiers + kExtractionSoldiers;
}
BENCHMARK(BM_DriverUpdate)->Unit(benchmark::kMicrosecond);

void BM_UpdateAIsInBatches(benchmark::State& state) {
  Match m;
  for (auto _ : state) m.game->UpdateAIsInBatches();
  state.counters["soldiers"] = kTeamSoldiers + kExtractionSoldiers;
}
BENCHMARK(BM_UpdateAIsInBatches)->Unit(benchmark::kMicrosecond);

void BM_KillAndLeaderboard(benchmark::State& state) {
  Match m;
  auto& ais = m.game->allAIs;
  size_t i = 0;
  for (auto _ : state) {
    m.game->UpdatePlayerKills(ais[i % ais.size()]->damageable(), ais[(i + 1) % ais.size()]->damageable());
    ++i;
  }
}
BENCHMARK(BM_KillAndLeaderboard)->Unit(benchmark::kMicrosecond);

}  // namespace
