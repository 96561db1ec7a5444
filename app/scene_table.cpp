#include "app/scene_table.h"

#include "app/engine_demo_scene.h"
#include "app/ui_demo_scene.h"
#include "app/voxel_demo_scene.h"
#include "engine/core/scene_manager.h"

namespace app {
namespace {
// Demo and test scenes sit above the game's own build indices.
constexpr int kEngineDemoIndex = 100;
constexpr int kUiDemoIndex = 101;
constexpr int kVoxelDemoIndex = 102;
}  // namespace

std::string FirstSceneName() { return "EngineDemo"; }

void RegisterScenes() {
  engine::SceneManager::Register("EngineDemo", kEngineDemoIndex, BuildEngineDemoScene);
  engine::SceneManager::Register("UiDemo", kUiDemoIndex, BuildUiDemoScene);
  engine::SceneManager::Register("VoxelDemo", kVoxelDemoIndex, BuildVoxelDemoScene);
}

}  // namespace app
