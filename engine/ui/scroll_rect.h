// ScrollRect: a viewport that shows a larger content rectangle, dragged (with inertia) or
// scrolled by the wheel, kept inside its bounds (clamped, or elastic with a spring back).
//
//   auto& sr = view.AddComponent<ScrollRect>();
//   sr.content = contentRect;  sr.viewport = viewportRect;
//   sr.horizontal = false;
//   sr.movementType = ScrollRect::MovementType::Clamped;
//   sr.SetVerticalNormalizedPosition(1);   // top
//
// Widgets inside that take drags of their own (an inventory item) get them only after a long
// press; a plain swipe over them scrolls (see the event system).
#pragma once

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_event.h"

namespace engine {

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
 public:
  enum class MovementType { Unrestricted, Elastic, Clamped };

  Ref<RectTransform> content;
  Ref<RectTransform> viewport;  // this object's rectangle when not set
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;
  bool inertia = true;
  float decelerationRate = 0.135f;  // velocity kept after one second
  float scrollSensitivity = 30;     // content units per wheel step
  UiEvent<Vector2> onValueChanged;  // the normalized position

  Vector2 velocity() const { return velocity_; }
  void SetVelocity(Vector2 v) { velocity_ = v; }
  void StopMovement() { velocity_ = {0, 0}; }
  bool dragging() const { return dragging_; }

  // 0 = left/bottom, 1 = right/top.
  Vector2 normalizedPosition();
  float horizontalNormalizedPosition();
  float verticalNormalizedPosition();
  void SetNormalizedPosition(Vector2 v);
  void SetHorizontalNormalizedPosition(float v) { SetNormalizedPosition(v, 0); }
  void SetVerticalNormalizedPosition(float v) { SetNormalizedPosition(v, 1); }

  void LateUpdate() override;
  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  void OnScroll(PointerEventData& e) override;
  void OnDisable() override;

 private:
  struct Bounds {
    Vector2 min{0, 0}, max{0, 0};
    Vector2 size() const { return max - min; }
    bool operator==(const Bounds&) const = default;
  };
  RectTransform& viewRect();
  void UpdateBounds();
  Bounds ContentBounds();
  Vector2 CalculateOffset(Vector2 delta) const;
  void SetContentAnchoredPosition(Vector2 p);
  void SetNormalizedPosition(float value, int axis);
  float NormalizedOnAxis(int axis);
  const Camera* EventCamera() const;

  Bounds viewBounds_, contentBounds_, prevViewBounds_, prevContentBounds_;
  Vector2 velocity_{0, 0};
  Vector2 pointerStart_{0, 0}, contentStart_{0, 0}, prevPosition_{0, 0};
  bool dragging_ = false;
  bool scrolling_ = false;
  bool hasPrev_ = false;
};

}  // namespace engine
