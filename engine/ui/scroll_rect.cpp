/*
 * Moves a content rectangle under a view by changing its anchored position, and keeps it within
 * the view's limits. Drag and wheel handlers place the content at once, while LateUpdate adds the
 * motion that needs time: glide, spring back and the velocity measured during a drag. Everything
 * works on two cached boxes in the view's local space, which UpdateBounds refreshes and
 * CalculateOffset compares, so the boxes must be current before an offset is asked for. LateUpdate
 * also compares the frame's result with the previous one and reports a change at most once per
 * frame.
 */
#include "engine/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"

namespace engine {

namespace {

// Gaps up to this size count as aligned, so rounding in the matrix conversion does not start a
// correction.
constexpr float kOffsetEpsilon = 0.001f;
constexpr float kStopSpeed = 1;          // units per second below which movement stops
constexpr float kDragVelocityBlend = 10;  // how fast the drag velocity follows the pointer
constexpr float kRubberStrength = 0.55f;

// Turns the distance past an edge into the smaller distance actually shown, with the same sign.
// The result approaches viewSize but never passes it: for a view of 500, 100 past the edge shows
// about 49.5 and 300 shows about 124.
float RubberDelta(float overStretching, float viewSize) {
  return (1 - 1 / (std::abs(overStretching) * kRubberStrength / viewSize + 1)) * viewSize * Mathf::Sign(overStretching);
}

}  // namespace

RectTransform& ScrollRect::viewRect() {
  if (RectTransform* v = viewport.get()) return *v;
  return RectTransform::Ensure(gameObject());
}

const Camera* ScrollRect::EventCamera() const {
  Canvas* root = RectTransform::Ensure(gameObject()).rootCanvas();
  return root && root->renderMode == RenderMode::WorldSpace ? root->worldCamera() : nullptr;
}

// Takes the smallest upright box around the content's corners in the view's local space, so scale
// or rotation between the two is included. Without content the box is empty at the origin.
ScrollRect::Bounds ScrollRect::ContentBounds() {
  Bounds b;
  RectTransform* c = content.get();
  if (!c) return b;
  Matrix4x4 toView = viewRect().transform().worldToLocalMatrix();
  float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const Vector3& w : c->GetWorldCorners()) {
    Vector2 p = Vector2(toView * Vector4(w, 1));
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  b.min = {x0, y0};
  b.max = {x1, y1};
  return b;
}

// Refreshes both boxes from the current transforms. It has to run after anything that moves or
// resizes the content or the view.
void ScrollRect::UpdateBounds() {
  Rect v = viewRect().rect();
  viewBounds_ = {v.min(), v.max()};
  contentBounds_ = ContentBounds();
  if (!content.get()) return;
  // Content smaller than the view is padded to the view's size around its pivot.
  Vector2 size = contentBounds_.size(), center = (contentBounds_.min + contentBounds_.max) * 0.5f;
  Vector2 pivot = content->pivot();
  Vector2 excess = viewBounds_.size() - size;
  for (int a = 0; a < 2; ++a) {
    // Example: a view 500 high, content 200 high and pivot y 1 give an excess of 300. The centre
    // moves down by 150 and the height becomes 500, so the top edge stays where it was and the
    // padding goes below. The box is then never smaller than the view, and short content has a
    // single resting place.
    if (excess[a] > 0) {
      center[a] -= excess[a] * (pivot[a] - 0.5f);
      size[a] = viewBounds_.size()[a];
    }
  }
  contentBounds_ = {center - size * 0.5f, center + size * 0.5f};
}

// Returns the shift that would close the gap between content and view after the content has moved
// by delta; zero means no gap. Content whose top lies 300 below the view's top gives y = 300. As
// the padded box is at least as large as the view, a gap can open at only one end of an axis. A
// locked axis gets no correction.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
  Vector2 offset(0, 0);
  if (movementType == MovementType::Unrestricted) return offset;
  Vector2 min = contentBounds_.min + delta, max = contentBounds_.max + delta;
  if (horizontal) {
    float maxOffset = viewBounds_.max.x - max.x, minOffset = viewBounds_.min.x - min.x;
    if (minOffset < -kOffsetEpsilon) offset.x = minOffset;
    else if (maxOffset > kOffsetEpsilon) offset.x = maxOffset;
  }
  if (vertical) {
    float maxOffset = viewBounds_.max.y - max.y, minOffset = viewBounds_.min.y - min.y;
    if (maxOffset > kOffsetEpsilon) offset.y = maxOffset;
    else if (minOffset < -kOffsetEpsilon) offset.y = minOffset;
  }
  return offset;
}

