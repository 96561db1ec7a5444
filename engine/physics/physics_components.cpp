// Bullet backing of physics_components.h. Sections: the character controller's sweeps, joints
// (registration, connection, drive), wheels, humanoid bone names and the bone map.
#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/physics/physics_internal.h"

namespace engine {

namespace {

constexpr int kMaxSlides = 4;             // wall contacts resolved per move
constexpr int kRecoverIterations = 4;     // push-outs from overlaps at the start of a move
constexpr float kRecoverFraction = 0.8f;  // of each overlap's depth per iteration
constexpr float kMinMove = 1e-6f;
constexpr float kLedgeProbe = 0.05f;      // how far past a landing contact the ledge test looks
constexpr float kStepTolerance = 0.01f;   // a ledge this much above the step offset still counts
constexpr float kLateralGrip = 0.5f;      // share of the sideways slip a wheel cancels per step
constexpr float kWheelMass = 20.0f;       // for spinning up in the air

// ---------------------------------------------------------------------------------------------
// Character controller

// Overlaps of the controller's capsule with solid colliders: the summed push-out.
struct Overlaps : btCollisionWorld::ContactResultCallback {
  Overlaps(const PhysicsWorld::Impl& w, const PhysicsWorld::Impl::Filter& f, const btCollisionObject* s)
      : world(w), filter(f), self(s) {}
  const PhysicsWorld::Impl& world;
  const PhysicsWorld::Impl::Filter& filter;
  const btCollisionObject* self;
  btVector3 push{0, 0, 0};

  bool needsCollision(btBroadphaseProxy* p) const override { return ProxyPasses(world, filter, p); }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                           const btCollisionObjectWrapper* w1, int, int i1) override {
    float d = cp.getDistance();
    if (d >= 0) return 0;
    bool selfFirst = w0->getCollisionObject() == self;
    const BodyRecord* rec = RecordOf(selfFirst ? w1->getCollisionObject() : w0->getCollisionObject());
    if (!rec || !world.Accepts(rec->Resolve(selfFirst ? i1 : i0), filter)) return 0;
    btVector3 n = selfFirst ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    push += n * (-d);
    return 0;
  }
};

class ControllerMover {
 public:
  ControllerMover(CharacterController& cc, PhysicsWorld::Impl& w)
      : cc_(cc), world_(w), object_(cc.backing()->object.get()),
        shape_(static_cast<btConvexShape*>(cc.backing()->shape.get())), skin_(std::max(0.001f, cc.skinWidth())),
        slopeCos_(std::cos(cc.slopeLimit() * Mathf::Deg2Rad)) {
    filter_.layerMask = static_cast<int>(~w.ignoreMatrix[cc.gameObject().layer() & 31]);
    filter_.hitTriggers = false;
    filter_.ignoreObject = object_;
    Vector3 p;
    Quaternion q;
    ColliderPose(cc, p, q);
    centerOffset_ = p - cc.transform().position();
    auto* capsule = static_cast<btCapsuleShape*>(cc.backing()->shape.get());
    bottomOffset_ = centerOffset_.y - capsule->getHalfHeight() - capsule->getRadius();
  }

  Vector3 Recover(Vector3 pos) {
    for (int i = 0; i < kRecoverIterations; ++i) {
      Place(pos);
      Overlaps cb(world_, filter_, object_);
      world_.world->contactTest(object_, cb);
      if (cb.push.length2() < 1e-10f) break;
      pos += FromBt(cb.push) * kRecoverFraction;
    }
    return pos;
  }

