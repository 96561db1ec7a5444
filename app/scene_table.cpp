#include "app/scene_table.h"

#include "engine/core/scene_manager.h"

namespace app {
namespace {
// Demo and test scenes sit above the game's own build indices.
constexpr int kEngineDemoIndex = 100;

void BuildEngineDemoPlaceholder(engine::Scene& scene) {
  auto& cam = scene.CreateObject("Main Camera");
  cam.SetTag("MainCamera");
  cam.transform().SetPosition({0, 2, -6});
  scene.CreateObject("Floor");
}
}  // namespace

std::string FirstSceneName() { return "EngineDemo"; }

void RegisterScenes() {
  engine::SceneManager::Register("EngineDemo", kEngineDemoIndex, BuildEngineDemoPlaceholder);
}

}  // namespace app