// A locked axis keeps its present value whatever the caller asks for. The boxes are refreshed
// after a move, so the next CalculateOffset starts from the new place.
void ScrollRect::SetContentAnchoredPosition(Vector2 p) {
  RectTransform* c = content.get();
  if (!c) return;
  Vector2 now = c->anchoredPosition();
  if (!horizontal) p.x = now.x;
  if (!vertical) p.y = now.y;
  if (p != now) {
    c->SetAnchoredPosition(p);
    UpdateBounds();
  }
}

// Pressing stops a glide even if no drag follows.
void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
  if (e.button == PointerButton::Left) velocity_ = {0, 0};
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  if (e.button != PointerButton::Left || !isActiveAndEnabled() || !content.get()) return;
  UpdateBounds();
  pointerStart_ = {0, 0};
  RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), e.position, EventCamera(), pointerStart_);
  // Both start points stay fixed for the whole drag. OnDrag works from them rather than from the
  // last event, so steps do not add up errors and the content meets the finger again after an
  // overshoot.
  contentStart_ = content->anchoredPosition();
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (!dragging_ || e.button != PointerButton::Left || !isActiveAndEnabled() || !content.get()) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), e.position, EventCamera(), local)) return;
  UpdateBounds();
  Vector2 position = contentStart_ + (local - pointerStart_);
  // The boxes describe the content where it is now, so the wanted position is passed as a
  // difference from the current one.
  Vector2 offset = CalculateOffset(position - content->anchoredPosition());
  position += offset;
  // Adding the offset has put the content exactly at the edge; elastic movement then lets part of
  // the overshoot back in. Pulled 300 past the top of a view of 500, the content rests about 124
  // past it.
  if (movementType == MovementType::Elastic) {
    if (offset.x != 0) position.x -= RubberDelta(offset.x, viewBounds_.size().x);
    if (offset.y != 0) position.y -= RubberDelta(offset.y, viewBounds_.size().y);
  }
  SetContentAnchoredPosition(position);
}

// The velocity is kept, and LateUpdate continues from it once dragging_ is false.
void ScrollRect::OnEndDrag(PointerEventData& e) {
  if (e.button == PointerButton::Left) dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
  if (!isActiveAndEnabled() || !content.get()) return;
  // Rows added or resized in this frame must count before the limits are taken from the content's
  // size.
  LayoutRebuilder::RebuildIfDirty();
  UpdateBounds();
  // A wheel step up shows what is above: the content moves down.
  Vector2 delta(e.scrollDelta.x, -e.scrollDelta.y);
  // A view with one free axis takes the stronger of the two wheel directions, so a sideways wheel
  // also moves a vertical list: (3, -1) becomes (0, 3).
  if (vertical && !horizontal) {
    if (std::abs(delta.x) > std::abs(delta.y)) delta.y = delta.x;
    delta.x = 0;
  }
  if (horizontal && !vertical) {
    if (std::abs(delta.y) > std::abs(delta.x)) delta.x = delta.y;
    delta.y = 0;
  }
  Vector2 position = content->anchoredPosition() + delta * scrollSensitivity;
  // Only clamped movement is corrected here. An elastic view may pass its edge and is pulled back
  // by LateUpdate.
  if (movementType == MovementType::Clamped) position += CalculateOffset(position - content->anchoredPosition());
  SetContentAnchoredPosition(position);
  UpdateBounds();
  scrolling_ = true;
}

void ScrollRect::OnDisable() {
  dragging_ = false;
  scrolling_ = false;
  velocity_ = {0, 0};
}

