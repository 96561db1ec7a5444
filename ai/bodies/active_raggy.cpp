/*
 * Moves a character between an animated copy and a ragdoll copy of the same node tree. Two node
 * lists, filled during set-up and paired by index, feed Create(), which builds lookup maps in both
 * directions, tunes the joints and hides the ragdoll. Ragdoll() copies the animated pose over,
 * after which LateUpdate() keeps aiming the joints at the animated pose. Animate() records the
 * fallen pose and starts Recover(), which places the root after a physics step; LateUpdate() then
 * blends until StopRagdoll() ends the cycle. Set-up has to come before Create(), which does its
 * work once.
 */
#include "ai/bodies/active_raggy.h"

#include <cmath>
#include <functional>
#include <string>

#include "engine/anim/anim.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"

using namespace engine;

namespace {

// Every active node below `root` (the root excluded), parents before children.
void CollectActiveNodes(Transform& root, std::vector<Transform*>& out) {
  for (Transform* child : root.children()) {
    // An inactive child drops out with its whole subtree. A node that is inactive in just one copy
    // therefore shifts the index pairing of the two lists.
    if (!child->gameObject().activeSelf()) continue;
    out.push_back(child);
    CollectActiveNodes(*child, out);
  }
}

// These are the bones the queries rely on: hips for position and landing, spine and head for
// posture.
bool IsHumanoid(const BoneMap* map) {
  return map && map->GetBoneTransform(HumanBodyBones::Hips) && map->GetBoneTransform(HumanBodyBones::Spine) &&
         map->GetBoneTransform(HumanBodyBones::Head);
}

template <class T>
void CollectInChildren(const Ref<GameObject>& object, std::vector<Ref<T>>& out) {
  // Cleared before the null check, so a missing object leaves an empty list rather than the
  // entries of an earlier run.
  out.clear();
  if (!object) return;
  for (T* c : object->GetComponentsInChildren<T>(true)) out.emplace_back(c);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Set-up

bool ActiveRaggy::SetupSerializedTransformLists() {
  // Runs ahead of the animator checks, so the renderer list is refreshed even when set-up fails;
  // the two transform lists keep their old content in that case.
  CollectInChildren(animatedObject, animatedRenderers);
  Log::Info("Renderers: " + std::to_string(animatedRenderers.size()));
  // An animator assigned beforehand is kept; the search runs just when there is none.
  if (!animator && animatedObject) animator = animatedObject->GetComponentInChildren<Animator>(true);
  if (!animator) {
    Log::Error("No animator component found in Animated Object.");
    return false;
  }
  if (!IsHumanoid(animator->GetComponent<BoneMap>())) {
    Log::Error("Animator is not a humanoid!");
    return false;
  }
  Log::Info("Serialized trnasform list");
  ragdollTransforms.clear();
  animatedTransforms.clear();
  // Both copies are walked in the same order, because Create() matches entry i of one list with
  // entry i of the other.
  if (ragdollObject) CollectActiveNodes(ragdollObject->transform(), ragdollTransforms);
  if (animatedObject) CollectActiveNodes(animatedObject->transform(), animatedTransforms);
  return true;
}

void ActiveRaggy::SetupSerializedRagdollLists() {
  // The order found here matters: MainRigidbody() takes the first entry, and Velocity() reads from
  // it.
  CollectInChildren(ragdollObject, rigidbodies);
  CollectInChildren(ragdollObject, joints);
}

void ActiveRaggy::SetupSerializedColliderLists() { CollectInChildren(animatedObject, animatedColliders); }

// The animated transforms and colliders stay filled; their own set-up methods clear them before
// refilling.
void ActiveRaggy::ClearSerializedLists() {
  animator.Reset();
  animatedRenderers.clear();
  joints.clear();
  rigidbodies.clear();
  jointTargets.clear();
  r2aTransforms.clear();
  a2rTransforms.clear();
  ragdollTransforms.clear();
}

// ---------------------------------------------------------------------------------------------
// Creation

void ActiveRaggy::Create() {
  if (created_) return;
  // Set before any check, so a refused character is not examined again on the next state change.
  created_ = true;
  const std::string& who = gameObject().name();
  if (ragdollTransforms.size() != animatedTransforms.size()) {
    Log::Error("ActiveRaggy " + who + ": the ragdoll copy has " + std::to_string(ragdollTransforms.size()) +
               " nodes, the animated copy " + std::to_string(animatedTransforms.size()));
    usable_ = false;
  }
  // Stops at the shorter list, so lists of unequal length are still paired as far as they go
  // without reading past the end.
  for (size_t i = 0; i < ragdollTransforms.size() && i < animatedTransforms.size(); ++i) {
    r2aTransforms[ragdollTransforms[i]] = animatedTransforms[i];
    a2rTransforms[animatedTransforms[i]] = ragdollTransforms[i];
  }
  for (const auto& ref : joints) {
    ConfigurableJoint* joint = ref.get();
    if (!joint) continue;
    // Looked up by the node that carries the joint, so a joint outside the collected node list has
    // nothing to aim at and makes the character unusable.
    auto it = r2aTransforms.find(&joint->transform());
    if (it == r2aTransforms.end()) {
      Log::Error("ActiveRaggy " + who + ": the joint on " + joint->gameObject().name() +
                 " has no animated counterpart");
      usable_ = false;
      continue;
    }
    jointTargets[joint] = it->second;
    // A joint that connects after the ragdoll started rests in the pose of its connection.
    joint->onConnected = [self = Ref<ActiveRaggy>(this)](ConfigurableJoint& j) {
      // Replaces the entry Ragdoll() recorded, so Drive() measures from the pose in which the
      // joint really connected. The Ref is tested at call time because the callback is held by the
      // joint, not by this component.
      if (ActiveRaggy* r = self.get()) r->initialRotations[&j] = j.transform().localRotation();
    };
  }
  jointDrive.positionSpring = 1000;
  jointDrive.positionDamper = 3;
  jointDrive.maximumForce = MAXIMUM_DRIVE_FORCE;
  for (const auto& ref : joints) {
    if (ConfigurableJoint* joint = ref.get()) {
      joint->rotationDriveMode = RotationDriveMode::Slerp;
      joint->slerpDrive = jointDrive;
      joint->ApplySettings();
    }
  }
  // This joint sits on the component's own object and is apart from the list above; it gets free
  // rotation instead of a drive.
  if (auto* own = GetComponent<ConfigurableJoint>()) {
    own->angularXMotion = own->angularYMotion = own->angularZMotion = ConfigurableJointMotion::Free;
    own->ApplySettings();
  }
  if (ragdollObject) ragdollObject->SetActive(false);
}

// ---------------------------------------------------------------------------------------------
// State changes

void ActiveRaggy::SetAnimatedCollidersEnabled(bool on) {
  if (!autoDisableColliders) return;
  for (const auto& c : animatedColliders)
    if (c) c->SetEnabled(on);
}

void ActiveRaggy::SetRenderersEnabled(bool on) {
  for (const auto& r : animatedRenderers)
    if (r) r->SetEnabled(on);
}

void ActiveRaggy::Ragdoll(const Vector3& velocity) {
  // Covers a call that arrives before Start(); otherwise the maps and the usable flag would not be
  // settled yet.
  Create();
  if (!usable_ || state_ == State::Ragdoll) return;
  // A recovery still waiting for its physics step would otherwise move the root and set
  // Interpolate in the middle of the new fall.
  if (recovery_) StopRoutine(recovery_);
  recovery_ = {};
  SetAnimatedCollidersEnabled(false);
  SetRenderersEnabled(false);
  // Activating connects the joints: their rest pose is the pose recorded next.
  if (ragdollObject) ragdollObject->SetActive(true);
  initialRotations.clear();
  // Read before the animated pose is copied over below: the drive needs the rotation at which the
  // joint connected, not the one the body is moved to.
  for (const auto& ref : joints)
    if (ConfigurableJoint* j = ref.get()) initialRotations[j] = j->transform().localRotation();
  if (ragdollObject) ragdollObject->transform().SetRotation(Quat::identity);
  // Indexing the animated list with the ragdoll's count relies on the equal lengths that Create()
  // demands. World poses are written parents first, so a later parent move does not disturb a
  // finished child.
  for (size_t i = 0; i < ragdollTransforms.size(); ++i) {
    Transform* r = ragdollTransforms[i];
    const Transform* a = animatedTransforms[i];
    r->SetPositionAndRotation(a->position(), a->rotation());
    r->SetLocalScale(a->localScale());
  }
  for (const auto& rb : rigidbodies)
    if (rb) rb->SetVelocity(velocity);
  state_ = State::Ragdoll;
}

void ActiveRaggy::Animate() {
  if (state_ != State::Ragdoll) return;
  Transform& animatedRoot = animatedObject ? animatedObject->transform() : transform();
  const Transform* hips = HumanBoneTransform(HumanBodyBones::Hips);
  // The root goes to where the hips lie, taking the animated copy along, so the blend does not
  // have to cross the distance the body travelled.
  if (hips) animatedRoot.SetPositionAndRotation(hips->position(), hips->rotation());
  state_ = State::PreInterpolate;
  interpolateSourcePosition.clear();
  interpolateSourceRotation.clear();
  // Blend() starts from this snapshot each frame, not from the previous result, so its progress
  // depends on time alone.
  for (Transform* r : ragdollTransforms) {
    interpolateSourcePosition[r] = r->position();
    interpolateSourceRotation[r] = r->rotation();
  }
  recordedHips_ = hips ? interpolateSourcePosition[hips] : transform().position();
  recovery_ = StartRoutine(Recover());
}

Routine ActiveRaggy::Recover() {
  co_await WaitForFixedUpdate();
  // The character's own colliders (either copy) are not the ground.
  Vector3 landing = recordedHips_;
  // The first hit outside the character wins. With a reach of 2, ground 1 below the hips is found,
  // while ground 3 below is not and the root stays at hip height.
  for (const RaycastHit& hit : Physics::RaycastAll(recordedHips_, Vec3::down, MAX_PROJECTION_DISTANCE, Physics::AllLayers)) {
    const Transform& t = hit.collider->transform();
    const bool own = t.IsChildOf(transform()) || (animatedObject && t.IsChildOf(animatedObject->transform())) ||
                     (ragdollObject && t.IsChildOf(ragdollObject->transform()));
    if (own) continue;
    landing = hit.point;
    break;
  }
  const Vector3 forward = PlanarForward();
  // Zero means there is no spine or no horizontal direction; the root then keeps the rotation
  // Animate() took from the hips.
  if (glm::length(forward) > 0) transform().SetRotation(Quat::LookRotation(forward, Vec3::up));
  transform().SetPosition(landing);
  // The blend clock starts here rather than in Animate(), so waiting for the physics step costs no
  // blend time.
  interpolateStartTime = Time::time();
  state_ = State::Interpolate;
}

// Valid from any state: it cancels a pending recovery, brings every body to rest and shows the
// animated copy again. Blend() ends here too.
void ActiveRaggy::StopRagdoll() {
  if (recovery_) StopRoutine(recovery_);
  recovery_ = {};
  for (const auto& rb : rigidbodies) {
    if (!rb) continue;
    rb->SetVelocity(Vec3::zero);
    rb->SetAngularVelocity(Vec3::zero);
  }
  SetAnimatedCollidersEnabled(true);
  SetRenderersEnabled(true);
  if (ragdollObject) ragdollObject->SetActive(false);
  state_ = State::Animate;
}

void ActiveRaggy::SetDrive(float spring, float damping) {
  if (spring < 0 || damping < 0) {
    Log::Warning("ActiveRaggy " + gameObject().name() + ": a negative drive spring or damping is taken as 0");
    spring = std::max(spring, 0.0f);
    damping = std::max(damping, 0.0f);
  }
  // The maximum force set by Create() stays as it is. Create() also writes its own spring and
  // damper, so values given earlier do not last.
  jointDrive.positionSpring = spring;
  jointDrive.positionDamper = damping;
  for (const auto& ref : joints) {
    if (ConfigurableJoint* j = ref.get()) {
      j->slerpDrive = jointDrive;
      j->ApplySettings();
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Per frame

void ActiveRaggy::LateUpdate() {
  // PreInterpolate has no branch: the joints keep their last target until Recover() moves the
  // state on.
  if (state_ == State::Ragdoll) Drive();
  else if (state_ == State::Interpolate) Blend();
}

void ActiveRaggy::Drive() {
  for (const auto& ref : joints) {
    ConfigurableJoint* j = ref.get();
    if (!j) continue;
    auto target = jointTargets.find(j);
    auto initial = initialRotations.find(j);
    if (target == jointTargets.end() || initial == initialRotations.end()) continue;
    // The target is the turn away from the connection pose. A joint connected at 15 degrees about
    // X whose animated node stands at 40 degrees about X gets 25.
    j->targetRotation = Quat::Inverse(initial->second) * target->second->localRotation();
  }
}

void ActiveRaggy::Blend() {
  float t = 1;
  // Guards the division: a duration of 0 leaves t at 1, and the blend finishes in its first frame.
  if (interpolateDuration > 0) t = Mathf::Clamp01((Time::time() - interpolateStartTime) / interpolateDuration);
  // Parents come before children in the list, so each node's world pose is final when set.
  for (Transform* r : ragdollTransforms) {
    const Transform* a = r2aTransforms.at(r);
    r->SetPositionAndRotation(Vec3::Lerp(interpolateSourcePosition[r], a->position(), t),
                              Quat::Slerp(interpolateSourceRotation[r], a->rotation(), t));
  }
  if (t >= 1) StopRagdoll();
}

// ---------------------------------------------------------------------------------------------
// Queries

Vector3 ActiveRaggy::Position() const {
  // Once the blend begins, the animated hips count, because the root has already been placed at
  // its landing point.
  const bool ragdoll = state_ == State::Ragdoll || state_ == State::PreInterpolate;
  const Transform* hips =
      ragdoll ? HumanBoneTransform(HumanBodyBones::Hips) : HumanBoneTransformAnimated(HumanBodyBones::Hips);
  return hips ? hips->position() : transform().position();
}

Rigidbody* ActiveRaggy::MainRigidbody() const { return rigidbodies.empty() ? nullptr : rigidbodies.front().get(); }

Vector3 ActiveRaggy::Velocity() const {
  const Rigidbody* rb = MainRigidbody();
  return rb ? rb->velocity() : Vec3::zero;
}

Transform* ActiveRaggy::HumanBoneTransformAnimated(HumanBodyBones bone) const {
  const BoneMap* map = animator ? animator->GetComponent<BoneMap>() : nullptr;
  return map ? map->GetBoneTransform(bone) : nullptr;
}

Transform* ActiveRaggy::HumanBoneTransform(HumanBodyBones bone) const {
  // The bone map belongs to the animated copy, so a ragdoll bone is found through its animated
  // partner; an unmapped bone gives null.
  return AnimatedToRagdoll(HumanBoneTransformAnimated(bone));
}

Transform* ActiveRaggy::AnimatedToRagdoll(const Transform* node) const {
  auto it = a2rTransforms.find(node);
  return it == a2rTransforms.end() ? nullptr : it->second;
}

Transform* ActiveRaggy::RagdollToAnimated(const Transform* node) const {
  auto it = r2aTransforms.find(node);
  return it == r2aTransforms.end() ? nullptr : it->second;
}

bool ActiveRaggy::Upright() const {
  const Transform* spine = HumanBoneTransform(HumanBodyBones::Spine);
  const Transform* head = HumanBoneTransform(HumanBodyBones::Head);
  if (!spine || !head) return false;
  const Vector3 d = head->position() - spine->position();
  const float len = glm::length(d);
  // Height share of the unit direction from spine to head, that is, the cosine of its angle from
  // vertical: 0.719 at 44 degrees passes, 0.695 at 46 does not.
  const float up = len > 0 ? d.y / len : 0;
  return up > HALFPOINT;
}

bool ActiveRaggy::OnBack() const {
  const Transform* spine = HumanBoneTransform(HumanBodyBones::Spine);
  return spine && Forward(*spine).y > 0;
}

Vector3 ActiveRaggy::PlanarForward() const {
  const Transform* spine = HumanBoneTransform(HumanBodyBones::Spine);
  if (!spine) return Vec3::zero;
  // A lying body has no useful forward, so the line of the spine is used, reversed on the back.
  // With the head towards -Z and the front facing up, the result is +Z.
  Vector3 v = Upright() ? Forward(*spine) : Along(*spine) * (OnBack() ? -1.0f : 1.0f);
  v.y = 0;
  const float len = glm::length(v);
  // A nearly vertical direction flattens to almost nothing; returning zero avoids dividing by it
  // and tells Recover() to keep the rotation.
  return len <= 1e-5f ? Vec3::zero : v / len;
}

int ActiveRaggy::AlongDirectionIndex() const {
  // The sign is dropped: X and XNegative both give 0.
  switch (configuration.alongAxis) {
    case SignedAxis::X: case SignedAxis::XNegative: return 0;
    case SignedAxis::Y: case SignedAxis::YNegative: return 1;
    case SignedAxis::Z: case SignedAxis::ZNegative: return 2;
  }
  return 0;
}

Vector3 ActiveRaggy::TransformVector(SignedAxis axis, const Transform& node) {
  switch (axis) {
    case SignedAxis::X: return node.right();
    case SignedAxis::XNegative: return -node.right();
    case SignedAxis::Y: return node.up();
    case SignedAxis::YNegative: return -node.up();
    case SignedAxis::Z: return node.forward();
    case SignedAxis::ZNegative: return -node.forward();
  }
  // Reached for a value outside the enumeration, so callers get a zero vector.
  return Vec3::zero;
}

Vector3 ActiveRaggy::WorldVector(SignedAxis axis) {
  switch (axis) {
    case SignedAxis::X: return Vec3::right;
    case SignedAxis::XNegative: return -Vec3::right;
    case SignedAxis::Y: return Vec3::up;
    case SignedAxis::YNegative: return -Vec3::up;
    case SignedAxis::Z: return Vec3::forward;
    case SignedAxis::ZNegative: return -Vec3::forward;
  }
  return Vec3::zero;
}
