// Soldier module costs on the match scenes' built-in field (48 x 48 voxels with its low walls and
// pillars), baked here: a due cover scan (8 rays, up to 8 nearest-point queries, 8 sphere probes);
// FindBestCover over 8 points with every path test taken; UpdateSearch on a reachable point (one
// path query); each StartCombatMovement type, Flanking with all four tries blocked as the worst
// case; CanShoot + Shoot with a pool. Goals on this machine, headless (a seeking or searching
// soldier runs its step every tick, inside the 2 ms match frame of 40 soldiers): FindBestCover
// under 0.15 ms, a due scan under 0.1 ms, UpdateSearch under 0.03 ms, the worst Flanking start
// under 0.1 ms, Shoot under 5 us; no allocation per call after warm-up ("allocs" counter).
#include <benchmark/benchmark.h>

#include <vector>

#include "ai/soldier/ai_combat_movement.h"
#include "ai/soldier/ai_cover_system.h"
#include "ai/soldier/ai_search_behavior.h"
#include "ai/soldier/ai_weapon.h"
#include "ai/soldier/ai_weapon_templates.h"
#include "app/match_scenes.h"
#include "bench/alloc_counter.h"
#include "economy/fp_weapon_data.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/nav/nav.h"
#include "engine/physics/physics.h"
#include "engine/testing/headless_app.h"
#include "world/simple_voxel_chunk.h"
#include "world/simple_voxel_system.h"

namespace {

using engine::Vector3;
using Type = AICombatMovement::CombatMovementType;

constexpr int kObstacles = 1 << SimpleVoxelChunk::kChunkLayer;  // the voxel world's layer
constexpr int kCoverLayer = 8;

// The field, baked as a built map is (cells of half the agent radius).
struct Field {
  engine::HeadlessApp app;
  engine::PhysicsWorld physics;
  engine::NavMeshWorld nav;
  int triangles = 0;

  Field() {
    engine::Log::SetEcho(false);
    engine::Random::InitState(5);
    engine::PhysicsWorld::SetCurrent(&physics);
    engine::NavMeshWorld::SetCurrent(&nav);
    engine::PhysicsWorld::Install(app.engine());
    engine::NavMeshWorld::Install(app.engine());
    app::BuildMatchField(app.scene());
    // The chunks bake as a built map's do: under a navigation source on the world.
    for (auto* world : app.scene().FindObjectsOfType<SimpleVoxelSystem>()) world->gameObject().AddComponent<engine::NavMeshSource>();
    engine::NavMeshBuildSettings s;
    s.voxelSize = s.agentRadius / 2;
    (void)engine::NavMeshBuilder::BuildNavMesh(s, &app.scene());
    triangles = static_cast<int>(engine::NavMesh::CalculateTriangulation().indices.size() / 3);
    app.Step();
  }
  ~Field() {
    app.engine().Shutdown();
    engine::NavMeshWorld::SetCurrent(nullptr);
    engine::PhysicsWorld::SetCurrent(nullptr);
  }
  Vector3 OnMesh(const Vector3& at) const {
    Vector3 p = at;
    (void)SampleNavPoint(at, 3, p);
    return p;
  }
  engine::GameObject& Soldier(const Vector3& at, bool agent) {
    auto& go = app.scene().CreateObject("Soldier");
    const Vector3 p = OnMesh(at);
    go.transform().SetPosition(p);
    if (agent) go.AddComponent<engine::NavMeshAgent>().Warp(p);
    app.Step();
    return go;
  }
};

// Runs `call` in the timed loop and reports the allocations per call and the field's size.
template <class F>
void Measure(benchmark::State& state, const Field& field, F&& call) {
  for (int i = 0; i < 16; ++i) call();  // warm-up
  const long before = bench::Allocations();
  for (auto _ : state) call();
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(bench::Allocations() - before) /
                                                static_cast<double>(state.iterations()));
  state.counters["navTriangles"] = field.triangles;
}

void BM_CoverScanDue(benchmark::State& state) {
  Field f;
  auto& soldier = f.Soldier({-6, 1, -6}, false);
  AICoverSystem cover;
  cover.Initialize(soldier.transform(), kObstacles);
  Measure(state, f, [&] { cover.ScanForNearbyCovers(); });
  state.counters["covers"] = cover.NearbyCovers ? static_cast<double>(cover.NearbyCovers->size()) : 0;
}
BENCHMARK(BM_CoverScanDue)->Unit(benchmark::kMicrosecond);

