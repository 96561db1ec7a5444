// Physics: layers and masks, bounds and hit records, scene queries, the physics world service,
// colliders and rigid bodies. Bullet sits behind this header (physics.cpp); nothing here names it.
// Character controllers, joints, bone maps and wheels are in physics_components.h.
//
//   auto& floor = scene.CreateObject("Floor");
//   floor.AddComponent<BoxCollider>().SetSize({20, 1, 20});
//   auto& crate = scene.CreateObject("Crate");
//   crate.AddComponent<BoxCollider>();
//   crate.AddComponent<Rigidbody>().SetMass(5);           // steps with the engine's fixed step
//   RaycastHit hit;
//   if (Physics::Raycast(eye, forward, hit, 100, LayerMask::GetMask({"Default"}))) Use(hit.collider);
//
// Rules worth knowing:
// - The world steps in the engine's fixed step (PhysicsWorld is an EngineSystem, installed into
//   Engine::Current() the first time anything needs it). Dynamic bodies write their pose to their
//   Transform after each step; moving a Transform by hand teleports its body or collider.
// - Non-trigger colliders on a Rigidbody's object or its children (without a Rigidbody of their
//   own) form that body's compound shape. Triggers, mesh and voxel colliders always keep a
//   collision object of their own that follows their Transform.
// - Rays meet voxel colliders by walking their grid (voxel_collider.h) and the other colliders by
//   Bullet's ray test; the nearer hit wins.
// - Trigger enter/exit reach every enabled component of both objects (and of the other side's
//   Rigidbody object), once per contact change. A collider that is disabled or destroyed leaves its
//   contacts silently. One side of a trigger contact must move (Rigidbody or CharacterController).
// - The layer collision matrix (Physics::IgnoreLayerCollision) filters contacts and triggers only;
//   queries filter by the layer mask they are given. Queries skip triggers unless asked.
//
// Sections: layers, bounds and hits, Physics (queries, matrix), PhysicsWorld, colliders, Rigidbody.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/result.h"

namespace engine {

class Rigidbody;

// ---------------------------------------------------------------------------------------------
// Layers: 32, with names from the project's layer table.

inline constexpr int kLayerCount = 32;

struct LayerMask {
  int value = 0;
  constexpr LayerMask() = default;
  constexpr LayerMask(int v) : value(v) {}  // NOLINT: masks are ints in the game code
  constexpr operator int() const { return value; }  // NOLINT

  // -1 when no layer has the name.
  static int NameToLayer(std::string_view name);
  // Empty for an unnamed or out-of-range layer.
  static std::string LayerToName(int layer);
  static void SetLayerName(int layer, std::string_view name);
  // Unknown names add nothing.
  static int GetMask(std::initializer_list<std::string_view> names);
};

// ---------------------------------------------------------------------------------------------
// Hit records (Bounds is in engine/core/math.h)


struct RaycastHit {
  Vector3 point{0, 0, 0};
  Vector3 normal{0, 0, 0};
  float distance = 0;
  Collider* collider = nullptr;  // valid until the collider is destroyed; keep a Ref<Collider> to hold on
  int triangleIndex = -1;        // mesh colliders only

  Rigidbody* rigidbody() const;
  GameObject* gameObject() const;
  Transform* transform() const;
};

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// ---------------------------------------------------------------------------------------------
// Physics: the scene queries and the collision matrix of the current world.

class Physics {
 public:
  static constexpr int AllLayers = -1;
  static constexpr int IgnoreRaycastLayer = 1 << 2;
  static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;

  static Vector3 gravity();
  static void SetGravity(const Vector3& g);
  // What QueryTriggerInteraction::UseGlobal means; false unless set.
  static bool queriesHitTriggers();
  static void SetQueriesHitTriggers(bool hit);

  static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layerA, int layerB);
  // Moves collision objects to Transforms changed since the last step (the step does it anyway).
  static void SyncTransforms();

