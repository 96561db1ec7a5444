// Rectangles of canvas widgets.
//
// A `RectTransform` is the component every widget object carries next to its `Transform`. It
// places the object inside its parent's rectangle: anchors (fractions of the parent rectangle),
// a pivot (a fraction of its own rectangle), the pivot's offset from the anchor point and the size
// beyond the anchors. It writes the object's local position whenever one of those changes (or the
// parent's rectangle changes), so world positions, corners and ray tests read the plain Transform.
// A local position written by other code (a drag that moves `transform()` directly) is taken back
// into the anchored position the next time it is read.
//
//   auto& rt = RectTransform::Ensure(go);
//   rt.SetAnchors({0, 1}, {0, 1});          // top-left corner of the parent
//   rt.SetPivot({0, 1});
//   rt.SetAnchoredPosition({20, -20});
//   rt.SetSizeDelta({300, 80});
//   Rect onScreen = rt.ScreenRect();
//
// Sections: Rect, RectTransform, RectTransformUtility.
#pragma once

#include <array>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class Canvas;
class Graphic;
class CanvasGroup;
class Mask;
class Camera;
class RectTransform;

// What a layout knows of an object's size along one axis (layout.h).
struct LayoutSizes {
  float min = 0, preferred = 0, flexible = 0;
};
namespace LayoutUtility {
LayoutSizes GetSizes(const RectTransform& rt, int axis);
}

// ---------------------------------------------------------------------------------------------
// Rect: an axis-aligned rectangle, origin at its minimum corner.

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;

  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
  static Rect MinMax(float xMin, float yMin, float xMax, float yMax) { return {xMin, yMin, xMax - xMin, yMax - yMin}; }

  float xMin() const { return x; }
  float yMin() const { return y; }
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  Vector2 min() const { return {x, y}; }
  Vector2 max() const { return {x + width, y + height}; }
  Vector2 size() const { return {width, height}; }
  Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  bool Overlaps(const Rect& o) const { return o.xMax() > x && o.x < xMax() && o.yMax() > y && o.y < yMax(); }
  Rect Intersect(const Rect& o) const;
  bool operator==(const Rect&) const = default;
};

// ---------------------------------------------------------------------------------------------
// RectTransform

enum class RectAxis { Horizontal = 0, Vertical = 1 };
enum class RectEdge { Left, Right, Top, Bottom };

class RectTransform : public Component {
 public:
  // The object's RectTransform, added when it has none.
  static RectTransform& Ensure(GameObject& go);
  static RectTransform* Of(const GameObject& go) { return go.GetComponent<RectTransform>(); }

  void Awake() override;
  void OnDestroy() override;

  Vector2 anchorMin() const { return anchorMin_; }
  Vector2 anchorMax() const { return anchorMax_; }
  Vector2 pivot() const { return pivot_; }
  Vector2 anchoredPosition() const;
  Vector2 sizeDelta() const { return sizeDelta_; }
  Vector2 offsetMin() const;  // lower-left corner minus the lower-left anchor point
  Vector2 offsetMax() const;  // upper-right corner minus the upper-right anchor point

  void SetAnchorMin(Vector2 v);
  void SetAnchorMax(Vector2 v);
  void SetAnchors(Vector2 min, Vector2 max);
  void SetPivot(Vector2 v);
  void SetAnchoredPosition(Vector2 v);
  void SetSizeDelta(Vector2 v);
  void SetOffsetMin(Vector2 v);
  void SetOffsetMax(Vector2 v);
  // Fills the parent: anchors 0..1 and zero offsets.
  void Stretch();

  // The rectangle in local space (origin at the pivot) and its size.
  Rect rect() const;
  Vector2 size() const { return rect().size(); }
  // Sets the size along one axis keeping the anchors (sizeDelta absorbs the difference).
  void SetSizeWithCurrentAnchors(RectAxis axis, float size);
  // Anchors to one edge of the parent, `inset` from it, with the given size along that axis.
  void SetInsetAndSizeFromParentEdge(RectEdge edge, float inset, float size);

  // Corners in order: bottom-left, top-left, top-right, bottom-right.
  std::array<Vector3, 4> GetLocalCorners() const;
  std::array<Vector3, 4> GetWorldCorners() const;
  // The bounding rectangle of the corners on screen, in pixels from the bottom-left.
  Rect ScreenRect() const;

  RectTransform* parentRect() const;
  // The nearest canvas at or above this object, and the root canvas of the tree.
  Canvas* canvas() const;
  Canvas* rootCanvas() const;

  // Widgets on this object register here so the canvas walk needs no component search.
  Graphic* graphic() const { return graphic_; }
  CanvasGroup* canvasGroup() const { return group_; }
  Mask* mask() const { return mask_; }
  Canvas* ownCanvas() const { return canvas_; }

  // Re-derives the local position from the anchored position and the parent's rectangle, then
  // does the same for the children. The canvas calls it when the screen size changes.
  void Reposition();

 private:
  friend class Graphic;
  friend class CanvasGroup;
  friend class Mask;
  friend class Canvas;

  Vector2 AnchorReference() const;  // the anchor point at the pivot fraction, in parent space
  Vector2 AnchorReferenceIn(const Rect& parent) const;
  Vector2 ParentSize() const;
  void Reconcile() const;           // takes back a local position written by other code
  void WritePosition();
  void WriteAt(Vector2 anchorReference);
  void RepositionChildren();
  void Changed(bool sizeChanged);

  Vector2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f};
  Vector2 sizeDelta_{100, 100};
  mutable Vector2 anchored_{0, 0};
  mutable Vector3 written_{0, 0, 0};
  mutable Vector2 writtenRef_{0, 0};
  mutable const Transform* writtenParent_ = nullptr;
  // The parent's RectTransform, looked up once per parent (only found ones are kept).
  mutable Ref<RectTransform> parentRect_;
  mutable const Transform* parentRectOf_ = nullptr;
  // Layout sizes of this object, kept for one pass of a layout rebuild.
  struct LayoutCache {
    uint32_t stamp = 0;
    LayoutSizes sizes;
  };
  friend LayoutSizes LayoutUtility::GetSizes(const RectTransform&, int);
  mutable LayoutCache layoutCache_[2];
  Graphic* graphic_ = nullptr;
  CanvasGroup* group_ = nullptr;
  Mask* mask_ = nullptr;
  Canvas* canvas_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Screen-to-rectangle helpers. `camera` is the camera of a world-space canvas; null for overlay
// canvases, whose world space is screen pixels.

namespace RectTransformUtility {
bool ScreenPointToLocalPointInRectangle(const RectTransform& rt, Vector2 screenPoint, const Camera* camera,
                                        Vector2& localPoint);
bool ScreenPointToWorldPointInRectangle(const RectTransform& rt, Vector2 screenPoint, const Camera* camera,
                                        Vector3& worldPoint);
bool RectangleContainsScreenPoint(const RectTransform& rt, Vector2 screenPoint, const Camera* camera = nullptr);
Vector2 WorldToScreenPoint(const Camera* camera, const Vector3& world);
}  // namespace RectTransformUtility

}  // namespace engine
