// The menu scene "main" (build index 0): the application objects kept across scenes, the main
// menu, the privacy, login, permission, mode, difficulty, supplies, map, lottery and account
// panels, the message box, the message panel and the toast, wired to their components.
#pragma once

#include "engine/core/object.h"

namespace app {

inline constexpr const char* kMenuSceneName = "main";
inline constexpr int kMenuSceneIndex = 0;

void BuildMenuScene(engine::Scene& scene);

}  // namespace app