  // Nearest hit along the ray; colliders the ray starts inside are not hit.
  static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                      float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = Mathf::Infinity,
                      int layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // One hit per collider (its nearest), sorted by distance.
  static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                            float maxDistance = Mathf::Infinity,
                                            int layerMask = DefaultRaycastLayers,
                                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit,
                       int layerMask = DefaultRaycastLayers,
                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Linecast(const Vector3& start, const Vector3& end, int layerMask = DefaultRaycastLayers,
                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // A sphere swept along the ray; colliders it starts inside are not hit.
  static bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                         float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers,
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static std::vector<RaycastHit> SphereCastAll(const Vector3& origin, float radius, const Vector3& direction,
                                               float maxDistance = Mathf::Infinity,
                                               int layerMask = DefaultRaycastLayers,
                                               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // A capsule (its two sphere centres and radius) swept along the ray; colliders it starts inside
  // are not hit.
  static bool CapsuleCast(const Vector3& point1, const Vector3& point2, float radius, const Vector3& direction,
                          RaycastHit& hit, float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers,
                          QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Colliders touching or inside the sphere.
  static std::vector<Collider*> OverlapSphere(const Vector3& position, float radius, int layerMask = AllLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // The same into the caller's buffer, without allocating: the number written (at most `size`;
  // the rest are dropped).
  static int OverlapSphereNonAlloc(const Vector3& position, float radius, Collider** buffer, int size,
                                   int layerMask = AllLayers,
                                   QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool CheckSphere(const Vector3& position, float radius, int layerMask = DefaultRaycastLayers,
                          QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
};

// ---------------------------------------------------------------------------------------------
// PhysicsWorld: the Bullet world as an engine system. One is current; components and queries use it.

class PhysicsWorld final : public EngineSystem {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The world set by SetCurrent, else a default one made on first use. Either is installed into
  // Engine::Current() (when there is one) the first time it is asked for.
  static PhysicsWorld& Current();
  // Tests: use a world of their own (nullptr: back to the default). A world that is destroyed
  // stops being current and leaves every component it held out of any world.
  static void SetCurrent(PhysicsWorld* world);
  // Installs the current world into the engine's fixed step (once per engine) and returns it.
  static PhysicsWorld& Install(Engine& engine);

  void FixedStep(float dt) override;
  void Shutdown() override;  // removes everything left in the world

  // Bullet collision objects and bodies in the world (tests use it to see that nothing leaks).
  int collisionObjectCount() const;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  void InstallInto(Engine& engine);
  std::unique_ptr<Impl> impl_;
  Engine* installedIn_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Colliders

class Collider : public Component {
 public:
  ~Collider() override;

  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool trigger);
  // The Rigidbody whose compound holds this collider (or, for triggers and mesh colliders, the
  // nearest Rigidbody above it), else nullptr.
  Rigidbody* attachedRigidbody() const;
  // World-space bounds; a point at the Transform when the collider is not in a world.
  Bounds bounds() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  struct Backing;
  Backing* backing() const { return backing_.get(); }

 protected:
  Collider();
  // Rebuilds the Bullet shape after a size or mesh change (in place when in a world).
  void ShapeChanged();

 private:
  friend struct PhysicsAccess;
  std::unique_ptr<Backing> backing_;
  bool isTrigger_ = false;
};

class BoxCollider : public Collider {
 public:
  const Vector3& center() const { return center_; }
  const Vector3& size() const { return size_; }
  void SetCenter(const Vector3& c) { center_ = c; ShapeChanged(); }
  void SetSize(const Vector3& s) { size_ = s; ShapeChanged(); }

 private:
  Vector3 center_{0, 0, 0};
  Vector3 size_{1, 1, 1};
};

class SphereCollider : public Collider {
 public:
  const Vector3& center() const { return center_; }
  float radius() const { return radius_; }
  void SetCenter(const Vector3& c) { center_ = c; ShapeChanged(); }
  void SetRadius(float r) { radius_ = r; ShapeChanged(); }

 private:
  Vector3 center_{0, 0, 0};
  float radius_ = 0.5f;
};

class CapsuleCollider : public Collider {
 public:
  const Vector3& center() const { return center_; }
  float radius() const { return radius_; }
  float height() const { return height_; }  // end to end, caps included
  int direction() const { return direction_; }  // 0 X, 1 Y, 2 Z
  void SetCenter(const Vector3& c) { center_ = c; ShapeChanged(); }
  void SetRadius(float r) { radius_ = r; ShapeChanged(); }
  void SetHeight(float h) { height_ = h; ShapeChanged(); }
  void SetDirection(int axis) { direction_ = axis < 0 || axis > 2 ? 1 : axis; ShapeChanged(); }

 private:
  Vector3 center_{0, 0, 0};
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

// A static triangle mesh. SetMesh replaces it in place: the old shape leaves the world before the
// new one is built. (Voxel chunks collide through VoxelCollider, voxel_collider.h.)
class MeshCollider : public Collider {
 public:
  // Fails (and keeps the old mesh) when the index count is not a multiple of 3, an index is out of
  // range or a position is not finite.
  Status SetMesh(std::vector<Vector3> positions, std::vector<uint32_t> indices);
  void ClearMesh();
  const std::vector<Vector3>& vertices() const { return positions_; }
  const std::vector<uint32_t>& indices() const { return indices_; }
  int triangleCount() const { return static_cast<int>(indices_.size() / 3); }

 private:
  std::vector<Vector3> positions_;
  std::vector<uint32_t> indices_;
};

// ---------------------------------------------------------------------------------------------
// Rigidbody

enum class RigidbodyConstraints : unsigned {
  None = 0,
  FreezePositionX = 2,
  FreezePositionY = 4,
  FreezePositionZ = 8,
  FreezeRotationX = 16,
  FreezeRotationY = 32,
  FreezeRotationZ = 64,
  FreezePosition = 14,
  FreezeRotation = 112,
  FreezeAll = 126,
};
inline RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
inline bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(flag)) != 0;
}

class Rigidbody : public Component {
 public:
  Rigidbody();
  ~Rigidbody() override;

  float mass() const { return mass_; }
  void SetMass(float mass);
  float drag() const { return drag_; }
  void SetDrag(float drag);
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag);
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool use);
  bool isKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool kinematic);
  // Off: the body moves but touches nothing and no query sees it.
  bool detectCollisions() const { return detectCollisions_; }
  void SetDetectCollisions(bool detect);
  RigidbodyConstraints constraints() const { return constraints_; }
  void SetConstraints(RigidbodyConstraints c);
  float maxAngularVelocity() const { return maxAngularVelocity_; }  // rad/s
  void SetMaxAngularVelocity(float w) { maxAngularVelocity_ = w; }

  Vector3 velocity() const;
  void SetVelocity(const Vector3& v);
  Vector3 angularVelocity() const;  // rad/s, world axes
  void SetAngularVelocity(const Vector3& w);
  // Local space of the object; automatic (volume-weighted centre of the colliders) until set.
  Vector3 centerOfMass() const;
  void SetCenterOfMass(const Vector3& local);
  void ResetCenterOfMass();
  Vector3 worldCenterOfMass() const;
  Vector3 position() const;      // the body's pose (the Transform's after a step)
  Quaternion rotation() const;
  Vector3 GetPointVelocity(const Vector3& worldPoint) const;

  void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(const Vector3& force, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
  // Pushes away from `position` (lowered by upwardsModifier for the direction) with
  // force x (1 - distance / radius); nothing beyond the radius. Distance to the centre of mass.
  void AddExplosionForce(float explosionForce, const Vector3& position, float radius,
                         float upwardsModifier = 0, ForceMode mode = ForceMode::Force);

  // Kinematic bodies reach the pose at the next step (pushing what is in the way); dynamic
  // bodies are teleported.
  void MovePosition(const Vector3& position);
  void MoveRotation(const Quaternion& rotation);

  void Sleep();
  void WakeUp();
  bool IsSleeping() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  struct Backing;
  Backing* backing() const { return backing_.get(); }

 private:
  friend struct PhysicsAccess;
  std::unique_ptr<Backing> backing_;
  float mass_ = 1, drag_ = 0, angularDrag_ = 0.05f, maxAngularVelocity_ = 7;
  bool useGravity_ = true, isKinematic_ = false, detectCollisions_ = true;
  RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
  Vector3 velocity_{0, 0, 0}, angularVelocity_{0, 0, 0};  // kept while out of a world
  Vector3 centerOfMass_{0, 0, 0};
  bool customCenterOfMass_ = false;
};

}  // namespace engine
