// Wave zombie costs. One headless frame (1/90 s) of 100 active wave zombies chasing the player over
// a baked 60 m floor with a wall: their ticks and routines, the agents' step, the director's
// frame; goal: mean under 2 ms, the 99th percentile and worst frame reported. The pool's hand-out
// and return with the zombie's reset: goal no heap allocation after warm-up. The director's wave
// start with one spawn: goal under 50 us.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "ai/zombies/zombie.h"
#include "ai/zombies/zombie_management.h"
#include "ai/zombies/zombie_pool.h"
#include "ai/zombies/zombie_templates.h"
#include "bench/alloc_counter.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/nav/nav.h"
#include "engine/physics/physics.h"
#include "engine/testing/headless_app.h"
#include "weapons/damage/idamageable.h"

namespace {

constexpr int kZombies = 100;
constexpr double kFrame = 1.0 / 90;

// Members are destroyed in reverse order, so both worlds go before the app. The destructor
// therefore shuts the engine down first, while the worlds it was installed with still exist.
struct Arena {
  engine::HeadlessApp app{kFrame};
  engine::PhysicsWorld physics;
  engine::NavMeshWorld nav;
  // Both pointers refer to components on objects in the app's scene, so they are not owned here
  // and must not be used after shutdown.
  IDamageable* player = nullptr;
  ZombiePool* pool = nullptr;

  Arena() {
    engine::Log::SetEcho(false);
    engine::Random::InitState(11);
    engine::PhysicsWorld::SetCurrent(&physics);
    engine::NavMeshWorld::SetCurrent(&nav);
    engine::PhysicsWorld::Install(app.engine());
    engine::NavMeshWorld::Install(app.engine());
    // The box is centred half a metre down and is 1 m thick, so its top lies at y = 0, the height
    // at which zombies are handed out. The wall below it spans x -5 to 5 and y 0 to 2. Both must
    // exist before the bake.
    Block({0, -0.5f, 0}, {60, 1, 60});
    Block({0, 1, 8}, {10, 2, 0.5f});
    engine::NavMeshBuildSettings s;
    s.tileSize = 32;
    engine::NavMeshBuilder::BuildNavMesh(s, &app.scene());
    auto& p = app.scene().CreateObject("Player");
    auto& r = p.AddComponent<IDamageable>();
    r.team = IDamageable::Team::Blue;
    r.health = r.maxHealth = 1e9f;  // it outlives the run
    player = &r;
    auto& go = app.scene().CreateObject("Pool");
    // Kept inactive until the prefab and size are set, so the pool is never active with its
    // defaults.
    go.SetActive(false);
    pool = &go.AddComponent<ZombiePool>();
    pool->zombiePrefabComponent = ZombieTemplate(ZombieKind::Ordinary);
    pool->initialPoolSize = kZombies;
    go.SetActive(true);
  }
  ~Arena() {
    app.engine().Shutdown();
    engine::NavMeshWorld::SetCurrent(nullptr);
    engine::PhysicsWorld::SetCurrent(nullptr);
  }
  void Block(const engine::Vector3& at, const engine::Vector3& size) {
    auto& go = app.scene().CreateObject("Block");
    go.transform().SetPosition(at);
    go.AddComponent<engine::BoxCollider>().SetSize(size);
    go.isStatic = true;
  }
};

void BM_HundredZombiesChasing(benchmark::State& state) {
  Arena a;
  auto list = std::make_shared<DamageableList>();
  list->push_back(*a.player);
  for (int i = 0; i < kZombies; ++i) {
    // Spreads the zombies evenly around the origin on five rings of 12, 15, 18, 21 and 24 m. For i
    // = 7 the remainder is 2, giving 18 m at about 0.44 rad. Every ring stays inside the floor's
    // 30 m half-width and outside the wall, whose far corners are under 10 m away.
    const float angle = 6.2831853f * static_cast<float>(i) / kZombies;
    const float radius = 12 + static_cast<float>(i % 5) * 3;
    Zombie* z = a.pool->GetZombie({radius * std::cos(angle), 0, radius * std::sin(angle)});
    // All zombies share this one list, whose single entry is the player.
    z->enemyList = list;
  }
  a.app.Step(90, kFrame);  // warm-up: paths planned
  std::vector<double> ms;
  long allocations = 0;
  for (auto _ : state) {
    const long before = bench::Allocations();
    const auto t0 = std::chrono::steady_clock::now();
    a.app.Step(1, kFrame);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    allocations += bench::Allocations() - before;
  }
  std::sort(ms.begin(), ms.end());
  double sum = 0;
  for (double v : ms) sum += v;
  state.counters["mean_ms"] = sum / static_cast<double>(ms.size());
  // Needs the ascending sort above. With 900 samples the index is 891, which leaves eight slower
  // frames beyond it.
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  state.counters["worst_ms"] = ms.back();
  state.counters["agents"] = kZombies;
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(std::max<size_t>(1, ms.size()));
}
// The fixed count gives the percentile the same number of samples on each run: 900 frames, or ten
// simulated seconds.
BENCHMARK(BM_HundredZombiesChasing)->Iterations(900)->Unit(benchmark::kMillisecond);

void BM_PoolHandOutAndReturn(benchmark::State& state) {
  Arena a;
  // Each zombie goes back before the next is taken, the same one-out-at-a-time pattern as the
  // timed loop.
  for (int i = 0; i < 50; ++i) a.pool->ReturnZombie(*a.pool->GetZombie({1, 0, 1}));  // warm-up
  const long before = bench::Allocations();
  long steps = 0;
  for (auto _ : state) {
    Zombie* z = a.pool->GetZombie({2, 0, 2});
    a.pool->ReturnZombie(*z);
    ++steps;
  }
  state.counters["allocs_per_cycle"] =
      static_cast<double>(bench::Allocations() - before) / static_cast<double>(std::max(1L, steps));
}
BENCHMARK(BM_PoolHandOutAndReturn);

void BM_WaveStartWithOneSpawn(benchmark::State& state) {
  Arena a;
  auto& go = a.app.scene().CreateObject("Director");
  // Pools, spawn points, batch size and enemy list are filled in before activation, so the first
  // step already sees a complete setup.
  go.SetActive(false);
  auto& director = go.AddComponent<ZombieManagement>();
  director.zombiePools = {*a.pool};
  auto& point = a.app.scene().CreateObject("SpawnPoint");
  point.transform().SetPosition({10, 0, 0});
  director.spawnPoints = {point};
  // Equal bounds leave no choice of batch size, so each batch is one zombie.
  director.minZombiesPerBatch = director.maxZombiesPerBatch = 1;
  director.enemyList->push_back(*a.player);
  go.SetActive(true);
  a.app.Step();
  for (auto _ : state) director.RestoreWaveState(1, 0);  // clears the last one's zombie too
}
BENCHMARK(BM_WaveStartWithOneSpawn)->Unit(benchmark::kMicrosecond);

}  // namespace
