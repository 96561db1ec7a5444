/*
 * Starting a scope switches on the weapon set's camera at this scope's field of view, and both
 * starting and stopping then write the magnification to the lens material. A missing weapon set,
 * camera, lens or material just skips its own step.
 */
#include "weapons/scope_controller.h"

#include "engine/render/render.h"
#include "weapons/fp_weapon_controller.h"

void ScopeController::StartScope() {
  if (const FP_WeaponController* set = FP_WeaponController::instance)
    if (engine::Camera* cam = set->scopeCamera.get()) {
      cam->SetEnabled(true);
      cam->fieldOfView = fov;
    }
  SetReticleZoom();
}

void ScopeController::StopScope() { SetReticleZoom(); }

void ScopeController::SetReticleZoom() {
  // This is the shared material, so other renderers using it show the same zoom.
  if (engine::Renderer* lens = LensRenderer.get())
    if (engine::MaterialPtr m = lens->sharedMaterial()) m->SetFloat(kReticleZoom, Magnification);
}
