// Match driver costs: one headless deathmatch frame with 40 team soldiers and 20 extraction
// soldiers registered, the clock, the statistics and the HUD updates; and the batched tick alone.
// Goals: the driver's own work under 20 us per frame; the whole headless frame under 2 ms (the
// phone frame's game-work budget).
//
// Soldier rows: a built map of 100 x 100 voxels with 40 structures and its baked mesh, 40 soldiers
// (20 a side) ticked 20 a frame, the player and the HUD, frames of 1/90 s. Goals: the whole frame
// under 2 ms (mean and 99th percentile); the soldiers' own work (their ticks, routines, delayed
// calls and agents: the frame less the same field without soldiers) patrolling under 0.2 ms mean,
// in contact under 0.5 ms mean and 1.5 ms at the 99th percentile; the peak tick (20 soldiers due
// for an enemy check with 20 candidates in range and view) under 1.5 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "ai/soldier/advanced_nav_mesh_link_generator.h"
#include "ai/soldier/ai.h"
#include "ai/soldier/ai_weapon_templates.h"
#include "app/match_scenes.h"
#include "economy/fp_weapon_data.h"
#include "weapons/damage/grenade_projectile.h"
#include "weapons/damage/projectile.h"
#include "bench/alloc_counter.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/nav/nav.h"
#include "engine/physics/physics.h"
#include "engine/testing/headless_app.h"
#include "match/game.h"
#include "player/player_builder.h"
#include "ui/kill_feed_manager.h"
#include "ui/model_ui.h"
#include "world/simple_voxel_system.h"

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

// ---------------------------------------------------------------------------------------------
// Soldiers on a built map

constexpr double kSoldierFrame = 1.0 / 90;
constexpr int kSide = 20;

enum class Layout { Patrol, Contact, Empty };

struct SoldierField {
  engine::HeadlessApp app{kSoldierFrame};
  Game* game = nullptr;
  int triangles = 0;

  // `armed`: the soldiers carry the rifle and pistol templates and fight.
  explicit SoldierField(Layout layout, bool armed = false) {
    engine::Log::SetEcho(false);
    engine::Random::InitState(5);
    BuildWorld();
    const float x = layout == Layout::Contact ? 4 : 42;  // face to face, or the map's far ends
    for (int i = 0; i < kSide; ++i) {
      const float z = static_cast<float>(i) * 2 - 19;
      Point(Game::kBluePointTag, {-x, 1.05f, z}, 90);
      Point(Game::kRedPointTag, {x, 1.05f, z}, -90);
    }
    auto& hudObject = app.scene().CreateObject("ModelUi");
    hudObject.SetActive(false);
    auto& hud = hudObject.AddComponent<ModelUi>();
    hud.killCountText1 = app.scene().CreateObject("kills").AddComponent<engine::Text>();
    hudObject.SetActive(true);
    PlayerRig rig = CreatePlayer(app.scene(), {0, 1.05f, -48}, 0);
    rig.body->SetActive(false);
    auto& gameObject = app.scene().CreateObject("Game");
    gameObject.SetActive(false);
    game = &gameObject.AddComponent<Game>();
    game->gameMode = Game::GameMode::Td;
    game->aiPrefab = CreateSoldier;
    game->playerObject = *rig.body;
    game->stopSettle = true;
    if (armed) {
      SetSoldierWeaponTemplates(*game);
      SetSoldierEffects(*game);
    }
    gameObject.SetActive(true);
    game->GameInit();
    if (layout == Layout::Empty) game->Open(1, 0);
    else game->Open(kSide + 1, kSide);  // the player is one of blue
    // The player stands at the map's edge, out of every soldier's view.
    if (auto* p = game->player.get()) p->health = 100;
    if (layout == Layout::Patrol)
      for (auto& ref : game->allAIs)
        if (MatchAI* ai = ref.get()) ai->enemyList = std::make_shared<DamageableList>();
  }

