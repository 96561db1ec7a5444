// The bullets' frame step: 1,000 bullets in flight for one 1/90 s frame over a 128 x 128 voxel map
// with brick walls (chunk colliders), among 40 humanoid bodies (6 part colliders each), at 50 m/s
// (0.56 m segments) and 400 m/s (4.4 m segments), without hits and with 50 body hits a frame.
// Goals: under 1 ms for the 1,000 without hits (1 us a bullet), under 1.5 ms with the hits. The
// last case is the same frame without bullets, the cost of the scene itself. Then one 100 m bullet
// segment (`RaycastAll`, as the bullet casts it) against the voxel world alone: under 0.5 us.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/alloc_counter.h"
#include "economy/fp_weapon_data.h"
#include "engine/core/random.h"
#include "engine/physics/physics.h"
#include "engine/testing/headless_app.h"
#include "weapons/damage/humanoid_body.h"
#include "weapons/damage/idamageable.h"
#include "weapons/damage/projectile.h"
#include "weapons/damage/projectile_pool.h"
#include "world/simple_voxel_system.h"

namespace {

constexpr double kFrame = 1.0 / 90;
constexpr int kBullets = 1000;
constexpr int kBodies = 40;
constexpr int kHitsPerFrame = 50;
constexpr int kGrass = 0, kBrick = 7;  // indices in assets/data/voxel_materials.json

struct Range {
  engine::PhysicsWorld world;
  engine::HeadlessApp app;
  ProjectilePool* pool = nullptr;
  IDamageable* shooter = nullptr;
  std::vector<HumanoidBody> bodies;
  FP_WeaponData rifle;

  Range() {
    engine::PhysicsWorld::SetCurrent(&world);
    engine::PhysicsWorld::Install(app.engine());
    engine::Random::InitState(12345);
    auto& scene = app.scene();
    BuildVoxels();
    for (int i = 0; i < kBodies; ++i) {
      HumanoidBody b = CreateHumanoidBody(scene, "Target", {10.0f + 3 * (i % 10), 0, 50.0f + 6 * (i / 10)});
      b.receiver->team = IDamageable::Team::Red;
      b.receiver->health = b.receiver->maxHealth = 1e30f;
      bodies.push_back(b);
    }
    auto& s = scene.CreateObject("Shooter");
    shooter = &s.AddComponent<IDamageable>();
    shooter->team = IDamageable::Team::Blue;
    auto& p = scene.CreateObject("Pool");
    pool = &p.AddComponent<ProjectilePool>();
    pool->initialSize = kBullets + kHitsPerFrame;
    pool->maxPoolSize = kBullets + kHitsPerFrame;
    pool->projectilePrefab = [](engine::Scene& sc, engine::Transform* parent) -> engine::GameObject& {
      auto& g = sc.CreateObject("Bullet", parent);
      g.AddComponent<Projectile>();
      return g;
    };
    rifle.damage = 30;
    rifle.maxPenetration = 1;
    app.Step(1, kFrame);
  }
  ~Range() {
    app.engine().Shutdown();
    engine::PhysicsWorld::SetCurrent(nullptr);
  }
  // A grass floor under the whole map and 16 brick walls, 6 long and 3 high.
  void BuildVoxels() {
    SimpleVoxelSystem* world = CreateAuthoredVoxelWorld(app.scene());
    if (!world) return;
    for (int x = 0; x < 128; ++x)
      for (int z = 0; z < 128; ++z) world->SetVoxelRaw({x, -1, z}, kGrass);
    for (int i = 0; i < 16; ++i)
      for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 3; ++y) world->SetVoxelRaw({8 * i + 1 + x, y, (i % 2) ? 30 : 98}, kBrick);
    world->RebuildAllChunks();
    for (int i = 0; i < 10; ++i) engine::PhysicsWorld::Current().FixedStep(1.0f / 60.0f);  // settled
  }
  // A bullet flying level at head height above the bodies, never reaching anything.
  void FlyOver(float speed) {
    Projectile* p = pool->GetProjectile();
    if (!p) return;
    const float a = engine::Random::Range(0.0f, 6.2831853f);
    p->transform().SetPosition({64 + 20 * std::sin(a), 3.5f, 64 + 20 * std::cos(a)});
    Arm(*p, speed, {std::sin(a), 0, std::cos(a)});
  }
  // A bullet 0.3 m in front of a body's chest, hitting it in this frame.
  void HitBody(int i, float speed) {
    Projectile* p = pool->GetProjectile();
    if (!p) return;
    const engine::Vector3 chest = bodies[i % kBodies].parts[1]->transform().position();
    p->transform().SetPosition(chest - engine::Vector3(0, 0, 0.3f));
    Arm(*p, speed, {0, 0, 1});
  }
  void Arm(Projectile& p, float speed, const engine::Vector3& dir) {
    p.speed = speed;
    p.damage = 30;
    p.lifeTime = 1e6f;
    p.maxDistance = 1e9f;
    p.Initialize(&rifle, nullptr, dir, 0, shooter);
  }
};

void BM_BulletsInFlight(benchmark::State& state) {
  Range range;
  const auto speed = static_cast<float>(state.range(0));
  const bool hits = state.range(1) == 1;
  const bool empty = state.range(1) == 2;  // the frame without bullets, for comparison
  if (!empty)
    for (int i = 0; i < kBullets; ++i) range.FlyOver(speed);
  range.app.Step(5, kFrame);  // warm-up
  int frame = 0;
  long allocations = 0;
  for (auto _ : state) {
    if (hits) {
      state.PauseTiming();
      for (int i = 0; i < kHitsPerFrame; ++i) range.HitBody(frame * kHitsPerFrame + i, speed);
      state.ResumeTiming();
    }
    const long before = bench::Allocations();
    range.app.Step(1, kFrame);
    allocations += bench::Allocations() - before;
    ++frame;
  }
  state.counters["bullets"] = static_cast<double>(range.pool->active().size());
  state.counters["allocs/frame"] = static_cast<double>(allocations) / frame;
}
BENCHMARK(BM_BulletsInFlight)
    ->Args({50, 0})
    ->Args({400, 0})
    ->Args({50, 1})
    ->Args({400, 1})
    ->Args({50, 2})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300);

void BM_VoxelSegment(benchmark::State& state) {
  Range range;
  std::vector<engine::Vector3> origins, directions;
  for (int i = 0; i < 1024; ++i) {
    const float a = engine::Random::Range(0.0f, 6.2831853f);
    origins.push_back({engine::Random::Range(10.0f, 118.0f), 1.5f, engine::Random::Range(10.0f, 118.0f)});
    directions.push_back({std::sin(a), -0.02f, std::cos(a)});
  }
  const int voxels = 1 << SimpleVoxelChunk::kChunkLayer;
  const bool all = state.range(0) == 0;  // the bullet's RaycastAll; else the nearest hit only
  size_t hits = 0, i = 0;
  for (auto _ : state) {
    if (all) {
      hits += engine::Physics::RaycastAll(origins[i & 1023], directions[i & 1023], 100, voxels).size();
    } else {
      engine::RaycastHit hit;
      hits += engine::Physics::Raycast(origins[i & 1023], directions[i & 1023], hit, 100, voxels);
    }
    ++i;
  }
  benchmark::DoNotOptimize(hits);
  state.counters["hits/segment"] = static_cast<double>(hits) / static_cast<double>(i);
}
BENCHMARK(BM_VoxelSegment)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

}  // namespace
