// The event system: pointer rays into the canvases and pointer events to the widgets.
//
// Each pointer (a touch by finger id, the mouse as id -1) is tracked from down to up. Its events
// go to the top-most raycast target under it and bubble up to the nearest object with a handler;
// the object that took the down and the one that took the drag keep the pointer until it is
// lifted. A click needs down and up on the same handler without a drag in between. A press held
// still for `longPressSeconds` raises a long press. Inside a ScrollRect a drag that starts as a
// swipe scrolls the view; one that starts after a long press goes to the item under the pointer.
//
// Game code implements the handler interfaces on its components:
//
//   class Slot : public Component, public IPointerDownHandler, public ILongPressHandler {
//     void OnPointerDown(PointerEventData& e) override { ... e.position ... }
//     void OnLongPress(PointerEventData& e) override { ... }
//   };
//
// Real input reaches the system through the same calls tests make (`PointerDown`, `PointerMove`,
// `PointerUp` with a screen position and a pointer id); the UI system feeds them from the Input
// facade at the start of each frame.
//
// Sections: event data, handler interfaces, ExecuteEvents, EventSystem.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/input/input.h"

namespace engine {

class Graphic;
class Camera;
class EventSystem;

// ---------------------------------------------------------------------------------------------
// Event data

enum class PointerButton { Left, Right, Middle };

// The mouse's pointer id (its left button); touches use their finger ids (0 and up).
inline constexpr int kMousePointerId = -1;

struct RaycastResult {
  Ref<GameObject> gameObject;
  Ref<Graphic> graphic;
  Vector2 screenPosition{0, 0};
  Vector3 worldPosition{0, 0, 0};
  int depth = 0;  // drawing order inside its canvas
  int sortingOrder = 0;
  const Camera* eventCamera = nullptr;  // the camera of a world-space canvas (null: overlay)
  bool isValid() const { return gameObject.get() != nullptr; }
};

class BaseEventData {
 public:
  bool used = false;
  void Use() { used = true; }
};

class PointerEventData : public BaseEventData {
 public:
  int pointerId = 0;
  PointerButton button = PointerButton::Left;
  Vector2 position{0, 0};       // screen pixels, origin bottom-left
  Vector2 delta{0, 0};          // since the previous event of this pointer
  Vector2 pressPosition{0, 0};
  Vector2 scrollDelta{0, 0};
  double clickTime = 0;         // unscaled time of the last press
  int clickCount = 0;
  bool eligibleForClick = false;
  bool dragging = false;
  bool useDragThreshold = true;
  bool longPressFired = false;

  Ref<GameObject> pointerEnter;     // the object under the pointer that last got an enter
  Ref<GameObject> pointerPress;     // the handler of the down
  Ref<GameObject> rawPointerPress;  // the object hit at the down
  Ref<GameObject> lastPress;
  Ref<GameObject> pointerDrag;      // the handler of the drag
  std::vector<Ref<GameObject>> hovered;
  RaycastResult pointerCurrentRaycast, pointerPressRaycast;
  // For screen-to-local conversion of the press and of the hovered object (null: overlay).
  const Camera* pressEventCamera = nullptr;
  const Camera* enterEventCamera = nullptr;

  bool IsPointerMoving() const { return delta.x != 0 || delta.y != 0; }

 private:
  friend class EventSystem;
  bool pressed_ = false;
  double pressTime_ = 0;
  float maxTravel_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Handler interfaces

class IPointerEnterHandler { public: virtual ~IPointerEnterHandler() = default; virtual void OnPointerEnter(PointerEventData&) = 0; };
class IPointerExitHandler { public: virtual ~IPointerExitHandler() = default; virtual void OnPointerExit(PointerEventData&) = 0; };
class IPointerDownHandler { public: virtual ~IPointerDownHandler() = default; virtual void OnPointerDown(PointerEventData&) = 0; };
class IPointerUpHandler { public: virtual ~IPointerUpHandler() = default; virtual void OnPointerUp(PointerEventData&) = 0; };
class IPointerClickHandler { public: virtual ~IPointerClickHandler() = default; virtual void OnPointerClick(PointerEventData&) = 0; };
class ILongPressHandler { public: virtual ~ILongPressHandler() = default; virtual void OnLongPress(PointerEventData&) = 0; };
class IInitializePotentialDragHandler { public: virtual ~IInitializePotentialDragHandler() = default; virtual void OnInitializePotentialDrag(PointerEventData&) = 0; };
class IBeginDragHandler { public: virtual ~IBeginDragHandler() = default; virtual void OnBeginDrag(PointerEventData&) = 0; };
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData&) = 0;
  // Inside a ScrollRect, a drag of this handler that starts before a long press scrolls the
  // view instead. Controls that must drag at once (a slider in a list) return false.
  virtual bool DragWaitsForHoldInScrollView() const { return true; }
};
class IEndDragHandler { public: virtual ~IEndDragHandler() = default; virtual void OnEndDrag(PointerEventData&) = 0; };
class IDropHandler { public: virtual ~IDropHandler() = default; virtual void OnDrop(PointerEventData&) = 0; };
class IScrollHandler { public: virtual ~IScrollHandler() = default; virtual void OnScroll(PointerEventData&) = 0; };
class ISelectHandler { public: virtual ~ISelectHandler() = default; virtual void OnSelect(BaseEventData&) = 0; };
class IDeselectHandler { public: virtual ~IDeselectHandler() = default; virtual void OnDeselect(BaseEventData&) = 0; };
// Keyboard and text for the selected object (an input field).
class ITextInputHandler {
 public:
  virtual ~ITextInputHandler() = default;
  virtual void OnTextInput(std::string_view utf8) = 0;
  virtual void OnComposition(std::string_view utf8, int cursor) = 0;
  virtual void OnKeyDown(KeyCode key) = 0;
};

