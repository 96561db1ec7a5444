/*
 * Switches the scene's helmet overlays by model id, through static calls that act on the claimed
 * instance.
 */
#include "player/helmet_mask_controller.h"

#include "engine/core/format.h"
#include "engine/core/log.h"

void HelmetMaskController::Awake() { engine::ClaimSingleton(this, Instance, engine::SecondInstance::DestroyComponent); }

// The overlays are wired after creation; none shows until a helmet asks.
void HelmetMaskController::Start() {
  // Hide acts on the instance, so a second controller must not call it: it would close the first
  // one's overlay.
  if (Instance == this) Hide();
}

void HelmetMaskController::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

void HelmetMaskController::Open(int modelId) {
  auto* self = Instance;
  if (!self) return;
  // Hiding comes before the range check, so an invalid id leaves no overlay showing and openModel
  // at -1.
  Hide();
  if (modelId < 0 || modelId >= static_cast<int>(self->masks.size())) {
    engine::Log::Warning(engine::Format("没有编号为 {0} 的头盔遮罩", modelId));
    return;
  }
  if (auto* mask = self->masks[modelId].get()) mask->SetActive(true);
  self->openModel = modelId;
}

void HelmetMaskController::Hide() {
  auto* self = Instance;
  if (!self) return;
  for (auto& m : self->masks)
    if (auto* go = m.get()) go->SetActive(false);
  self->openModel = -1;
}
