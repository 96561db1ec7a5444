// Interactive widgets: the Selectable base (interactable flag, colour tint by state), Button,
// Toggle with ToggleGroup, and Slider.
//
//   auto& b = go.AddComponent<Button>();
//   b.targetGraphic = go.GetComponent<Image>();
//   b.onClick.AddListener(*this, [this] { OnStart(); });
//   b.SetInteractable(false);     // greys out; clicks are ignored
//
// A selectable is interactable when its own flag is set and every canvas group above allows it.
//
// Sections: Selectable, Button, Toggle and ToggleGroup, Slider.
#pragma once

#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_event.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Selectable

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
 public:
  enum class Transition { None, ColorTint };
  struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};
    Color pressedColor{0.7843137f, 0.7843137f, 0.7843137f, 1};
    Color selectedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};
    Color disabledColor{0.7843137f, 0.7843137f, 0.7843137f, 0.5019608f};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;
  };
  enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

  Transition transition = Transition::ColorTint;
  ColorBlock colors;
  Ref<Graphic> targetGraphic;  // the graphic on the object when not set

  bool interactable() const { return interactable_; }
  void SetInteractable(bool on);
  // The flag and every canvas group above.
  bool IsInteractable() const;
  bool IsPressed() const;
  bool IsHighlighted() const;
  SelectionState currentSelectionState() const { return state_; }
  // Makes this the event system's selected object.
  void Select();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnPointerEnter(PointerEventData& e) override;
  void OnPointerExit(PointerEventData& e) override;
  void OnSelect(BaseEventData& e) override;
  void OnDeselect(BaseEventData& e) override;

 protected:
  // The camera of the canvas the widget is on (null for overlays), for screen-to-local conversion.
  const Camera* EventCamera() const;
  void Evaluate(bool instant);
  virtual void DoStateTransition(SelectionState state, bool instant);

 private:
  SelectionState Compute() const;
  bool interactable_ = true;
  int pointersDown_ = 0;
  int pointersInside_ = 0;
  bool hasSelection_ = false;
  SelectionState state_ = SelectionState::Normal;
  bool applied_ = false;
};

// ---------------------------------------------------------------------------------------------
// Button

class Button : public Selectable, public IPointerClickHandler {
 public:
  UiEvent<> onClick;
  void OnPointerClick(PointerEventData& e) override;
};

// ---------------------------------------------------------------------------------------------
// Toggle and ToggleGroup

class Toggle;

class ToggleGroup : public Component {
 public:
  bool allowSwitchOff = false;

  void Start() override { EnsureValidState(); }
  void NotifyToggleOn(Toggle& toggle, bool sendCallback = true);
  void RegisterToggle(Toggle& t);
  void UnregisterToggle(Toggle& t);
  bool AnyTogglesOn() const;
  std::vector<Toggle*> ActiveToggles() const;
  void SetAllTogglesOff(bool sendCallback = true);
  void EnsureValidState();

 private:
  std::vector<Toggle*> toggles_;
};

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  UiEvent<bool> onValueChanged;
  Ref<Graphic> graphic;  // the check mark, shown while on

  bool isOn() const { return isOn_; }
  void SetIsOn(bool on) { Set(on, true); }
  void SetIsOnWithoutNotify(bool on) { Set(on, false); }
  ToggleGroup* group() const { return group_.get(); }
  void SetGroup(ToggleGroup* g);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnPointerClick(PointerEventData& e) override;

 private:
  friend class ToggleGroup;
  void Set(bool on, bool sendCallback);
  void ShowGraphic();
  bool isOn_ = false;
  Ref<ToggleGroup> group_;
};

// ---------------------------------------------------------------------------------------------
// Slider

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
 public:
  enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

  UiEvent<float> onValueChanged;
  Ref<RectTransform> fillRect;    // stretched from the start to the value
  Ref<RectTransform> handleRect;  // placed at the value
  Direction direction = Direction::LeftToRight;

  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  bool wholeNumbers() const { return whole_; }
  void SetMinValue(float v);
  void SetMaxValue(float v);
  void SetWholeNumbers(bool on);
  float value() const { return value_; }
  void SetValue(float v) { Set(v, true); }
  void SetValueWithoutNotify(float v) { Set(v, false); }
  float normalizedValue() const;
  void SetNormalizedValue(float n) { SetValue(min_ + (max_ - min_) * Mathf::Clamp01(n)); }

  // Places the fill and the handle for the value (after fillRect or handleRect were set).
  void UpdateVisuals();

  void OnEnable() override;
  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }
  bool DragWaitsForHoldInScrollView() const override { return false; }

 private:
  float ClampValue(float v) const;
  void Set(float v, bool sendCallback);
  void UpdateDrag(const PointerEventData& e);
  int axis() const { return direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1; }
  bool reversed() const { return direction == Direction::RightToLeft || direction == Direction::TopToBottom; }

  float min_ = 0, max_ = 1, value_ = 0;
  bool whole_ = false;
  Vector2 offset_{0, 0};
};

}  // namespace engine
