// Private to engine/physics: the Bullet side of the world, colliders and bodies, shared by
// physics.cpp, physics_components.cpp and voxel_collider.cpp. Nothing outside this folder includes it.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/voxel_collider.h"

namespace engine {

inline btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) { return Quaternion(q.w(), q.x(), q.y(), q.z()); }
inline btTransform ToBt(const Vector3& p, const Quaternion& q) { return btTransform(ToBt(q), ToBt(p)); }

// What every Bullet collision object points back to (its user pointer).
struct BodyRecord {
  Collider* collider = nullptr;   // a collider with an object of its own
  Rigidbody* body = nullptr;      // a Rigidbody's compound
  // Static: a lone collider with no Rigidbody above it and not a character controller.
  bool IsStatic() const;
  int Layer() const;
  bool DetectsCollisions() const;
  // The collider behind a hit: for a compound, its child `childIndex`.
  Collider* Resolve(int childIndex) const;
};

struct Collider::Backing {
  PhysicsWorld* world = nullptr;
  std::unique_ptr<btTriangleIndexVertexArray> meshData;  // mesh colliders: views the collider's arrays
  std::unique_ptr<btCollisionShape> shape;               // nullptr for wheels and empty meshes
  std::unique_ptr<btCollisionObject> object;             // set when it stands alone
  Rigidbody* compoundOwner = nullptr;                    // set when it is a child of a compound
  Rigidbody* follows = nullptr;  // standing alone below a body (triggers, meshes): moves with it
  bool isController = false;
  bool isWheel = false;
  bool isVoxel = false;  // registered in the world's voxel grids; rays walk it instead of Bullet
  BodyRecord record;
  Vector3 lastPosition{0, 0, 0};
  Quaternion lastRotation{1, 0, 0, 0};
  Vector3 lastScale{1, 1, 1};
  size_t slot = 0;  // index in the world's collider list
};

struct Rigidbody::Backing {
  PhysicsWorld* world = nullptr;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btCollisionShape> emptyShape;  // used while no solid collider is attached
  std::unique_ptr<btRigidBody> body;
  std::vector<Collider*> children;  // compound child i is children[i]
  BodyRecord record;
  Vector3 comLocal{0, 0, 0};        // centre of mass, in the object's rotated frame, unscaled
  Vector3 lastPosition{0, 0, 0};    // the Transform pose written after the last step
  Quaternion lastRotation{1, 0, 0, 0};
  bool hasMoveTarget = false;
  Vector3 movePosition{0, 0, 0};
  Quaternion moveRotation{1, 0, 0, 0};
  size_t slot = 0;
};

struct ConfigurableJoint::Backing {
  PhysicsWorld* world = nullptr;
  std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
  btRigidBody* bodyA = nullptr;  // connected body (or the world's fixed body)
  btRigidBody* bodyB = nullptr;  // this joint's body
  size_t slot = 0;
};

// The voxel colliders of one cell source, by chunk: what a ray walking the grid hits.
struct VoxelGrid {
  struct ChunkHash {
    size_t operator()(const Vector3Int& c) const noexcept {
      return static_cast<size_t>(c.x * 73856093) ^ static_cast<size_t>(c.y * 19349663) ^
             static_cast<size_t>(c.z * 83492791);
    }
  };
  const VoxelCellSource* source = nullptr;
  std::unordered_map<Vector3Int, VoxelCollider*, ChunkHash> chunks;
  Vector3Int lo{0, 0, 0}, hi{0, 0, 0};  // chunk coordinates covered, inclusive
  bool boundsDirty = false;

  VoxelCollider* Find(const Vector3Int& chunk) const {
    auto it = chunks.find(chunk);
    return it == chunks.end() ? nullptr : it->second;
  }
};

struct TriggerPair {
  Ref<Collider> trigger, other;
};

// Bullet's broadphase, keeping beside its trees one of every proxy but the voxel chunks' for rays:
// rays walk the voxel grids, and in Bullet's trees they would pass every chunk's box on the way.
class RayBroadphase final : public btDbvtBroadphase {
 public:
  btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                 int group, int mask, btDispatcher* dispatcher) override;
  void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
               btDispatcher* dispatcher) override;
  // Bullet's ray test against the collision objects of that tree (what btCollisionWorld::rayTest does
  // over the whole broadphase).
  void RayTestObjects(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb) const;

 private:
  // The proxy's leaf in rayTree_, found through its collision object's user index 3 (a slot here).
  btDbvtNode* Leaf(const btBroadphaseProxy* proxy) const;

  btDbvt rayTree_;
  std::vector<btDbvtNode*> leaves_;
  std::vector<int> freeSlots_;
  mutable btAlignedObjectArray<const btDbvtNode*> stack_;
};

struct PhysicsWorld::Impl {
  PhysicsWorld* owner = nullptr;
  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<RayBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<btOverlapFilterCallback> pairFilter;
  std::unique_ptr<btDiscreteDynamicsWorld> world;

