// "TestMap": a small course for the player's controls. A voxel floor with blocks and a wall to
// lean around, 0.25 m stairs, a ramp, a low tunnel (1.2 m) and an "Over" volume below the floor's
// edge that puts a fallen player back. The player plays in the stored input mode: mouse and
// keyboard (the cursor held; Escape frees it, a click in the view holds it again) or the touch
// controls. Development builds add a debug window that switches the mode.
#pragma once

#include "engine/core/object.h"

namespace app {

inline constexpr const char* kTestMapSceneName = "TestMap";

void BuildTestMapScene(engine::Scene& scene);

}  // namespace app
