/*
 * Fits UI canvases to the screen and works out how they nest, scale and sort, and how groups fade
 * them. Enabled canvases sit in one shared list; ForceUpdateCanvases takes the roots from it, lets
 * each one set its scale factor and drive its own rectangle, then rebuilds dirty layout. A nested
 * canvas copies its root's factor when its own UpdateRoot runs. Canvases and groups also register
 * with their object's RectTransform, and clear that entry only while it still points to them.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/render/components.h"
#include "engine/ui/layout.h"

namespace engine {

namespace {

// Holds raw pointers, so a canvas must leave the list before it dies. OnDisable and OnDestroy both
// erase it; a second erase does nothing.
std::vector<Canvas*>& Enabled() {
  static std::vector<Canvas*> list;
  return list;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Canvas

void Canvas::Awake() { RectTransform::Ensure(gameObject()).canvas_ = this; }

void Canvas::OnEnable() {
  auto& list = Enabled();
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
  rectTransform().canvas_ = this;
  // The root rectangle is driven at the next canvas update, once the builder has chosen the
  // render mode: a world-space canvas keeps the transform it was given.
  LayoutRebuilder::MarkDirty();
}

void Canvas::OnDisable() { std::erase(Enabled(), this); }

void Canvas::OnDestroy() {
  std::erase(Enabled(), this);
  if (auto* rt = gameObject().GetComponent<RectTransform>(); rt && rt->canvas_ == this) rt->canvas_ = nullptr;
}

RectTransform& Canvas::rectTransform() { return RectTransform::Ensure(gameObject()); }

// Only active and enabled ancestors count, so disabling an outer canvas turns the nested one into
// a root.
bool Canvas::isRootCanvas() const {
  for (const Transform* t = transform().parent(); t; t = t->parent())
    if (auto* c = t->gameObject().GetComponent<Canvas>(); c && c->isActiveAndEnabled()) return false;
  return true;
}

// The walk goes on to the top and keeps the last match, so the outermost enabled canvas wins.
// Without one the canvas is its own root.
Canvas* Canvas::rootCanvas() {
  Canvas* root = this;
  for (const Transform* t = transform().parent(); t; t = t->parent())
    if (auto* c = t->gameObject().GetComponent<Canvas>(); c && c->isActiveAndEnabled()) root = c;
  return root;
}

void Canvas::SetWorldCamera(Camera* camera) { worldCamera_ = Ref<Camera>(camera); }

void Canvas::UpdateRoot() {
  if (!isRootCanvas()) {
    scaleFactor_ = rootCanvas()->scaleFactor();
    return;
  }
  if (renderMode == RenderMode::WorldSpace) {
    scaleFactor_ = 1;
    return;
  }
  auto* scaler = GetComponent<CanvasScaler>();
  float factor = scaler && scaler->enabled() ? scaler->ComputeScaleFactor(screenSize()) : 1.0f;
  // The negated test also catches NaN, and it keeps the division by `factor` below away from zero.
  if (!(factor > 0)) factor = 1;
  scaleFactor_ = factor;
  Transform& t = transform();
  const Vector2 screen = screenSize();
  Vector3 pos(screen.x * 0.5f, screen.y * 0.5f, 0);
  Vector3 scale(factor, factor, factor);
  bool moved = t.localPosition() != pos || t.localScale() != scale || t.localRotation() != Quat::identity;
  RectTransform& rt = rectTransform();
  // The rectangle shrinks by the factor and the local scale enlarges it again: a 1920 x 1080
  // screen at factor 2 gives a 960 x 540 rectangle centred at (960, 540) that covers the whole
  // screen.
  Vector2 size = screen / factor;
  bool resized = rt.anchorMin() != Vector2(0, 0) || rt.anchorMax() != Vector2(0, 0) ||
                 rt.pivot() != Vector2(0.5f, 0.5f) || rt.sizeDelta() != size;
  // An unchanged canvas is left untouched, so repeated updates write nothing to its transform.
  if (!moved && !resized) return;
  if (resized) {
    rt.SetAnchors({0, 0}, {0, 0});
    rt.SetPivot({0.5f, 0.5f});
    rt.SetSizeDelta(size);
  }
  t.SetLocalRotation(Quat::identity);
  t.SetLocalScale(scale);
  // The root has no parent rectangle: its anchored position is its local position.
  rt.SetAnchoredPosition(Vector2(pos));
}

Vector2 Canvas::screenSize() { return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}; }

void Canvas::SetScreenSize(Vector2 size) {
  // Written as negations so that NaN is rejected along with sizes below one pixel.
  if (!(size.x >= 1) || !(size.y >= 1)) return;
  if (size == screenSize()) return;
  Screen::SetSize(static_cast<int>(size.x), static_cast<int>(size.y), Screen::dpi());
  for (Canvas* c : Enabled()) c->UpdateRoot();
  LayoutRebuilder::MarkDirty();
}

std::vector<Canvas*> Canvas::RootCanvasesInOrder() {
  std::vector<Canvas*> roots;
  for (Canvas* c : Enabled())
    if (c->isActiveAndEnabled() && c->isRootCanvas()) roots.push_back(c);
  // World-space canvases go under the overlays; then sorting order; then creation order.
  std::stable_sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) {
    bool aw = a->renderMode == RenderMode::WorldSpace, bw = b->renderMode == RenderMode::WorldSpace;
    if (aw != bw) return aw;
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    return a->GetInstanceID() < b->GetInstanceID();
  });
  return roots;
}

// Roots are sized first so that the rebuild lays out their children against the new rectangles.
void Canvas::ForceUpdateCanvases() {
  for (Canvas* c : RootCanvasesInOrder()) c->UpdateRoot();
  LayoutRebuilder::RebuildIfDirty();
}

// ---------------------------------------------------------------------------------------------
// CanvasScaler

float CanvasScaler::ComputeScaleFactor(Vector2 screen) const {
  // Returned unchecked; UpdateRoot replaces a value that is not positive with 1.
  if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor;
  // Guards the divisions and the logarithms below, which need positive ratios.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
  float sx = screen.x / referenceResolution.x, sy = screen.y / referenceResolution.y;
  // With an 800 x 600 reference on a 1600 x 600 screen the ratios are 2 and 1. Expand takes 1, so
  // the canvas is 1600 x 600 and holds the whole reference area; Shrink takes 2, so it is 800 x
  // 300 and stays within it.
  switch (screenMatchMode) {
    case ScreenMatchMode::Expand: return std::min(sx, sy);
    case ScreenMatchMode::Shrink: return std::max(sx, sy);
    case ScreenMatchMode::MatchWidthOrHeight: break;
  }
  // Blend in log space so that half-way between double and half the size is the reference size.
  float m = Mathf::Clamp01(matchWidthOrHeight);
  // Ratios 2 and 0.5 have logs 1 and -1; at m = 0.5 they blend to 0, and 2^0 = 1. A plain average
  // would give 1.25.
  float logW = std::log2(sx), logH = std::log2(sy);
  return std::pow(2.0f, logW + (logH - logW) * m);
}

// ---------------------------------------------------------------------------------------------
// CanvasGroup

void CanvasGroup::OnEnable() { RectTransform::Ensure(gameObject()).group_ = this; }

void CanvasGroup::OnDisable() {
  if (auto* rt = gameObject().GetComponent<RectTransform>(); rt && rt->group_ == this) rt->group_ = nullptr;
}

// Combines the groups from `start` up to the top: alphas multiply, so 0.5 inside 0.5 gives 0.25,
// and one group that refuses interaction or raycasts settles it for everything below.
CanvasGroup::State CanvasGroup::StateAt(const Transform& start) {
  // Enabled groups register with their object's RectTransform; the walk reads those.
  State s;
  for (const Transform* t = &start; t; t = t->parent()) {
    const RectTransform* rt = RectTransform::Of(t->gameObject());
    CanvasGroup* g = rt ? rt->canvasGroup() : nullptr;
    if (!g || !g->isActiveAndEnabled()) continue;
    s.alpha *= g->alpha;
    s.interactable = s.interactable && g->interactable;
    s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
    // Checked after the group's own values are applied, so the group itself still counts and only
    // its ancestors are left out.
    if (g->ignoreParentGroups) return s;
  }
  return s;
}

}  // namespace engine