  // Up by the step and the motion's rise, across with slides, then down again.
  // `badLanding`: the step ended on a slope too steep to walk or on an edge above the step height.
  Vector3 Pass(Vector3 pos, const Vector3& motion, float step, CollisionFlags& flags, bool& badLanding) {
    badLanding = false;
    const float startBottom = pos.y + bottomOffset_;
    const float rise = std::max(motion.y, 0.0f);
    float up = step + rise;
    float rose = 0;
    if (up > 0) {
      Vector3 n;
      bool hit = false;
      rose = Sweep(pos, Vec3::up, up, n, hit);
      pos.y += rose;
      if (hit && rise > 0 && rose < up) flags |= CollisionFlags::Above;
    }
    float down = (rose - std::min(rise, rose)) + std::max(-motion.y, 0.0f);
    pos = Slide(pos, Vector3(motion.x, 0, motion.z), flags);
    if (down > 0) {
      Vector3 n;
      bool hit = false;
      Vector3 point;
      float fell = Sweep(pos, Vec3::down, down, n, hit, &point);
      pos.y -= fell;
      if (hit) {
        flags |= CollisionFlags::Below;
        bool tooHigh = step > 0 && point.y - startBottom > step + kStepTolerance;
        badLanding = tooHigh || (n.y < slopeCos_ && !WalkableLedgeAt(point, pos));
      }
    }
    return pos;
  }

  void Place(const Vector3& pos) {
    object_->setWorldTransform(ToBt(pos + centerOffset_, Quat::identity));
    world_.world->updateSingleAabb(object_);
  }

 private:
  // Free travel along `dir` up to `dist`, keeping the skin width from what is hit.
  float Sweep(const Vector3& pos, const Vector3& dir, float dist, Vector3& normal, bool& hit,
              Vector3* point = nullptr) {
    hit = false;
    const float probe = dist + skin_;
    btTransform from = ToBt(pos + centerOffset_, Quat::identity);
    btTransform to = ToBt(pos + centerOffset_ + dir * probe, Quat::identity);
    RaycastHit h;
    float fraction = 1;
    if (!world_.SweepClosest(*shape_, from, to, filter_, h, fraction)) return dist;
    hit = true;
    normal = glm::dot(h.normal, dir) > 0 ? -h.normal : h.normal;
    if (point) *point = h.point;
    return Mathf::Clamp(fraction * probe - skin_, 0.0f, dist);
  }

  // Horizontal motion: walls take away the part of the motion that goes into them.
  Vector3 Slide(Vector3 pos, Vector3 motion, CollisionFlags& flags) {
    Vector3 previousWall{0, 0, 0};
    for (int i = 0; i < kMaxSlides; ++i) {
      float len = glm::length(motion);
      if (len < kMinMove) break;
      Vector3 dir = motion / len, n;
      bool hit = false;
      float moved = Sweep(pos, dir, len, n, hit);
      pos += dir * moved;
      if (!hit) break;
      Vector3 wall(n.x, 0, n.z);
      if (glm::length(wall) < 1e-4f) break;  // a floor or ceiling edge head-on: stop
      wall = glm::normalize(wall);
      if (n.y < -0.7f) flags |= CollisionFlags::Above;
      else flags |= CollisionFlags::Sides;
      Vector3 rest = dir * (len - moved);
      motion = rest - wall * glm::dot(rest, wall);
      if (i > 0 && glm::dot(motion, previousWall) < 0) break;  // into a corner
      previousWall = wall;
    }
    return pos;
  }

  // A landing on a tilted contact is still a step when the ground just past it is walkable
  // (the capsule set down on a ledge's edge rather than on a steep face).
  bool WalkableLedgeAt(const Vector3& contact, const Vector3& pos) const {
    Vector3 away = contact - (pos + centerOffset_);
    away.y = 0;
    if (glm::length(away) < 1e-4f) return false;
    Vector3 from = contact + glm::normalize(away) * kLedgeProbe + Vector3(0, 2 * kLedgeProbe, 0);
    RaycastHit h;
    PhysicsWorld::Impl::Filter f = filter_;
    if (!world_.RayClosest(from, from - Vector3(0, 4 * kLedgeProbe, 0), f, h)) return false;
    return h.normal.y >= slopeCos_;
  }

  CharacterController& cc_;
  PhysicsWorld::Impl& world_;
  btCollisionObject* object_;
  btConvexShape* shape_;
  PhysicsWorld::Impl::Filter filter_;
  Vector3 centerOffset_{0, 0, 0};
  float bottomOffset_ = 0;  // capsule bottom below the Transform
  float skin_, slopeCos_;
};

}  // namespace

