// The "UiDemo" scene: the UI toolkit's showcase panel (the one the golden-image test draws) over a
// plain camera view, with its widgets wired to log what they do.
#pragma once

#include "engine/core/object.h"

namespace app {

void BuildUiDemoScene(engine::Scene& scene);

}  // namespace app
