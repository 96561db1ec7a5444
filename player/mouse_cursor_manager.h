// The mouse cursor in the mouse-and-keyboard mode: held (locked and hidden) while the player
// plays, freed while an interface window is open. In the touch mode it does nothing. Windows tell
// it when they open and close; it keeps no count (a close locks even if another window is open).
#pragma once

#include "engine/core/object.h"

class MouseCursorManager : public engine::Component {
 public:
  static inline MouseCursorManager* Instance = nullptr;
  bool lockAtStart = true;  // a match holds the cursor from its start

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void OnUIOpen();
  void OnUIClose();

  static void LockCursor();
  static void FreeCursor();
  static bool MouseKeyboardMode();
};
