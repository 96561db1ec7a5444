// The lens of a scope: when the weapon in hand opens with the zoom-toggle setting on, it switches
// the weapon set's scope camera on at its own field of view and hands its magnification to the
// lens material's reticle zoom.
#pragma once

#include "engine/core/object.h"
#include "engine/render/components.h"

class ScopeController : public engine::Component {
 public:
  static constexpr const char* kReticleZoom = "_Reticle_Zoom";

  engine::Ref<engine::Renderer> LensRenderer;
  float Magnification = 4;
  float fov = 15;  // the scope camera's field of view

  // Without the weapon set (a menu preview) only the reticle is set.
  void StartScope();
  // Sets the reticle zoom again; the aiming code switches the scope camera off.
  void StopScope();

  // The zoom slider's hook; a scope's magnification is fixed.
  void SetMagnification01(float /*value01*/) {}

  static float Remap(float CurrentVal, float oldMin, float oldMax, float newMin, float newMax) {
    return (CurrentVal - oldMin) / (oldMax - oldMin) * (newMax - newMin) + newMin;
  }

 private:
  void SetReticleZoom();
};