CollisionFlags CharacterController::Move(const Vector3& motion) {
  auto* bk = backing();
  if (!isActiveAndEnabled() || !bk || !bk->world || !bk->object || !bk->shape) return CollisionFlags::None;
  if (!std::isfinite(motion.x) || !std::isfinite(motion.y) || !std::isfinite(motion.z)) return collisionFlags_;
  ControllerMover mover(*this, bk->world->impl());
  const Vector3 start = transform().position();
  Vector3 from = mover.Recover(start);
  bool moving = glm::length(Vector3(motion.x, 0, motion.z)) > kMinMove;
  CollisionFlags flags = CollisionFlags::None;
  bool bad = false;
  Vector3 pos = mover.Pass(from, motion, moving ? stepOffset_ : 0.0f, flags, bad);
  if (bad && pos.y > from.y + 1e-4f) {  // the step did not end on walkable ground: move without it
    flags = CollisionFlags::None;
    pos = mover.Pass(from, motion, 0, flags, bad);
  }
  mover.Place(pos);
  transform().SetPosition(pos);
  bk->lastPosition = transform().position();
  bk->lastRotation = transform().rotation();
  float dt = Time::deltaTime();
  velocity_ = dt > 0 ? (pos - start) / dt : Vector3(0);
  collisionFlags_ = flags;
  return flags;
}

bool CharacterController::SimpleMove(const Vector3& speed) {
  float dt = Time::deltaTime();
  if (isGrounded()) fallSpeed_ = 0;
  fallSpeed_ += Physics::gravity().y * dt;
  Move(Vector3(speed.x, fallSpeed_, speed.z) * dt);
  if (isGrounded()) fallSpeed_ = 0;
  return isGrounded();
}

// ---------------------------------------------------------------------------------------------
// Joints

namespace {

Quaternion JointBasis(const Vector3& axis, const Vector3& secondary) {
  Vector3 x = Vec3::Normalized(axis);
  if (glm::length(x) < 0.5f) x = Vec3::right;
  Vector3 z = glm::cross(x, secondary);
  if (glm::length(z) < 1e-4f) z = glm::cross(x, std::abs(x.y) < 0.9f ? Vec3::up : Vec3::forward);
  z = glm::normalize(z);
  Vector3 y = glm::cross(z, x);
  return glm::quat_cast(glm::mat3(x, y, z));
}

void SetLimit(btGeneric6DofSpring2Constraint& c, int axis, ConfigurableJointMotion m, float lo, float hi) {
  if (m == ConfigurableJointMotion::Locked) c.setLimit(axis, 0, 0);
  else if (m == ConfigurableJointMotion::Limited) c.setLimit(axis, std::min(lo, hi), std::max(lo, hi));
  else c.setLimit(axis, 1, -1);  // lower above upper: free
}

void SetDrive(btGeneric6DofSpring2Constraint& c, int axis, const JointDrive& d) {
  bool on = d.positionSpring > 0 || d.positionDamper > 0;
  c.enableSpring(axis, on);
  if (!on) return;
  c.setStiffness(axis, d.positionSpring);
  c.setDamping(axis, d.positionDamper);
}

// Limits, drives and the drive target, from the component's fields.
void ApplyJoint(ConfigurableJoint& j, btGeneric6DofSpring2Constraint& c) {
  const float lin = std::max(0.0f, j.linearLimit);
  SetLimit(c, 0, j.xMotion, -lin, lin);
  SetLimit(c, 1, j.yMotion, -lin, lin);
  SetLimit(c, 2, j.zMotion, -lin, lin);
  // Bullet's angles (matrixToEulerXYZ of the relative frame) turn the other way round from the
  // joint's: a turn of +a about the axis reads -a. Limits and targets go over in its terms.
  const float d2r = Mathf::Deg2Rad;
  const ConfigurableJointMotion motions[3] = {j.angularXMotion, j.angularYMotion, j.angularZMotion};
  const float lows[3] = {-std::max(j.lowAngularXLimit, j.highAngularXLimit) * d2r, -j.angularYLimit * d2r,
                         -j.angularZLimit * d2r};
  const float highs[3] = {-std::min(j.lowAngularXLimit, j.highAngularXLimit) * d2r, j.angularYLimit * d2r,
                          j.angularZLimit * d2r};
  for (int k = 0; k < 3; ++k) SetLimit(c, 3 + k, motions[k], lows[k], highs[k]);
  bool slerp = j.rotationDriveMode == RotationDriveMode::Slerp;
  SetDrive(c, 3, slerp ? j.slerpDrive : j.angularXDrive);
  SetDrive(c, 4, slerp ? j.slerpDrive : j.angularYZDrive);
  SetDrive(c, 5, slerp ? j.slerpDrive : j.angularYZDrive);
  // A non-finite target keeps the last one; a target outside the limits is clamped into them on
  // the same X, Y, Z decomposition, since the unlimited spring would press the body against its
  // limit without bound.
  const Quaternion& q = j.targetRotation;
  if (!std::isfinite(q.w) || !std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) ||
      glm::dot(q, q) < 1e-12f)
    return;
  btVector3 euler;
  btGeneric6DofSpring2Constraint::matrixToEulerXYZ(btMatrix3x3(ToBt(glm::normalize(q))), euler);
  for (int k = 0; k < 3; ++k) {
    float e = euler[k];
    if (motions[k] == ConfigurableJointMotion::Locked) e = 0;
    else if (motions[k] == ConfigurableJointMotion::Limited) e = std::clamp(e, lows[k], highs[k]);
    c.setEquilibriumPoint(3 + k, e);
  }
}

