/*
 * Runs the object tree of a scene: transforms, component life cycle and destruction. A component
 * attached to an active object is registered, awoken, enabled and queued for Start, and the update
 * passes reach it after that. Activity changes travel from parent to child and fire the enable and
 * disable hooks. The scene owns the objects and also lists their components by slot. Destroy only
 * queues a request; FlushDestroys frees the due ones and then closes the gaps in both lists.
 */
#include "engine/core/object.h"

#include <algorithm>
#include <atomic>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/log.h"
#include "engine/core/scheduler.h"
#include "engine/core/time.h"

namespace engine {

// Ids start at 1, and the atomic counter keeps them distinct across threads.
int Object::NextId() {
  static std::atomic<int> next{1};
  return next++;
}

// ---------------------------------------------------------------------------------------------
// Transform

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_ || parent == this) return;
  if (parent && parent->IsChildOf(*this)) return;  // would make a cycle
  // The world pose is read before relinking, because it is computed through the current parent.
  Vector3 wp = position();
  Quaternion wr = rotation();
  Vector3 ws = lossyScale();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (worldPositionStays) {
    SetPosition(wp);
    SetRotation(wr);
    Vector3 ps = parent_ ? parent_->lossyScale() : Vector3(1);
    // Divides out the new parent's scale: world scale 2 under a parent of 4 gives local 0.5. On an
    // axis where the parent's scale is 0, the world scale is stored undivided.
    localScale_ = Vector3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z);
  }
  // Comes last because it may run enable and disable hooks, which then see the finished tree.
  owner_->RefreshActiveFromParent();
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

Transform* Transform::GetChild(int i) const {
  return i >= 0 && i < childCount() ? children_[i] : nullptr;
}

// Follows a slash-separated path down from the direct children, inactive ones included.
Transform* Transform::Find(std::string_view path) const {
  auto slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  for (Transform* c : children_) {
    if (c->owner_->name() != head) continue;
    if (slash == std::string_view::npos) return c;
    // Among children of the same name, a failed branch goes on to the next: for "a/b", a first "a"
    // without "b" doesn't end the search.
    if (Transform* deeper = c->Find(path.substr(slash + 1))) return deeper;
  }
  return nullptr;
}

