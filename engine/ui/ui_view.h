// Private to engine/ui: what the canvas needs of a camera for world-space canvases (projection of
// widget corners to the screen and screen rays into a canvas plane), taken once per walk.
#pragma once

#include "engine/core/math.h"

namespace engine {

class Camera;

struct UiView {
  bool valid = false;
  const Camera* camera = nullptr;
  Matrix4x4 viewProjection{1};
  Vector4 pixelRect{0, 0, 0, 0};  // x, y, width, height

  Vector2 WorldToScreen(const Vector3& world) const;
  // A ray from the camera through the screen point.
  void ScreenRay(Vector2 screen, Vector3& origin, Vector3& direction) const;
};

UiView ViewOf(const Camera* camera);

}  // namespace engine