  std::vector<Collider*> colliders;   // every collider with a backing in this world
  std::vector<Rigidbody*> bodies;
  std::vector<ConfigurableJoint*> joints;
  std::vector<WheelCollider*> wheels;
  std::vector<std::unique_ptr<VoxelGrid>> voxelGrids;  // one per cell source in use
  std::map<std::pair<int, int>, TriggerPair> triggerPairs;  // by (trigger id, other id)

  uint32_t ignoreMatrix[kLayerCount] = {};  // bit b of row a: layers a and b do not touch
  bool queriesHitTriggers = false;
  Vector3 gravity{0, -9.81f, 0};

  bool ShouldTouch(const BodyRecord* a, const BodyRecord* b) const;

  // Registration (main thread, from the components' hooks).
  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c);
  void AddBody(Rigidbody& rb);
  void RemoveBody(Rigidbody& rb);
  void RebuildCompound(Rigidbody& rb);
  void AddJoint(ConfigurableJoint& j);
  void RemoveJoint(ConfigurableJoint& j);
  void DropConstraintsOf(btRigidBody* body);
  void ApplyBodySettings(Rigidbody& rb);
  void AddWheel(WheelCollider& w);
  void RemoveWheel(Collider& w);
  void RemoveEverything();
  // Wakes the bodies near an object about to leave (a sleeping body would float on a gone floor).
  void WakeAround(const btCollisionObject& o);

  // Step parts.
  void SyncIn();
  void SyncOut();
  void UpdateTriggers();
  void DriveJoints();

  // Query filter shared by the queries, the wheels and the controller.
  struct Filter {
    int layerMask = Physics::AllLayers;
    bool hitTriggers = false;
    const btCollisionObject* ignoreObject = nullptr;
    const Rigidbody* ignoreBody = nullptr;
  };
  bool Accepts(const Collider* c, const Filter& f) const;
  bool RayClosest(const Vector3& from, const Vector3& to, const Filter& f, RaycastHit& hit) const;
  bool SweepClosest(const btConvexShape& shape, const btTransform& from, const btTransform& to,
                    const Filter& f, RaycastHit& hit, float& fraction) const;
};

inline const BodyRecord* RecordOf(const btCollisionObject* o) {
  return o ? static_cast<const BodyRecord*>(o->getUserPointer()) : nullptr;
}
// Broad-phase side of a query filter (the collider-level check follows on each hit).
bool ProxyPasses(const PhysicsWorld::Impl& w, const PhysicsWorld::Impl::Filter& f, btBroadphaseProxy* proxy);

// Friend access from free functions in the backing files.
struct PhysicsAccess {
  static std::unique_ptr<Collider::Backing>& Of(Collider& c) { return c.backing_; }
  static std::unique_ptr<Rigidbody::Backing>& Of(Rigidbody& r) { return r.backing_; }
  static Vector3& StoredVelocity(Rigidbody& r) { return r.velocity_; }
  static Vector3& StoredAngularVelocity(Rigidbody& r) { return r.angularVelocity_; }
  static bool CustomCenterOfMass(const Rigidbody& r) { return r.customCenterOfMass_; }
  static std::unique_ptr<ConfigurableJoint::Backing>& Of(ConfigurableJoint& j) { return j.backing_; }
};

// Shapes (physics.cpp): Bullet's shape for a collider at the given world scale; nullptr for none.
std::unique_ptr<btCollisionShape> BuildShape(Collider& c, const Vector3& scale,
                                             std::unique_ptr<btTriangleIndexVertexArray>& meshData);
// The world pose of the collider's shape centre (its Transform moved by the collider's centre).
void ColliderPose(const Collider& c, Vector3& position, Quaternion& rotation);

// Voxel colliders (voxel_collider.cpp): their Bullet shape (nullptr without a source), their place
// in the world's grids, and rays that walk the grids. A ray's hits are faces of colliders the
// filter accepts, nearer than `maxDistance` along the unit direction.
std::unique_ptr<btCollisionShape> BuildVoxelShape(const VoxelCollider& c);
void RegisterVoxel(PhysicsWorld::Impl& w, VoxelCollider& c);
void UnregisterVoxel(PhysicsWorld::Impl& w, VoxelCollider& c);
bool VoxelRayClosest(const PhysicsWorld::Impl& w, const Vector3& origin, const Vector3& direction, float maxDistance,
                     const PhysicsWorld::Impl::Filter& f, RaycastHit& hit);
// Appends each accepted collider's nearest hit.
void VoxelRayAll(const PhysicsWorld::Impl& w, const Vector3& origin, const Vector3& direction, float maxDistance,
                 const PhysicsWorld::Impl::Filter& f, std::vector<RaycastHit>& out);
// Bullet's shape type of voxel colliders.
constexpr int kVoxelShapeType = FAST_CONCAVE_MESH_PROXYTYPE;

// Controller hooks (physics_components.cpp).
void UpdateWheels(PhysicsWorld::Impl& w, float dt);

}  // namespace engine
