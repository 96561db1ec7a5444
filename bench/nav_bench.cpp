// Navigation costs: a full bake of a 256 m x 256 m floor with 100 box obstacles (one thread and
// every core), a full bake of a 10^6-voxel map (its chunks' triangles at today's sixth-metre cells
// against their voxel runs at quarter-metre cells; goal under 150 ms on 8 threads), re-baking the tiles under one moved obstacle (a single edit: budget 2 ms of main
// thread, the rest on workers), a path across the map, and one frame of 40 agents walking with
// avoidance (part of the 2 ms game frame).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/nav/nav.h"
#include "engine/testing/headless_app.h"
#include "world/chunk_nav_source.h"
#include "world/simple_voxel_system.h"
#include "world/voxel_material_library.h"

using namespace engine;

namespace {

constexpr float kMapSize = 256;
constexpr int kObstacles = 100;
constexpr int kAgents = 40;

struct Lcg {
  uint32_t s = 777;
  float Next() {
    s = s * 1664525u + 1013904223u;
    return (s >> 8) * (1.0f / 16777216.0f);
  }
};

GameObject& StaticBox(Scene& scene, const Vector3& center, const Vector3& size) {
  auto& go = scene.CreateObject("Box");
  go.isStatic = true;
  go.transform().SetPosition(center);
  go.AddComponent<BoxCollider>().SetSize(size);
  return go;
}

// The floor and a 10 x 10 grid of obstacles 2..6 m wide and 1..4 m tall, jittered.
struct Map {
  PhysicsWorld physics;
  NavMeshWorld nav;
  Engine engine;
  std::vector<GameObject*> obstacles;
  Map() {
    Time::Reset();
    PhysicsWorld::SetCurrent(&physics);
    NavMeshWorld::SetCurrent(&nav);
    PhysicsWorld::Install(engine);
    NavMeshWorld::Install(engine);
    Scene& s = engine.scene();
    StaticBox(s, {kMapSize / 2, -0.5f, kMapSize / 2}, {kMapSize, 1, kMapSize});
    Lcg rng;
    for (int i = 0; i < kObstacles; ++i) {
      float x = 12.8f + (i % 10) * 25.6f + (rng.Next() - 0.5f) * 8;
      float z = 12.8f + (i / 10) * 25.6f + (rng.Next() - 0.5f) * 8;
      Vector3 size(2 + 4 * rng.Next(), 1 + 3 * rng.Next(), 2 + 4 * rng.Next());
      obstacles.push_back(&StaticBox(s, {x, size.y / 2, z}, size));
    }
  }
  ~Map() {
    engine.Shutdown();
    NavMeshWorld::SetCurrent(nullptr);
    PhysicsWorld::SetCurrent(nullptr);
  }
  NavMeshBuildSettings Settings(int threads) {
    NavMeshBuildSettings s;
    s.threads = threads;
    return s;
  }
};

void BM_BakeMap(benchmark::State& state) {
  Map map;
  NavMeshBuildSettings s = map.Settings(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Status ok = NavMeshBuilder::BuildNavMesh(s, &map.engine.scene());
    if (!ok) state.SkipWithError(ok.error.c_str());
  }
  state.counters["tiles"] = map.nav.tileCount();
  state.counters["triangles"] = static_cast<double>(NavMesh::CalculateTriangulation().areas.size());
}
// 1: the bake's own thread only; 0: every core.
BENCHMARK(BM_BakeMap)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_UpdateTilesUnderOneObstacle(benchmark::State& state) {
  Map map;
  NavMeshBuildSettings s = map.Settings(0);
  (void)NavMeshBuilder::BuildNavMesh(s, &map.engine.scene());
  GameObject& moved = *map.obstacles[45];
  Vector3 home = moved.transform().position();
  int step = 0;
  for (auto _ : state) {
    const Vector3 size = moved.GetComponent<BoxCollider>()->size();
    Bounds changed(moved.transform().position(), size);  // where it was and where it goes
    moved.transform().SetPosition(home + Vector3((++step % 2) * 3.0f, 0, 0));
    changed.Encapsulate(Bounds(moved.transform().position(), size));
    Status ok = NavMeshBuilder::UpdateNavMesh(changed, &map.engine.scene());
    if (!ok) state.SkipWithError(ok.error.c_str());
  }
}
BENCHMARK(BM_UpdateTilesUnderOneObstacle)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PathAcrossTheMap(benchmark::State& state) {
  Map map;
  (void)NavMeshBuilder::BuildNavMesh(map.Settings(0), &map.engine.scene());
  NavMeshPath path;
  for (auto _ : state) {
    NavMesh::CalculatePath({3, 0, 3}, {kMapSize - 3, 0, kMapSize - 3}, NavMesh::AllAreas, path);
    benchmark::DoNotOptimize(path.corners.data());
  }
  state.counters["corners"] = static_cast<double>(path.corners.size());
}
BENCHMARK(BM_PathAcrossTheMap)->Unit(benchmark::kMicrosecond);

// Agents patrol between two random points 30..60 m apart, turning back at each end.
void BM_FortyAgentsOneFrame(benchmark::State& state) {
  Map map;
  (void)NavMeshBuilder::BuildNavMesh(map.Settings(0), &map.engine.scene());
  Lcg rng;
  struct Walker {
    NavMeshAgent* agent;
    Vector3 a, b;
    bool toB = true;
  };
  std::vector<Walker> walkers;
  for (int i = 0; i < kAgents; ++i) {
    Vector3 a(60 + rng.Next() * 80, 0, 60 + rng.Next() * 80);
    Vector3 b = a + Vector3(30 + rng.Next() * 30, 0, (rng.Next() - 0.5f) * 40);
    auto& go = map.engine.scene().CreateObject("Agent");
    go.transform().SetPosition(a);
    auto& agent = go.AddComponent<NavMeshAgent>();
    agent.SetDestination(b);
    walkers.push_back({&agent, a, b});
  }
  auto frame = [&] {
    for (Walker& w : walkers)
      if (!w.agent->pathPending() && w.agent->remainingDistance() < 1.0f) {
        w.toB = !w.toB;
        w.agent->SetDestination(w.toB ? w.b : w.a);
      }
    map.engine.StepFrame(1.0 / 60);
  };
  for (int i = 0; i < 60; ++i) frame();  // paths found, agents under way
  for (auto _ : state) frame();
  int moving = 0;
  for (Walker& w : walkers) moving += glm::length(w.agent->velocity()) > 0.5f;
  state.counters["moving"] = moving;
}
BENCHMARK(BM_FortyAgentsOneFrame)->Unit(benchmark::kMicrosecond);

// A 10^6-voxel built map: a 440 m x 440 m floor five cells deep and a 12 x 12 grid of houses
// (12 x 12, walls 6 high with a door, a roof), in 16^3 chunks that are meshed and static.
struct VoxelMap {
  HeadlessApp app;
  SimpleVoxelSystem* world = nullptr;
  int voxels = 0;
  VoxelMap() {
    world = &app.scene().CreateObject("VoxelWorld").AddComponent<SimpleVoxelSystem>();
    auto library = voxel::LoadVoxelMaterialLibrary();
    if (!library) std::abort();
    world->materialLibrary = *library;
    auto set = [this](int x, int y, int z, int m) {
      world->SetVoxelRaw({x, y, z}, m);
      ++voxels;
    };
    constexpr int kSide = 440;
    for (int x = 0; x < kSide; ++x)
      for (int z = 0; z < kSide; ++z)
        for (int y = 0; y < 5; ++y) set(x, y, z, y == 4 ? 0 : 2);
    for (int hx = 0; hx < 12; ++hx)
      for (int hz = 0; hz < 12; ++hz) {
        const int x0 = 14 + hx * 36, z0 = 14 + hz * 36;
        for (int dx = 0; dx < 12; ++dx)
          for (int dz = 0; dz < 12; ++dz) {
            const bool wall = dx == 0 || dz == 0 || dx == 11 || dz == 11;
            const bool door = dx == 0 && (dz == 5 || dz == 6);
            for (int y = 5; y < 11; ++y)
              if (wall && !(door && y < 8)) set(x0 + dx, y, z0 + dz, 5);
            set(x0 + dx, 11, z0 + dz, 5);
          }
      }
    world->RebuildAllChunks();
    world->SwitchToCreateMode(false);  // static, as in play
  }
  void UseTriangles(bool on) {
    for (SimpleVoxelChunk* chunk : world->GetAllChunks())
      chunk->gameObject().GetComponent<ChunkNavSource>()->SetEnabled(!on);
  }
};

// Args: threads, then 0 = the chunks' collider triangles at agentRadius / 3 cells (as before),
// 1 = their voxel runs at agentRadius / 2 cells (as the game bakes now), 2 = the triangles at
// agentRadius / 2 cells (what the coarser cells alone give).
void BM_BakeVoxelMap(benchmark::State& state) {
  static VoxelMap* map = new VoxelMap;  // built once for every run of this benchmark
  const int mode = static_cast<int>(state.range(1));
  map->UseTriangles(mode != 1);
  NavMeshBuildSettings s;
  s.threads = static_cast<int>(state.range(0));
  s.voxelSize = mode == 0 ? 0 : s.agentRadius / 2;
  for (auto _ : state) {
    Status ok = NavMeshBuilder::BuildNavMesh(s, &map->app.scene());
    if (!ok) state.SkipWithError(ok.error.c_str());
  }
  const char* labels[] = {"triangles, 0.167 m cells", "voxel runs, 0.25 m cells", "triangles, 0.25 m cells"};
  state.SetLabel(labels[mode]);
  state.counters["voxels"] = map->voxels;
  state.counters["tiles"] = NavMeshWorld::Current().tileCount();
}
BENCHMARK(BM_BakeVoxelMap)->Args({8, 0})->Args({8, 1})->Args({8, 2})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