btRigidBody* BodyIn(Rigidbody* rb, const PhysicsWorld* world) {
  if (!rb || !rb->backing() || rb->backing()->world != world) return nullptr;
  return rb->backing()->body.get();
}

// Makes the Bullet constraint once both bodies are in the world; the current relative pose
// becomes the joint's rest pose.
void TryConnect(PhysicsWorld::Impl& w, ConfigurableJoint& j) {
  auto* bk = j.backing();
  if (bk->constraint) return;
  btRigidBody* own = BodyIn(j.GetComponent<Rigidbody>(), w.owner);
  if (!own) return;
  btRigidBody* other = nullptr;
  if (j.connectedBody()) {
    other = BodyIn(j.connectedBody(), w.owner);
    if (!other || other == own) return;
  }
  Quaternion basis = j.transform().rotation() * JointBasis(j.axis(), j.secondaryAxis());
  btTransform jointWorld = ToBt(j.transform().TransformPoint(j.anchor()), basis);
  btTransform frameB = own->getWorldTransform().inverse() * jointWorld;
  if (other) {
    btTransform frameA = other->getWorldTransform().inverse() * jointWorld;
    bk->constraint = std::make_unique<btGeneric6DofSpring2Constraint>(*other, *own, frameA, frameB, RO_XYZ);
  } else {
    bk->constraint = std::make_unique<btGeneric6DofSpring2Constraint>(*own, frameB, RO_XYZ);
  }
  bk->bodyA = other;
  bk->bodyB = own;
  bk->constraint->setUserConstraintPtr(&j);
  ApplyJoint(j, *bk->constraint);
  w.world->addConstraint(bk->constraint.get(), !j.enableCollision());
  if (j.onConnected) j.onConnected(j);
}

void Disconnect(PhysicsWorld::Impl& w, ConfigurableJoint& j) {
  auto* bk = j.backing();
  if (!bk || !bk->constraint) return;
  w.world->removeConstraint(bk->constraint.get());
  bk->constraint.reset();
  bk->bodyA = bk->bodyB = nullptr;
}

}  // namespace

