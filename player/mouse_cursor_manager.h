// The mouse cursor in the mouse-and-keyboard mode: held (locked and hidden) while the player
// plays, freed while an interface window is open. In the touch mode it does nothing. Windows tell
// it when they open and close; it keeps no count (a close locks even if another window is open).
// `CursorBinding` is a scene's desktop binding of the held cursor (Escape, a click in the view,
// and the panels that need the pointer).
#pragma once

#include <vector>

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

// The desktop binding of a scene with a held cursor, in the mouse-and-keyboard mode: Escape frees
// the cursor and a click in the view (on no widget) holds it again; while one of `pointerPanels`
// shows (a side choice, a settlement, a revive button) the cursor is free, and when the last of
// them hides, play resumes with the cursor held. In the touch mode the mouse is a finger: the
// cursor stays free. It lives on an object that stays active, unlike the player's body.
class CursorBinding : public engine::Component {
 public:
  static inline CursorBinding* instance = nullptr;  // the player's input reads the mouse only with it
  std::vector<engine::Ref<engine::GameObject>> pointerPanels;

  void Awake() override { engine::ClaimSingleton(this, instance, engine::SecondInstance::Keep); }
  void OnDestroy() override { engine::ReleaseSingleton(this, instance); }
  void Start() override;
  void Update() override;
  bool panelShown() const;

 private:
  bool freedByPanel_ = false;
};
