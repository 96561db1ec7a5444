// Vehicle costs on the vehicle demo's field (its navmesh triangle count is reported): planning a
// destination across the map per vehicle (goal under 2 ms, so a new destination never stalls a
// frame) and for ten in one frame; one fixed step of ten vehicles following their paths (state
// machine and arc tests, steering, throttle, wheels and the physics step; goal under 0.5 ms beyond
// the empty world's step, measured beside it); the arc test alone at its worst (360 degrees, 24
// samples; goal under 50 us). Allocations per operation after warm-up are counters.
#include <benchmark/benchmark.h>

#include <vector>

#include "ai/vehicles/movement_state_machine.h"
#include "ai/vehicles/vehicle_input.h"
#include "app/vehicle_demo_scene.h"
#include "bench/alloc_counter.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/nav/nav.h"
#include "engine/physics/physics.h"
#include "engine/testing/headless_app.h"

using namespace engine;

namespace {

struct DemoField {
  HeadlessApp app;
  std::vector<Motorcade::VehicleInput*> inputs;
  int triangles = 0;

  explicit DemoField(int vehicles) {
    Log::SetEcho(false);
    if (!app::BuildVehicleDemoField(app.scene())) std::abort();
    triangles = static_cast<int>(NavMesh::CalculateTriangulation().indices.size() / 3);
    // Along the south road, both kinds in turn.
    for (int i = 0; i < vehicles; ++i) {
      GameObject& v = app::AddDemoVehicle(app.scene(), i % 2 == 1, {-44.0f + 9.8f * i, 2, -43}, 0);
      inputs.push_back(v.GetComponent<Motorcade::VehicleInput>());
    }
    app.Step(30, 0.02);  // started and settled
  }
  ~DemoField() { Log::SetEcho(true); }
  // Across the map to the north road.
  Vector3 Far(int i) const { return {44.0f - 9.8f * static_cast<float>(i), 1, 43}; }
};

void BM_SetDestinationAcrossTheMap(benchmark::State& state) {
  DemoField field(10);
  int i = 0;
  for (auto& c : field.inputs) c->SetDestination(field.Far(i++));  // warm-up
  long allocs = 0, calls = 0;
  for (auto _ : state) {
    const int k = static_cast<int>(calls % 10);
    const long before = bench::Allocations();
    field.inputs[static_cast<size_t>(k)]->SetDestination(field.Far(k));
    allocs += bench::Allocations() - before;
    ++calls;
  }
  state.counters["navmesh_triangles"] = field.triangles;
  state.counters["allocs_per_plan"] = static_cast<double>(allocs) / static_cast<double>(calls);
  state.counters["corners"] = static_cast<double>(field.inputs[0]->controller()->corners().size());
}
BENCHMARK(BM_SetDestinationAcrossTheMap)->Unit(benchmark::kMicrosecond);

void BM_SetDestinationTenInOneFrame(benchmark::State& state) {
  DemoField field(10);
  for (auto _ : state) {
    int i = 0;
    for (auto& c : field.inputs) c->SetDestination(field.Far(i++));
  }
}
BENCHMARK(BM_SetDestinationTenInOneFrame)->Unit(benchmark::kMicrosecond);

// One fixed step: every vehicle's input and drive, then the physics step with its wheels.
void FixedSteps(benchmark::State& state, int vehicles) {
  DemoField field(vehicles);
  auto replan = [&] {
    int i = 0;
    for (auto& c : field.inputs) {
      if (!c->controller()->HasDestination()) c->SetDestination(field.Far(i));
      ++i;
    }
  };
  replan();
  const float dt = Time::fixedDeltaTime();
  for (int i = 0; i < 50; ++i) {
    for (auto& c : field.inputs) c->FixedUpdate();
    PhysicsWorld::Current().FixedStep(dt);
  }
  long allocs = 0, steps = 0;
  for (auto _ : state) {
    const long before = bench::Allocations();
    for (auto& c : field.inputs) c->FixedUpdate();
    PhysicsWorld::Current().FixedStep(dt);
    allocs += bench::Allocations() - before;
    ++steps;
    if (steps % 200 == 0) {
      state.PauseTiming();
      replan();
      state.ResumeTiming();
    }
  }
  state.counters["allocs_per_step"] = static_cast<double>(allocs) / static_cast<double>(steps);
}
void BM_FixedStepTenVehicles(benchmark::State& state) { FixedSteps(state, 10); }
void BM_FixedStepEmptyWorld(benchmark::State& state) { FixedSteps(state, 0); }
BENCHMARK(BM_FixedStepTenVehicles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FixedStepEmptyWorld)->Unit(benchmark::kMicrosecond);

// A full circle of 24 samples, each projected and tested.
void BM_ArcTestFullCircle(benchmark::State& state) {
  DemoField field(1);
  const Transform& unit = field.inputs[0]->transform();
  const float r = 6;
  const Vector3 centre = unit.position() + unit.right() * r;
  long allocs = 0, runs = 0;
  for (auto _ : state) {
    const long before = bench::Allocations();
    auto points = Motorcade::MovementStateMachine::GenerateArcSamplePoints(centre, r, 360, unit, 1);
    for (const Vector3& p : points) benchmark::DoNotOptimize(Motorcade::VehicleController::GetPointPositionOnNavMesh(p));
    benchmark::DoNotOptimize(Motorcade::MovementStateMachine::IsArcPassable(points));
    allocs += bench::Allocations() - before;
    ++runs;
    if (points.size() != 24) state.SkipWithError("not 24 samples");
  }
  state.counters["allocs_per_test"] = static_cast<double>(allocs) / static_cast<double>(runs);
}
BENCHMARK(BM_ArcTestFullCircle)->Unit(benchmark::kMicrosecond);

}  // namespace
