// Bullet backing of physics.h. Sections: layer table and bounds; the world (current world,
// construction, step, sync in/out, triggers, collision matrix); shapes; registration of colliders
// and bodies; queries; the Collider and Rigidbody components.
//
// Ownership: a component owns its Bullet objects (its Backing) only while it is in a world; the
// world lists every backing it holds, so a world that goes first takes them all out, and a
// component that goes first removes its own objects before freeing them (Bullet crashes on objects
// freed while still in a world).
#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "BulletCollision/CollisionShapes/btEmptyShape.h"
#include "engine/core/time.h"
#include "engine/physics/physics_internal.h"

namespace engine {

namespace {

// Place among the engine's systems, given to AddSystem when the world is installed.
constexpr int kPhysicsSystemOrder = 100;
constexpr float kDefaultFriction = 0.6f;
constexpr float kLinearSleepThreshold = 0.2f;   // m/s
constexpr float kAngularSleepThreshold = 0.2f;  // rad/s
// Also the tolerance for a changed scale in SyncIn and for treating a mesh's scale as 1 in
// BuildShape.
constexpr float kPoseEpsilon = 1e-5f;           // a Transform moved by hand, not by the last step
// Floor for box half extents and for radii, so a collider with zero size or zero scale still gets
// a valid shape.
constexpr float kMinHalfExtent = 1e-3f;
constexpr float kMaxQueryDistance = 1e5f;       // "infinite" rays stop at 100 km
constexpr float kEmptyBodyRadius = 0.5f;        // inertia of a body without solid colliders
constexpr float kVoxelTieSlack = 1e-3f;         // Bullet looks this far past a voxel hit

// One table shared by all worlds. Layers without a name hold an empty string, which NameToLayer
// must not match. As a function-local static it is ready whenever it is first asked for, even
// during static initialisation.
std::array<std::string, kLayerCount>& LayerNames() {
  static std::array<std::string, kLayerCount> names = {"Default", "TransparentFX", "Ignore Raycast", "",
                                                       "Water", "UI"};
  return names;
}

// Not owned: a null here means the lazily made default world below. The world's destructor clears
// the pointer if it still names that world.
PhysicsWorld* gCurrentWorld = nullptr;
std::unique_ptr<PhysicsWorld>& DefaultWorld() {
  static std::unique_ptr<PhysicsWorld> world;
  return world;
}

// The absolute value is needed because q and -q are the same rotation. The dot product is the
// cosine of half the angle, so the limit lets through a difference of a few hundredths of a
// degree.
bool SamePose(const Vector3& p, const Quaternion& q, const Vector3& lp, const Quaternion& lq) {
  if (glm::length(p - lp) > kPoseEpsilon) return false;
  return std::abs(glm::dot(q, lq)) > 1.0f - 1e-7f;
}

int Depth(const Transform& t) {
  int d = 0;
  for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
  return d;
}

// The nearest Rigidbody above (or on) the collider's object that is in this world.
Rigidbody* NearestBody(const Collider& c, const PhysicsWorld* world) {
  // A Rigidbody that is disabled has no backing and one in another world does not match; the walk
  // goes past both, so a collider can end up with a body further up.
  for (const Transform* t = &c.transform(); t; t = t->parent())
    if (auto* rb = t->gameObject().GetComponent<Rigidbody>())
      if (rb->backing() && rb->backing()->world == world) return rb;
  return nullptr;
}

// True for colliders that become children of their body's compound shape. The kinds refused here
// keep an object of their own, or rays in the case of wheels, even below a body.
bool IsSolidChildKind(const Collider& c) {
  return !c.isTrigger() && !dynamic_cast<const MeshCollider*>(&c) && !dynamic_cast<const VoxelCollider*>(&c) &&
         !dynamic_cast<const CharacterController*>(&c) && !dynamic_cast<const WheelCollider*>(&c);
}

// Bullet's velocity damping per second equivalent to v *= (1 - drag * dt) each step.
float BulletDamping(float drag, float dt) {
  if (drag <= 0 || dt <= 0) return 0;
  // Bullet multiplies velocity by (1 - damping)^dt, so the per-step factor is raised to 1/dt. Drag
  // 1 at dt 0.02: 0.98^50 is about 0.364, damping 0.636, and Bullet gets back 0.98 per step. If
  // drag * dt reaches 1 the factor is 0 and the body stops at once.
  float perStep = std::max(0.0f, 1.0f - drag * dt);
  return Mathf::Clamp(1.0f - std::pow(perStep, 1.0f / dt), 0.0f, 1.0f);
}

// Weights children when RebuildCompound places the centre of mass, so proportions matter more than
// precision. A capsule is its cylinder plus one full sphere; shapes without a case use their
// bounding box, kept above zero to avoid a zero total.
float Volume(const btCollisionShape* s) {
  if (!s) return 0;
  switch (s->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      btVector3 h = static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin();
      return 8 * h.x() * h.y() * h.z();
    }
    case SPHERE_SHAPE_PROXYTYPE: {
      float r = static_cast<const btSphereShape*>(s)->getRadius();
      return 4.18879f * r * r * r;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      auto* c = static_cast<const btCapsuleShape*>(s);
      float r = c->getRadius(), h = 2 * c->getHalfHeight();
      return 3.14159f * r * r * h + 4.18879f * r * r * r;
    }
    default: {
      btVector3 lo, hi;
      s->getAabb(btTransform::getIdentity(), lo, hi);
      btVector3 d = hi - lo;
      return std::max(1e-6f, d.x() * d.y() * d.z());
    }
  }
}

// The layer dispatcher: drops contacts the collision matrix (or a switched-off body) forbids,
// every step, so matrix changes act at once on pairs that already exist.
class LayerDispatcher : public btCollisionDispatcher {
 public:
  LayerDispatcher(btCollisionConfiguration* c, PhysicsWorld::Impl* w) : btCollisionDispatcher(c), world(w) {
    setNearCallback(&LayerDispatcher::Near);
  }
  PhysicsWorld::Impl* world;

 private:
  // Bullet calls this for the overlapping pairs in each step, before contacts are computed.
  // Returning without the default callback leaves the pair in the cache, so contact resumes as
  // soon as ShouldTouch allows it again.
  static void Near(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
    auto& self = static_cast<LayerDispatcher&>(d);
    auto* a = RecordOf(static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject));
    auto* b = RecordOf(static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject));
    if (!self.world->ShouldTouch(a, b)) {
      // Contacts found while the pair was still allowed would otherwise go on to the solver and to
      // UpdateTriggers. The algorithm is null until the pair has been through the narrow phase.
      if (pair.m_algorithm) {
        btManifoldArray manifolds;
        pair.m_algorithm->getAllContactManifolds(manifolds);
        for (int i = 0; i < manifolds.size(); ++i) manifolds[i]->clearManifold();
      }
      return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, d, info);
  }
};

// Pairs of two static colliders are never made.
struct StaticPairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    auto* a = RecordOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    auto* b = RecordOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    // An object without a record gets no pairs at all. This test runs when a pair is made, while
    // ShouldTouch repeats the static test in each step.
    return a && b && !(a->IsStatic() && b->IsStatic());
  }
};

// Hooks run user code that may destroy components, including the other collider. The targets are
// therefore gathered as Refs first, and both ends are looked up again before each call; once the
// other collider is gone the rest are skipped.
void CallTriggerHooks(GameObject& go, Collider& other, bool enter) {
  Ref<Collider> otherRef(other);
  std::vector<Ref<Component>> targets;
  for (Component* c : go.GetComponents<Component>()) targets.emplace_back(c);
  for (auto& ref : targets) {
    Component* c = ref.get();
    Collider* o = otherRef.get();
    if (!o) return;
    if (!c || !c->isActiveAndEnabled()) continue;
    if (enter) c->OnTriggerEnter(*o);
    else c->OnTriggerExit(*o);
  }
}

// Both sides hear of the contact: each collider's object and, when elsewhere, its body's object.
void DeliverTrigger(const TriggerPair& p, bool enter) {
  Collider* a = p.trigger.get();
  Collider* b = p.other.get();
  if (!a || !b) return;
  // All four receivers are settled before the first hook runs, since a hook may detach a body or
  // destroy an object. A body on the collider's own object is left out, or that object would hear
  // the event twice.
  Ref<GameObject> aRb, bRb;
  if (Rigidbody* r = a->attachedRigidbody(); r && &r->gameObject() != &a->gameObject()) aRb = &r->gameObject();
  if (Rigidbody* r = b->attachedRigidbody(); r && &r->gameObject() != &b->gameObject()) bRb = &r->gameObject();
  Ref<GameObject> aGo(a->gameObject()), bGo(b->gameObject());
  if (auto* g = aGo.get(); g && p.other.get()) CallTriggerHooks(*g, *p.other.get(), enter);
  if (auto* g = aRb.get(); g && p.other.get()) CallTriggerHooks(*g, *p.other.get(), enter);
  if (auto* g = bGo.get(); g && p.trigger.get()) CallTriggerHooks(*g, *p.trigger.get(), enter);
  if (auto* g = bRb.get(); g && p.trigger.get()) CallTriggerHooks(*g, *p.trigger.get(), enter);
}

// Removes in constant time without keeping order. Taking B (slot 1) out of [A, B, C, D] gives [A,
// D, C], and D's stored slot becomes 1. If the item was last, slot equals the new size and nothing
// needs renumbering. A slot that no longer names the item changes nothing.
template <class T>
void SwapRemove(std::vector<T*>& list, T* item, size_t slot, size_t T::Backing::*slotField,
                std::unique_ptr<typename T::Backing>& (*backingOf)(T&)) {
  if (slot >= list.size() || list[slot] != item) return;
  list[slot] = list.back();
  list.pop_back();
  if (slot < list.size()) (backingOf(*list[slot]).get()->*slotField) = slot;
}

