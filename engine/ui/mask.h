// Masks: the children of a masked object are drawn and hit only inside its rectangle (clipped on
// the CPU to the rectangle's screen bounds, so backends need no stencil; for rotated masks the
// clip is the bounding box).
#pragma once

#include "engine/core/object.h"

namespace engine {

class Mask : public Component {
 public:
  bool showMaskGraphic = true;  // whether the masking object's own graphic is drawn

  void OnEnable() override;
  void OnDisable() override;
};

// The same rectangular clip under the other name widget code knows it by.
class RectMask2D : public Mask {};

}  // namespace engine
