/*
 * Captures a camera's matrices and pixel rectangle once, then maps world points to screen pixels
 * with them. A missing or inactive camera leaves the view invalid.
 */
#include "engine/ui/ui_view.h"

#include "engine/render/components.h"

namespace engine {

UiView ViewOf(const Camera* camera) {
  UiView v;
  if (!camera || !camera->isActiveAndEnabled()) return v;
  v.camera = camera;
  v.viewProjection = camera->projectionMatrix() * camera->worldToCameraMatrix();
  v.pixelRect = camera->pixelRect();
  v.valid = v.pixelRect.z > 0 && v.pixelRect.w > 0;
  return v;
}

Vector2 UiView::WorldToScreen(const Vector3& world) const {
  Vector4 clip = viewProjection * Vector4(world, 1);
  // Points behind the camera land far off screen rather than mirrored onto it.
  if (clip.w <= 1e-6f) return {-1e6f, -1e6f};
  Vector2 ndc(clip.x / clip.w, clip.y / clip.w);
  // NDC -1..1 maps onto the camera's rectangle: x = 0 in one starting at 0 and 1920 wide gives
  // 960.
  return {pixelRect.x + (ndc.x * 0.5f + 0.5f) * pixelRect.z, pixelRect.y + (ndc.y * 0.5f + 0.5f) * pixelRect.w};
}

void UiView::ScreenRay(Vector2 screen, Vector3& origin, Vector3& direction) const {
  Ray r = camera->ScreenPointToRay(Vector3(screen, 0));
  origin = r.origin;
  direction = r.direction;
}

}  // namespace engine