std::unique_ptr<Collider::Backing>& ColliderBacking(Collider& c) { return PhysicsAccess::Of(c); }
std::unique_ptr<Rigidbody::Backing>& BodyBacking(Rigidbody& r) { return PhysicsAccess::Of(r); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Layers and bounds

int LayerMask::NameToLayer(std::string_view name) {
  // Unnamed layers are stored as empty strings, so without this test an empty name would return
  // layer 3.
  if (name.empty()) return -1;
  auto& names = LayerNames();
  for (int i = 0; i < kLayerCount; ++i)
    if (names[i] == name) return i;
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  return layer >= 0 && layer < kLayerCount ? LayerNames()[layer] : std::string();
}

void LayerMask::SetLayerName(int layer, std::string_view name) {
  if (layer >= 0 && layer < kLayerCount) LayerNames()[layer] = std::string(name);
}

// Unknown names add nothing. With the default names, "Default" and "UI" give 1 | 32 = 33.
int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  uint32_t mask = 0;
  for (auto n : names)
    if (int l = NameToLayer(n); l >= 0) mask |= 1u << l;
  return static_cast<int>(mask);
}


// These three follow the collider pointer at the time of the call, so a stored hit must not be
// asked after its collider is destroyed.
Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
GameObject* RaycastHit::gameObject() const { return collider ? &collider->gameObject() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? &collider->transform() : nullptr; }

// ---------------------------------------------------------------------------------------------
// Body records

bool BodyRecord::IsStatic() const {
  // A Rigidbody's record is never static, even when the body is kinematic. Of the lone colliders,
  // those that follow a body and character controllers count as moving; the rest are static, and
  // pairs among them are dropped.
  if (body) return false;
  if (!collider || !collider->backing()) return true;
  const auto* b = collider->backing();
  return !b->follows && !b->isController;
}

int BodyRecord::Layer() const {
  // In contacts a whole compound goes by the layer of the body's object, whatever the layers of
  // its children. Queries differ: Accepts reads the collider's own layer.
  if (body) return body->gameObject().layer();
  return collider ? collider->gameObject().layer() : 0;
}

bool BodyRecord::DetectsCollisions() const {
  // A body without solid children holds just an empty shape, so it has nothing to touch with. A
  // collider that follows a body obeys that body's switch.
  if (body) return body->detectCollisions() && !body->backing()->children.empty();
  if (collider && collider->backing() && collider->backing()->follows)
    return collider->backing()->follows->detectCollisions();
  return true;
}

// Turns Bullet's child number into a collider. It works because RebuildCompound adds shapes in the
// order of the children list, so the two indices agree. With no usable index (-1, for example) the
// answer is clear for a single child and null for several.
Collider* BodyRecord::Resolve(int childIndex) const {
  if (collider) return collider;
  if (!body || !body->backing()) return nullptr;
  const auto& kids = body->backing()->children;
  if (childIndex >= 0 && childIndex < static_cast<int>(kids.size())) return kids[childIndex];
  return kids.size() == 1 ? kids[0] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The world

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {
  // Each part is given raw pointers to parts made before it, so the order of making is fixed and
  // all of them must outlive the dynamics world.
  Impl& w = *impl_;
  w.owner = this;
  w.config = std::make_unique<btDefaultCollisionConfiguration>();
  w.dispatcher = std::make_unique<LayerDispatcher>(w.config.get(), &w);
  w.broadphase = std::make_unique<RayBroadphase>();
  w.solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  w.world = std::make_unique<btDiscreteDynamicsWorld>(w.dispatcher.get(), w.broadphase.get(), w.solver.get(),
                                                      w.config.get());
  w.pairFilter = std::make_unique<StaticPairFilter>();
  w.world->getPairCache()->setOverlapFilterCallback(w.pairFilter.get());
  w.world->setGravity(ToBt(w.gravity));
  w.world->setForceUpdateAllAabbs(false);  // static objects update their bounds when moved
}

PhysicsWorld::~PhysicsWorld() {
  // Runs first, while the Bullet world still exists. It also resets the components' backings, so a
  // component destroyed later finds null and does not call into a dead world.
  impl_->RemoveEverything();
  if (gCurrentWorld == this) gCurrentWorld = nullptr;
  // An engine that is gone has already run Shutdown (which cleared installedIn_).
  if (installedIn_ && Engine::Current() == installedIn_) installedIn_->RemoveSystem(this);
  // Bullet objects go in reverse order of making: world first, configuration last.
  impl_->world.reset();
  impl_->pairFilter.reset();
}

// Finds the world that components and queries use: the one given to SetCurrent, else a default
// made on first call. Asking also installs it in the running engine, so a first collider or
// raycast is enough to get physics stepping.
PhysicsWorld& PhysicsWorld::Current() {
  PhysicsWorld* w = gCurrentWorld;
  if (!w) {
    auto& d = DefaultWorld();
    if (!d) d = std::make_unique<PhysicsWorld>();
    w = d.get();
  }
  if (Engine* e = Engine::Current(); e && w->installedIn_ != e) w->InstallInto(*e);
  return *w;
}

// Null goes back to the default world. Components already registered stay where they are, since
// each remembers its own world in its backing.
void PhysicsWorld::SetCurrent(PhysicsWorld* world) { gCurrentWorld = world; }

PhysicsWorld& PhysicsWorld::Install(Engine& engine) {
  PhysicsWorld& w = Current();
  w.InstallInto(engine);
  return w;
}

void PhysicsWorld::InstallInto(Engine& engine) {
  if (installedIn_ == &engine) return;
  // The old engine is touched only if it is still the current one; otherwise the stored pointer
  // may refer to an engine that is gone.
  if (installedIn_ && Engine::Current() == installedIn_) installedIn_->RemoveSystem(this);
  engine.AddSystem(this, kPhysicsSystemOrder);
  installedIn_ = &engine;
}

void PhysicsWorld::Shutdown() {
  // After this the components have no backings, but the Bullet world remains usable. Clearing
  // installedIn_ lets Current install the world in a later engine.
  impl_->RemoveEverything();
  installedIn_ = nullptr;
}

int PhysicsWorld::collisionObjectCount() const { return impl_->world->getNumCollisionObjects(); }

// The order matters: Transforms go into Bullet, wheels and joints act on those poses, then the
// step, then poses come back. Triggers go last because their hooks may move, add or remove
// objects, and by then the body and contact lists are no longer being walked.
void PhysicsWorld::FixedStep(float dt) {
  Impl& w = *impl_;
  w.SyncIn();
  UpdateWheels(w, dt);
  w.DriveJoints();
  // With 0 substeps Bullet takes one step of exactly dt, without its own accumulator or
  // interpolation.
  w.world->stepSimulation(dt, 0);
  w.SyncOut();
  w.UpdateTriggers();
}

bool PhysicsWorld::Impl::ShouldTouch(const BodyRecord* a, const BodyRecord* b) const {
  if (!a || !b) return false;
  if (a->IsStatic() && b->IsStatic()) return false;
  if (!a->DetectsCollisions() || !b->DetectsCollisions()) return false;
  // One lookup is enough because IgnoreLayerCollision writes both directions. Masking with 31
  // keeps the index and the shift in range.
  return ((ignoreMatrix[a->Layer() & 31] >> (b->Layer() & 31)) & 1u) == 0;
}

// Colliders standing alone follow their Transforms; bodies take hand-made moves and kinematic
// targets; drag and the angular speed cap are applied.
void PhysicsWorld::Impl::SyncIn() {
  const float dt = Time::fixedDeltaTime();
  std::vector<Collider*> rescaled;
  for (Collider* c : colliders) {
    auto* bk = c->backing();
    // Compound children, wheels and colliders without a shape have no object of their own; there
    // is nothing to place for them here.
    if (!bk->object) continue;
    const Transform& t = c->transform();
    Vector3 p = t.position(), s = t.lossyScale();
    Quaternion q = t.rotation();
    // Scale is built into the shape, so a new scale means a new shape. That waits until after the
    // loop, because RemoveCollider reorders the list being walked.
    if (glm::length(s - bk->lastScale) > kPoseEpsilon) {
      rescaled.push_back(c);
      continue;
    }
    // The comparison uses the Transform's own pose, while Bullet gets the pose from ColliderPose,
    // which adds the collider's centre.
    if (SamePose(p, q, bk->lastPosition, bk->lastRotation)) continue;
    bk->lastPosition = p;
    bk->lastRotation = q;
    Vector3 sp;
    Quaternion sq;
    ColliderPose(*c, sp, sq);
    bk->object->setWorldTransform(ToBt(sp, sq));
    // Bounds are not refreshed for static objects during a step (see setForceUpdateAllAabbs in the
    // constructor), so a moved one would be missed by pairs and rays without this call.
    world->updateSingleAabb(bk->object.get());
  }
  for (Collider* c : rescaled) {
    RemoveCollider(*c);
    AddCollider(*c);
  }
  for (Rigidbody* rb : bodies) {
    auto* bk = rb->backing();
    btRigidBody* body = bk->body.get();
    const Transform& t = rb->transform();
    Vector3 p = t.position();
    Quaternion q = t.rotation();
    // A target from MovePosition or MoveRotation takes the place of the Transform's pose for this
    // step.
    if (bk->hasMoveTarget) {
      p = bk->movePosition;
      q = bk->moveRotation;
    }
    // Bullet places a body by its centre of mass, the engine by the object's origin. With origin
    // (0,1,0), no rotation and comLocal (0,0.5,0), Bullet gets (0,1.5,0). SyncOut and position()
    // reverse this.
    btTransform frame = ToBt(p + q * bk->comLocal, q);
    // Kinematic bodies are placed in each step, moved or not. Their move target stays set, because
    // SyncOut uses it to decide whether to write the Transform.
    if (rb->isKinematic()) {
      body->setWorldTransform(frame);  // Bullet derives the push velocity from the previous pose
      continue;
    }
    // For a dynamic body this is a teleport: velocity is kept, and the interpolation pose is set
    // too so that no motion is read from the jump. Waking it lets a sleeping body react to its new
    // place.
    if (bk->hasMoveTarget || !SamePose(p, q, bk->lastPosition, bk->lastRotation)) {
      body->setWorldTransform(frame);
      body->setInterpolationWorldTransform(frame);
      body->activate(true);
      bk->lastPosition = p;
      bk->lastRotation = q;
      bk->hasMoveTarget = false;
    }
    // Worked out again in each step because the conversion depends on the fixed time step, which
    // may change.
    body->setDamping(BulletDamping(rb->drag(), dt), BulletDamping(rb->angularDrag(), dt));
    btVector3 w = body->getAngularVelocity();
    // Scales the whole vector, so the spin axis is kept and just the speed is capped.
    if (float len = w.length(); len > rb->maxAngularVelocity() && len > 0)
      body->setAngularVelocity(w * (rb->maxAngularVelocity() / len));
  }
}

// Moving bodies write their poses, parents before children so a child's world pose is final.
void PhysicsWorld::Impl::SyncOut() {
  std::vector<std::pair<int, Rigidbody*>> moved;
  for (Rigidbody* rb : bodies) {
    auto* bk = rb->backing();
    // For a kinematic body the Transform is the source, so it is written just when a move target
    // was set. Sleeping dynamic bodies have not moved and are skipped.
    if (rb->isKinematic() ? bk->hasMoveTarget : bk->body->isActive()) moved.emplace_back(Depth(rb->transform()), rb);
  }
  std::sort(moved.begin(), moved.end(), [](auto& a, auto& b) { return a.first < b.first; });
  for (auto& [depth, rb] : moved) {
    auto* bk = rb->backing();
    const btTransform& f = bk->body->getWorldTransform();
    Quaternion q = FromBt(f.getRotation());
    // Goes back from Bullet's centre of mass to the object's origin, the reverse of the frame made
    // in SyncIn.
    rb->transform().SetPositionAndRotation(FromBt(f.getOrigin()) - q * bk->comLocal, q);
    bk->hasMoveTarget = false;
  }
  // Read back from the Transforms, not from Bullet: a pose stored relative to a parent can come
  // back slightly rounded, and SyncIn must not take that difference for a move by hand.
  for (auto& [depth, rb] : moved) {
    rb->backing()->lastPosition = rb->transform().position();
    rb->backing()->lastRotation = rb->transform().rotation();
  }
}

// Trigger contacts from this step's manifolds, compared with the last step's.
void PhysicsWorld::Impl::UpdateTriggers() {
  // Keyed by the two instance IDs, trigger first, so the many contact points of one pair collapse
  // into one entry.
  std::map<std::pair<int, int>, TriggerPair> now;
  auto add = [&](Collider* trigger, Collider* other) {
    if (!trigger || !other || trigger == other) return;
    int a = trigger->GetInstanceID(), b = other->GetInstanceID();
    if (other->isTrigger() && b < a) {  // two triggers: one entry per pair
      std::swap(trigger, other);
      std::swap(a, b);
    }
    now.try_emplace({a, b}, TriggerPair{Ref<Collider>(trigger), Ref<Collider>(other)});
  };
  const int n = dispatcher->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    const BodyRecord* ra = RecordOf(m->getBody0());
    const BodyRecord* rb = RecordOf(m->getBody1());
    if (!ra || !rb) continue;
    // Triggers are kept out of compounds by IsSolidChildKind, so a body's record (no collider) can
    // be passed over as a trigger.
    bool aTrig = ra->collider && ra->collider->isTrigger(), bTrig = rb->collider && rb->collider->isTrigger();
    if (!aTrig && !bTrig) continue;
    for (int k = 0; k < m->getNumContacts(); ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      // Bullet keeps contact points for shapes that are merely close; a negative distance means
      // real overlap.
      if (pt.getDistance() >= 0) continue;
      // Resolved per point, since one manifold with a compound body can involve several of its
      // children.
      Collider* ca = ra->Resolve(pt.m_index0);
      Collider* cb = rb->Resolve(pt.m_index1);
      if (aTrig) add(ca, cb);
      else add(cb, ca);
    }
  }
  // A pair new in this step has entered, a pair missing from it has exited. Exits are dropped when
  // either collider is already destroyed.
  std::vector<TriggerPair> entered, exited;
  for (auto& [key, pair] : now)
    if (!triggerPairs.count(key)) entered.push_back(pair);
  for (auto& [key, pair] : triggerPairs)
    if (!now.count(key) && pair.trigger.get() && pair.other.get()) exited.push_back(pair);
  // Stored before any hook runs: a hook that disables a collider reaches RemoveCollider, which
  // erases from triggerPairs. The entered and exited lists are separate copies and stay valid
  // meanwhile. Exits are delivered before entries.
  triggerPairs = std::move(now);
  for (auto& p : exited) DeliverTrigger(p, false);
  for (auto& p : entered) DeliverTrigger(p, true);
}

