/*
 * Walks a widget tree parents first, handing a visitor each object's world matrix, group alpha,
 * ray blocking and mask clip. CanvasViewOf picks the view, WalkCanvas seeds the state from
 * whatever lies above the canvas, and Walk recurses, passing each result down by value so siblings
 * cannot affect one another. ScreenBounds and ScreenToLocal convert between local and screen space
 * under the same matrices, with a null view meaning that world x and y are already pixels.
 */
#include "engine/ui/canvas_walk.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/mask.h"

namespace engine {

namespace {

// Builds translation * rotation * scale: scaling the rotation's columns equals multiplying by the
// scale on the right, so scale applies first.
Matrix4x4 LocalMatrix(const Transform& t) {
  Matrix4x4 m = glm::mat4_cast(t.localRotation());
  const Vector3& s = t.localScale();
  m[0] *= s.x;
  m[1] *= s.y;
  m[2] *= s.z;
  m[3] = Vector4(t.localPosition(), 1);
  return m;
}

void Walk(RectTransform& rt, const Matrix4x4& parentWorld, float parentAlpha, bool parentBlocks,
          const std::optional<Rect>& clip, const UiView* view, bool skipInvisible,
          const std::function<void(const CanvasNode&)>& visit) {
  GameObject& go = rt.gameObject();
  if (!go.activeInHierarchy()) return;
  CanvasNode node;
  node.rect = &rt;
  node.localToWorld = parentWorld * LocalMatrix(rt.transform());
  node.alpha = parentAlpha;
  node.blocksRaycasts = parentBlocks;
  if (CanvasGroup* g = rt.canvasGroup(); g && g->isActiveAndEnabled()) {
    node.alpha = g->ignoreParentGroups ? g->alpha : parentAlpha * g->alpha;
    node.blocksRaycasts = g->ignoreParentGroups ? g->blocksRaycasts : parentBlocks && g->blocksRaycasts;
  }
  // Returning before the visit also drops the children, so nothing below a faded-out group costs
  // any work.
  if (skipInvisible && node.alpha <= 0) return;
  node.clip = clip;
  Graphic* gr = rt.graphic();
  node.graphic = gr && gr->isActiveAndEnabled() ? gr : nullptr;
  // A mask limits its children only; its own graphic keeps the clip from above. Nested masks
  // intersect, so the clip can only shrink on the way down.
  std::optional<Rect> childClip = clip;
  if (Mask* m = rt.mask(); m && m->isActiveAndEnabled()) {
    Rect r = ScreenBounds(rt.rect(), node.localToWorld, view);
    childClip = clip ? clip->Intersect(r) : r;
    node.drawGraphic = m->showMaskGraphic;
  }
  visit(node);
  for (Transform* c : rt.transform().children()) {
    auto* child = c->gameObject().GetComponent<RectTransform>();
    if (child) Walk(*child, node.localToWorld, node.alpha, node.blocksRaycasts, childClip, view, skipInvisible, visit);
  }
}

}  // namespace

// All four corners are needed because rotation can make any of them the extreme: a 100 x 100
// square turned 45 degrees gets bounds about 141 wide.
Rect ScreenBounds(const Rect& local, const Matrix4x4& m, const UiView* view) {
  const Vector2 corners[4] = {local.min(), {local.xMin(), local.yMax()}, local.max(), {local.xMax(), local.yMin()}};
  float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const Vector2& c : corners) {
    Vector3 w = Vector3(m * Vector4(c, 0, 1));
    Vector2 s = view ? view->WorldToScreen(w) : Vector2(w);
    x0 = std::min(x0, s.x);
    y0 = std::min(y0, s.y);
    x1 = std::max(x1, s.x);
    y1 = std::max(y1, s.y);
  }
  return Rect::MinMax(x0, y0, x1, y1);
}

bool ScreenToLocal(const Matrix4x4& m, Vector2 screen, const UiView* view, Vector2& local, Vector3& world) {
  Vector3 origin = Vector3(m * Vector4(0, 0, 0, 1));
  Vector3 normal = Vector3(m * Vector4(0, 0, 1, 0));
  // A z scale of 0 leaves no normal, and the matrix could not be inverted below.
  if (glm::dot(normal, normal) < 1e-12f) return false;
  Vector3 rayOrigin(screen, -1.0f), rayDir(0, 0, 1);
  if (view) view->ScreenRay(screen, rayOrigin, rayDir);
  float denom = glm::dot(normal, rayDir);
  if (std::abs(denom) < 1e-9f) return false;
  float t = glm::dot(origin - rayOrigin, normal) / denom;
  // An overlay ray starts at z = -1 merely by convention, so a negative t is still a hit there.
  if (view && t < 0) return false;  // behind the camera
  world = rayOrigin + rayDir * t;
  Vector4 l = glm::inverse(m) * Vector4(world, 1);
  local = Vector2(l);
  return true;
}

// On success viewPtr may point into the caller's `view`, which must then outlive its use.
bool CanvasViewOf(const Canvas& root, UiView& view, const UiView*& viewPtr) {
  viewPtr = nullptr;
  if (root.renderMode != RenderMode::WorldSpace) return true;
  view = ViewOf(root.worldCamera());
  if (!view.valid) return false;
  viewPtr = &view;
  return true;
}

void WalkCanvas(Canvas& root, const UiView* view, bool skipInvisible, const std::function<void(const CanvasNode&)>& visit) {
  RectTransform& rt = root.rectTransform();
  const Transform* parent = rt.transform().parent();
  Matrix4x4 parentWorld = parent ? parent->localToWorldMatrix() : Matrix4x4(1);
  // Taken at the parent, since Walk applies the root's own group itself; starting at the root
  // would multiply its alpha twice.
  CanvasGroup::State above = parent ? CanvasGroup::StateAt(*parent) : CanvasGroup::State{};
  Walk(rt, parentWorld, above.alpha, above.blocksRaycasts, std::nullopt, view, skipInvisible, visit);
}

}  // namespace engine