// A transform counts as a child of itself.
bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &other) return true;
  return false;
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
  return static_cast<int>(it - parent_->children_.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& v = parent_->children_;
  // Removed before the clamp, so index is the final place: moving a to 2 in [a, b, c] first leaves
  // [b, c] and then inserts at the end.
  std::erase(v, this);
  index = std::clamp(index, 0, static_cast<int>(v.size()));
  v.insert(v.begin() + index, this);
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

void Transform::DetachChildren() {
  // SetParent erases from children_, so the loop needs its own copy.
  auto copy = children_;
  for (Transform* c : copy) c->SetParent(nullptr, true);
}

Vector3 Transform::localEulerAngles() const { return Quat::EulerAngles(localRotation_); }
void Transform::SetLocalEulerAngles(const Vector3& d) { localRotation_ = Quat::Euler(d); }
Vector3 Transform::eulerAngles() const { return Quat::EulerAngles(rotation()); }
void Transform::SetEulerAngles(const Vector3& d) { SetRotation(Quat::Euler(d)); }

// Scale applies first, then rotation, translation and the parents. Nothing is cached, so the cost
// grows with the depth.
Matrix4x4 Transform::localToWorldMatrix() const {
  Matrix4x4 local = glm::translate(Matrix4x4(1), localPosition_) * glm::mat4_cast(localRotation_) *
                    glm::scale(Matrix4x4(1), localScale_);
  return parent_ ? parent_->localToWorldMatrix() * local : local;
}

// Needs a nonzero scale on each axis up the chain, as a flattened matrix has no inverse.
Matrix4x4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vector3 Transform::position() const {
  return parent_ ? Vector3(parent_->localToWorldMatrix() * Vector4(localPosition_, 1)) : localPosition_;
}

Quaternion Transform::rotation() const {
  return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

// A plain product per axis. A rotated child under an unevenly scaled parent is really skewed,
// which three numbers can't hold.
Vector3 Transform::lossyScale() const {
  return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

void Transform::SetPosition(const Vector3& world) {
  localPosition_ = parent_ ? Vector3(parent_->worldToLocalMatrix() * Vector4(world, 1)) : world;
}

void Transform::SetRotation(const Quaternion& world) {
  // Takes the parent's rotation out from the left; normalising keeps rounding errors from growing
  // over many turns.
  localRotation_ = glm::normalize(parent_ ? Quat::Inverse(parent_->rotation()) * world : world);
}

// w is 1 for points, so translation applies, and 0 for vectors, which are only rotated and scaled.
Vector3 Transform::TransformPoint(const Vector3& p) const { return Vector3(localToWorldMatrix() * Vector4(p, 1)); }
Vector3 Transform::InverseTransformPoint(const Vector3& p) const { return Vector3(worldToLocalMatrix() * Vector4(p, 1)); }
Vector3 Transform::TransformVector(const Vector3& v) const { return Vector3(localToWorldMatrix() * Vector4(v, 0)); }
Vector3 Transform::InverseTransformVector(const Vector3& v) const { return Vector3(worldToLocalMatrix() * Vector4(v, 0)); }

void Transform::Translate(const Vector3& d, Space space) {
  SetPosition(position() + (space == Space::Self ? TransformDirection(d) : d));
}

void Transform::Rotate(const Vector3& e, Space space) {
  Quaternion q = Quat::Euler(e);
  // Multiplying on the right turns about the object's own axes, on the left about the world's.
  if (space == Space::Self) localRotation_ = glm::normalize(localRotation_ * q);
  else SetRotation(q * rotation());
}

void Transform::Rotate(const Vector3& axis, float degrees, Space space) {
  Quaternion q = Quat::AngleAxis(degrees, axis);
  if (space == Space::Self) localRotation_ = glm::normalize(localRotation_ * q);
  else SetRotation(q * rotation());
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float degrees) {
  Quaternion q = Quat::AngleAxis(degrees, axis);
  // Moves the object on its circle about point; the same turn of its rotation then keeps the same
  // side facing point.
  SetPosition(point + q * (position() - point));
  SetRotation(q * rotation());
}

void Transform::LookAt(const Vector3& target, const Vector3& up) {
  Vector3 d = target - position();
  if (Vec3::SqrMagnitude(d) < 1e-12f) return;
  SetRotation(Quat::LookRotation(d, up));
}

// ---------------------------------------------------------------------------------------------
// Component

Component::~Component() = default;

Transform& Component::transform() const { return gameObject_->transform(); }
const std::string& Component::name() const { return gameObject_->name(); }
const std::string& Component::tag() const { return gameObject_->tag(); }
bool Component::CompareTag(std::string_view t) const { return gameObject_->CompareTag(t); }
bool Component::isActiveAndEnabled() const { return enabled_ && gameObject_->activeInHierarchy(); }

// enabledCalled_ records that OnEnable has run without its OnDisable, so the two hooks alternate.
// On an inactive object only the flag changes, and UpdateActiveInHierarchy calls OnEnable once the
// object becomes active. This method doesn't stop routines, whereas deactivation does.
void Component::SetEnabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  if (!gameObject_->activeInHierarchy() || destroyRequested_) return;
  if (e && !enabledCalled_) {
    // Set before the hook, so a SetEnabled call from inside it sees the right state.
    enabledCalled_ = true;
    OnEnable();
  } else if (!e && enabledCalled_) {
    enabledCalled_ = false;
    OnDisable();
  }
}

RoutineHandle Component::StartRoutine(Routine routine) { return Scheduler::Start(*this, std::move(routine)); }
void Component::StopRoutine(const RoutineHandle& h) { Scheduler::Stop(h); }
void Component::StopAllRoutines() { Scheduler::StopRoutinesOwnedBy(this); }

void Component::InvokeImpl(const InvokeKey& key, std::function<void()> fn, float delay, float repeat) {
  Scheduler::AddInvoke(*this, key, std::move(fn), delay, repeat);
}
void Component::CancelInvokeImpl(const InvokeKey* key) { Scheduler::CancelInvokes(this, key); }
bool Component::IsInvokingImpl(const InvokeKey* key) const { return Scheduler::IsInvoking(this, key); }
void Component::CancelInvoke() { CancelInvokeImpl(nullptr); }
bool Component::IsInvoking() const { return IsInvokingImpl(nullptr); }

// ---------------------------------------------------------------------------------------------
// GameObject

GameObject::GameObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::AttachComponent(Component* c) {
  // Must come before Awake, since transform(), name() and tag() go through gameObject_.
  c->gameObject_ = this;
  scene_->Register(c);
  // On an inactive object, Awake waits for the first activation.
  if (activeInHierarchy_) {
    c->awoken_ = true;
    c->Awake();
    // Awake may have disabled or destroyed the component, deactivated its object or already caused
    // OnEnable, so the state is tested again.
    if (c->enabled_ && !c->destroyRequested_ && activeInHierarchy_ && !c->enabledCalled_) {
      c->enabledCalled_ = true;
      c->OnEnable();
    }
  }
  scene_->startQueue_.push_back(Ref<Component>(c));
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  RefreshActiveFromParent();
}

void GameObject::RefreshActiveFromParent() {
  Transform* p = transform_.parent_;
  UpdateActiveInHierarchy(p ? p->owner_->activeInHierarchy_ : true);
}

// An object is active in the hierarchy when its own switch and those of its ancestors are on. On a
// change, its components get their hooks before the children are visited.
void GameObject::UpdateActiveInHierarchy(bool parentActive) {
  bool now = parentActive && activeSelf_;
  if (now != activeInHierarchy_) {
    activeInHierarchy_ = now;
    // Index loop: a hook may add components.
    for (size_t i = 0; i < components_.size(); ++i) {
      Component* c = components_[i].get();
      if (c->destroyRequested_) continue;
      if (now) {
        if (!c->awoken_) { c->awoken_ = true; c->Awake(); }
        if (c->enabled_ && !c->enabledCalled_ && activeInHierarchy_) { c->enabledCalled_ = true; c->OnEnable(); }
      } else {
        if (c->enabledCalled_) { c->enabledCalled_ = false; c->OnDisable(); }
        // Done for disabled components too, since SetEnabled leaves their routines alone.
        Scheduler::StopRoutinesOwnedBy(c);
      }
    }
  }
  // A copy, because hooks further down may reparent or add children.
  auto children = transform_.children_;
  // Passes the member rather than now, since a hook may have switched this object meanwhile.
  for (Transform* child : children) child->owner_->UpdateActiveInHierarchy(activeInHierarchy_);
}

// Offers the message to each live component, even after one has handled it.
bool GameObject::SendMessage(std::string_view name, const std::any& arg, bool requireReceiver) {
  bool handled = false;
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (!c->destroyRequested_ && c->OnMessage(name, arg)) handled = true;
  }
  if (!handled && requireReceiver) Log::Error("SendMessage " + std::string(name) + " has no receiver!");
  return handled;
}

bool GameObject::BroadcastMessage(std::string_view name, const std::any& arg, bool requireReceiver) {
  bool handled = SendMessage(name, arg, false);
  auto children = transform_.children_;
  // The call is made whether or not handled is already true, so later children get the message
  // too. Passing false leaves the error to the outermost call, which reports it once.
  for (Transform* c : children) handled |= c->owner_->BroadcastMessage(name, arg, false);
  if (!handled && requireReceiver) Log::Error("BroadcastMessage " + std::string(name) + " has no receiver!");
  return handled;
}

GameObject* GameObject::Find(std::string_view n) { return Scene::Active() ? Scene::Active()->FindObject(n) : nullptr; }
GameObject* GameObject::FindWithTag(std::string_view t) { return Scene::Active() ? Scene::Active()->FindWithTag(t) : nullptr; }
std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view t) {
  return Scene::Active() ? Scene::Active()->FindAllWithTag(t) : std::vector<GameObject*>{};
}