// ---------------------------------------------------------------------------------------------
// Shapes

void ColliderPose(const Collider& c, Vector3& position, Quaternion& rotation) {
  const Transform& t = c.transform();
  Vector3 center{0, 0, 0};
  if (auto* b = dynamic_cast<const BoxCollider*>(&c)) center = b->center();
  else if (auto* s = dynamic_cast<const SphereCollider*>(&c)) center = s->center();
  else if (auto* k = dynamic_cast<const CapsuleCollider*>(&c)) center = k->center();
  // The controller's centre is added unturned and unscaled, in keeping with its upright capsule.
  // For the other kinds TransformPoint applies the object's rotation and scale to the centre.
  if (auto* cc = dynamic_cast<const CharacterController*>(&c)) {
    position = t.position() + cc->center();
    rotation = Quat::identity;  // always upright
    return;
  }
  position = center == Vector3(0) ? t.position() : t.TransformPoint(center);
  rotation = t.rotation();
}

std::unique_ptr<btCollisionShape> BuildShape(Collider& c, const Vector3& scaleIn,
                                             std::unique_ptr<btTriangleIndexVertexArray>& meshData) {
  // Mirrored (negative) scales are taken by size. A null result means the collider has nothing to
  // collide with; AddCollider then keeps it registered without a Bullet object.
  const Vector3 s = glm::abs(scaleIn);
  if (auto* b = dynamic_cast<BoxCollider*>(&c)) {
    Vector3 h = glm::max(glm::abs(b->size()) * s * 0.5f, Vector3(kMinHalfExtent));
    auto shape = std::make_unique<btBoxShape>(ToBt(h));
    // Bullet's usual margin of 0.04 would exceed a thin box. With a smallest half extent of 0.01
    // the margin becomes 0.005.
    shape->setMargin(std::min(0.04f, 0.5f * std::min({h.x, h.y, h.z})));
    return shape;
  }
  if (auto* sp = dynamic_cast<SphereCollider*>(&c))
    return std::make_unique<btSphereShape>(std::max(kMinHalfExtent, sp->radius() * std::max({s.x, s.y, s.z})));
  if (auto* k = dynamic_cast<CapsuleCollider*>(&c)) {
    // Direction 0, 1 or 2 is x, y or z. Height spans the caps, but Bullet wants the straight part:
    // height 2 and radius 0.5 leave 1. If the height is under the diameter the result is 0, which
    // is a sphere.
    int axis = k->direction();
    float along = s[axis], across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
    float r = std::max(kMinHalfExtent, k->radius() * across);
    float cyl = std::max(0.0f, k->height() * along - 2 * r);
    if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cyl);
    if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cyl);
    return std::make_unique<btCapsuleShape>(r, cyl);
  }
  if (auto* cc = dynamic_cast<CharacterController*>(&c)) {
    // Unlike the plain capsule the axis is fixed to y, so radius follows x and z and height
    // follows y.
    float r = std::max(kMinHalfExtent, cc->radius() * std::max(s.x, s.z));
    return std::make_unique<btCapsuleShape>(r, std::max(0.0f, cc->height() * s.y - 2 * r));
  }
  if (auto* v = dynamic_cast<VoxelCollider*>(&c)) return BuildVoxelShape(*v);
  if (auto* m = dynamic_cast<MeshCollider*>(&c)) {
    if (m->triangleCount() == 0) return nullptr;
    // Bullet reads the collider's own arrays; SetMesh takes the shape out before changing them.
    auto& verts = const_cast<std::vector<Vector3>&>(m->vertices());
    auto& idx = const_cast<std::vector<uint32_t>&>(m->indices());
    // The array object holds pointers into the collider's vectors, and the mesh shape points at
    // the array object. It is returned through meshData so that the backing keeps it alive as long
    // as the shape.
    meshData = std::make_unique<btTriangleIndexVertexArray>(
        m->triangleCount(), reinterpret_cast<int*>(idx.data()), 3 * static_cast<int>(sizeof(uint32_t)),
        static_cast<int>(verts.size()), &verts[0].x, static_cast<int>(sizeof(Vector3)));
    auto shape = std::make_unique<btBvhTriangleMeshShape>(meshData.get(), true, true);
    // Setting a scale makes Bullet build the triangle tree again, so it is left out when the scale
    // is practically 1.
    if (glm::length(s - Vector3(1)) > kPoseEpsilon) shape->setLocalScaling(ToBt(s));
    return shape;
  }
  return nullptr;  // wheels: rays, no shape
}

// ---------------------------------------------------------------------------------------------
// Registration

