// Ray cost against a static triangle mesh the size of a built map's terrain: 100,000 rays per
// iteration at a 100,352-triangle height field (224 x 224 quads over 224 m), as ground probes
// (straight down) and as sight lines (grazing, 100 m). Budget: bullets and sight lines cross the
// map thousands of times a second inside a 2 ms game frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/time.h"
#include "engine/physics/physics.h"

using namespace engine;

namespace {

constexpr int kQuads = 224;  // per side: 2 x 224 x 224 = 100,352 triangles
constexpr int kRays = 100000;

float Height(int x, int z) { return 1.5f + 1.5f * std::sin(x * 0.21f) * std::cos(z * 0.17f); }

// A deterministic stream of numbers in [0, 1).
struct Lcg {
  uint32_t s = 12345;
  float Next() {
    s = s * 1664525u + 1013904223u;
    return (s >> 8) * (1.0f / 16777216.0f);
  }
};

struct Field {
  PhysicsWorld world;
  Scene scene;
  Field() {
    PhysicsWorld::SetCurrent(&world);
    std::vector<Vector3> verts;
    std::vector<uint32_t> idx;
    for (int z = 0; z <= kQuads; ++z)
      for (int x = 0; x <= kQuads; ++x) verts.push_back({float(x), Height(x, z), float(z)});
    auto at = [](int x, int z) { return static_cast<uint32_t>(z * (kQuads + 1) + x); };
    for (int z = 0; z < kQuads; ++z)
      for (int x = 0; x < kQuads; ++x)
        idx.insert(idx.end(), {at(x, z), at(x, z + 1), at(x + 1, z + 1), at(x, z), at(x + 1, z + 1), at(x + 1, z)});
    auto& go = scene.CreateObject("Terrain");
    (void)go.AddComponent<MeshCollider>().SetMesh(std::move(verts), std::move(idx));
  }
  ~Field() {
    scene.DestroyAll();
    PhysicsWorld::SetCurrent(nullptr);
  }
};

void RunRays(benchmark::State& state, const std::vector<std::pair<Vector3, Vector3>>& rays, float range) {
  int hits = 0;
  for (auto _ : state) {
    for (const auto& r : rays) {
      RaycastHit hit;
      hits += Physics::Raycast(r.first, r.second, hit, range);
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hit_ratio"] = static_cast<double>(hits) / (static_cast<double>(state.iterations()) * rays.size());
  state.counters["per_ray"] =
      benchmark::Counter(rays.size(), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_GroundProbes(benchmark::State& state) {
  Time::Reset();
  Field field;
  Lcg rng;
  std::vector<std::pair<Vector3, Vector3>> rays;
  for (int i = 0; i < kRays; ++i) rays.push_back({{rng.Next() * kQuads, 10, rng.Next() * kQuads}, {0, -1, 0}});
  RunRays(state, rays, 20);
}
BENCHMARK(BM_GroundProbes)->Unit(benchmark::kMillisecond);

void BM_SightLines(benchmark::State& state) {
  Time::Reset();
  Field field;
  Lcg rng;
  std::vector<std::pair<Vector3, Vector3>> rays;
  for (int i = 0; i < kRays; ++i) {
    float a = rng.Next() * 6.2831853f;
    rays.push_back({{20 + rng.Next() * (kQuads - 40), 3.2f, 20 + rng.Next() * (kQuads - 40)},
                    {std::cos(a), -0.02f + 0.04f * rng.Next(), std::sin(a)}});
  }
  RunRays(state, rays, 100);
}
BENCHMARK(BM_SightLines)->Unit(benchmark::kMillisecond);

}  // namespace
