// A humanoid built twice under one root: an animated copy (animator, bone map, renderers,
// colliders; this component sits on its root) and a ragdoll copy of the same nodes with rigid
// bodies and configurable joints, inactive while the character animates. `Ragdoll(v)` hands the
// pose to the bodies, which are driven every frame towards the animated pose; `Animate()` puts the
// character back on the ground where the hips lie and blends the ragdoll into the animated pose.
//
//   auto& raggy = animatedRoot.AddComponent<ActiveRaggy>();
//   raggy.animatedObject = animatedRoot; raggy.ragdollObject = ragdollRoot;
//   raggy.SetupSerializedTransformLists(); raggy.SetupSerializedRagdollLists(); ...
//   raggy.Ragdoll(push);  ...  raggy.Animate();
//
// Frame order: the animator poses the animated copy in Update; the drive and the blend run in
// LateUpdate. The recovery waits for a physics step before it looks for the ground.
#pragma once

#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/physics/physics_components.h"

namespace engine {
class Animator;
class Renderer;
}  // namespace engine

class ActiveRaggy : public engine::Component {
 public:
  enum class State { Animate = 0, Ragdoll = 1, PreInterpolate = 2, Interpolate = 3 };
  enum class SignedAxis { X = 0, XNegative = 1, Y = 2, YNegative = 3, Z = 4, ZNegative = 5 };

  static constexpr float MAXIMUM_DRIVE_FORCE = 1e13f;
  static constexpr float MAX_PROJECTION_DISTANCE = 2;
  static constexpr float HALFPOINT = 0.70710677f;

  // How this skeleton's bones are oriented.
  struct Configuration {
    float limbScale = 1;  // kept, not read
    SignedAxis alongAxis = SignedAxis::XNegative;
    SignedAxis forwardAxis = SignedAxis::Z;
    SignedAxis rightAxis = SignedAxis::Y;
  };

  engine::Ref<engine::GameObject> animatedObject, ragdollObject;
  float interpolateDuration = 0.5f;
  bool autoDisableColliders = false;
  Configuration configuration;
  engine::Ref<engine::Animator> animator;
  std::vector<engine::Ref<engine::Renderer>> animatedRenderers;
  std::vector<engine::Ref<engine::ConfigurableJoint>> joints;
  std::vector<engine::Ref<engine::Rigidbody>> rigidbodies;  // the first is the main body
  std::vector<engine::Transform*> ragdollTransforms, animatedTransforms;
  std::vector<engine::Ref<engine::Collider>> animatedColliders;

  // Filled when the component starts (or at the first state change before that).
  std::unordered_map<const engine::ConfigurableJoint*, engine::Transform*> jointTargets;
  std::unordered_map<const engine::Transform*, engine::Transform*> r2aTransforms, a2rTransforms;
  std::unordered_map<const engine::ConfigurableJoint*, engine::Quaternion> initialRotations;
  std::unordered_map<const engine::Transform*, engine::Vector3> interpolateSourcePosition;
  std::unordered_map<const engine::Transform*, engine::Quaternion> interpolateSourceRotation;
  engine::JointDrive jointDrive;
  float interpolateStartTime = 0;

  // State changes.
  void Ragdoll(const engine::Vector3& velocity);
  void Animate();
  void StopRagdoll();
  void InstantAnimate() { StopRagdoll(); }
  bool IsRagdoll() const { return state_ == State::Ragdoll; }
  State state() const { return state_; }
  // Negative values are taken as 0 (with a warning).
  void SetDrive(float spring, float damping);
  // False when creation refused the character (its lists do not pair): it then stays animated.
  bool usable() const { return created_ && usable_; }

  // Queries.
  engine::Vector3 Position() const;
  engine::Vector3 Velocity() const;
  engine::Rigidbody* MainRigidbody() const;
  engine::Transform* HumanBoneTransform(engine::HumanBodyBones bone) const;
  engine::Transform* HumanBoneTransformAnimated(engine::HumanBodyBones bone) const;
  engine::Transform* AnimatedToRagdoll(const engine::Transform* node) const;
  engine::Transform* RagdollToAnimated(const engine::Transform* node) const;
  const std::vector<engine::Ref<engine::Renderer>>& AnimatedRenderers() const { return animatedRenderers; }
  bool Upright() const;
  bool OnBack() const;
  engine::Vector3 PlanarForward() const;
  engine::Vector3 Along(const engine::Transform& node) const { return TransformVector(configuration.alongAxis, node); }
  engine::Vector3 Forward(const engine::Transform& node) const { return TransformVector(configuration.forwardAxis, node); }
  engine::Vector3 Right(const engine::Transform& node) const { return TransformVector(configuration.rightAxis, node); }
  engine::Vector3 LocalAlong() const { return WorldVector(configuration.alongAxis); }
  engine::Vector3 LocalForward() const { return WorldVector(configuration.forwardAxis); }
  engine::Vector3 LocalRight() const { return WorldVector(configuration.rightAxis); }
  int AlongDirectionIndex() const;
  static engine::Vector3 TransformVector(SignedAxis axis, const engine::Transform& node);
  static engine::Vector3 WorldVector(SignedAxis axis);

  // Set-up operations, run when the character is prepared.
  bool SetupSerializedTransformLists();
  void SetupSerializedRagdollLists();
  void SetupSerializedColliderLists();
  void ClearSerializedLists();

  void Start() override { Create(); }
  void LateUpdate() override;

 private:
  void Create();
  void Drive();
  void Blend();
  void SetAnimatedCollidersEnabled(bool on);
  void SetRenderersEnabled(bool on);
  engine::Routine Recover();

  State state_ = State::Animate;
  bool created_ = false, usable_ = true;
  engine::RoutineHandle recovery_;
  engine::Vector3 recordedHips_{0, 0, 0};
};