void PhysicsWorld::Impl::AddCollider(Collider& c) {
  auto& bk = ColliderBacking(c);
  // A collider that already has a backing is in some world; adding it twice does nothing.
  if (bk) return;
  bk = std::make_unique<Collider::Backing>();
  bk->world = owner;
  bk->record.collider = &c;
  // The slot must equal the collider's index in the list, as SwapRemove relies on it.
  bk->slot = colliders.size();
  colliders.push_back(&c);
  bk->isController = dynamic_cast<CharacterController*>(&c) != nullptr;
  // Wheels work by rays, so they get a backing and an entry in the list but no shape and no
  // collision object.
  if (auto* wheel = dynamic_cast<WheelCollider*>(&c)) {
    bk->isWheel = true;
    bk->follows = NearestBody(c, owner);
    AddWheel(*wheel);
    return;
  }
  const Transform& t = c.transform();
  bk->lastPosition = t.position();
  bk->lastRotation = t.rotation();
  bk->lastScale = t.lossyScale();
  bk->shape = BuildShape(c, bk->lastScale, bk->meshData);
  // The collider stays in the list without an object, for instance a mesh with no triangles. A
  // later ShapeChanged or SetMesh removes it and adds it again.
  if (!bk->shape) return;
  Rigidbody* rb = NearestBody(c, owner);
  // Solid primitive colliders below a body become part of its compound. They have no object of
  // their own and move, collide and weigh in with the body.
  if (rb && IsSolidChildKind(c)) {
    bk->compoundOwner = rb;
    rb->backing()->children.push_back(&c);
    RebuildCompound(*rb);
    return;
  }
  // What remains gets its own object. Under a body it records whom it follows; SyncIn then moves
  // it with its Transform, and attachedRigidbody reports that body.
  bk->follows = rb;
  bk->object = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *bk->object;
  o.setCollisionShape(bk->shape.get());
  Vector3 sp;
  Quaternion sq;
  ColliderPose(c, sp, sq);
  o.setWorldTransform(ToBt(sp, sq));
  // RecordOf finds its way from a Bullet object back to the component through this pointer, so the
  // record must stay at one address while the object exists.
  o.setUserPointer(&bk->record);
  o.setFriction(kDefaultFriction);
  int flags = 0;
  // Triggers still produce contact points, which UpdateTriggers reads, but the solver does not
  // push anything apart for them.
  if (c.isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  // Moved from outside, so Bullet treats it as kinematic, and it must not fall asleep or its
  // contacts would stop updating.
  if (bk->isController || rb) {
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    o.setActivationState(DISABLE_DEACTIVATION);
  } else {
    flags |= btCollisionObject::CF_STATIC_OBJECT;
  }
  o.setCollisionFlags(flags);
  // Bullet's own groups let everything through. Layers are decided in ShouldTouch for contacts and
  // in Accepts for queries.
  world->addCollisionObject(&o, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  if (auto* voxels = dynamic_cast<VoxelCollider*>(&c)) RegisterVoxel(*this, *voxels);
}

void PhysicsWorld::Impl::RemoveCollider(Collider& c) {
  auto& bk = ColliderBacking(c);
  // A collider of another world, or one already removed, is left alone, so repeated calls from
  // OnDisable, OnDestroy and the destructor do no harm.
  if (!bk || bk->world != owner) return;
  if (bk->isWheel) RemoveWheel(c);
  if (bk->isVoxel) UnregisterVoxel(*this, static_cast<VoxelCollider&>(c));
  if (bk->object) {
    // Must come before the removal: WakeAround reads the object's bounds from the broadphase, and
    // they are gone afterwards.
    WakeAround(*bk->object);
    world->removeCollisionObject(bk->object.get());
  }
  if (Rigidbody* rb = bk->compoundOwner) {
    // The erase keeps the order of the other children, and the rebuild then numbers the compound
    // the same way.
    auto& kids = rb->backing()->children;
    kids.erase(std::remove(kids.begin(), kids.end(), &c), kids.end());
    bk->compoundOwner = nullptr;
    RebuildCompound(*rb);  // before the child's shape is freed
  }
  const int id = c.GetInstanceID();
  // Pairs vanish without an exit hook. If the collider is added again and still overlaps, the next
  // step reports a fresh entry.
  std::erase_if(triggerPairs, [id](auto& e) { return e.first.first == id || e.first.second == id; });
  // The slot lives in the backing, so the list must be mended before the backing is reset.
  SwapRemove<Collider>(colliders, &c, bk->slot, &Collider::Backing::slot, &ColliderBacking);
  bk.reset();
}

void PhysicsWorld::Impl::AddBody(Rigidbody& rb) {
  auto& bk = BodyBacking(rb);
  if (bk) return;
  bk = std::make_unique<Rigidbody::Backing>();
  bk->world = owner;
  bk->record.body = &rb;
  bk->slot = bodies.size();
  bodies.push_back(&rb);
  // Stands in whenever the body has no solid colliders, because a Bullet body needs some shape.
  bk->emptyShape = std::make_unique<btEmptyShape>();
  bk->lastPosition = rb.transform().position();
  bk->lastRotation = rb.transform().rotation();
  // Creates the Bullet body and puts it into the world, here still without children; the
  // velocities can be set only after it.
  RebuildCompound(rb);
  // The velocities kept by the component: set while it was out of the world, or saved by
  // RemoveBody when it was last disabled.
  bk->body->setLinearVelocity(ToBt(PhysicsAccess::StoredVelocity(rb)));
  bk->body->setAngularVelocity(ToBt(PhysicsAccess::StoredAngularVelocity(rb)));
  // Colliders below that now belong to this body move over to it.
  for (Collider* c : rb.gameObject().GetComponentsInChildren<Collider>(true)) {
    // Colliders enabled earlier stand alone or belong to a body further up. Removing and adding
    // them lets AddCollider choose again with this body in place; those already attached to it are
    // skipped.
    if (!c->backing() || c->backing()->world != owner || NearestBody(*c, owner) != &rb) continue;
    if (c->backing()->compoundOwner == &rb || c->backing()->follows == &rb) continue;
    RemoveCollider(*c);
    AddCollider(*c);
  }
}

void PhysicsWorld::Impl::RemoveBody(Rigidbody& rb) {
  auto& bk = BodyBacking(rb);
  if (!bk || bk->world != owner) return;
  // Saved so that disabling and enabling a body keeps its motion.
  PhysicsAccess::StoredVelocity(rb) = FromBt(bk->body->getLinearVelocity());
  PhysicsAccess::StoredAngularVelocity(rb) = FromBt(bk->body->getAngularVelocity());
  // Joints refer to the Bullet body, so their constraints must go before it does.
  DropConstraintsOf(bk->body.get());
  WakeAround(*bk->body);
  world->removeRigidBody(bk->body.get());
  // A copy is needed, as the children list is cleared below and the calls at the end change the
  // world's lists. Colliders that merely follow the body are included.
  std::vector<Collider*> affected = bk->children;
  for (Collider* c : colliders)
    if (c->backing()->follows == &rb) affected.push_back(c);
  // With the owner cleared, RemoveCollider does not try to rebuild the compound of a body that no
  // longer has a backing.
  for (Collider* c : bk->children) c->backing()->compoundOwner = nullptr;
  bk->children.clear();
  SwapRemove<Rigidbody>(bodies, &rb, bk->slot, &Rigidbody::Backing::slot, &BodyBacking);
  bk->body.reset();  // before the compound it uses
  bk.reset();
  // They stand alone (or join a body further up) unless they are going away too.
  for (Collider* c : affected) {
    RemoveCollider(*c);
    if (c->isActiveAndEnabled() && !c->gameObject().destroyRequested()) AddCollider(*c);
  }
}

// The compound is remade from the children list: centre of mass, child poses, mass and inertia.
void PhysicsWorld::Impl::RebuildCompound(Rigidbody& rb) {
  auto* bk = rb.backing();
  // Shape, mass and flags are about to change and Bullet files a body by them when it is added, so
  // the body leaves the world first and is added again at the end. Sleeping neighbours are woken
  // because their support may change.
  if (bk->body && bk->body->isInWorld()) {
    WakeAround(*bk->body);
    world->removeRigidBody(bk->body.get());
  }
  const Transform& t = rb.transform();
  const Vector3 p = t.position();
  const Quaternion q = t.rotation(), qi = Quat::Inverse(q);

  std::vector<btTransform> rel;
  Vector3 weighted{0, 0, 0};
  float volume = 0;
  for (Collider* c : bk->children) {
    Vector3 cp;
    Quaternion cq;
    ColliderPose(*c, cp, cq);
    // Child poses relative to the body's origin, without scale: the child shapes were already
    // built at their world scale.
    rel.push_back(ToBt(qi * (cp - p), qi * cq));
    float v = Volume(c->backing()->shape.get());
    // A volume-weighted mean. Volumes 1 at x = 0 and 3 at x = 2 give (0 + 6) / 4 = 1.5. A custom
    // centre replaces it, and a body without volume uses its origin.
    weighted += qi * (cp - p) * v;
    volume += v;
  }
  bk->comLocal = PhysicsAccess::CustomCenterOfMass(rb) ? rb.centerOfMass() : (volume > 0 ? weighted / volume : Vector3(0));

  auto compound = std::make_unique<btCompoundShape>(false, static_cast<int>(bk->children.size()));
  for (size_t i = 0; i < bk->children.size(); ++i) {
    btTransform local = rel[i];
    // Bullet takes the compound's origin as the centre of mass, so all children are shifted by it.
    // Their order must stay that of the children list, since Resolve and bounds() index by it.
    local.setOrigin(local.getOrigin() - ToBt(bk->comLocal));
    compound->addChildShape(local, bk->children[i]->backing()->shape.get());
  }
  btCollisionShape* shape = bk->children.empty() ? bk->emptyShape.get() : compound.get();
  btTransform frame = ToBt(p + q * bk->comLocal, q);
  if (!bk->body) {
    // Mass 1 is provisional; ApplyBodySettings sets the real one. There is no motion state because
    // SyncOut reads the body's world transform directly.
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, shape);
    info.m_friction = kDefaultFriction;
    info.m_linearSleepingThreshold = kLinearSleepThreshold;
    info.m_angularSleepingThreshold = kAngularSleepThreshold;
    bk->body = std::make_unique<btRigidBody>(info);
    bk->body->setUserPointer(&bk->record);
  }
  // The new shape goes in before the move below frees the old compound, so the body does not point
  // at a freed shape.
  bk->body->setCollisionShape(shape);
  bk->compound = std::move(compound);
  bk->body->setWorldTransform(frame);
  bk->body->setInterpolationWorldTransform(frame);
  // Recorded so that the next SyncIn does not take this placement for a move by hand.
  bk->lastPosition = p;
  bk->lastRotation = q;
  // Must precede addRigidBody, which looks at the body's flags to file it and to decide whether it
  // receives the world's gravity.
  ApplyBodySettings(rb);
  world->addRigidBody(bk->body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  if (!rb.useGravity()) bk->body->setGravity(btVector3(0, 0, 0));
}

// Mass, inertia, flags, gravity, damping and axis locks from the component's settings.
void PhysicsWorld::Impl::ApplyBodySettings(Rigidbody& rb) {
  auto* bk = rb.backing();
  btRigidBody& body = *bk->body;
  // Clears just the two flags decided here and keeps the rest.
  int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT |
                                           btCollisionObject::CF_NO_CONTACT_RESPONSE);
  // An empty body still moves under forces and gravity but pushes nothing.
  if (bk->children.empty()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  btVector3 inertia(0, 0, 0);
  // Bullet reads mass 0 as immovable, so a dynamic body gets a tiny minimum.
  float mass = std::max(1e-4f, rb.mass());
  if (rb.isKinematic()) {
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    mass = 0;
    body.setActivationState(DISABLE_DEACTIVATION);
  } else {
    if (bk->children.empty()) {
      // Inertia of a solid sphere, 2/5 m r²: mass 10 and radius 0.5 give 1. Without any inertia,
      // torque could not turn the body.
      float i = 0.4f * mass * kEmptyBodyRadius * kEmptyBodyRadius;
      inertia = btVector3(i, i, i);
    } else {
      bk->compound->calculateLocalInertia(mass, inertia);
    }
    // setActivationState cannot leave DISABLE_DEACTIVATION, so a body that was kinematic needs the
    // forced call before it can sleep again.
    if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
  }
  body.setCollisionFlags(flags);
  // After the flags, because Bullet sets its static flag for mass 0 and clears it for other
  // masses. Gravity comes later still, as Bullet stores it multiplied by the mass.
  body.setMassProps(mass, inertia);
  body.updateInertiaTensor();
  int bodyFlags = body.getFlags();
  // The flag stops the world from handing its gravity to this body, both when it is added and when
  // the world's gravity changes.
  if (rb.useGravity()) bodyFlags &= ~BT_DISABLE_WORLD_GRAVITY;
  else bodyFlags |= BT_DISABLE_WORLD_GRAVITY;
  body.setFlags(bodyFlags);
  body.setGravity(rb.useGravity() ? ToBt(gravity) : btVector3(0, 0, 0));
  const float dt = Time::fixedDeltaTime();
  body.setDamping(BulletDamping(rb.drag(), dt), BulletDamping(rb.angularDrag(), dt));
  auto c = rb.constraints();
  using RC = RigidbodyConstraints;
  // A factor of 0 cancels motion along, or turning about, that world axis; 1 leaves it free.
  body.setLinearFactor(btVector3(HasFlag(c, RC::FreezePositionX) ? 0 : 1, HasFlag(c, RC::FreezePositionY) ? 0 : 1,
                                 HasFlag(c, RC::FreezePositionZ) ? 0 : 1));
  body.setAngularFactor(btVector3(HasFlag(c, RC::FreezeRotationX) ? 0 : 1, HasFlag(c, RC::FreezeRotationY) ? 0 : 1,
                                  HasFlag(c, RC::FreezeRotationZ) ? 0 : 1));
}

namespace {
struct WakeBodies : btBroadphaseAabbCallback {
  bool process(const btBroadphaseProxy* p) override {
    auto* b = btRigidBody::upcast(static_cast<btCollisionObject*>(p->m_clientObject));
    // Waking applies to dynamic bodies alone. Returning true lets the broadphase go on to the next
    // object.
    if (b && !b->isStaticOrKinematicObject()) b->activate(true);
    return true;
  }
};
}  // namespace

// A sleeping body does not notice that its support is gone and would hang in the air, so callers
// run this before taking an object away or changing it.
void PhysicsWorld::Impl::WakeAround(const btCollisionObject& o) {
  // No broadphase handle means the object is not in the world and has no bounds to search.
  if (!o.getBroadphaseHandle()) return;
  btVector3 lo = o.getBroadphaseHandle()->m_aabbMin, hi = o.getBroadphaseHandle()->m_aabbMax;
  // Widens the search by 0.1 so that bodies resting against the object, not just overlapping it,
  // are found.
  const btVector3 margin(0.1f, 0.1f, 0.1f);
  WakeBodies cb;
  broadphase->aabbTest(lo - margin, hi + margin, cb);
}

void PhysicsWorld::Impl::RemoveEverything() {
  // Goes in two passes: first everything leaves the Bullet world, then it is freed. Constraints
  // leave before the bodies they join. RemoveCollider is not used, as it would rebuild compounds
  // on the way.
  for (ConfigurableJoint* j : joints) {
    auto* bk = j->backing();
    if (bk->constraint) world->removeConstraint(bk->constraint.get());
  }
  for (Rigidbody* rb : bodies) world->removeRigidBody(rb->backing()->body.get());
  for (Collider* c : colliders)
    if (c->backing()->object) world->removeCollisionObject(c->backing()->object.get());
  // Constraints, then compounds, then the child shapes they point at.
  for (ConfigurableJoint* j : joints) PhysicsAccess::Of(*j).reset();
  for (Rigidbody* rb : bodies) {
    auto& bk = BodyBacking(*rb);
    bk->body.reset();
    bk.reset();
  }
  // With the backings gone, later OnDisable calls and destructors find nothing to remove.
  for (Collider* c : colliders) ColliderBacking(*c).reset();
  joints.clear();
  bodies.clear();
  colliders.clear();
  wheels.clear();
  voxelGrids.clear();
  triggerPairs.clear();
}

// ---------------------------------------------------------------------------------------------
// Queries

bool ProxyPasses(const PhysicsWorld::Impl& w, const PhysicsWorld::Impl::Filter& f, btBroadphaseProxy* proxy) {
  auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  // A coarse test before any exact shape test. For a body it checks just what holds for all its
  // children; layer and trigger are left to Accepts, since children can be on different layers.
  if (o == f.ignoreObject) return false;
  const BodyRecord* r = RecordOf(o);
  if (!r) return false;
  if (r->body) return r->body != f.ignoreBody && r->body->detectCollisions();
  return w.Accepts(r->collider, f);
}

bool PhysicsWorld::Impl::Accepts(const Collider* c, const Filter& f) const {
  if (!c) return false;
  if (c->isTrigger() && !f.hitTriggers) return false;
  // Read as unsigned, so a mask of -1 has all bits set and the shift brings in zeros.
  if (((static_cast<uint32_t>(f.layerMask) >> (c->gameObject().layer() & 31)) & 1u) == 0) return false;
  const Rigidbody* rb = c->attachedRigidbody();
  // Ignoring a body ignores the colliders that belong to it, whether in its compound or following
  // it.
  if (rb && (rb == f.ignoreBody || !rb->detectCollisions())) return false;
  return true;
}

namespace {

// Bullet uses one field for two things: the child number in a compound, the triangle number in a
// mesh. Plain shapes send no info, hence -1.
int ChildIndex(const btCollisionWorld::LocalShapeInfo* info) { return info ? info->m_triangleIndex : -1; }

btVector3 WorldNormal(const btCollisionObject* o, const btVector3& n, bool inWorld) {
  return inWorld ? n : o->getWorldTransform().getBasis() * n;
}

// Keeps the nearest accepted hit. The fraction it returns tells Bullet how far the ray still has
// to look, so later shapes beyond that point can be skipped.
struct ClosestRay : btCollisionWorld::RayResultCallback {
  ClosestRay(const PhysicsWorld::Impl& w, const PhysicsWorld::Impl::Filter& f) : world(w), filter(f) {}
  const PhysicsWorld::Impl& world;
  const PhysicsWorld::Impl::Filter& filter;
  Collider* collider = nullptr;
  btVector3 normal{0, 0, 0};
  int triangle = -1;

  bool needsCollision(btBroadphaseProxy* p) const override { return ProxyPasses(world, filter, p); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool inWorld) override {
    const BodyRecord* rec = RecordOf(r.m_collisionObject);
    int idx = ChildIndex(r.m_localShapeInfo);
    Collider* c = rec->Resolve(idx);
    // Returning the old fraction ignores the hit: a refused collider must not shorten the ray, or
    // it would hide what lies behind it.
    if (r.m_hitFraction >= m_closestHitFraction || !world.Accepts(c, filter)) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    normal = WorldNormal(r.m_collisionObject, r.m_hitNormalLocal, inWorld);
    collider = c;
    // A triangle number is reported just for a collider with its own object; for a body the index
    // meant the child.
    triangle = rec->collider ? idx : -1;
    return r.m_hitFraction;
  }
};

// Every collider's nearest hit.
struct AllRays : btCollisionWorld::RayResultCallback {
  AllRays(const PhysicsWorld::Impl& w, const PhysicsWorld::Impl::Filter& f) : world(w), filter(f) {}
  const PhysicsWorld::Impl& world;
  const PhysicsWorld::Impl::Filter& filter;
  struct Entry {
    float fraction;
    btVector3 normal;
    int triangle;
  };
  // Keyed by address, so the order has no meaning and the caller sorts by distance.
  std::map<Collider*, Entry> hits;

  bool needsCollision(btBroadphaseProxy* p) const override { return ProxyPasses(world, filter, p); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool inWorld) override {
    const BodyRecord* rec = RecordOf(r.m_collisionObject);
    int idx = ChildIndex(r.m_localShapeInfo);
    Collider* c = rec->Resolve(idx);
    // The fraction returned stays at its starting value throughout, so the ray is not cut short
    // and reaches the colliders behind the first.
    if (!world.Accepts(c, filter)) return m_closestHitFraction;
    auto it = hits.find(c);
    if (it == hits.end() || r.m_hitFraction < it->second.fraction)
      hits[c] = {r.m_hitFraction, WorldNormal(r.m_collisionObject, r.m_hitNormalLocal, inWorld),
                 rec->collider ? idx : -1};
    m_collisionObject = r.m_collisionObject;  // marks "has hit"
    return m_closestHitFraction;
  }
};

// Serves both kinds of sweep: collectAll keeps the nearest hit per collider and lets the sweep run
// its full length, otherwise just the closest is kept and the sweep shortens.
struct SweepHits : btCollisionWorld::ConvexResultCallback {
  SweepHits(const PhysicsWorld::Impl& w, const PhysicsWorld::Impl::Filter& f, bool all, bool skipStart)
      : world(w), filter(f), collectAll(all), skipStartOverlap(skipStart) {}
  const PhysicsWorld::Impl& world;
  const PhysicsWorld::Impl::Filter& filter;
  bool collectAll, skipStartOverlap;
  struct Entry {
    float fraction;
    btVector3 point, normal;
  };
  std::map<Collider*, Entry> hits;
  Collider* closest = nullptr;
  Entry best{1, {0, 0, 0}, {0, 0, 0}};

  bool needsCollision(btBroadphaseProxy* p) const override { return ProxyPasses(world, filter, p); }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool inWorld) override {
    const BodyRecord* rec = RecordOf(r.m_hitCollisionObject);
    Collider* c = rec ? rec->Resolve(ChildIndex(r.m_localShapeInfo)) : nullptr;
    if (!world.Accepts(c, filter)) return m_closestHitFraction;
    // Shapes already touching at the start report fraction 0. The public casts skip them;
    // SweepClosest does not.
    if (skipStartOverlap && r.m_hitFraction <= 0) return m_closestHitFraction;
    // The point is passed on as a world position, whatever its field name says; only the normal
    // may need turning into world space.
    Entry e{r.m_hitFraction, r.m_hitPointLocal, WorldNormal(r.m_hitCollisionObject, r.m_hitNormalLocal, inWorld)};
    if (collectAll) {
      auto it = hits.find(c);
      if (it == hits.end() || e.fraction < it->second.fraction) hits[c] = e;
      return m_closestHitFraction;
    }
    // The check on closest lets a first hit through even at fraction 1, the very end of the sweep.
    if (e.fraction >= m_closestHitFraction && closest) return m_closestHitFraction;
    m_closestHitFraction = e.fraction;
    best = e;
    closest = c;
    return e.fraction;
  }
};

struct OverlapHits : btCollisionWorld::ContactResultCallback {
  OverlapHits(const PhysicsWorld::Impl& w, const PhysicsWorld::Impl::Filter& f, const btCollisionObject* probe)
      : world(w), filter(f), self(probe) {}
  const PhysicsWorld::Impl& world;
  const PhysicsWorld::Impl::Filter& filter;
  const btCollisionObject* self;
  std::vector<Collider*> found;
  std::set<Collider*> seen;

  bool needsCollision(btBroadphaseProxy* p) const override { return ProxyPasses(world, filter, p); }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                           const btCollisionObjectWrapper* w1, int, int i1) override {
    // Bullet also reports near misses with a positive distance; touching exactly counts as
    // overlap.
    if (cp.getDistance() > 0) return 0;
    // Bullet may pass the probe on either side, so the other side's record and child index must be
    // picked together.
    bool firstIsProbe = w0->getCollisionObject() == self;
    const BodyRecord* rec = RecordOf(firstIsProbe ? w1->getCollisionObject() : w0->getCollisionObject());
    Collider* c = rec ? rec->Resolve(firstIsProbe ? i1 : i0) : nullptr;
    // The set rejects repeats, as one collider can give several contact points; the vector keeps
    // the order of discovery.
    if (world.Accepts(c, filter) && seen.insert(c).second) found.push_back(c);
    return 0;
  }
};

RaycastHit MakeHit(Collider* c, const btVector3& point, const btVector3& normal, float distance, int triangle) {
  RaycastHit h;
  h.collider = c;
  h.point = FromBt(point);
  // A zero normal is passed on unchanged, since normalising it would divide by zero.
  h.normal = FromBt(normal.length2() > 0 ? normal.normalized() : normal);
  h.distance = distance;
  h.triangleIndex = triangle;
  return h;
}

PhysicsWorld::Impl::Filter MakeFilter(int mask, QueryTriggerInteraction q, const PhysicsWorld::Impl& w) {
  PhysicsWorld::Impl::Filter f;
  f.layerMask = mask;
  // UseGlobal defers to the world's switch; the other two settings override it.
  f.hitTriggers = q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && w.queriesHitTriggers);
  return f;
}

