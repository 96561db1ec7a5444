// Test helpers for the voxel world: a headless scene with a world, an editor interface, a prop
// system, a HUD and a match set-up, a small material library, and a log recorder.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/testing/headless_app.h"
#include "mapeditor/custom_prefab_system.h"
#include "mapeditor/simple_voxel_ui.h"
#include "match/game.h"
#include "match/session/configuration.h"
#include "ui/ui_control.h"
#include "world/simple_voxel_system.h"

namespace voxel_test {

enum Mat { kStone = 0, kDirt = 1, kGlass = 2, kRoad = 3, kLamp = 4, kLibrarySize = 5 };

inline std::shared_ptr<const VoxelMaterialLibrary> TestLibrary() {
  auto lib = std::make_shared<VoxelMaterialLibrary>();
  const char* names[] = {"石头", "泥土", "玻璃", "路点", "灯"};
  for (int i = 0; i < kLibrarySize; ++i) {
    VoxelMaterialInfo info;
    info.displayName = names[i];
    info.material.emplace().name = std::string("Voxel_") + std::to_string(i);
    lib->materials.emplace_back(info);
  }
  lib->materials[kGlass]->isGlass = true;
  lib->materials[kRoad]->voxelType = VoxelType::RoadPoint;
  lib->materials[kLamp]->isEmissive = true;
  lib->materials[kLamp]->emissionIntensity = 2.0f;
  return lib;
}

class LogRecorder {
 public:
  LogRecorder() : sub_(engine::Log::Subscribe([this](const engine::LogEntry& e) { entries.push_back(e); })) {}
  int Count(std::string_view prefix) const {
    int n = 0;
    for (const auto& e : entries)
      if (e.message.rfind(prefix, 0) == 0) ++n;
    return n;
  }
  bool Has(std::string_view prefix, engine::LogType type) const {
    for (const auto& e : entries)
      if (e.type == type && e.message.rfind(prefix, 0) == 0) return true;
    return false;
  }
  std::vector<engine::LogEntry> entries;

 private:
  engine::LogSubscription sub_;
};

// A prop template: a plain object, with a light when asked.
inline engine::Prefab PropPrefab(bool withLight) {
  return [withLight](engine::Scene& scene, engine::Transform* parent) -> engine::GameObject& {
    auto& go = scene.CreateObject("prop", parent);
    if (withLight) go.AddComponent<engine::Light>();
    return go;
  };
}

// The world's work clock in tests: every read advances it by `step` seconds, so each budget check
// of a load costs `step` and the yields fall at counted places, whatever the machine's speed. The
// default 1/1024 s (exact in binary) makes a frame's share of the 6 ms budget seven checks.
struct SteppedClock {
  double now = 0;
  double step = 1.0 / 1024;
  int reads = 0;
};

// A work clock read off the world itself, so a test can tell how much work each frame of a load
// did without timing it: a chunk rebuild costs 2^-10 s, a stored voxel 2^-20 s, a placed prop
// 2^-11 s and each look at the clock 2^-13 s (the records read between two looks). Clearing the
// world takes its voxels away but never turns the clock back.
class WorkMeter {
 public:
  static constexpr double kRebuild = 1.0 / 1024, kVoxel = 1.0 / (1 << 20), kProp = 1.0 / 2048, kLook = 1.0 / 8192;

  WorkMeter(const SimpleVoxelSystem& world, const CustomPrefabSystem* props) : world_(world), props_(props) {}
  // The world's clock: a look, then the work so far.
  double Look() {
    ++looks_;
    return Now();
  }
  // The work so far, without a look.
  double Now() {
    double raw = looks_ * kLook;
    for (const SimpleVoxelChunk* c : world_.GetAllChunks()) raw += c->rebuildCount() * kRebuild;
    raw += world_.GetVoxelCount() * kVoxel;
    if (props_) raw += static_cast<double>(props_->GetAllPlacedPrefabs().size()) * kProp;
    if (raw < lastRaw_) base_ += lastRaw_ - raw;
    lastRaw_ = raw;
    return base_ + raw;
  }