// Order matters here: layout first, then bounds, then movement, then the velocity taken from
// prevPosition_, and only then the new previous values. Saving them earlier would make the
// measured drag velocity zero.
void ScrollRect::LateUpdate() {
  RectTransform* c = content.get();
  if (!c) return;
  LayoutRebuilder::RebuildIfDirty();
  UpdateBounds();
  const float dt = Time::unscaledDeltaTime();
  Vector2 offset = CalculateOffset({0, 0});
  if (dt > 0) {
    if (!dragging_ && (offset != Vector2(0, 0) || velocity_ != Vector2(0, 0))) {
      Vector2 position = c->anchoredPosition();
      for (int a = 0; a < 2; ++a) {
        if (movementType == MovementType::Elastic && offset[a] != 0) {
          float speed = velocity_[a];
          // A wheel step in this frame triples the spring time, so the spring does not fight the
          // wheel at full strength.
          float smoothTime = scrolling_ ? elasticity * 3 : elasticity;
          position[a] = Mathf::SmoothDamp(position[a], position[a] + offset[a], speed, smoothTime, dt);
          if (std::abs(speed) < kStopSpeed) speed = 0;
          velocity_[a] = speed;
        } else if (inertia) {
          // The power makes the slowdown independent of the frame rate. With 0.135, a speed of
          // 1000 is 135 after one second, whether that second took 30 frames or 60.
          velocity_[a] *= std::pow(decelerationRate, dt);
          if (std::abs(velocity_[a]) < kStopSpeed) velocity_[a] = 0;
          position[a] += velocity_[a] * dt;
        } else {
          velocity_[a] = 0;
        }
      }
      if (movementType == MovementType::Clamped) {
        Vector2 o = CalculateOffset(position - c->anchoredPosition());
        position += o;
        for (int a = 0; a < 2; ++a)
          if (o[a] != 0) velocity_[a] = 0;  // stopped by the edge
      }
      SetContentAnchoredPosition(position);
    }
    if (dragging_ && inertia && hasPrev_) {
      // The velocity closes part of the gap to the latest speed: a sixth at 60 frames per second,
      // all of it from 0.1 seconds upwards. Holding the pointer still before release therefore
      // lets the velocity die away.
      Vector2 now = (c->anchoredPosition() - prevPosition_) / dt;
      velocity_ = velocity_ + (now - velocity_) * Mathf::Clamp01(dt * kDragVelocityBlend);
    }
  }
  if (!hasPrev_ || viewBounds_ != prevViewBounds_ || contentBounds_ != prevContentBounds_ || c->anchoredPosition() != prevPosition_) {
    // The first pass only records values, so nothing is reported for the starting position. The
    // previous values are saved after the listeners ran, so a move made by a listener does not
    // cause another report in the next frame.
    if (hasPrev_) onValueChanged.Invoke(normalizedPosition());
    prevViewBounds_ = viewBounds_;
    prevContentBounds_ = contentBounds_;
    prevPosition_ = c->anchoredPosition();
    hasPrev_ = true;
  }
  scrolling_ = false;
}

// Measures how far the content's lower edge lies below the view's, as a share of the hidden
// length. With 2000 in a view of 500, 750 of 1500 gives 0.5. The result is not clamped, so an
// elastic stretch reads below 0 or above 1. Content without a hidden part reads 0 or 1, which
// avoids a division by zero.
float ScrollRect::NormalizedOnAxis(int a) {
  UpdateBounds();
  float contentSize = contentBounds_.size()[a], viewSize = viewBounds_.size()[a];
  if (contentSize <= viewSize) return viewBounds_.min[a] > contentBounds_.min[a] ? 1.0f : 0.0f;
  return (viewBounds_.min[a] - contentBounds_.min[a]) / (contentSize - viewSize);
}

Vector2 ScrollRect::normalizedPosition() { return {NormalizedOnAxis(0), NormalizedOnAxis(1)}; }
float ScrollRect::horizontalNormalizedPosition() { return NormalizedOnAxis(0); }
float ScrollRect::verticalNormalizedPosition() { return NormalizedOnAxis(1); }

void ScrollRect::SetNormalizedPosition(Vector2 v) {
  SetNormalizedPosition(v.x, 0);
  SetNormalizedPosition(v.y, 1);
}

void ScrollRect::SetNormalizedPosition(float value, int a) {
  RectTransform* c = content.get();
  if (!c) return;
  LayoutRebuilder::RebuildIfDirty();
  UpdateBounds();
  // For a hidden length of 1500 and value 0.5, the content's lower edge belongs 750 below the
  // view's. Coming from the top, where it is 1500 below, the shift is +750. The value is not
  // clamped, and a locked axis is moved too.
  float hidden = contentBounds_.size()[a] - viewBounds_.size()[a];
  float wantedMin = viewBounds_.min[a] - value * hidden;
  float shift = wantedMin - contentBounds_.min[a];
  // A tiny shift is ignored, and the velocity then stays as it was.
  if (std::abs(shift) <= 0.01f) return;
  Vector2 p = c->anchoredPosition();
  p[a] += shift;
  c->SetAnchoredPosition(p);
  velocity_[a] = 0;
  UpdateBounds();
}

}  // namespace engine