bool RayInputs(const Vector3& dir, float maxDistance, Vector3& unit, float& dist) {
  float len = glm::length(dir);
  // The comparisons are negated so that NaN fails them too. An infinite distance passes and is cut
  // to kMaxQueryDistance.
  if (!(len > 1e-12f) || !(maxDistance > 0) || std::isnan(maxDistance)) return false;
  unit = dir / len;
  dist = std::min(maxDistance, kMaxQueryDistance);
  return true;
}

}  // namespace

// The voxel grids first; Bullet then looks only as far as their hit, for anything nearer.
bool PhysicsWorld::Impl::RayClosest(const Vector3& from, const Vector3& to, const Filter& f, RaycastHit& hit) const {
  const float length = glm::length(to - from);
  if (!(length > 0)) return false;
  const Vector3 dir = (to - from) / length;
  RaycastHit voxelHit;
  const bool onVoxel = !voxelGrids.empty() && VoxelRayClosest(*this, from, dir, length, f, voxelHit);
  // A voxel hit at 10 m on a 100 m ray makes Bullet search just 10.001 m.
  const float reach = onVoxel ? std::min(length, voxelHit.distance + kVoxelTieSlack) : length;
  ClosestRay cb(*this, f);
  btVector3 a = ToBt(from), b = ToBt(from + dir * reach);
  broadphase->RayTestObjects(a, b, cb);
  const float frac = cb.m_closestHitFraction;
  // The fraction refers to the shortened ray, so distance is reach * frac, not length * frac.
  // Bullet's hit must be strictly nearer; on a tie the voxel wins.
  if (cb.collider && (!onVoxel || reach * frac < voxelHit.distance)) {
    hit = MakeHit(cb.collider, a.lerp(b, frac), cb.normal, reach * frac, cb.triangle);
    return true;
  }
  // The caller's hit is written only when something was found.
  if (onVoxel) hit = voxelHit;
  return onVoxel;
}