  void Point(const char* tag, const engine::Vector3& at, float yaw) {
    auto& p = app.scene().CreateObject(tag);
    p.SetTag(tag);
    p.transform().SetPosition(at);
    p.transform().SetEulerAngles({0, yaw, 0});  // the driver collects the tagged points when it wakes
  }

  void BuildWorld() {
    SimpleVoxelSystem* world = CreateAuthoredVoxelWorld(app.scene());
    world->mapSize = 100;
    for (int x = -50; x < 50; ++x)
      for (int z = -50; z < 50; ++z) world->SetVoxelRaw({x, 0, z}, 0);
    // 40 structures on a jittered grid, none on the two lines the sides start on.
    for (int i = 0; i < 40; ++i) {
      const int gx = i % 8, gz = i / 8;
      const int x0 = -44 + gx * 11 + engine::Random::Range(0, 3), z0 = -40 + gz * 17 + engine::Random::Range(0, 4);
      if (std::abs(x0) < 8) continue;  // the contact lanes stay open
      const int w = engine::Random::Range(2, 6), d = engine::Random::Range(1, 5), h = engine::Random::Range(1, 4);
      for (int x = x0; x < x0 + w; ++x)
        for (int z = z0; z < z0 + d; ++z)
          for (int y = 1; y <= h; ++y) world->SetVoxelRaw({x, y, z}, 7);
    }
    world->RebuildAllChunks();
    for (SimpleVoxelChunk* chunk : world->GetAllChunks()) chunk->gameObject().isStatic = true;
    engine::NavMeshBuildSettings settings;
    settings.voxelSize = settings.agentRadius / 2;
    (void)engine::NavMeshBuilder::BuildNavMesh(settings, &app.scene());
    triangles = static_cast<int>(engine::NavMesh::CalculateTriangulation().indices.size() / 3);
  }

  int Holding() const {
    int n = 0;
    for (const auto& ref : game->allAIs)
      if (auto* ai = dynamic_cast<AI*>(ref.get()); ai && ai->currentTarget.get()) ++n;
    return n;
  }
};

struct FrameStats {
  std::vector<double> us;
  long long allocations = 0;
  template <class F>
  void Time(F&& work) {
    const long before = bench::Allocations();
    const auto t0 = std::chrono::steady_clock::now();
    work();
    const auto t1 = std::chrono::steady_clock::now();
    allocations += bench::Allocations() - before;
    us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  void Report(benchmark::State& state, const char* prefix) const {
    std::vector<double> sorted = us;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double v : sorted) sum += v;
    const double mean = sorted.empty() ? 0 : sum / static_cast<double>(sorted.size());
    const double p99 = sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
    const std::string p(prefix);
    state.counters[p + "mean_us"] = mean;
    state.counters[p + "p99_us"] = p99;
    state.counters[p + "worst_us"] = sorted.empty() ? 0 : sorted.back();
    state.counters[p + "allocs_per_frame"] =
        us.empty() ? 0 : static_cast<double>(allocations) / static_cast<double>(us.size());
  }
};

// One timed frame per iteration after 3 s of warm-up.
FrameStats RunFrames(benchmark::State& state, SoldierField& f) {
  f.app.StepSeconds(3);
  FrameStats stats;
  for (auto _ : state) stats.Time([&f] { f.app.Step(1); });
  return stats;
}

void SoldierFrame(benchmark::State& state, Layout layout) {
  SoldierField f(layout);
  FrameStats frames = RunFrames(state, f);
  frames.Report(state, "");
  state.counters["navmesh_triangles"] = f.triangles;
  state.counters["soldiers"] = static_cast<double>(f.game->allAIs.size());
  state.counters["holding_target"] = f.Holding();
}

