#include "app/scene_table.h"

#include "app/engine_demo_scene.h"
#include "app/match_scenes.h"
#include "app/menu_scene.h"
#include "app/test_map_scene.h"
#include "app/ui_demo_scene.h"
#include "app/voxel_demo_scene.h"
#include "engine/core/scene_manager.h"

namespace app {
namespace {
// Demo and test scenes sit above the game's own build indices.
constexpr int kEngineDemoIndex = 100;
constexpr int kUiDemoIndex = 101;
constexpr int kVoxelDemoIndex = 102;
constexpr int kTestMapIndex = 110;
}  // namespace

std::string FirstSceneName() { return kMenuSceneName; }

void RegisterScenes() {
  engine::SceneManager::Register(kMenuSceneName, kMenuSceneIndex, BuildMenuScene);
  engine::SceneManager::Register("EngineDemo", kEngineDemoIndex, BuildEngineDemoScene);
  engine::SceneManager::Register(kTeamDeathmatchSceneName, kTeamDeathmatchSceneIndex, BuildTeamDeathmatchScene);
  engine::SceneManager::Register(kDeathmatchSceneName, kDeathmatchSceneIndex, BuildDeathmatchScene);
  engine::SceneManager::Register(kCapturePointSceneName, kCapturePointSceneIndex, BuildCapturePointScene);
  engine::SceneManager::Register(kBuiltMapSceneName, kBuiltMapSceneIndex, BuildBuiltMapScene);
  engine::SceneManager::Register("UiDemo", kUiDemoIndex, BuildUiDemoScene);
  engine::SceneManager::Register("VoxelDemo", kVoxelDemoIndex, BuildVoxelDemoScene);
  engine::SceneManager::Register(kTestMapSceneName, kTestMapIndex, BuildTestMapScene);
}

}  // namespace app
