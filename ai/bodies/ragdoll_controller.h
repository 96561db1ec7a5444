// Switches a humanoid body between its animated form (under `root`) and its ragdoll copy
// (`currentRagdoll`, bones of the same names with rigid bodies and colliders). Switching on copies
// the pose bone by bone, turns the copy's physics on, shows it and hides the animated body;
// switching off does the reverse. Pushes reach the copy only through `ApplyForce`. A body without a
// copy (the player's first-person rig) accepts every call and moves nothing.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {
class BoxCollider;
class Rigidbody;
}  // namespace engine

class RagdollController : public engine::Component {
 public:
  bool startRagdoll = false;  // switch on at the first frame
  engine::Ref<engine::GameObject> currentRagdoll;
  engine::Ref<engine::GameObject> root;  // the animated body
  // Animated bone → ragdoll bone of the same name, in the animated body's hierarchy order.
  std::vector<std::pair<engine::Ref<engine::GameObject>, engine::Ref<engine::GameObject>>> bonePairs;
  bool isRagdoll = false;
  std::vector<engine::Ref<engine::Rigidbody>> rigidbodies;  // gathered at the first push
  std::vector<engine::Ref<engine::BoxCollider>> colliders;  // the body-part boxes under `root`

  void Start() override;

  // Switches on (nothing while on); the push is accepted and not applied.
  void EnableRagdoll(const engine::Vector3& force);
  // Switches off; the copy's physics goes off even when it was not on.
  void DisableRagdoll();
  // An impulse on the ragdoll body named `partName`, or on every body for an empty name.
  void ApplyForce(const engine::Vector3& force, const std::string& partName);
  bool IsRagdollActive() const { return isRagdoll; }

  // Pairs the own nodes (active ones, itself included) with the copy's (inactive ones too, so the
  // copy may stay hidden until it is switched on).
  void InitializeBonePairs();
  void SyncPose();
  void SyncInitialPose();

  // The last push asked for, whether or not a copy took it.
  const engine::Vector3& lastForce() const { return lastForce_; }
  const std::string& lastPart() const { return lastPart_; }

 private:
  void SetPhysics(bool on);
  engine::Vector3 lastForce_{0, 0, 0};
  std::string lastPart_;
};
