/*
 * Turns anchors, pivot, anchored position and size delta into a rectangle and a Transform local
 * position, and turns outside edits of that position back into an anchored position. Setters
 * absorb such edits through Reconcile, change the fields, write the position and, where the
 * rectangle may have changed, move the children. Sizes are not stored: rect() works them out up
 * the parent chain on demand. The last written position, anchor reference and parent are
 * remembered, because Reconcile finds outside changes by comparing with them.
 */
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <limits>

#include "engine/ui/canvas.h"
#include "engine/ui/canvas_walk.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_view.h"

namespace engine {

// Rectangles that don't meet give zero size, never a negative one: x ranges 0..10 and 20..30 give
// x0 = 20 and x1 = 10, which is raised to 20.
Rect Rect::Intersect(const Rect& o) const {
  float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
  float x1 = std::min(xMax(), o.xMax()), y1 = std::min(yMax(), o.yMax());
  return MinMax(x0, y0, std::max(x0, x1), std::max(y0, y1));
}

// ---------------------------------------------------------------------------------------------
// RectTransform

RectTransform& RectTransform::Ensure(GameObject& go) {
  if (auto* rt = go.GetComponent<RectTransform>()) return *rt;
  return go.AddComponent<RectTransform>();
}

void RectTransform::Awake() {
  // Take the object where it stands: a fresh object at the parent's origin keeps anchoredPosition 0.
  writtenParent_ = transform().parent();
  written_ = transform().localPosition();
  writtenRef_ = AnchorReference();
  anchored_ = Vector2(written_) - writtenRef_;
  WritePosition();
}

// Clears the raw pointers that widgets registered here; nothing is freed.
void RectTransform::OnDestroy() {
  graphic_ = nullptr;
  group_ = nullptr;
  mask_ = nullptr;
  canvas_ = nullptr;
}

// Looks at the direct parent only, so a plain Transform in between gives null. A failed lookup is
// not remembered, so a RectTransform added to the parent later is still found.
RectTransform* RectTransform::parentRect() const {
  const Transform* p = transform().parent();
  if (!p) return nullptr;
  if (p == parentRectOf_)
    if (RectTransform* cached = parentRect_.get(); cached && !cached->gameObject().destroyRequested()) return cached;
  RectTransform* found = p->gameObject().GetComponent<RectTransform>();
  parentRect_ = Ref<RectTransform>(found);
  parentRectOf_ = found ? p : nullptr;
  return found;
}

Vector2 RectTransform::ParentSize() const {
  const RectTransform* p = parentRect();
  return p ? p->size() : Vector2(0, 0);
}

Vector2 RectTransform::AnchorReference() const {
  const RectTransform* p = parentRect();
  return p ? AnchorReferenceIn(p->rect()) : Vector2(0, 0);
}

// For a 400 x 300 parent with a centred pivot, min() is (-200, -150). Anchors both at (0, 1) give
// (-200, 150), its top-left corner. For stretched anchors the pivot picks the point between them.
Vector2 RectTransform::AnchorReferenceIn(const Rect& parent) const {
  Vector2 frac = anchorMin_ + (anchorMax_ - anchorMin_) * pivot_;
  return parent.min() + parent.size() * frac;
}

void RectTransform::Reconcile() const {
  const Transform& t = transform();
  const Vector3& lp = t.localPosition();
  if (t.parent() != writtenParent_) {
    // Re-parented. An unchanged local position means the local values were kept (keep the
    // anchored position); a changed one means the world position was kept (derive it anew).
    writtenParent_ = t.parent();
    Vector2 ref = AnchorReference();
    if (lp.x != written_.x || lp.y != written_.y) anchored_ = Vector2(lp) - ref;
    // The new parent has its own anchor reference, so the position must be written again even when
    // the anchored value was kept.
    const_cast<RectTransform*>(this)->WritePosition();
    return;
  }
  // The old reference is the right one here, as the edit was made on top of it: reference 100 and
  // anchored 20 wrote 120, so a drag to 150 gives anchored 50. Only x and y are compared.
  if (lp.x != written_.x || lp.y != written_.y) {
    anchored_ = Vector2(lp) - writtenRef_;
    written_ = lp;
  }
}

void RectTransform::WritePosition() { WriteAt(AnchorReference()); }

// The remembered values must change together with the Transform, or Reconcile would take this
// write for an outside edit. The current z is kept.
void RectTransform::WriteAt(Vector2 anchorReference) {
  writtenParent_ = transform().parent();
  writtenRef_ = anchorReference;
  Vector2 p = writtenRef_ + anchored_;
  Vector3 lp = transform().localPosition();
  written_ = Vector3(p.x, p.y, lp.z);
  transform().SetLocalPosition(written_);
}

void RectTransform::RepositionChildren() {
  if (transform().childCount() == 0) return;
  const Rect mine = rect();
  for (Transform* c : transform().children()) {
    auto* rt = c->gameObject().GetComponent<RectTransform>();
    if (!rt) continue;
    // Must come before WriteAt, which would otherwise overwrite a position that other code gave
    // the child.
    rt->Reconcile();
    rt->WriteAt(rt->AnchorReferenceIn(mine));
    // Only stretched children change size with their parent.
    if (rt->anchorMin_ != rt->anchorMax_) rt->RepositionChildren();
  }
}

void RectTransform::Reposition() {
  Reconcile();
  WritePosition();
  RepositionChildren();
}

// A pivot change passes false since the size stays the same, but children still need moving:
// rect() is measured from the pivot, so their anchor references shift.
void RectTransform::Changed(bool sizeChanged) {
  WritePosition();
  RepositionChildren();
  if (sizeChanged) LayoutRebuilder::MarkDirty();
}

Vector2 RectTransform::anchoredPosition() const {
  Reconcile();
  return anchored_;
}

// Children are placed relative to this object, so moving it needs neither RepositionChildren nor a
// layout rebuild.
void RectTransform::SetAnchoredPosition(Vector2 v) {
  Reconcile();
  if (v == anchored_ && transform().parent() == writtenParent_) return;
  anchored_ = v;
  WritePosition();
}

void RectTransform::SetAnchorMin(Vector2 v) { SetAnchors(v, anchorMax_); }
void RectTransform::SetAnchorMax(Vector2 v) { SetAnchors(anchorMin_, v); }

void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
  Reconcile();
  if (min == anchorMin_ && max == anchorMax_) return;
  anchorMin_ = min;
  anchorMax_ = max;
  Changed(true);
}