bool PhysicsWorld::Impl::SweepClosest(const btConvexShape& shape, const btTransform& from, const btTransform& to,
                                      const Filter& f, RaycastHit& hit, float& fraction) const {
  // Keeps hits at the very start (last argument false), so a shape that already touches something
  // gets fraction 0 back. The outputs are left as they were when nothing is hit.
  SweepHits cb(*this, f, false, false);
  world->convexSweepTest(&shape, from, to, cb, 0);
  if (!cb.closest) return false;
  fraction = cb.best.fraction;
  float dist = (to.getOrigin() - from.getOrigin()).length() * fraction;
  hit = MakeHit(cb.closest, cb.best.point, cb.best.normal, dist, -1);
  return true;
}

Vector3 Physics::gravity() { return PhysicsWorld::Current().impl().gravity; }

void Physics::SetGravity(const Vector3& g) {
  auto& w = PhysicsWorld::Current().impl();
  // Kept beside Bullet's copy because ApplyBodySettings hands it to bodies whose settings change
  // later.
  w.gravity = g;
  w.world->setGravity(ToBt(g));  // bodies without gravity keep their own zero
}

bool Physics::queriesHitTriggers() { return PhysicsWorld::Current().impl().queriesHitTriggers; }
void Physics::SetQueriesHitTriggers(bool hit) { PhysicsWorld::Current().impl().queriesHitTriggers = hit; }

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) return;
  auto& m = PhysicsWorld::Current().impl().ignoreMatrix;
  if (ignore) {
    // Written both ways so that ShouldTouch may look up either order. Ignoring 4 and 5 sets bit 5
    // in row 4 and bit 4 in row 5. Queries do not consult this table.
    m[a] |= 1u << b;
    m[b] |= 1u << a;
  } else {
    m[a] &= ~(1u << b);
    m[b] &= ~(1u << a);
  }
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
  if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) return false;
  return (PhysicsWorld::Current().impl().ignoreMatrix[a] >> b) & 1u;
}

// Transforms normally reach Bullet at the next step. Call this after moving objects by hand when a
// query in the same frame must see them in their new places.
void Physics::SyncTransforms() { PhysicsWorld::Current().impl().SyncIn(); }

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask, QueryTriggerInteraction triggers) {
  Vector3 dir;
  float dist;
  // A zero direction, or a distance that is zero, negative or NaN, counts as a miss and leaves hit
  // untouched.
  if (!RayInputs(direction, maxDistance, dir, dist)) return false;
  auto& w = PhysicsWorld::Current().impl();
  return w.RayClosest(origin, origin + dir * dist, MakeFilter(layerMask, triggers, w), hit);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
  RaycastHit hit;
  return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

// Returns one entry per collider, its nearest hit, sorted by distance. Voxel grids are traced
// separately, so the sort has to wait until both sets are in the list.
std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                            int layerMask, QueryTriggerInteraction triggers) {
  std::vector<RaycastHit> out;
  Vector3 dir;
  float dist;
  if (!RayInputs(direction, maxDistance, dir, dist)) return out;
  auto& w = PhysicsWorld::Current().impl();
  auto filter = MakeFilter(layerMask, triggers, w);
  AllRays cb(w, filter);
  btVector3 a = ToBt(origin), b = ToBt(origin + dir * dist);
  w.broadphase->RayTestObjects(a, b, cb);
  for (auto& [c, e] : cb.hits) out.push_back(MakeHit(c, a.lerp(b, e.fraction), e.normal, dist * e.fraction, e.triangle));
  if (!w.voxelGrids.empty()) VoxelRayAll(w, origin, dir, dist, filter, out);
  std::sort(out.begin(), out.end(), [](const RaycastHit& x, const RaycastHit& y) { return x.distance < y.distance; });
  return out;
}

bool Physics::Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit, int layerMask,
                       QueryTriggerInteraction triggers) {
  float len = glm::length(end - start);
  // Coinciding end points give no direction, so nothing is hit. The segment's length serves as the
  // maximum distance, which Raycast still caps at kMaxQueryDistance.
  if (!(len > 1e-12f)) return false;
  return Raycast(start, end - start, hit, len, layerMask, triggers);
}

bool Physics::Linecast(const Vector3& start, const Vector3& end, int layerMask, QueryTriggerInteraction triggers) {
  RaycastHit hit;
  return Linecast(start, end, hit, layerMask, triggers);
}

namespace {
// A convex shape at `origin` turned by `turn`, swept along the ray.
std::vector<RaycastHit> ShapeSweep(const btConvexShape& shape, const Vector3& origin, const Quaternion& turn,
                                   const Vector3& direction, float maxDistance, int layerMask,
                                   QueryTriggerInteraction triggers, bool all) {
  std::vector<RaycastHit> out;
  Vector3 dir;
  float dist;
  if (!RayInputs(direction, maxDistance, dir, dist)) return out;
  auto& w = PhysicsWorld::Current().impl();
  auto filter = MakeFilter(layerMask, triggers, w);
  btTransform from = ToBt(origin, turn), to = ToBt(origin + dir * dist, turn);
  // The last argument skips whatever the shape overlaps at its starting place, so a cast begun
  // inside a collider does not report that one at distance 0.
  SweepHits cb(w, filter, all, true);
  w.world->convexSweepTest(&shape, from, to, cb, 0);
  // With all set, the result is sorted nearest first; otherwise it has at most one entry.
  if (all) {
    for (auto& [c, e] : cb.hits) out.push_back(MakeHit(c, e.point, e.normal, dist * e.fraction, -1));
    std::sort(out.begin(), out.end(), [](const RaycastHit& x, const RaycastHit& y) { return x.distance < y.distance; });
  } else if (cb.closest) {
    out.push_back(MakeHit(cb.closest, cb.best.point, cb.best.normal, dist * cb.best.fraction, -1));
  }
  return out;
}

std::vector<RaycastHit> SphereSweep(const Vector3& origin, float radius, const Vector3& direction, float maxDistance,
                                    int layerMask, QueryTriggerInteraction triggers, bool all) {
  // Also rejects a NaN radius.
  if (!(radius > 0)) return {};
  btSphereShape sphere(radius);
  return ShapeSweep(sphere, origin, Quat::identity, direction, maxDistance, layerMask, triggers, all);
}

// A sphere-shaped collision object for contact tests.
struct SphereProbe {
  // The probe points at the sphere beside it, so a SphereProbe must stay where it was built and
  // not be copied. It is not added to the world, which is why contactTest is given it directly.
  btSphereShape sphere;
  btCollisionObject probe;
  SphereProbe(const Vector3& position, float radius) : sphere(radius) {
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(ToBt(position, Quat::identity));
  }
};

// Overlap hits written into a fixed buffer, each collider once.
struct BufferedOverlapHits : btCollisionWorld::ContactResultCallback {
  BufferedOverlapHits(const PhysicsWorld::Impl& w, const PhysicsWorld::Impl::Filter& f, const btCollisionObject* probe,
                      Collider** out, int capacity)
      : world(w), filter(f), self(probe), buffer(out), size(capacity) {}
  const PhysicsWorld::Impl& world;
  const PhysicsWorld::Impl::Filter& filter;
  const btCollisionObject* self;
  Collider** buffer;
  int size;
  int count = 0;