void BM_SoldierFramePatrolling(benchmark::State& state) { SoldierFrame(state, Layout::Patrol); }
BENCHMARK(BM_SoldierFramePatrolling)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_SoldierFrameContact(benchmark::State& state) { SoldierFrame(state, Layout::Contact); }
BENCHMARK(BM_SoldierFrameContact)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// The same field, player and HUD without soldiers: the frame the soldiers' work adds to.
void BM_SoldierFrameWithoutSoldiers(benchmark::State& state) { SoldierFrame(state, Layout::Empty); }
BENCHMARK(BM_SoldierFrameWithoutSoldiers)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// The soldiers' ticks alone, frame by frame: the frame runs untimed without its batch, then the
// batch of 20 ticks is timed.
void SoldierTicks(benchmark::State& state, Layout layout) {
  SoldierField f(layout);
  f.app.StepSeconds(3);
  const int budget = f.game->aiPerFrame;
  FrameStats stats;
  for (auto _ : state) {
    state.PauseTiming();
    f.game->aiPerFrame = 0;
    f.app.Step(1);
    f.game->aiPerFrame = budget;
    state.ResumeTiming();
    stats.Time([&f] { f.game->UpdateAIsInBatches(); });
  }
  stats.Report(state, "");
  state.counters["holding_target"] = f.Holding();
}

void BM_SoldierTicksPatrolling(benchmark::State& state) { SoldierTicks(state, Layout::Patrol); }
BENCHMARK(BM_SoldierTicksPatrolling)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_SoldierTicksContact(benchmark::State& state) { SoldierTicks(state, Layout::Contact); }
BENCHMARK(BM_SoldierTicksContact)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// The peak tick: every ticked soldier due for an enemy check, 20 enemies in range and view.
void BM_SoldierPeakEnemyCheck(benchmark::State& state) {
  SoldierField f(Layout::Contact);
  f.app.StepSeconds(1.5);
  std::vector<AI*> soldiers;
  for (const auto& ref : f.game->allAIs)
    if (auto* ai = dynamic_cast<AI*>(ref.get())) soldiers.push_back(ai);
  FrameStats stats;
  for (auto _ : state) {
    state.PauseTiming();
    for (AI* ai : soldiers) {
      ai->currentTarget = nullptr;
      ai->currentState = AI::AIState::Patrolling;
      ai->_nextTargetUpdateTime = 0;
    }
    state.ResumeTiming();
    stats.Time([&f] { f.game->UpdateAIsInBatches(); });
  }
  stats.Report(state, "");
  state.counters["holding_target"] = f.Holding();
}
BENCHMARK(BM_SoldierPeakEnemyCheck)->Unit(benchmark::kMicrosecond)->Iterations(500);

// ---------------------------------------------------------------------------------------------
// Fighting soldiers: shots, bullets in flight, grenades, deaths and rebirths

// The frame with the bullets in flight and the deaths beside it (counted untimed).
void FightingFrame(benchmark::State& state, bool ticksOnly) {
  SoldierField f(Layout::Contact, /*armed=*/true);
  int deaths = 0;
  std::vector<engine::EventToken> tokens;
  for (const auto& ref : f.game->allAIs)
    if (auto* ai = dynamic_cast<AI*>(ref.get())) tokens.push_back(ai->OnAiDeath.Subscribe([&deaths](AI*) { ++deaths; }));
  f.app.StepSeconds(3);
  const int budget = f.game->aiPerFrame;
  FrameStats stats;
  double bullets = 0;
  int frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bullets += static_cast<double>(f.app.scene().FindObjectsOfType<Projectile>().size());
    ++frames;
    if (ticksOnly) {
      f.game->aiPerFrame = 0;
      f.app.Step(1);
      f.game->aiPerFrame = budget;
    }
    state.ResumeTiming();
    if (ticksOnly) stats.Time([&f] { f.game->UpdateAIsInBatches(); });
    else stats.Time([&f] { f.app.Step(1); });
  }
  int living = 0;
  for (const auto& ref : f.game->allAIs)
    if (auto* ai = dynamic_cast<AI*>(ref.get()); ai && !ai->dead()) ++living;
  stats.Report(state, "");
  state.counters["bullets_in_flight"] = frames ? bullets / frames : 0;
  state.counters["deaths"] = deaths;
  state.counters["living_at_end"] = living;
  state.counters["holding_target"] = f.Holding();
}