// Eight points 2.5 to 4 m around the soldier: 55 to 70 distance points and 20 for the mesh point
// put each above 50, so every one takes its path test.
void BM_FindBestCover(benchmark::State& state) {
  Field f;
  auto& soldier = f.Soldier({-16, 1, 6}, false);
  AICoverSystem cover;
  cover.Initialize(soldier.transform(), kObstacles);
  std::vector<Vector3> points;
  const Vector3 a = soldier.transform().position();
  for (int i = 0; i < 8; ++i) {
    const float angle = static_cast<float>(i) * 45 * engine::Mathf::Deg2Rad, r = 2.5f + 0.2f * static_cast<float>(i);
    points.push_back(f.OnMesh(a + Vector3(r * std::sin(angle), 0, r * std::cos(angle))));
  }
  cover.NearbyCovers = points;
  const Vector3 threat = f.OnMesh({10, 1, 6});
  Measure(state, f, [&] { benchmark::DoNotOptimize(cover.FindBestCover(threat)); });
}
BENCHMARK(BM_FindBestCover)->Unit(benchmark::kMicrosecond);

// A point across the field, around the pillars: one path query a call.
void BM_UpdateSearch(benchmark::State& state) {
  Field f;
  auto& soldier = f.Soldier({-18, 1, 0.5f}, true);
  AISearchBehavior search;
  search.Initialize(soldier.transform(), soldier.GetComponent<engine::NavMeshAgent>(), 0.1f);
  (void)search.StartIntelligentSearch(f.OnMesh({-14, 1, 0.5f}));
  search.SearchPoints = std::vector<Vector3>{f.OnMesh({18, 1, 0.5f})};
  search.searchDuration = 1e9f;
  Vector3 point;
  Measure(state, f, [&] {
    if (!search.UpdateSearch(point)) state.SkipWithError("the point is not reachable");
  });
}
BENCHMARK(BM_UpdateSearch)->Unit(benchmark::kMicrosecond);

// One start against an enemy 7 m off. For Flanking's worst case a box floats around the enemy's
// eye height on the obstacle layer (left out of the bake): every candidate is found and its line
// of sight cut.
void BM_StartCombatMovement(benchmark::State& state) {
  const auto type = static_cast<Type>(state.range(0));
  Field f;
  auto& soldier = f.Soldier({-5, 1, -6}, true);
  auto* agent = soldier.GetComponent<engine::NavMeshAgent>();
  const Vector3 enemy = f.OnMesh({2, 1, -6});
  if (type == Type::Flanking) {
    auto& box = f.app.scene().CreateObject("Blind");
    box.transform().SetPosition(enemy + Vector3(0, 1.7f, 0));
    box.AddComponent<engine::BoxCollider>().SetSize({3, 2, 3});
    box.SetLayer(kCoverLayer);
  }
  AICombatMovement move;
  move.Initialize(soldier.transform(), agent, kObstacles | (1 << kCoverLayer), 0.8f);
  bool started = false;
  Measure(state, f, [&] {
    agent->SetSpeed(3.5f);
    started = move.StartCombatMovement(type, enemy);
  });
  if (type == Type::Flanking && started) state.SkipWithError("the flank was meant to fail");
  state.SetLabel(type == Type::Strafe ? "Strafe" : type == Type::ZigZag ? "ZigZag"
                 : type == Type::Retreat ? "Retreat" : "Flanking, all four blocked");
}
BENCHMARK(BM_StartCombatMovement)
    ->Arg(static_cast<int>(Type::Strafe))
    ->Arg(static_cast<int>(Type::ZigZag))
    ->Arg(static_cast<int>(Type::Retreat))
    ->Arg(static_cast<int>(Type::Flanking))
    ->Unit(benchmark::kMicrosecond);

// The rifle template with its pool; every 20 shots the clock runs 3.5 s untimed so the bullets
// return to their pool, as between a soldier's bursts.
void BM_CanShootAndShoot(benchmark::State& state) {
  Field f;
  auto& gun = AiRifleTemplate()(f.app.scene(), nullptr);
  gun.transform().SetPosition(f.OnMesh({0, 1, -20}) + Vector3(0, 1.4f, 0));
  auto* w = gun.GetComponent<AiWeapon>();
  FP_WeaponData data = *w->weaponData;
  data.fireRate = 0;
  w->weaponData = &data;
  w->currentAmmo = 1 << 30;
  f.app.Step();
  const Vector3 aim = gun.transform().position() + Vector3(0, 0, 30);
  int shots = 0;
  auto shoot = [&] {
    benchmark::DoNotOptimize(w->CanShoot());
    w->Shoot(aim);
    w->burstPauseEndTime = 0;  // the pause is the clock's business, not the call's
  };
  for (int i = 0; i < 16; ++i) shoot();
  f.app.Step(10, 0.35);
  const long before = bench::Allocations();
  long untimed = 0;
  for (auto _ : state) {
    shoot();
    if (++shots % 20 == 0) {
      state.PauseTiming();
      const long at = bench::Allocations();
      f.app.Step(10, 0.35);
      untimed += bench::Allocations() - at;
      state.ResumeTiming();
    }
  }
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(bench::Allocations() - before - untimed) /
                                                static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CanShootAndShoot)->Unit(benchmark::kMicrosecond);

}  // namespace
