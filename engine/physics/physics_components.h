// Physics components beyond plain colliders and bodies: the character controller (a capsule
// moved by sweeps, with step-up and slope limit), configurable joints with a slerp drive (active
// ragdolls), a humanoid bone map, and ray-cast wheels (vehicles). Backing: physics_components.cpp.
//
//   auto& cc = player.AddComponent<CharacterController>();
//   CollisionFlags f = cc.Move(input * speed * Time::deltaTime());
//   if (HasFlag(f, CollisionFlags::Below)) ...
#pragma once

#include <array>
#include <functional>
#include <string_view>

#include "engine/physics/physics.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// CharacterController

enum class CollisionFlags : unsigned { None = 0, Sides = 1, Above = 2, Below = 4 };
inline CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
inline CollisionFlags& operator|=(CollisionFlags& a, CollisionFlags b) { return a = a | b; }
inline bool HasFlag(CollisionFlags set, CollisionFlags flag) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(flag)) != 0;
}

// An upright capsule that moves only when told to. Move() sweeps it through the world: up by the
// step offset, along the motion (sliding along walls, climbing walkable slopes), then down again,
// so ledges up to stepOffset are climbed and higher ones stop it. Its collision object is in the
// world (rays hit it, triggers see it, bodies bump into it); disabled, it collides with nothing.
// The Transform's position is the source of truth: setting it teleports the controller.
class CharacterController : public Collider {
 public:
  float radius() const { return radius_; }
  float height() const { return height_; }
  const Vector3& center() const { return center_; }
  float skinWidth() const { return skinWidth_; }
  float stepOffset() const { return stepOffset_; }
  float slopeLimit() const { return slopeLimit_; }  // degrees
  void SetRadius(float r) { radius_ = r; ShapeChanged(); }
  void SetHeight(float h) { height_ = h; ShapeChanged(); }
  void SetCenter(const Vector3& c) { center_ = c; ShapeChanged(); }
  void SetSkinWidth(float s) { skinWidth_ = s; }
  void SetStepOffset(float s) { stepOffset_ = s; }
  void SetSlopeLimit(float degrees) { slopeLimit_ = degrees; }

  // Moves by `motion` (world space, metres); does nothing while disabled.
  CollisionFlags Move(const Vector3& motion);
  // Moves at `speed` (metres per second, y ignored) for this frame, with gravity; true when grounded.
  bool SimpleMove(const Vector3& speed);

  bool isGrounded() const { return HasFlag(collisionFlags_, CollisionFlags::Below); }
  CollisionFlags collisionFlags() const { return collisionFlags_; }
  Vector3 velocity() const { return velocity_; }  // of the last Move

 private:
  float radius_ = 0.5f, height_ = 2.0f;
  Vector3 center_{0, 0, 0};
  float skinWidth_ = 0.08f, stepOffset_ = 0.3f, slopeLimit_ = 45.0f;
  CollisionFlags collisionFlags_ = CollisionFlags::None;
  Vector3 velocity_{0, 0, 0};
  float fallSpeed_ = 0;  // SimpleMove's gravity
};

// ---------------------------------------------------------------------------------------------
// ConfigurableJoint: joins this object's Rigidbody to another (or to the world) with per-axis
// motion limits and a rotation drive. The joint frame is the body's local frame turned so that
// `axis` is its X and `secondaryAxis` its Y; angles are degrees.

enum class ConfigurableJointMotion { Locked, Limited, Free };
enum class RotationDriveMode { XAndYZ, Slerp };

struct JointDrive {
  float positionSpring = 0;
  float positionDamper = 0;
  float maximumForce = 3.402823e38f;  // kept; the Bullet spring is not force-limited
};

class ConfigurableJoint : public Component {
 public:
  ConfigurableJoint();
  ~ConfigurableJoint() override;

  Rigidbody* connectedBody() const { return connectedBody_.get(); }
  void SetConnectedBody(Rigidbody* body);  // nullptr: anchored to the world
  const Vector3& anchor() const { return anchor_; }  // local to this object
  void SetAnchor(const Vector3& a);
  const Vector3& axis() const { return axis_; }
  const Vector3& secondaryAxis() const { return secondaryAxis_; }
  void SetAxes(const Vector3& axis, const Vector3& secondaryAxis);
  bool enableCollision() const { return enableCollision_; }
  void SetEnableCollision(bool on);

