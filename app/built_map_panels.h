// The editor's on-screen panels of the built map: palette, build modes, undo and the line tool,
// saving, the create/play switch, flight, environment, the prop sliders, the nudge panel, the
// prop remover and the touch place/remove buttons. Each control is a toolkit widget; the editor
// and the world read the value controls they mirror.
#pragma once

#include "engine/core/object.h"

class CustomPrefabDestroyer;
class CustomPrefabSystem;
class SimpleVoxelSystem;
class SimpleVoxelUI;

namespace app {

struct EditorParts {
  SimpleVoxelUI& editor;
  SimpleVoxelSystem& world;
  CustomPrefabSystem& props;
  CustomPrefabDestroyer& destroyer;
};

// Builds the panels on a canvas of their own and wires them; before the parts' StartMap calls,
// which read the controls.
void BuildEditorPanels(engine::Scene& scene, const EditorParts& parts);

}  // namespace app