// ---------------------------------------------------------------------------------------------
// Scene

Scene::Scene() = default;

Scene::~Scene() {
  // Runs first, while the lists still exist and Active() may still return this scene, because
  // destroy hooks can use both.
  DestroyAll();
  if (active_ == this) active_ = nullptr;
}

GameObject& Scene::CreateObject(std::string name, Transform* parent) {
  objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
  GameObject& go = *objects_.back();
  go.slot_ = objects_.size() - 1;
  if (parent) {
    go.transform_.parent_ = parent;
    parent->children_.push_back(&go.transform_);
    // Copied without running hooks, as the new object has no components yet.
    go.activeInHierarchy_ = parent->owner_->activeInHierarchy_;
  }
  return go;
}

void Scene::Register(Component* c) {
  c->slot_ = behaviours_.size();
  behaviours_.push_back(c);
}

void Scene::Unregister(Component* c) {
  if (c->slot_ < behaviours_.size() && behaviours_[c->slot_] == c) {
    // The slot is emptied rather than erased, so a running index loop neither skips nor repeats a
    // component.
    behaviours_[c->slot_] = nullptr;
    hasNulls_ = true;
  }
}

// Closes the gaps and renumbers slot_, on which Unregister and DestroyNow rely. It must not run
// inside a pass: ForEachLive keeps a fixed count that could then reach past the end.
void Scene::Compact() {
  if (!hasNulls_) return;
  std::erase(behaviours_, nullptr);
  for (size_t i = 0; i < behaviours_.size(); ++i) behaviours_[i]->slot_ = i;
  std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return !o; });
  for (size_t i = 0; i < objects_.size(); ++i) objects_[i]->slot_ = i;
  hasNulls_ = false;
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> out;
  for (auto& o : objects_)
    if (o && !o->transform_.parent_) out.push_back(o.get());
  return out;
}