void PhysicsWorld::Impl::AddJoint(ConfigurableJoint& j) {
  auto& bk = PhysicsAccess::Of(j);
  if (bk) return;
  bk = std::make_unique<ConfigurableJoint::Backing>();
  bk->world = owner;
  bk->slot = joints.size();
  joints.push_back(&j);
  TryConnect(*this, j);
}

void PhysicsWorld::Impl::RemoveJoint(ConfigurableJoint& j) {
  auto& bk = PhysicsAccess::Of(j);
  if (!bk || bk->world != owner) return;
  Disconnect(*this, j);
  size_t slot = bk->slot;
  if (slot < joints.size() && joints[slot] == &j) {
    joints[slot] = joints.back();
    joints.pop_back();
    if (slot < joints.size()) joints[slot]->backing()->slot = slot;
  }
  bk.reset();
}

void PhysicsWorld::Impl::DropConstraintsOf(btRigidBody* body) {
  for (ConfigurableJoint* j : joints) {
    auto* bk = j->backing();
    if (bk->constraint && (bk->bodyA == body || bk->bodyB == body)) Disconnect(*this, *j);
  }
}

void PhysicsWorld::Impl::DriveJoints() {
  for (ConfigurableJoint* j : joints) {
    auto* bk = j->backing();
    if (!bk->constraint) TryConnect(*this, *j);
    if (!bk->constraint) continue;
    ApplyJoint(*j, *bk->constraint);
    bk->bodyB->activate();
    if (bk->bodyA) bk->bodyA->activate();
  }
}

ConfigurableJoint::ConfigurableJoint() = default;

ConfigurableJoint::~ConfigurableJoint() {
  if (backing_ && backing_->world) backing_->world->impl().RemoveJoint(*this);
}

void ConfigurableJoint::OnEnable() { PhysicsWorld::Current().impl().AddJoint(*this); }

void ConfigurableJoint::OnDisable() {
  if (backing_ && backing_->world) backing_->world->impl().RemoveJoint(*this);
}

void ConfigurableJoint::OnDestroy() { OnDisable(); }

// Frame changes take effect by making the constraint again from the current poses.
void ConfigurableJoint::SetConnectedBody(Rigidbody* body) {
  connectedBody_ = body;
  if (backing_ && backing_->world) {
    Disconnect(backing_->world->impl(), *this);
    TryConnect(backing_->world->impl(), *this);
  }
}

void ConfigurableJoint::SetAnchor(const Vector3& a) {
  anchor_ = a;
  SetConnectedBody(connectedBody_.get());
}

void ConfigurableJoint::SetAxes(const Vector3& axis, const Vector3& secondaryAxis) {
  axis_ = axis;
  secondaryAxis_ = secondaryAxis;
  SetConnectedBody(connectedBody_.get());
}

void ConfigurableJoint::SetEnableCollision(bool on) {
  enableCollision_ = on;
  SetConnectedBody(connectedBody_.get());
}

void ConfigurableJoint::ApplySettings() {
  if (backing_ && backing_->constraint) ApplyJoint(*this, *backing_->constraint);
}

bool ConfigurableJoint::isConnected() const { return backing_ && backing_->constraint; }

// ---------------------------------------------------------------------------------------------
// Wheels

void PhysicsWorld::Impl::AddWheel(WheelCollider& w) { wheels.push_back(&w); }

void PhysicsWorld::Impl::RemoveWheel(Collider& w) {
  wheels.erase(std::remove_if(wheels.begin(), wheels.end(), [&](WheelCollider* x) { return x == &w; }), wheels.end());
}

void UpdateWheels(PhysicsWorld::Impl& w, float dt) {
  if (w.wheels.empty() || dt <= 0) return;
  std::map<Rigidbody*, int> perBody;
  for (WheelCollider* wheel : w.wheels) perBody[wheel->attachedRigidbody()]++;
  auto wheels = w.wheels;  // a hook may remove one
  for (WheelCollider* wheel : wheels) wheel->Simulate(dt, perBody[wheel->attachedRigidbody()]);
}