// The anchored position is kept, so the rectangle itself shifts: at width 100, going from pivot
// 0.5 to 0 moves the left edge from 50 before the pivot onto it.
void RectTransform::SetPivot(Vector2 v) {
  Reconcile();
  if (v == pivot_) return;
  pivot_ = v;
  Changed(false);
}

void RectTransform::SetSizeDelta(Vector2 v) {
  Reconcile();
  if (v == sizeDelta_) return;
  sizeDelta_ = v;
  Changed(true);
}

Vector2 RectTransform::offsetMin() const { return anchoredPosition() - sizeDelta_ * pivot_; }
Vector2 RectTransform::offsetMax() const { return anchoredPosition() + sizeDelta_ * (Vector2(1, 1) - pivot_); }

void RectTransform::SetOffsetMin(Vector2 v) {
  Vector2 offset = v - offsetMin();
  Reconcile();
  sizeDelta_ -= offset;
  anchored_ += offset * (Vector2(1, 1) - pivot_);
  Changed(true);
}

void RectTransform::SetOffsetMax(Vector2 v) {
  Vector2 offset = v - offsetMax();
  Reconcile();
  sizeDelta_ += offset;
  anchored_ += offset * pivot_;
  Changed(true);
}

void RectTransform::Stretch() {
  Reconcile();
  anchorMin_ = {0, 0};
  anchorMax_ = {1, 1};
  sizeDelta_ = {0, 0};
  anchored_ = {0, 0};
  Changed(true);
}