// ---------------------------------------------------------------------------------------------
// ExecuteEvents: calls a handler method on every enabled component of an object that has it.

namespace ExecuteEvents {

template <class H>
std::vector<Ref<Component>> HandlersOn(GameObject& go) {
  std::vector<Ref<Component>> out;
  if (!go.activeInHierarchy()) return out;
  for (const auto& c : go.components())
    if (c->isActiveAndEnabled() && !go.destroyRequested() && dynamic_cast<H*>(c.get())) out.emplace_back(c.get());
  return out;
}

template <class H>
bool CanHandle(GameObject* go) {
  return go && !HandlersOn<H>(*go).empty();
}

// Calls `fn` on each handler of `target`; true when there was at least one.
template <class H, class D>
bool Execute(GameObject* target, D& data, void (H::*fn)(D&)) {
  if (!target) return false;
  auto handlers = HandlersOn<H>(*target);
  for (auto& ref : handlers)
    if (Component* c = ref.get(); c && c->isActiveAndEnabled()) (dynamic_cast<H*>(c)->*fn)(data);
  return !handlers.empty();
}

// The nearest object at or above `start` that has a handler.
template <class H>
GameObject* GetEventHandler(GameObject* start) {
  for (GameObject* go = start; go; go = go->transform().parent() ? &go->transform().parent()->gameObject() : nullptr)
    if (CanHandle<H>(go)) return go;
  return nullptr;
}

// Bubbles: runs the handlers of the nearest object that has one; returns that object.
template <class H, class D>
GameObject* ExecuteHierarchy(GameObject* root, D& data, void (H::*fn)(D&)) {
  GameObject* handler = GetEventHandler<H>(root);
  if (handler) Execute<H>(handler, data, fn);
  return handler;
}

}  // namespace ExecuteEvents

// ---------------------------------------------------------------------------------------------
// EventSystem

class EventSystem {
 public:
  EventSystem();
  ~EventSystem();
  EventSystem(const EventSystem&) = delete;
  EventSystem& operator=(const EventSystem&) = delete;
  static EventSystem* current() { return current_; }

  // Tuning: the game's interaction constants.
  float dragThreshold = 10;           // pixels before a press becomes a drag
  float longPressSeconds = 0.3f;      // held this long ...
  float longPressTolerance = 15;      // ... moving no more than this many pixels
  float doubleClickSeconds = 0.3f;    // a second press this soon counts as a double click

  // Pointer input, from a backend or a test. Screen pixels, origin bottom-left.
  void PointerDown(int pointerId, Vector2 screen, PointerButton button = PointerButton::Left);
  void PointerMove(int pointerId, Vector2 screen);
  void PointerUp(int pointerId, Vector2 screen);
  void PointerCancel(int pointerId);
  void Scroll(Vector2 screen, Vector2 delta);
  // Text and keys for the selected object.
  void TextInput(std::string_view utf8);
  void Composition(std::string_view utf8, int cursor);
  void KeyDown(KeyCode key);

  // Once per frame: long presses and pointers held still.
  void Tick();
  // Feeds the calls above from the Input facade (touches, mouse, text, keys). Without
  // `allowPresses` (a debug window has the input) only moves and releases go through, so a press
  // begun on the UI still ends.
  void ReadInput(bool allowPresses = true);

  // Every raycast target under a screen point, the top-most first.
  std::vector<RaycastResult> RaycastAll(Vector2 screen) const;
  bool IsPointerOverGameObject(int pointerId = kMousePointerId) const;
  const PointerEventData* GetPointer(int pointerId) const;
  int pressedPointerCount() const;

  GameObject* currentSelectedGameObject() const { return selected_.get(); }
  void SetSelectedGameObject(GameObject* go);

 private:
  PointerEventData& Pointer(int id);
  RaycastResult RaycastTop(Vector2 screen) const;
  void HandleEnterExit(PointerEventData& data, GameObject* newEnter);
  void Press(PointerEventData& data);
  void Release(PointerEventData& data);
  void Move(PointerEventData& data, Vector2 screen);
  void Drag(PointerEventData& data);
  void BeginDrag(PointerEventData& data);
  void DeselectIfSelectionChanged(GameObject* over);

  std::map<int, PointerEventData> pointers_;
  Ref<GameObject> selected_;
  bool selecting_ = false;
  std::string lastComposition_;
  static inline EventSystem* current_ = nullptr;
};

}  // namespace engine
