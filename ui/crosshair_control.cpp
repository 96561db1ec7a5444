/*
 * Shows or hides the lens crosshair and, in step with it, takes the weapon layer out of the
 * camera's mask or puts it back.
 */
#include "ui/crosshair_control.h"

void CrosshairControl::Awake() { engine::ClaimSingleton(this, instance, engine::SecondInstance::Keep); }

void CrosshairControl::OnDestroy() { engine::ReleaseSingleton(this, instance); }

engine::Camera* CrosshairControl::Camera() const {
  if (engine::Camera* c = mainCamera.get()) return c;
  return engine::Camera::main();
}

void CrosshairControl::ShowCrosshair() {
  lensShown_ = true;
  if (auto* c = aimCrosshair.get()) c->SetActive(true);
  // Clears one bit and keeps the other layers: layer 3 clears mask value 8. The layer number must
  // stay within 0 to 31 for the shift.
  if (auto* cam = Camera()) cam->cullingMask &= ~(1u << weaponLayerMask);
}

void CrosshairControl::HideCrosshair() {
  lensShown_ = false;
  if (auto* c = aimCrosshair.get()) c->SetActive(false);
  if (auto* cam = Camera()) cam->cullingMask |= 1u << weaponLayerMask;
}