namespace {
// The mass a push along `dir` at `point` meets, rotation included.
float EffectiveMass(const btRigidBody& body, const Vector3& point, const Vector3& dir) {
  btVector3 r = ToBt(point) - body.getCenterOfMassPosition(), d = ToBt(dir);
  float inv = body.getInvMass() + d.dot((body.getInvInertiaTensorWorld() * r.cross(d)).cross(r));
  return inv > 0 ? 1.0f / inv : 0.0f;
}
}  // namespace

void WheelCollider::Simulate(float dt, int wheelsOnBody) {
  grounded_ = false;
  hit_ = WheelHit{};
  Rigidbody* rb = attachedRigidbody();
  auto* bk = backing();
  const float inertia = 0.5f * kWheelMass * radius * radius;
  auto spinFreely = [&] {
    float w = rpm_ * (2 * Mathf::PI / 60);
    w += (motorTorque - Mathf::Sign(w) * std::min(brakeTorque, std::abs(w) * inertia / dt)) / inertia * dt;
    rpm_ = w * 60 / (2 * Mathf::PI);
    spinDegrees_ = Mathf::Repeat(spinDegrees_ + w * dt * Mathf::Rad2Deg, 360);
  };
  suspensionLength_ = suspensionDistance;
  if (!rb || !bk || !bk->world || rb->isKinematic() || !rb->backing()) {
    lastCompression_ = 0;
    return;
  }
  PhysicsWorld::Impl& world = bk->world->impl();
  const Vector3 up = rb->transform().up();
  const Vector3 top = transform().TransformPoint(center);
  PhysicsWorld::Impl::Filter f;
  f.layerMask = static_cast<int>(~world.ignoreMatrix[rb->gameObject().layer() & 31]);
  f.ignoreBody = rb;
  RaycastHit h;
  if (!world.RayClosest(top, top - up * (suspensionDistance + radius), f, h)) {
    lastCompression_ = 0;
    spinFreely();
    return;
  }
  suspensionLength_ = Mathf::Clamp(h.distance - radius, 0.0f, suspensionDistance);
  const float compression = suspensionDistance - suspensionLength_;
  const float compressionSpeed = (compression - lastCompression_) / dt;
  lastCompression_ = compression;
  const float sprungMass = rb->mass() / std::max(1, wheelsOnBody);
  // At the target position the spring carries the wheel's share of the weight.
  float load = sprungMass * glm::length(world.gravity) +
               suspensionSpring.spring * (compression - suspensionSpring.targetPosition * suspensionDistance) +
               suspensionSpring.damper * compressionSpeed;
  load = std::max(0.0f, load);

  Vector3 n = h.normal;
  Vector3 fwd = Quat::AngleAxis(steerAngle, up) * rb->transform().forward();
  fwd = Vec3::Normalized(fwd - n * glm::dot(fwd, n));
  Vector3 side = glm::cross(n, fwd);
  const Vector3 wheelCenter = top - up * suspensionLength_;
  Vector3 v = rb->GetPointVelocity(wheelCenter);
  float vLong = glm::dot(v, fwd), vLat = glm::dot(v, side);
  // Corrections that would cancel the slip at this point, shared between the body's wheels.
  btRigidBody* body = rb->backing()->body.get();
  const float share = 1.0f / std::max(1, wheelsOnBody);
  const float longMass = EffectiveMass(*body, wheelCenter, fwd) * share;
  const float latMass = EffectiveMass(*body, wheelCenter, side) * share;

  float drive = motorTorque / std::max(0.01f, radius);
  float brakeLimit = std::max(0.0f, brakeTorque) / std::max(0.01f, radius);
  // The brake supplies what would stop the wheel this step (against the drive too), up to its limit.
  float fLong = drive + Mathf::Clamp(-vLong * longMass / dt - drive, -brakeLimit, brakeLimit);
  float fLat = -vLat * latMass / dt * kLateralGrip * sidewaysFriction.stiffness;
  float grip = load * forwardFriction.extremumValue * forwardFriction.stiffness;
  Vector3 tyre = fwd * fLong + side * fLat;
  if (float mag = glm::length(tyre); mag > grip && mag > 0) tyre *= grip / mag;

  // Along the contact normal: a body-up push would turn roll into sideways drift.
  rb->AddForceAtPosition(n * load + tyre, wheelCenter, ForceMode::Force);

  grounded_ = true;
  hit_.point = h.point;
  hit_.normal = n;
  hit_.forwardDir = fwd;
  hit_.sidewaysDir = side;
  hit_.force = load;
  hit_.collider = h.collider;
  hit_.forwardSlip = grip > 0 ? Mathf::Clamp(glm::dot(tyre, fwd) / grip, -1.0f, 1.0f) : 0;
  hit_.sidewaysSlip = vLat / std::max(1.0f, glm::length(v));
  float w = vLong / std::max(0.01f, radius);
  rpm_ = w * 60 / (2 * Mathf::PI);
  spinDegrees_ = Mathf::Repeat(spinDegrees_ + w * dt * Mathf::Rad2Deg, 360);
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
  if (!grounded_) return false;
  hit = hit_;
  return true;
}

