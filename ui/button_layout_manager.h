// The touch-button layout editor's manager, as far as the controls need it: the edit mode.
// While it is set the touch buttons, the joystick, the look pad and the player's input ignore
// their input. The layout editor's own work (dragging, scaling, saving the layout) grows here.
#pragma once

#include "engine/core/event.h"
#include "engine/core/object.h"

class ButtonLayoutManager : public engine::Component {
 public:
  static inline ButtonLayoutManager* Instance = nullptr;

  bool editMode = false;

  // Raised on every change of the edit mode (argument: the new mode). Class-level, so that a
  // button made before the manager still hears it.
  static inline engine::Event<bool> editModeChanged;

  void Awake() override;
  void OnDestroy() override;

  void SetEditMode(bool on);
  // Edit mode of the live manager; false without one.
  static bool InEditMode() { return Instance && Instance->editMode; }
};
