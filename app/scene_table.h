// The scene table: the names and build indices the game code loads by, and the builder of each.
// A scene at an index or under a name another scene already holds is refused with an error
// naming both; registering the same scene again is harmless.
#pragma once

#include <string>

#include "engine/core/result.h"
#include "engine/core/scene_manager.h"

namespace app {

// Demo and test scenes sit at this build index and above, each at the next free one.
inline constexpr int kFirstDemoSceneIndex = 100;

// The first scene of the game (the menu once it exists).
std::string FirstSceneName();
void RegisterScenes();
// Adds one scene to the engine's table unless its index or name is taken by another scene.
engine::Status AddScene(std::string name, int buildIndex, engine::SceneBuilder builder);

}  // namespace app
