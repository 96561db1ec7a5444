// "EngineDemo": the scene that shows the engine's presentation rooms working until the menu
// exists: a lit checker floor, coloured boxes (vertex colours, one with an emissive second
// material, one spinning, one bobbing on a tween), sparks, a line, fog and a sky, a camera on a
// slow orbit, and a sound on Space.
#pragma once

#include "engine/core/object.h"

namespace app {

void BuildEngineDemoScene(engine::Scene& scene);

}  // namespace app