void WheelCollider::GetWorldPose(Vector3& position, Quaternion& rotation) const {
  Rigidbody* rb = attachedRigidbody();
  Quaternion base = rb ? rb->transform().rotation() : transform().rotation();
  Vector3 up = base * Vec3::up;
  position = transform().TransformPoint(center) - up * suspensionLength_;
  rotation = base * Quat::AngleAxis(steerAngle, Vec3::up) * Quat::AngleAxis(spinDegrees_, Vec3::right);
}

// ---------------------------------------------------------------------------------------------
// Humanoid bones

namespace {
constexpr std::array<std::string_view, kHumanBoneCount> kBoneNames = {
    "Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot",
    "Spine", "Chest", "UpperChest", "Neck", "Head", "LeftShoulder", "RightShoulder", "LeftUpperArm",
    "RightUpperArm", "LeftLowerArm", "RightLowerArm", "LeftHand", "RightHand", "LeftToes", "RightToes",
    "LeftEye", "RightEye", "Jaw"};

void Descendants(Transform& t, std::vector<Transform*>& out) {
  out.push_back(&t);
  for (Transform* c : t.children()) Descendants(*c, out);
}
}  // namespace

std::string_view HumanBoneName(HumanBodyBones bone) {
  int i = static_cast<int>(bone);
  return i >= 0 && i < kHumanBoneCount ? kBoneNames[i] : std::string_view();
}

HumanBodyBones HumanBoneFromName(std::string_view name) {
  for (int i = 0; i < kHumanBoneCount; ++i)
    if (kBoneNames[i] == name) return static_cast<HumanBodyBones>(i);
  return HumanBodyBones::LastBone;
}

void BoneMap::SetBone(HumanBodyBones bone, Transform* t) {
  int i = static_cast<int>(bone);
  if (i < 0 || i >= kHumanBoneCount) return;
  bones_[i] = t ? Ref<GameObject>(t->gameObject()) : Ref<GameObject>();
}

Transform* BoneMap::GetBoneTransform(HumanBodyBones bone) const {
  int i = static_cast<int>(bone);
  if (i < 0 || i >= kHumanBoneCount) return nullptr;
  GameObject* g = bones_[i].get();
  return g ? &g->transform() : nullptr;
}

int BoneMap::MapByName() { return MapByName(kBoneNames); }

int BoneMap::MapByName(const std::array<std::string_view, kHumanBoneCount>& names) {
  std::vector<Transform*> all;
  Descendants(transform(), all);
  int mapped = 0;
  for (int i = 0; i < kHumanBoneCount; ++i) {
    if (names[i].empty()) continue;
    for (Transform* t : all) {
      if (t->gameObject().name() != names[i]) continue;
      bones_[i] = Ref<GameObject>(t->gameObject());
      ++mapped;
      break;
    }
  }
  return mapped;
}

}  // namespace engine
