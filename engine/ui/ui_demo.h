// The toolkit's showcase panel: a title "开始游戏", a button, a slider, a toggle, a dropdown and a
// scroll list of 30 Chinese entries. The "UiDemo" scene shows it, and the golden-image test draws
// it, so what a person sees there is what the test compares.
#pragma once

#include "engine/core/object.h"

namespace engine {

inline constexpr int kUiDemoListEntries = 30;

// Builds the panel under a canvas (reference size 1920 x 1080) and returns its root, named
// "DemoPanel"; children: "Title", "StartButton", "VolumeSlider", "CrosshairToggle",
// "DifficultyDropdown", "MapList" (entries "MapList/Viewport/Content/Entry 1" ... "Entry 30").
GameObject& BuildUiDemoPanel(Transform& canvas);

}  // namespace engine
