// The crosshair switches the weapons read while aiming: aim through the scope camera
// (`zoomToggle`) or show the simulated lens crosshair, and keep the normal crosshair while aiming
// (`zoomToggleBtnOn`). The lens crosshair hides the weapon model by taking the weapon layer out
// of the main camera's mask. Its look (style, colour, size) comes with the HUD widgets.
#pragma once

#include "engine/core/object.h"
#include "engine/render/components.h"

class CrosshairControl : public engine::Component {
 public:
  static inline CrosshairControl* instance = nullptr;

  bool zoomToggle = true;
  bool zoomToggleBtnOn = false;
  engine::Ref<engine::Camera> mainCamera;  // the main camera when not set
  int weaponLayerMask = 0;                 // a layer number; its bit leaves the camera's mask
  engine::Ref<engine::GameObject> aimCrosshair;

  void Awake() override;
  void OnDestroy() override;

  void ShowCrosshair();
  void HideCrosshair();
  bool crosshairShown() const { return lensShown_; }

 private:
  engine::Camera* Camera() const;
  bool lensShown_ = false;
};
