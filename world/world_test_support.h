// Test helpers for the voxel world: a headless scene with a world, an editor interface, a prop
// system, a HUD and a match set-up, a small material library, and a log recorder.
#pragma once

#include <gtest/gtest.h>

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

class WorldFixture : public ::testing::Test {
 protected:
  WorldFixture() {
    engine::Log::SetEcho(false);
    auto& worldObject = app.scene().CreateObject("VoxelWorld");
    world = &worldObject.AddComponent<SimpleVoxelSystem>();
    world->materialLibrary = TestLibrary();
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
    props->prefabLibrary = {{"木箱", PropPrefab(false)}, {"路灯", PropPrefab(true)}};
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