void BM_SoldierFrameFighting(benchmark::State& state) { FightingFrame(state, false); }
BENCHMARK(BM_SoldierFrameFighting)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_SoldierTicksFighting(benchmark::State& state) { FightingFrame(state, true); }
BENCHMARK(BM_SoldierTicksFighting)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// The peak: a soldier's hand grenade exploding among the blue line (the frame it explodes in).
// The soldiers are given health enough to live through every blast, so each one finds them.
void BM_SoldierGrenadePeak(benchmark::State& state) {
  SoldierField f(Layout::Contact, /*armed=*/true);
  std::vector<AI*> soldiers;
  for (const auto& ref : f.game->allAIs)
    if (auto* ai = dynamic_cast<AI*>(ref.get())) soldiers.push_back(ai);
  for (AI* ai : soldiers) ai->damageable()->health = ai->damageable()->maxHealth = 1e9f;
  f.app.StepSeconds(1);
  AI* thrower = soldiers.front();
  const engine::Vector3 at{0, 1.3f, 30};  // away from both lines
  const float radius = thrower->grenadeData ? thrower->grenadeData->explosionRadius : 0;
  FrameStats stats;
  int inRadius = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Ten soldiers of both sides stand in a ring 3 m round the grenade.
    for (int i = 0; i < 10; ++i) {
      AI* ai = soldiers[static_cast<size_t>(i * 4 + 1)];
      const engine::Vector3 p = at + engine::Quat::Euler(0, 36.0f * static_cast<float>(i), 0) * engine::Vector3(0, 0, 3);
      if (engine::NavMeshAgent* a = ai->UsableAgent()) a->Warp({p.x, 1.05f, p.z});
      ai->transform().SetPosition({p.x, 1.05f, p.z});
    }
    engine::Physics::SyncTransforms();
    inRadius = 0;
    for (AI* ai : soldiers) inRadius += engine::Vec3::Distance(ai->transform().position(), at) <= radius ? 1 : 0;
    engine::GameObject& g = engine::Instantiate(thrower->grenade, at, engine::Quaternion(1, 0, 0, 0));
    auto* grenade = g.GetComponent<GrenadeProjectile>();
    grenade->Initialize(thrower->grenadeData, nullptr, {0, 0, 1}, 0, soldiers.back()->damageable());
    state.ResumeTiming();
    stats.Time([&] {
      grenade->Explode();
      f.app.Step(1);
    });
  }
  stats.Report(state, "");
  state.counters["soldiers_in_radius"] = inRadius;
  state.counters["blast_radius_m"] = radius;
}
BENCHMARK(BM_SoldierGrenadePeak)->Unit(benchmark::kMicrosecond)->Iterations(300);

// The drop link generator on the soldier demo's field with its platform, under the real clock.
void BM_NavLinkGeneratorDemoField(benchmark::State& state) {
  engine::Log::SetEcho(false);
  for (auto _ : state) {
    state.PauseTiming();
    engine::HeadlessApp app{1.0 / 60};
    app::BuildSoldierDemoScene(app.scene());
    app.Step(1);
    AdvancedNavMeshLinkGenerator* gen = Game::Instance->advancedNavMeshLinkGenerator.get();
    double bakeUs = 0;
    // The scene's own final bake, timed.
    gen->navMeshSurface = [&bakeUs, bake = gen->navMeshSurface] {
      const auto t0 = std::chrono::steady_clock::now();
      bake();
      bakeUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    };
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    gen->GenerateAndBake();
    while (gen->generationRoutine) app.Step(1);
    const double totalUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    state.counters["triangles"] = gen->trianglesRead;
    state.counters["boundary_edges"] = static_cast<double>(gen->detectedEdges.size());
    state.counters["links"] = static_cast<double>(gen->generatedLinks.size());
    state.counters["frames"] = gen->framesTaken;
    state.counters["longest_frame_work_ms"] = gen->longestFrameWork * 1e3;
    state.counters["final_bake_ms"] = bakeUs / 1e3;
    state.counters["total_with_frames_ms"] = totalUs / 1e3;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_NavLinkGeneratorDemoField)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