  bool needsCollision(btBroadphaseProxy* p) const override { return ProxyPasses(world, filter, p); }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                           const btCollisionObjectWrapper* w1, int, int i1) override {
    // Once the buffer is full, further contacts are dropped; which colliders fit depends on the
    // order Bullet finds them in.
    if (cp.getDistance() > 0 || count >= size) return 0;
    bool firstIsProbe = w0->getCollisionObject() == self;
    const BodyRecord* rec = RecordOf(firstIsProbe ? w1->getCollisionObject() : w0->getCollisionObject());
    Collider* c = rec ? rec->Resolve(firstIsProbe ? i1 : i0) : nullptr;
    // A linear search through the entries so far replaces the set used by OverlapHits and needs no
    // allocation.
    if (!world.Accepts(c, filter) || std::find(buffer, buffer + count, c) != buffer + count) return 0;
    buffer[count++] = c;
    return 0;
  }
};
}  // namespace

bool Physics::CapsuleCast(const Vector3& point1, const Vector3& point2, float radius, const Vector3& direction,
                          RaycastHit& hit, float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
  if (!(radius > 0)) return false;
  // The points are the centres of the two end spheres, so their distance is the straight part
  // Bullet wants. If they coincide the capsule is a sphere and needs no turn.
  const Vector3 axis = point2 - point1;
  const float length = glm::length(axis);
  // The capsule shape stands along y: turn y onto the axis.
  Quaternion turn = Quat::identity;
  if (length > 1e-6f) {
    const Vector3 a = axis / length;
    // d is the cosine of the angle from up. An axis along x gives d = 0, a turn of 90 degrees
    // about -z. Near -1 the cross product vanishes and cannot serve as an axis, so half a turn
    // about right is used; near 1 no turn is needed.
    const float d = glm::dot(Vec3::up, a);
    if (d < -0.9999f) turn = Quat::AngleAxis(180, Vec3::right);
    else if (d < 0.9999f) turn = Quat::AngleAxis(std::acos(d) * Mathf::Rad2Deg, glm::normalize(glm::cross(Vec3::up, a)));
  }
  btCapsuleShape capsule(radius, length);
  auto hits = ShapeSweep(capsule, (point1 + point2) * 0.5f, turn, direction, maxDistance, layerMask, triggers, false);
  if (hits.empty()) return false;
  hit = hits[0];
  return true;
}

int Physics::OverlapSphereNonAlloc(const Vector3& position, float radius, Collider** buffer, int size, int layerMask,
                                   QueryTriggerInteraction triggers) {
  if (!(radius > 0) || !buffer || size <= 0) return 0;
  auto& w = PhysicsWorld::Current().impl();
  auto filter = MakeFilter(layerMask, triggers, w);
  SphereProbe p(position, radius);
  BufferedOverlapHits cb(w, filter, &p.probe, buffer, size);
  w.world->contactTest(&p.probe, cb);
  // Entries of the buffer from this count onward are not written.
  return cb.count;
}

bool Physics::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                         float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
  auto hits = SphereSweep(origin, radius, direction, maxDistance, layerMask, triggers, false);
  if (hits.empty()) return false;
  hit = hits[0];
  return true;
}

std::vector<RaycastHit> Physics::SphereCastAll(const Vector3& origin, float radius, const Vector3& direction,
                                               float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
  return SphereSweep(origin, radius, direction, maxDistance, layerMask, triggers, true);
}

std::vector<Collider*> Physics::OverlapSphere(const Vector3& position, float radius, int layerMask,
                                              QueryTriggerInteraction triggers) {
  if (!(radius > 0)) return {};
  auto& w = PhysicsWorld::Current().impl();
  auto filter = MakeFilter(layerMask, triggers, w);
  SphereProbe p(position, radius);
  OverlapHits cb(w, filter, &p.probe);
  w.world->contactTest(&p.probe, cb);
  return cb.found;
}

bool Physics::CheckSphere(const Vector3& position, float radius, int layerMask, QueryTriggerInteraction triggers) {
  // Collects the full overlap list and asks whether it is empty, so it costs as much as
  // OverlapSphere.
  return !OverlapSphere(position, radius, layerMask, triggers).empty();
}

// ---------------------------------------------------------------------------------------------
// Collider

Collider::Collider() = default;

Collider::~Collider() {
  // The backing names the world the collider joined, which need not be the current one. It is null
  // if that world went first, as RemoveEverything resets it.
  if (backing_ && backing_->world) backing_->world->impl().RemoveCollider(*this);
}

// Joins whichever world is current now; later changes of the current world do not move it.
void Collider::OnEnable() { PhysicsWorld::Current().impl().AddCollider(*this); }

void Collider::OnDisable() {
  if (backing_ && backing_->world) backing_->world->impl().RemoveCollider(*this);
}

void Collider::OnDestroy() { OnDisable(); }

void Collider::SetIsTrigger(bool trigger) {
  if (isTrigger_ == trigger) return;
  isTrigger_ = trigger;
  // A new registration is needed because the flag decides where the collider lives: solid ones may
  // sit in a body's compound, triggers have an object of their own.
  ShapeChanged();
}

// To be called after the fields have changed, as AddCollider builds the shape from them. The world
// pointer is taken first, since RemoveCollider destroys the backing that holds it.
void Collider::ShapeChanged() {
  if (!backing_ || !backing_->world) return;
  PhysicsWorld* w = backing_->world;
  w->impl().RemoveCollider(*this);
  w->impl().AddCollider(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
  // While registered, the answer is the body chosen by AddCollider. Outside a world it is searched
  // for in the parents instead.
  if (backing_) return backing_->compoundOwner ? backing_->compoundOwner : backing_->follows;
  return GetComponentInParent<Rigidbody>();
}

Bounds Collider::bounds() const {
  btVector3 lo, hi;
  // Three cases: a collider with its own object uses that pose; a compound child combines the
  // body's pose with its place in the compound; one without a live shape reports zero size at its
  // Transform.
  if (backing_ && backing_->object) {
    backing_->object->getCollisionShape()->getAabb(backing_->object->getWorldTransform(), lo, hi);
  } else if (backing_ && backing_->compoundOwner && backing_->shape) {
    auto* rb = backing_->compoundOwner->backing();
    const auto& kids = rb->children;
    // The position in the children list is also the child's index in the compound, as
    // RebuildCompound fills both in one order.
    auto it = std::find(kids.begin(), kids.end(), this);
    if (it == kids.end()) return Bounds(transform().position(), Vector3(0));
    btTransform child = rb->compound->getChildTransform(static_cast<int>(it - kids.begin()));
    backing_->shape->getAabb(rb->body->getWorldTransform() * child, lo, hi);
  } else {
    return Bounds(transform().position(), Vector3(0));
  }
  return Bounds::FromMinMax(FromBt(lo), FromBt(hi));
}

Status MeshCollider::SetMesh(std::vector<Vector3> positions, std::vector<uint32_t> indices) {
  // All checks come before any change, so a failure leaves the old mesh in place and working.
  if (indices.size() % 3 != 0) return Status::Fail("mesh index count is not a multiple of 3");
  // Bullet counts in int; the limit on triangles also keeps the number of indices within it.
  if (indices.size() / 3 > static_cast<size_t>(INT32_MAX / 3) || positions.size() > static_cast<size_t>(INT32_MAX))
    return Status::Fail("mesh too large");
  // Bullet does not check indices when it reads the arrays, so a wrong one would reach outside the
  // vertices.
  for (uint32_t i : indices)
    if (i >= positions.size()) return Status::Fail("mesh index out of range");
  for (const Vector3& p : positions)
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return Status::Fail("mesh position not finite");
  // Remembered before RemoveCollider destroys the backing; if the collider is in no world, just
  // the arrays are replaced.
  PhysicsWorld* w = backing() ? backing()->world : nullptr;
  if (w) w->impl().RemoveCollider(*this);  // out of the world before the arrays Bullet reads change
  positions_ = std::move(positions);
  indices_ = std::move(indices);
  if (w) w->impl().AddCollider(*this);
  return Status::Ok();
}

// Empty arrays pass all the checks, and AddCollider then keeps the collider without a shape.
void MeshCollider::ClearMesh() { (void)SetMesh({}, {}); }

// ---------------------------------------------------------------------------------------------
// Rigidbody

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
  // Normally OnDisable has done this already and the backing is null; then nothing happens.
  if (backing_ && backing_->world) backing_->world->impl().RemoveBody(*this);
}

void Rigidbody::OnEnable() { PhysicsWorld::Current().impl().AddBody(*this); }

void Rigidbody::OnDisable() {
  if (backing_ && backing_->world) backing_->world->impl().RemoveBody(*this);
}

void Rigidbody::OnDestroy() { OnDisable(); }

namespace {
// Null while the body is out of a world. The setters below then just store the value, and AddBody
// applies it when the body joins.
PhysicsWorld::Impl* WorldOf(const Rigidbody& rb) {
  return rb.backing() && rb.backing()->world ? &rb.backing()->world->impl() : nullptr;
}
btRigidBody* LiveBody(const Rigidbody& rb) { return rb.backing() ? rb.backing()->body.get() : nullptr; }
}  // namespace

