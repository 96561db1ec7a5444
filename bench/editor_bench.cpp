// The prop editor's per-frame and per-load costs: one frame of the prop line of sight with 2,000
// placed props and 20 of them along the ray (goal under 0.1 ms), and restoring 1,000 box props
// with colliders in the frame of a map load (goal under 50 ms).
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/testing/headless_app.h"
#include "mapeditor/custom_prefab_system.h"

namespace {

constexpr int kPropLayer = 12;

engine::Prefab BoxProp() {
  return [](engine::Scene& s, engine::Transform* parent) -> engine::GameObject& {
    auto& go = s.CreateObject("Box", parent);
    go.SetLayer(kPropLayer);
    go.AddComponent<engine::BoxCollider>().SetSize({0.2f, 0.2f, 0.2f});
    return go;
  };
}

struct Editor {
  engine::HeadlessApp app;
  CustomPrefabSystem* props = nullptr;
  Editor() {
    auto& cam = app.scene().CreateObject("Camera");
    cam.SetTag("MainCamera");
    cam.AddComponent<engine::Camera>();
    props = &app.scene().CreateObject("CustomPrefabSystem").AddComponent<CustomPrefabSystem>();
    props->prefabLibrary = std::make_shared<CustomPrefabLibrary>();
    props->prefabLibrary->prefabs.resize(1);
    props->prefabLibrary->prefabs[0].prefab = BoxProp();
    props->prefabLibrary->prefabs[0].displayName = "木箱";
  }
};

void BM_PropLineOfSight(benchmark::State& state) {
  Editor e;
  std::vector<CustomPrefabSystem::PlacedPrefabData> records;
  for (int i = 0; i < 2000; ++i) {
    CustomPrefabSystem::PlacedPrefabData d;
    // 20 along the camera's +z ray within reach, the rest spread off it.
    d.position = i < 20 ? engine::Vector3{0, 0, 0.5f + 0.45f * i}
                        : engine::Vector3{static_cast<float>(i % 50) - 25, 3 + static_cast<float>(i / 50) * 0.5f, 5};
    records.push_back(d);
  }
  e.props->RestorePlacedPrefabs(records);
  e.props->SetCurrentPrefab(0);
  e.app.Step(4);  // a physics step takes the props' poses
  for (auto _ : state) {
    e.props->SyncPreviewWithHighlight();
    benchmark::DoNotOptimize(e.props->lastPreviewPos);
  }
  if (!e.props->highlightedPrefab()) state.SkipWithError("the ray hit no prop");
}
BENCHMARK(BM_PropLineOfSight)->Unit(benchmark::kMicrosecond);

void BM_RestorePlacedPrefabs(benchmark::State& state) {
  Editor e;
  std::vector<CustomPrefabSystem::PlacedPrefabData> records(1000);
  for (int i = 0; i < 1000; ++i)
    records[i].position = {static_cast<float>(i % 32), 1, static_cast<float>(i / 32)};
  for (auto _ : state) {
    e.props->RestorePlacedPrefabs(records);
    benchmark::DoNotOptimize(e.props->GetAllPlacedPrefabs().size());
  }
}
BENCHMARK(BM_RestorePlacedPrefabs)->Unit(benchmark::kMillisecond);

}  // namespace