// A path with a slash starts at a root object; a plain name matches at any depth, the oldest
// object first. Either way the result must be active in the hierarchy.
GameObject* Scene::FindObject(std::string_view path) const {
  if (path.empty()) return nullptr;
  auto slash = path.find('/');
  if (slash != std::string_view::npos) {
    std::string_view head = path.substr(0, slash);
    for (auto& o : objects_) {
      if (!o || o->destroyRequested_ || o->transform_.parent_ || o->name_ != head) continue;
      if (Transform* t = o->transform_.Find(path.substr(slash + 1)))
        if (t->owner_->activeInHierarchy_) return t->owner_;
    }
    return nullptr;
  }
  for (auto& o : objects_)
    if (o && !o->destroyRequested_ && o->activeInHierarchy_ && o->name_ == path) return o.get();
  return nullptr;
}

GameObject* Scene::FindWithTag(std::string_view tag) const {
  for (auto& o : objects_)
    if (o && !o->destroyRequested_ && o->activeInHierarchy_ && o->tag_ == tag) return o.get();
  return nullptr;
}

std::vector<GameObject*> Scene::FindAllWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (auto& o : objects_)
    if (o && !o->destroyRequested_ && o->activeInHierarchy_ && o->tag_ == tag) out.push_back(o.get());
  return out;
}

void Scene::Destroy(GameObject& go, float delay) {
  if (go.destroyRequested_) return;
  // An immediate request marks the object now, so the find functions and update passes skip it
  // until the flush. A delayed one leaves it live and unmarked, so it can still be destroyed
  // sooner.
  if (delay <= 0) go.destroyRequested_ = true;
  pendingDestroys_.push_back({Ref<GameObject>(go), {}, Time::timeAsDouble() + std::max(0.0f, delay)});
}

void Scene::Destroy(Component& c, float delay) {
  if (c.destroyRequested_) return;
  if (delay <= 0) c.destroyRequested_ = true;
  pendingDestroys_.push_back({{}, Ref<Component>(c), Time::timeAsDouble() + std::max(0.0f, delay)});
}

void Scene::DestroyImmediate(GameObject& go) { DestroyNow(go); }

// The flag goes to the root, because DestroyNonPersistent looks only at roots.
void Scene::DontDestroyOnLoad(GameObject& go) { go.transform_.root().owner_->persistent_ = true; }

void Scene::DestroyNow(GameObject& root) {
  // Collect the subtree, detach it, then run the hooks: disable everything, then destroy.
  std::vector<GameObject*> subtree;
  std::vector<GameObject*> stack{&root};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    subtree.push_back(g);
    for (Transform* c : g->transform_.children_) stack.push_back(c->owner_);
  }
  // Only the top object needs unlinking; the links inside the subtree go with it.
  if (root.transform_.parent_) {
    std::erase(root.transform_.parent_->children_, &root.transform_);
    root.transform_.parent_ = nullptr;
  }
  // The whole subtree is disabled before the first OnDestroy, and objects are freed last, so hooks
  // can still reach the rest of the subtree.
  for (GameObject* g : subtree) {
    g->destroyRequested_ = true;
    for (auto& c : g->components_) {
      c->destroyRequested_ = true;
      if (c->enabledCalled_) { c->enabledCalled_ = false; c->OnDisable(); }
    }
  }
  // A component that never awoke gets no OnDestroy; clearing the flag first keeps the hook from
  // running twice.
  for (GameObject* g : subtree)
    for (auto& c : g->components_)
      if (c->awoken_) { c->awoken_ = false; c->OnDestroy(); }
  for (GameObject* g : subtree) {
    for (auto& c : g->components_) {
      Scheduler::StopRoutinesOwnedBy(c.get());
      Unregister(c.get());
    }
  }
  for (GameObject* g : subtree) {
    size_t slot = g->slot_;
    if (slot < objects_.size() && objects_[slot].get() == g) {
      objects_[slot].reset();
      hasNulls_ = true;
    }
  }
}