void Rigidbody::SetMass(float mass) {
  mass_ = std::max(1e-4f, mass);
  // Inertia depends on mass, so the settings are applied as a whole and not the mass alone.
  if (auto* w = WorldOf(*this)) w->ApplyBodySettings(*this);
}

void Rigidbody::SetDrag(float drag) {
  drag_ = std::max(0.0f, drag);
  if (auto* w = WorldOf(*this)) w->ApplyBodySettings(*this);
}

void Rigidbody::SetAngularDrag(float drag) {
  angularDrag_ = std::max(0.0f, drag);
  if (auto* w = WorldOf(*this)) w->ApplyBodySettings(*this);
}

void Rigidbody::SetUseGravity(bool use) {
  useGravity_ = use;
  if (auto* w = WorldOf(*this)) w->ApplyBodySettings(*this);
}

void Rigidbody::SetIsKinematic(bool kinematic) {
  if (isKinematic_ == kinematic) return;
  isKinematic_ = kinematic;
  if (auto* w = WorldOf(*this)) {
    // Bullet files static and kinematic bodies apart: out of the world and back in.
    w->world->removeRigidBody(backing_->body.get());
    // Between removal and adding, because Bullet reads the new flags when the body is added. A
    // body turned dynamic is then woken so that it starts to fall.
    w->ApplyBodySettings(*this);
    w->world->addRigidBody(backing_->body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    if (!kinematic) backing_->body->activate(true);
  }
}

void Rigidbody::SetDetectCollisions(bool detect) {
  detectCollisions_ = detect;
  // ShouldTouch reads the switch in each step, so there is nothing to register again; waking makes
  // a resting body react to it.
  if (auto* b = LiveBody(*this)) b->activate(true);
}

void Rigidbody::SetConstraints(RigidbodyConstraints c) {
  constraints_ = c;
  if (auto* w = WorldOf(*this)) w->ApplyBodySettings(*this);
}

Vector3 Rigidbody::velocity() const {
  auto* b = LiveBody(*this);
  // Bullet's value while live, the stored one otherwise. RemoveBody copies the first into the
  // second.
  return b ? FromBt(b->getLinearVelocity()) : velocity_;
}

void Rigidbody::SetVelocity(const Vector3& v) {
  // Stored in any case, so a value set while disabled is applied by AddBody. A kinematic body's
  // Bullet velocity is left alone, as it comes from its movement.
  velocity_ = v;
  if (auto* b = LiveBody(*this); b && !isKinematic_) {
    b->setLinearVelocity(ToBt(v));
    if (glm::length(v) > 0) b->activate(true);
  }
}

Vector3 Rigidbody::angularVelocity() const {
  auto* b = LiveBody(*this);
  return b ? FromBt(b->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vector3& w) {
  angularVelocity_ = w;
  if (auto* b = LiveBody(*this); b && !isKinematic_) {
    b->setAngularVelocity(ToBt(w));
    if (glm::length(w) > 0) b->activate(true);
  }
}

Vector3 Rigidbody::centerOfMass() const {
  // Without a custom centre, the one computed by RebuildCompound from the children is returned
  // while the body is registered.
  if (customCenterOfMass_ || !backing_) return centerOfMass_;
  return backing_->comLocal;
}

void Rigidbody::SetCenterOfMass(const Vector3& local) {
  centerOfMass_ = local;
  customCenterOfMass_ = true;
  // Not just a number to store: the child shapes are placed relative to the centre of mass, so the
  // compound has to be made again.
  if (auto* w = WorldOf(*this)) w->RebuildCompound(*this);
}

void Rigidbody::ResetCenterOfMass() {
  customCenterOfMass_ = false;
  if (auto* w = WorldOf(*this)) w->RebuildCompound(*this);
}

Vector3 Rigidbody::worldCenterOfMass() const {
  if (auto* b = LiveBody(*this)) return FromBt(b->getWorldTransform().getOrigin());
  return transform().position() + transform().rotation() * centerOfMass_;
}

Vector3 Rigidbody::position() const {
  if (auto* b = LiveBody(*this)) {
    const btTransform& f = b->getWorldTransform();
    // Takes the centre of mass back out, as SyncOut does. This is Bullet's pose, so it can differ
    // from the Transform until the next sync.
    return FromBt(f.getOrigin()) - FromBt(f.getRotation()) * backing_->comLocal;
  }
  return transform().position();
}

Quaternion Rigidbody::rotation() const {
  if (auto* b = LiveBody(*this)) return FromBt(b->getWorldTransform().getRotation());
  return transform().rotation();
}

Vector3 Rigidbody::GetPointVelocity(const Vector3& worldPoint) const {
  auto* b = LiveBody(*this);
  if (!b) return velocity_;
  // Linear velocity plus spin x offset from the centre of mass. A spin of (0,2,0) at offset
  // (1,0,0) adds (0,0,-2). Out of a world the spin is left out.
  return FromBt(b->getVelocityInLocalPoint(ToBt(worldPoint) - b->getWorldTransform().getOrigin()));
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
  btRigidBody* b = LiveBody(*this);
  if (!b || isKinematic_) return;
  btVector3 f = ToBt(force);
  // For mass 2, dt 0.02 and a value of 10, the speed gained is 0.1 with Force, 0.2 with
  // Acceleration, 5 with Impulse and 10 with VelocityChange. The first two build up until the next
  // step; the others act at once. VelocityChange multiplies by the linear factor itself, so locked
  // axes stay locked.
  switch (mode) {
    case ForceMode::Force: b->applyCentralForce(f); break;
    case ForceMode::Acceleration: b->applyCentralForce(f * mass_); break;
    case ForceMode::Impulse: b->applyCentralImpulse(f); break;
    case ForceMode::VelocityChange: b->setLinearVelocity(b->getLinearVelocity() + f * b->getLinearFactor()); break;
  }
  b->activate(true);
}

void Rigidbody::AddRelativeForce(const Vector3& force, ForceMode mode) {
  AddForce(transform().TransformDirection(force), mode);
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode) {
  btRigidBody* b = LiveBody(*this);
  if (!b || isKinematic_) return;
  // Bullet wants the offset from the centre of mass, in world axes.
  btVector3 f = ToBt(force), rel = ToBt(position) - b->getWorldTransform().getOrigin();
  switch (mode) {
    case ForceMode::Force: b->applyForce(f, rel); break;
    case ForceMode::Acceleration: b->applyForce(f * mass_, rel); break;
    case ForceMode::Impulse: b->applyImpulse(f, rel); break;
    // Multiplying by mass makes the linear change independent of it; the turning part still
    // depends on the inertia.
    case ForceMode::VelocityChange: b->applyImpulse(f * mass_, rel); break;
  }
  b->activate(true);
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
  btRigidBody* b = LiveBody(*this);
  if (!b || isKinematic_) return;
  btVector3 t = ToBt(torque);
  switch (mode) {
    case ForceMode::Force: b->applyTorque(t); break;
    case ForceMode::Impulse: b->applyTorqueImpulse(t); break;
    case ForceMode::Acceleration:  // over one step, whatever the inertia
      // Added directly to the spin: 10 at a step of 0.02 gives 0.2 rad/s. SyncIn caps the
      // resulting speed before the next step.
      b->setAngularVelocity(b->getAngularVelocity() + t * b->getAngularFactor() * Time::fixedDeltaTime());
      break;
    case ForceMode::VelocityChange: b->setAngularVelocity(b->getAngularVelocity() + t * b->getAngularFactor()); break;
  }
  b->activate(true);
}

void Rigidbody::AddRelativeTorque(const Vector3& torque, ForceMode mode) {
  AddTorque(transform().TransformDirection(torque), mode);
}

void Rigidbody::AddExplosionForce(float explosionForce, const Vector3& position, float radius, float upwardsModifier,
                                  ForceMode mode) {
  if (!LiveBody(*this) || isKinematic_) return;
  Vector3 com = worldCenterOfMass();
  float dist = glm::length(com - position);
  // A radius of 0 or less means no limit and no falloff.
  if (radius > 0 && dist > radius) return;
  // The modifier lowers the apparent source, which tilts the push upwards. Distance and falloff
  // still use the real position.
  Vector3 dir = Vec3::Normalized(com - (position - Vector3(0, upwardsModifier, 0)));
  if (glm::length(dir) < 0.5f) dir = Vec3::up;  // at the centre: straight up
  // Linear: 2 m away with radius 10 leaves 0.8 of the force, and at the radius nothing is left.
  float falloff = radius > 0 ? 1.0f - dist / radius : 1.0f;
  AddForce(dir * (explosionForce * falloff), mode);
}

void Rigidbody::MovePosition(const Vector3& position) {
  auto* bk = backing_.get();
  // Without a live body there is no step to wait for, so the Transform moves at once.
  if (!bk || !bk->body) {
    transform().SetPosition(position);
    return;
  }
  // The missing half of the target is filled from the Transform, so moving does not turn the body.
  // If MoveRotation was called first in this step, its rotation is kept.
  if (!bk->hasMoveTarget) bk->moveRotation = transform().rotation();
  bk->movePosition = position;
  bk->hasMoveTarget = true;
}

void Rigidbody::MoveRotation(const Quaternion& rotation) {
  auto* bk = backing_.get();
  if (!bk || !bk->body) {
    transform().SetRotation(rotation);
    return;
  }
  if (!bk->hasMoveTarget) bk->movePosition = transform().position();
  // Normalised here because the quaternion goes into Bullet as the body's rotation at the next
  // SyncIn.
  bk->moveRotation = glm::normalize(rotation);
  bk->hasMoveTarget = true;
}

void Rigidbody::Sleep() {
  if (auto* b = LiveBody(*this); b && !isKinematic_) {
    // Motion is cleared first, so the body does not resume its old velocity when something wakes
    // it.
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    b->setActivationState(ISLAND_SLEEPING);
  }
}

void Rigidbody::WakeUp() {
  if (auto* b = LiveBody(*this)) b->activate(true);
}

bool Rigidbody::IsSleeping() const {
  auto* b = LiveBody(*this);
  // Kinematic bodies are kept from sleeping, so they answer false, as does a body outside a world.
  return b && !isKinematic_ && b->getActivationState() == ISLAND_SLEEPING;
}

}  // namespace engine