  ConfigurableJointMotion xMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion yMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion zMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion angularXMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion angularYMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion angularZMotion = ConfigurableJointMotion::Free;
  float linearLimit = 0;          // metres, for Limited linear axes
  float lowAngularXLimit = -45, highAngularXLimit = 45;
  float angularYLimit = 45, angularZLimit = 45;  // symmetric
  RotationDriveMode rotationDriveMode = RotationDriveMode::XAndYZ;
  JointDrive angularXDrive, angularYZDrive, slerpDrive;
  // The rotation this body is driven to, relative to its pose when the joint was made, in the
  // joint frame; identity holds the initial pose. A target outside the angular limits is driven to
  // its clamp on the X, Y, Z decomposition (keep the Y limit under 90); a non-finite one is ignored.
  Quaternion targetRotation = Quat::identity;

  // Applies changed limits, motions and drives (the step applies the target rotation itself).
  void ApplySettings();
  // True once the joint is live in the world (both bodies present).
  bool isConnected() const;
  // Called each time the joint connects, when the relative pose of that moment becomes its rest pose.
  std::function<void(ConfigurableJoint&)> onConnected;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  struct Backing;
  Backing* backing() const { return backing_.get(); }

 private:
  friend struct PhysicsAccess;
  std::unique_ptr<Backing> backing_;
  Ref<Rigidbody> connectedBody_;
  Vector3 anchor_{0, 0, 0}, axis_{1, 0, 0}, secondaryAxis_{0, 1, 0};
  bool enableCollision_ = false;
};

// ---------------------------------------------------------------------------------------------
// Humanoid bones: a name for each and a per-character map to its Transforms.

enum class HumanBodyBones {
  Hips, LeftUpperLeg, RightUpperLeg, LeftLowerLeg, RightLowerLeg, LeftFoot, RightFoot,
  Spine, Chest, UpperChest, Neck, Head, LeftShoulder, RightShoulder, LeftUpperArm, RightUpperArm,
  LeftLowerArm, RightLowerArm, LeftHand, RightHand, LeftToes, RightToes, LeftEye, RightEye, Jaw,
  LastBone
};
inline constexpr int kHumanBoneCount = static_cast<int>(HumanBodyBones::LastBone);

// "Hips", "LeftUpperLeg", ... ("" for LastBone).
std::string_view HumanBoneName(HumanBodyBones bone);
// LastBone for an unknown name.
HumanBodyBones HumanBoneFromName(std::string_view name);

class BoneMap : public Component {
 public:
  void SetBone(HumanBodyBones bone, Transform* t);
  // nullptr when unmapped or the bone's object is gone.
  Transform* GetBoneTransform(HumanBodyBones bone) const;
  // Maps every bone whose name (HumanBoneName, or an entry of `names` indexed by bone) matches a
  // descendant object's name, inactive ones included; returns how many were mapped.
  int MapByName();
  int MapByName(const std::array<std::string_view, kHumanBoneCount>& names);

 private:
  std::array<Ref<GameObject>, kHumanBoneCount> bones_{};
};

// ---------------------------------------------------------------------------------------------
// WheelCollider: a ray-cast wheel on the nearest Rigidbody above it. Each step it casts from its
// centre down the body's -up by suspensionDistance + radius, pushes the body with a spring and
// damper, and applies tyre forces at the contact: motor (motorTorque / radius), brake, and
// sideways grip, within a friction circle of the load. Rays never hit wheels.

struct JointSpring {
  float spring = 35000;
  float damper = 4500;
  float targetPosition = 0.5f;  // 0 fully extended .. 1 fully compressed at rest under the load
};

struct WheelFrictionCurve {
  float extremumValue = 1;  // grip coefficient
  float stiffness = 1;
};

struct WheelHit {
  Vector3 point{0, 0, 0}, normal{0, 0, 0};
  Vector3 forwardDir{0, 0, 0}, sidewaysDir{0, 0, 0};
  float force = 0;  // suspension force, newtons
  float forwardSlip = 0, sidewaysSlip = 0;
  Collider* collider = nullptr;
};

class WheelCollider : public Collider {
 public:
  float radius = 0.5f;
  float suspensionDistance = 0.3f;
  Vector3 center{0, 0, 0};
  JointSpring suspensionSpring;
  WheelFrictionCurve forwardFriction, sidewaysFriction;
  float motorTorque = 0;  // N m, positive forward
  float brakeTorque = 0;  // N m
  float steerAngle = 0;   // degrees about the body's up, positive to the right

  bool isGrounded() const { return grounded_; }
  float rpm() const { return rpm_; }
  bool GetGroundHit(WheelHit& hit) const;
  // The wheel's centre (suspension applied) and rotation (steer and spin).
  void GetWorldPose(Vector3& position, Quaternion& rotation) const;

  // The world's step calls this before Bullet steps.
  void Simulate(float dt, int wheelsOnBody);

 private:
  bool grounded_ = false;
  WheelHit hit_;
  float suspensionLength_ = 0;  // current, 0..suspensionDistance
  float lastCompression_ = 0;
  float rpm_ = 0, spinDegrees_ = 0;
};

}  // namespace engine