// A parent width of 400, anchors 0..1 and a size delta of -20 give 380, starting at x = -190 for a
// centred pivot.
Rect RectTransform::rect() const {
  Vector2 s = ParentSize() * (anchorMax_ - anchorMin_) + sizeDelta_;
  return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

// Solves rect() for the size delta. Going through SetSizeDelta means that repeating the same size
// doesn't mark the layout dirty.
void RectTransform::SetSizeWithCurrentAnchors(RectAxis axis, float size) {
  int a = static_cast<int>(axis);
  Vector2 sd = sizeDelta_;
  sd[a] = size - ParentSize()[a] * (anchorMax_[a] - anchorMin_[a]);
  SetSizeDelta(sd);
}

// Right edge, inset 20, size 100 and pivot 0.5 give anchored -70, so the rectangle ends 20 inside
// the parent. The other axis is left alone.
void RectTransform::SetInsetAndSizeFromParentEdge(RectEdge edge, float inset, float size) {
  Reconcile();
  int axis = (edge == RectEdge::Top || edge == RectEdge::Bottom) ? 1 : 0;
  bool end = edge == RectEdge::Top || edge == RectEdge::Right;
  float anchorValue = end ? 1.0f : 0.0f;
  anchorMin_[axis] = anchorValue;
  anchorMax_[axis] = anchorValue;
  sizeDelta_[axis] = size;
  anchored_[axis] = end ? -inset - size * (1 - pivot_[axis]) : inset + size * pivot_[axis];
  Changed(true);
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
  Rect r = rect();
  return {Vector3(r.xMin(), r.yMin(), 0), Vector3(r.xMin(), r.yMax(), 0), Vector3(r.xMax(), r.yMax(), 0),
          Vector3(r.xMax(), r.yMin(), 0)};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
  auto c = GetLocalCorners();
  Matrix4x4 m = transform().localToWorldMatrix();
  for (auto& p : c) p = Vector3(m * Vector4(p, 1));
  return c;
}

Rect RectTransform::ScreenRect() const {
  Canvas* root = rootCanvas();
  const Camera* cam = root && root->renderMode == RenderMode::WorldSpace ? root->worldCamera() : nullptr;
  // Starts inside out so that the first corner replaces all four bounds.
  float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const Vector3& w : GetWorldCorners()) {
    Vector2 s = RectTransformUtility::WorldToScreenPoint(cam, w);
    x0 = std::min(x0, s.x);
    y0 = std::min(y0, s.y);
    x1 = std::max(x1, s.x);
    y1 = std::max(y1, s.y);
  }
  return Rect::MinMax(x0, y0, x1, y1);
}

Canvas* RectTransform::canvas() const {
  for (const Transform* t = &transform(); t; t = t->parent())
    if (auto* c = t->gameObject().GetComponent<Canvas>(); c && c->isActiveAndEnabled()) return c;
  return nullptr;
}

// Unlike canvas(), keeps climbing after a match, so the topmost active canvas wins.
Canvas* RectTransform::rootCanvas() const {
  Canvas* found = nullptr;
  for (const Transform* t = &transform(); t; t = t->parent())
    if (auto* c = t->gameObject().GetComponent<Canvas>(); c && c->isActiveAndEnabled()) found = c;
  return found;
}

// ---------------------------------------------------------------------------------------------
// RectTransformUtility

namespace RectTransformUtility {

// Without a usable view the world x and y are returned as they are; the point-to-rectangle
// functions below report failure for an invalid view instead.
Vector2 WorldToScreenPoint(const Camera* camera, const Vector3& world) {
  if (!camera) return Vector2(world);
  UiView view = ViewOf(camera);
  if (!view.valid) return Vector2(world);
  return view.WorldToScreen(world);
}

namespace {
// The camera's view, or false for a camera that cannot see (no view at all for overlays).
bool ViewFor(const Camera* camera, UiView& view) {
  // A null camera succeeds with the view untouched, so callers must pass on a null view rather
  // than this one.
  if (!camera) return true;
  view = ViewOf(camera);
  return view.valid;
}
}  // namespace

bool ScreenPointToWorldPointInRectangle(const RectTransform& rt, Vector2 screenPoint, const Camera* camera,
                                        Vector3& worldPoint) {
  UiView view;
  if (!ViewFor(camera, view)) return false;
  Vector2 local;
  return ScreenToLocal(rt.transform().localToWorldMatrix(), screenPoint, camera ? &view : nullptr, local, worldPoint);
}

bool ScreenPointToLocalPointInRectangle(const RectTransform& rt, Vector2 screenPoint, const Camera* camera,
                                        Vector2& localPoint) {
  UiView view;
  if (!ViewFor(camera, view)) return false;
  Vector3 world;
  return ScreenToLocal(rt.transform().localToWorldMatrix(), screenPoint, camera ? &view : nullptr, localPoint, world);
}

bool RectangleContainsScreenPoint(const RectTransform& rt, Vector2 screenPoint, const Camera* camera) {
  Vector2 local;
  // The local point is read only after a successful conversion. Contains excludes the right and
  // top edges, so two rectangles sharing an edge don't both claim a point on it.
  return ScreenPointToLocalPointInRectangle(rt, screenPoint, camera, local) && rt.rect().Contains(local);
}

}  // namespace RectTransformUtility

}  // namespace engine
