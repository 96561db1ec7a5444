/*
 * Fills the engine's scene table at startup of an app or a test. RegisterScenes hands its scenes
 * one by one to AddScene, which looks for a holder of the index and a holder of the name, and
 * registers the scene if neither is a different one. The demo scenes take their indices from a
 * running counter, so their order in the list decides their numbers.
 */
#include "app/scene_table.h"

#include "app/damage_range_scene.h"
#include "app/engine_demo_scene.h"
#include "app/match_scenes.h"
#include "app/menu_scene.h"
#include "app/test_map_scene.h"
#include "app/ui_demo_scene.h"
#include "app/vehicle_demo_scene.h"
#include "app/voxel_demo_scene.h"
#include "app/zombie_scene.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "weapons/damage/damage_templates.h"

namespace app {

using engine::SceneEntry;
using engine::SceneManager;

std::string FirstSceneName() { return kMenuSceneName; }

engine::Status AddScene(std::string name, int buildIndex, engine::SceneBuilder builder) {
  // Two lookups, because a free index does not mean a free name: a known name at an unused index
  // is found by the second alone.
  const SceneEntry* byIndex = SceneManager::FindEntry(buildIndex);
  const SceneEntry* byName = SceneManager::FindEntry(name);
  for (const SceneEntry* other : {byIndex, byName}) {
    // The same scene means both name and index match; the builder is not compared. If both lookups
    // clash, the error names the holder of the index, which is checked first.
    if (!other || (other->name == name && other->buildIndex == buildIndex)) continue;
    std::string error = engine::Format("场景 \"{0}\" ({1}) 与已登记的场景 \"{2}\" ({3}) 冲突", name, buildIndex,
                                       other->name, other->buildIndex);
    engine::Log::Error(error);
    return engine::Status::Fail(std::move(error));
  }
  SceneManager::Register(std::move(name), buildIndex, std::move(builder));
  return engine::Status::Ok();
}

// The returned statuses are not looked at: a refused scene shows in the log and the ones after it
// are still added.
void RegisterScenes() {
  RegisterDamageEffects();  // the scenes' receivers load their flame by name
  AddScene(kMenuSceneName, kMenuSceneIndex, BuildMenuScene);
  AddScene(kTeamDeathmatchSceneName, kTeamDeathmatchSceneIndex, BuildTeamDeathmatchScene);
  AddScene(kDeathmatchSceneName, kDeathmatchSceneIndex, BuildDeathmatchScene);
  AddScene(kCapturePointSceneName, kCapturePointSceneIndex, BuildCapturePointScene);
  AddScene(kZombieSceneName, kZombieSceneIndex, BuildZombieScene);
  AddScene(kBuiltMapSceneName, kBuiltMapSceneIndex, BuildBuiltMapScene);
  // EngineDemo gets 100, UiDemo 101, and so on to VehicleRagdollDemo at 106. A scene inserted in
  // the middle shifts the indices of those after it.
  int demo = kFirstDemoSceneIndex;
  AddScene("EngineDemo", demo++, BuildEngineDemoScene);
  AddScene("UiDemo", demo++, BuildUiDemoScene);
  AddScene("VoxelDemo", demo++, BuildVoxelDemoScene);
  AddScene(kTestMapSceneName, demo++, BuildTestMapScene);
  AddScene("DamageRange", demo++, BuildDamageRangeScene);
  AddScene("SoldierDemo", demo++, BuildSoldierDemoScene);
  AddScene("VehicleRagdollDemo", demo++, BuildVehicleDemoScene);
}

}  // namespace app
