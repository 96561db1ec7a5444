/*
 * Holds state alone: EnableRagdoll replaces the stored force but leaves the part name of the last
 * ApplyForce in place.
 */
#include "ai/extraction/ragdoll_controller.h"

void RagdollController::EnableRagdoll(const engine::Vector3& force) {
  isRagdoll = true;
  lastForce_ = force;
}

void RagdollController::DisableRagdoll() { isRagdoll = false; }

void RagdollController::ApplyForce(const engine::Vector3& force, const std::string& partName) {
  lastForce_ = force;
  lastPart_ = partName;
}
