// The driven ragdoll of the box figure (11 bodies, 10 joints) lying on a voxel floor: the drive's
// per-frame update, its share of the physics step (against the same world without figures), and a
// blend frame of the recovery; one figure and five. Goals: drive under 10 us, physics share under
// 0.1 ms, blend under 20 us, per figure. Allocations per frame after warm-up are counted.
#include <benchmark/benchmark.h>

#include <vector>

#include "ai/bodies/active_raggy.h"
#include "ai/bodies/box_humanoid.h"
#include "bench/alloc_counter.h"
#include "engine/physics/physics.h"
#include "engine/physics/voxel_collider.h"
#include "engine/testing/headless_app.h"

using namespace engine;

namespace {

constexpr double kFrame = 0.02;

// One 32-cell chunk whose bottom layer is solid: the floor's top is at y = 1.
class FloorCells : public VoxelCellSource {
 public:
  FloorCells() : cells_(kSize * kSize * kSize, -1) {
    for (int x = 0; x < kSize; ++x)
      for (int z = 0; z < kSize; ++z) cells_[(x * kSize + 0) * kSize + z] = 0;
  }
  int chunkSize() const override { return kSize; }
  VoxelChunkCells ChunkCells(const Vector3Int& c) const override {
    if (c != Vector3Int(0, 0, 0)) return {};
    return {cells_.data(), 1};
  }

 private:
  static constexpr int kSize = 32;
  std::vector<int32_t> cells_;
};

struct Field {
  PhysicsWorld world;
  HeadlessApp app{kFrame, WithPresentation::No};
  FloorCells cells;
  std::vector<ActiveRaggy*> figures;

  explicit Field(int count) {
    PhysicsWorld::SetCurrent(&world);
    PhysicsWorld::Install(app.engine());
    app.scene().CreateObject("Floor").AddComponent<VoxelCollider>().SetCells(&cells, {0, 0, 0});
    for (int i = 0; i < count; ++i)
      figures.push_back(BuildBoxHumanoid(app.scene(), {4.0f + 5.0f * i, 1, 16}, Color::white()).raggy);
    app.Step(1);
    for (ActiveRaggy* r : figures) r->Ragdoll({1, 0, 2});
    app.Step(100);  // lying on the floor, drive running
  }
  ~Field() {
    app.engine().Shutdown();
    PhysicsWorld::SetCurrent(nullptr);
  }
  void StartBlends() {
    for (ActiveRaggy* r : figures) {
      r->interpolateDuration = 1e9f;  // stays in the blend
      r->Animate();
    }
    app.Step(2);
  }
};

void Report(benchmark::State& state, long allocations, int figures) {
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
  state.counters["figures"] = figures;
}

// One LateUpdate of each figure: the drive while it lies, or a blend frame of its recovery.
void BM_RagdollFrame(benchmark::State& state, bool blend) {
  const int n = static_cast<int>(state.range(0));
  Field field(n);
  if (blend) field.StartBlends();
  const long before = bench::Allocations();
  for (auto _ : state)
    for (ActiveRaggy* r : field.figures) r->LateUpdate();
  Report(state, bench::Allocations() - before, n);
}
BENCHMARK_CAPTURE(BM_RagdollFrame, Drive, false)->Arg(1)->Arg(5)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RagdollFrame, Blend, true)->Arg(1)->Arg(5)->Unit(benchmark::kMicrosecond);

// Arg 0 is the same world without figures: the share is the difference.
void BM_RagdollPhysicsStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Field field(n);
  const long before = bench::Allocations();
  for (auto _ : state) {
    for (ActiveRaggy* r : field.figures) r->LateUpdate();
    field.world.FixedStep(static_cast<float>(kFrame));
  }
  Report(state, bench::Allocations() - before, n);
}
BENCHMARK(BM_RagdollPhysicsStep)->Arg(0)->Arg(1)->Arg(5)->Unit(benchmark::kMicrosecond);

}  // namespace
