/*
 * Swaps a body between animation and physics by way of name-matched bone pairs. Start builds the
 * pairs, and SyncPose later carries the animated pose over to the copy through them. Enabling and
 * disabling both go through SetPhysics and SyncPose, and isRagdoll keeps a repeated call from
 * swapping twice.
 */
#include "ai/bodies/ragdoll_controller.h"

#include "engine/physics/physics.h"

namespace {
// Parents are listed before their children. Without includeInactive, an inactive node drops its
// whole subtree.
void Walk(engine::Transform& node, bool includeInactive, std::vector<engine::Transform*>& out) {
  if (!includeInactive && !node.gameObject().activeInHierarchy()) return;
  out.push_back(&node);
  for (auto* child : node.children()) Walk(*child, includeInactive, out);
}
}  // namespace

void RagdollController::Start() {
  InitializeBonePairs();
  if (startRagdoll) EnableRagdoll(engine::Vector3(0));
}

void RagdollController::InitializeBonePairs() {
  bonePairs.clear();
  engine::GameObject* copy = currentRagdoll.get();
  if (!copy) return;
  std::vector<engine::Transform*> own, ragdoll;
  Walk(transform(), false, own);
  Walk(copy->transform(), true, ragdoll);
  for (auto* node : own) {
    if (node->IsChildOf(copy->transform())) continue;  // the copy is not its own animated body
    // The first bone of that name in hierarchy order wins; a node without a namesake gets no pair.
    for (auto* bone : ragdoll)
      if (bone->gameObject().name() == node->gameObject().name()) {
        bonePairs.emplace_back(node->gameObject(), bone->gameObject());
        break;
      }
  }
}

void RagdollController::SyncPose() {
  for (auto& [animated, bone] : bonePairs) {
    auto* a = animated.get();
    auto* b = bone.get();
    // World poses are written in the animated body's parent-first order, so moving a parent bone
    // does not disturb a child that has already been placed.
    if (a && b) b->transform().SetPositionAndRotation(a->transform().position(), a->transform().rotation());
  }
}

void RagdollController::SyncInitialPose() {
  SyncPose();
  engine::GameObject* copy = currentRagdoll.get();
  if (!copy) return;
  for (auto* body : copy->GetComponentsInChildren<engine::Rigidbody>(true)) {
    // Velocities are cleared while the body is dynamic, then the kinematic flag is put back, so
    // old motion does not carry into the next fall.
    const bool kinematic = body->isKinematic();
    if (kinematic) body->SetIsKinematic(false);
    body->SetVelocity(engine::Vector3(0));
    body->SetAngularVelocity(engine::Vector3(0));
    if (kinematic) body->SetIsKinematic(true);
  }
}

// On: dynamic bodies that collide, colliders enabled; off: the reverse.
void RagdollController::SetPhysics(bool on) {
  engine::GameObject* copy = currentRagdoll.get();
  if (!copy) return;
  for (auto* body : copy->GetComponentsInChildren<engine::Rigidbody>(true)) {
    body->SetIsKinematic(!on);
    body->SetDetectCollisions(on);
  }
  for (auto* c : copy->GetComponentsInChildren<engine::Collider>(true)) c->SetEnabled(on);
}

void RagdollController::EnableRagdoll(const engine::Vector3&) {
  if (isRagdoll) return;
  engine::GameObject* copy = currentRagdoll.get();
  if (copy) copy->SetActive(true);
  // Must come before SetPhysics, so that the bodies start to simulate from the animated pose and
  // at rest.
  SyncInitialPose();  // copies the pose first
  SetPhysics(true);
  isRagdoll = true;
  if (auto* body = root.get()) body->SetActive(false);
}

void RagdollController::DisableRagdoll() {
  SetPhysics(false);
  if (!isRagdoll) return;
  if (engine::GameObject* copy = currentRagdoll.get()) {
    copy->transform().SetLocalPosition(engine::Vector3(0));
    copy->transform().SetLocalRotation(engine::Quaternion(1, 0, 0, 0));
    copy->SetActive(false);
  }
  isRagdoll = false;
  // Runs after the copy's root was reset, because that reset moves the bones along with it.
  SyncPose();
  if (auto* body = root.get()) body->SetActive(true);
}

void RagdollController::ApplyForce(const engine::Vector3& force, const std::string& partName) {
  lastForce_ = force;
  lastPart_ = partName;
  engine::GameObject* copy = currentRagdoll.get();
  if (!copy) return;
  // Destroyed bodies are dropped first, so the push loop can use the references unchecked.
  std::erase_if(rigidbodies, [](const engine::Ref<engine::Rigidbody>& r) { return !r.get(); });
  if (rigidbodies.empty())
    for (auto* body : copy->GetComponentsInChildren<engine::Rigidbody>(true)) rigidbodies.emplace_back(*body);
  for (auto& r : rigidbodies) {
    if (!partName.empty() && r->gameObject().name() != partName) continue;
    r->AddForce(force, engine::ForceMode::Impulse);
    // A named push stops at the first match; a name that matches nothing moves nothing.
    if (!partName.empty()) return;
  }
}