 private:
  const SimpleVoxelSystem& world_;
  const CustomPrefabSystem* props_;
  int looks_ = 0;
  double lastRaw_ = 0, base_ = 0;
};

// The work of each frame: the first from `start` to now (the call that began the job), then one
// a step until `done` says the job is over.
inline std::vector<double> FrameShares(engine::HeadlessApp& app, WorkMeter& meter, double start,
                                       const std::function<bool()>& done) {
  std::vector<double> shares;
  double last = start;
  for (int i = 0; i < 10000; ++i) {
    const double now = meter.Now();
    shares.push_back(now - last);
    last = now;
    if (done()) break;
    app.Step();
  }
  return shares;
}

// A job paced by its budget: no frame does more than the budget and one item (`item`, with the
// look that finds the budget spent and the one that starts the next frame), none but the last
// stops short of the budget, and a budget above the whole job takes one frame of work. Frames
// before the first look at the clock do no work (a map file is read on a worker meanwhile).
inline void ExpectPacedByBudget(std::vector<double> shares, double budget, double item) {
  while (shares.size() > 1 && shares.front() == 0) shares.erase(shares.begin());
  for (size_t f = 0; f < shares.size(); ++f) {
    SCOPED_TRACE(f);
    EXPECT_LE(shares[f], budget + item + 2 * WorkMeter::kLook);
    if (f + 1 < shares.size()) {
      EXPECT_GE(shares[f], budget);
    }
  }
  if (budget > 1) {
    EXPECT_EQ(shares.size(), 1u);
  }
}

class WorldFixture : public ::testing::Test {
 protected:
  WorldFixture() {
    engine::Log::SetEcho(false);
    auto& worldObject = app.scene().CreateObject("VoxelWorld");
    world = &worldObject.AddComponent<SimpleVoxelSystem>();
    world->materialLibrary = TestLibrary();
    world->unpackMapsOnWorker = false;  // frames counted whatever the worker's speed
    world->workClock = [c = clock] {
      ++c->reads;
      return c->now += c->step;
    };
  }
  ~WorldFixture() override { engine::Log::SetEcho(true); }

  // The scene objects of a built-map match: camera, editor, props, HUD, match driver, set-up.
  void AddMatchScene(const std::string& mapName, bool isPlayer, bool withCamera = true) {
    if (withCamera) app.scene().CreateObject("Main Camera").SetTag("MainCamera");
    auto& editor = app.scene().CreateObject("SimpleVoxelUI");
    ui = &editor.AddComponent<SimpleVoxelUI>();
    switchButton = &app.scene().CreateObject("SwitchModeButton");
    ui->switchModeButton = *switchButton;
    props = &app.scene().CreateObject("CustomPrefabSystem").AddComponent<CustomPrefabSystem>();
    props->prefabLibrary = std::make_shared<CustomPrefabLibrary>();
    props->prefabLibrary->prefabs.resize(2);
    props->prefabLibrary->prefabs[0].prefab = PropPrefab(false);
    props->prefabLibrary->prefabs[0].displayName = "木箱";
    props->prefabLibrary->prefabs[1].prefab = PropPrefab(true);
    props->prefabLibrary->prefabs[1].displayName = "路灯";
    props->prefabLibrary->prefabs[1].hasLight = true;
    ui->customPrefabSystem = *props;
    hud = &app.scene().CreateObject("UiControl").AddComponent<UiControl>();
    game = &app.scene().CreateObject("Game").AddComponent<Game>();
    config = &app.scene().CreateObject("configuration").AddComponent<configuration>();
    config->mapData.mapName = mapName;
    config->isPlayer = isPlayer;
    world->voxelUI = *ui;
    world->customPrefabSystem = *props;
    modeSwitches = 0;
    modeToken = ui->createModeChanged.Subscribe([this](bool) { ++modeSwitches; });
  }

  // Steps frames until the flag is set (or a generous bound passes).
  void StepUntil(const bool& flag, int maxFrames = 100000) {
    for (int i = 0; i < maxFrames && !flag; ++i) app.Step();
  }

  engine::HeadlessApp app;
  std::shared_ptr<SteppedClock> clock = std::make_shared<SteppedClock>();
  SimpleVoxelSystem* world = nullptr;
  SimpleVoxelUI* ui = nullptr;
  engine::GameObject* switchButton = nullptr;
  CustomPrefabSystem* props = nullptr;
  UiControl* hud = nullptr;
  Game* game = nullptr;
  configuration* config = nullptr;
  int modeSwitches = 0;
  engine::EventToken modeToken;
  LogRecorder log;
};

}  // namespace voxel_test