void Scene::DestroyComponentNow(Component& c) {
  GameObject& go = *c.gameObject_;
  c.destroyRequested_ = true;
  if (c.enabledCalled_) { c.enabledCalled_ = false; c.OnDisable(); }
  if (c.awoken_) { c.awoken_ = false; c.OnDestroy(); }
  Scheduler::StopRoutinesOwnedBy(&c);
  Unregister(&c);
  // Frees c, so this has to be the last step.
  std::erase_if(go.components_, [&](const std::unique_ptr<Component>& p) { return p.get() == &c; });
}

void Scene::FlushDestroys() {
  const double now = Time::timeAsDouble();
  // Destroy hooks may request more destroys; those wait for the next flush.
  auto due = std::move(pendingDestroys_);
  // A moved-from vector has no guaranteed content, so it is emptied before requests are put back.
  pendingDestroys_.clear();
  for (auto& p : due) {
    // A request made at time 10 with delay 2 is due at 12: a flush at 11.9 puts it back, one at 12
    // carries it out.
    if (p.dueTime > now) { pendingDestroys_.push_back(std::move(p)); continue; }
    if (GameObject* g = p.object.get()) DestroyNow(*g);
    else if (Component* c = p.component.get()) DestroyComponentNow(*c);
  }
  Compact();
}

void Scene::DestroyNonPersistent() {
  for (GameObject* g : GetRootGameObjects())
    if (!g->persistent_) DestroyNow(*g);
  // Drops requests whose target has just gone with its root.
  std::erase_if(pendingDestroys_, [](const PendingDestroy& p) { return !p.object.get() && !p.component.get(); });
  FlushDestroys();
}

void Scene::DestroyAll() {
  // Persistent roots go too.
  for (GameObject* g : GetRootGameObjects()) DestroyNow(*g);
  // Both queues are cleared after the hooks, which may have added to them.
  pendingDestroys_.clear();
  startQueue_.clear();
  Compact();
}

template <class F>
void Scene::ForEachLive(F&& f) {
  // Components added during the pass wait for the next one.
  const size_t n = behaviours_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = behaviours_[i];
    // Nothing updates before its Start, and a component that an earlier one disabled, deactivated
    // or destroyed in this pass is skipped.
    if (!c || !c->started_ || !c->enabled_ || c->destroyRequested_ || c->gameObject_->destroyRequested_ ||
        !c->gameObject_->activeInHierarchy_)
      continue;
    f(c);
  }
}

void Scene::RunPendingStarts() {
  if (startQueue_.empty()) return;
  // The loop works on a moved-out queue, so what a Start attaches waits for the next call.
  auto queue = std::move(startQueue_);
  startQueue_.clear();
  for (auto& ref : queue) {
    Component* c = ref.get();
    if (!c || c->started_ || c->destroyRequested_) continue;
    if (!c->enabled_ || !c->gameObject_->activeInHierarchy_) {
      startQueue_.push_back(ref);  // starts when it is first active and enabled
      continue;
    }
    // Set before the call, so a second queue entry can't run Start again.
    c->started_ = true;
    c->Start();
  }
}

void Scene::RunFixedUpdate() { ForEachLive([](Component* c) { c->FixedUpdate(); }); }
void Scene::RunUpdate() { ForEachLive([](Component* c) { c->Update(); }); }
void Scene::RunLateUpdate() { ForEachLive([](Component* c) { c->LateUpdate(); }); }

// Unlike ForEachLive, this doesn't require Start to have run, and it reads the size on each step,
// so components added by a hook are reached too.
void Scene::BroadcastApplicationPause(bool paused) {
  for (size_t i = 0; i < behaviours_.size(); ++i)
    if (Component* c = behaviours_[i]; c && !c->destroyRequested_ && c->isActiveAndEnabled()) c->OnApplicationPause(paused);
}

void Scene::BroadcastApplicationFocus(bool focused) {
  for (size_t i = 0; i < behaviours_.size(); ++i)
    if (Component* c = behaviours_[i]; c && !c->destroyRequested_ && c->isActiveAndEnabled()) c->OnApplicationFocus(focused);
}

// Disabled and inactive components are told as well, even those that never awoke.
void Scene::BroadcastApplicationQuit() {
  for (size_t i = 0; i < behaviours_.size(); ++i)
    if (Component* c = behaviours_[i]; c && !c->destroyRequested_) c->OnApplicationQuit();
}

}  // namespace engine
