// Private to engine/ui: the walk over a canvas tree in drawing order that both drawing and ray
// tests use, carrying down the world matrix, the canvas-group state and the mask clip.
#pragma once

#include <functional>
#include <optional>

#include "engine/core/math.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_view.h"

namespace engine {

class Canvas;
class Graphic;

struct CanvasNode {
  RectTransform* rect = nullptr;
  Graphic* graphic = nullptr;          // enabled graphic on the object, or null
  Matrix4x4 localToWorld{1};
  float alpha = 1;                     // canvas groups multiplied
  bool blocksRaycasts = true;
  std::optional<Rect> clip;            // screen rectangle of the masks above (not this object's own)
  bool drawGraphic = true;             // false for a mask that hides its own graphic
};

// The view of a root canvas: null for an overlay; for a world-space canvas, its camera's view,
// or nothing at all (the canvas is skipped) when it has no usable camera.
bool CanvasViewOf(const Canvas& root, UiView& view, const UiView*& viewPtr);

// Calls `visit` for every active object of the canvas in drawing order (pre-order). Subtrees with
// zero group alpha are skipped when `skipInvisible`.
void WalkCanvas(Canvas& root, const UiView* view, bool skipInvisible, const std::function<void(const CanvasNode&)>& visit);

// Where a screen point meets the plane of an object (its local z = 0): the local and world points.
// Overlays (view null) look straight down the z axis; world canvases cast the camera's ray.
bool ScreenToLocal(const Matrix4x4& localToWorld, Vector2 screen, const UiView* view, Vector2& local, Vector3& world);

// The bounding screen rectangle of a local rectangle under a matrix.
Rect ScreenBounds(const Rect& local, const Matrix4x4& localToWorld, const UiView* view);

}  // namespace engine
