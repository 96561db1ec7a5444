// Scene objects and components.
//
//   auto& go = scene.CreateObject("Player");     // owned by the scene
//   auto& p  = go.AddComponent<Player>();        // owned by the object; Awake/OnEnable run now
//   Ref<Player> ref = p;                         // weak: ref.get() is nullptr once destroyed
//   Destroy(go, 1.0f);                           // deferred to the end of a frame
//
// Sections: Ref, Transform, Component, GameObject, Scene, free helpers (Destroy, singletons).
#pragma once

#include <any>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/routine.h"

namespace engine {

class GameObject;
class Scene;
class Collider;
class Transform;

// ---------------------------------------------------------------------------------------------
// Life tokens and weak references

struct LifeToken {
  bool alive = true;
};

class Object {
 public:
  Object() : life_(std::make_shared<LifeToken>()) {}
  virtual ~Object() { life_->alive = false; }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  const std::shared_ptr<LifeToken>& life() const { return life_; }
  int GetInstanceID() const { return instanceId_; }

 protected:
  int instanceId_ = NextId();

 private:
  static int NextId();
  std::shared_ptr<LifeToken> life_;
};

// A weak reference to an object or component: empty once the target is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT
  Ref(T& target) : life_(target.life()), ptr_(&target) {}  // NOLINT
  Ref(T* target) {  // NOLINT
    if (target) { life_ = target->life(); ptr_ = target; }
  }
  template <class U, std::enable_if_t<std::is_convertible_v<U*, T*>, int> = 0>
  Ref(const Ref<U>& o) : Ref(o.get()) {}  // NOLINT

  T* get() const { return life_ && life_->alive ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  void Reset() { life_.reset(); ptr_ = nullptr; }

 private:
  std::shared_ptr<LifeToken> life_;
  T* ptr_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Transform: position, rotation and scale in a hierarchy. Always present on a GameObject.

enum class Space { World, Self };

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}

  GameObject& gameObject() const { return *owner_; }
  Transform* parent() const { return parent_; }
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform& root();
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int i) const;
  const std::vector<Transform*>& children() const { return children_; }
  Transform* Find(std::string_view path) const;  // "child" or "a/b/c", inactive included
  bool IsChildOf(const Transform& other) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  void SetAsFirstSibling();
  void DetachChildren();

  const Vector3& localPosition() const { return localPosition_; }
  const Quaternion& localRotation() const { return localRotation_; }
  const Vector3& localScale() const { return localScale_; }
  void SetLocalPosition(const Vector3& p) { localPosition_ = p; }
  void SetLocalRotation(const Quaternion& q) { localRotation_ = glm::normalize(q); }
  void SetLocalScale(const Vector3& s) { localScale_ = s; }
  Vector3 localEulerAngles() const;
  void SetLocalEulerAngles(const Vector3& degrees);

  Vector3 position() const;
  Quaternion rotation() const;
  Vector3 lossyScale() const;
  void SetPosition(const Vector3& world);
  void SetRotation(const Quaternion& world);
  void SetPositionAndRotation(const Vector3& p, const Quaternion& q) { SetPosition(p); SetRotation(q); }
  Vector3 eulerAngles() const;
  void SetEulerAngles(const Vector3& degrees);

  Vector3 forward() const { return rotation() * Vec3::forward; }
  Vector3 right() const { return rotation() * Vec3::right; }
  Vector3 up() const { return rotation() * Vec3::up; }
  void SetForward(const Vector3& f) { SetRotation(Quat::LookRotation(f)); }

  Matrix4x4 localToWorldMatrix() const;
  Matrix4x4 worldToLocalMatrix() const;
  Vector3 TransformPoint(const Vector3& p) const;
  Vector3 InverseTransformPoint(const Vector3& p) const;
  Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
  Vector3 InverseTransformDirection(const Vector3& d) const { return Quat::Inverse(rotation()) * d; }
  Vector3 TransformVector(const Vector3& v) const;
  Vector3 InverseTransformVector(const Vector3& v) const;

  void Translate(const Vector3& delta, Space space = Space::Self);
  void Rotate(const Vector3& eulerDegrees, Space space = Space::Self);
  void Rotate(const Vector3& axis, float degrees, Space space = Space::Self);
  void RotateAround(const Vector3& point, const Vector3& axis, float degrees);
  void LookAt(const Vector3& worldTarget, const Vector3& worldUp = Vec3::up);
  void LookAt(const Transform& target, const Vector3& worldUp = Vec3::up) { LookAt(target.position(), worldUp); }

 private:
  friend class GameObject;
  friend class Scene;
  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 localPosition_{0, 0, 0};
  Quaternion localRotation_{1, 0, 0, 0};
  Vector3 localScale_{1, 1, 1};
};

// ---------------------------------------------------------------------------------------------
// Component: the game's classes derive from it; the engine calls the life-cycle hooks.

class Component : public Object {
 public:
  ~Component() override;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}
  virtual void OnTriggerStay(Collider&) {}
  virtual void OnApplicationPause(bool) {}
  virtual void OnApplicationFocus(bool) {}
  virtual void OnApplicationQuit() {}
  // By-name calls (animation events, "Show"): return true when handled.
  virtual bool OnMessage(std::string_view /*name*/, const std::any& /*arg*/) { return false; }

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;
  const std::string& name() const;
  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;

  template <class T> T* GetComponent() const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> T* GetComponentInParent() const;

  // Routines (see routine.h) and delayed calls owned by this component.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(const RoutineHandle& handle);
  void StopAllRoutines();

  template <class T> void Invoke(void (T::*method)(), float delay);
  template <class T> void InvokeRepeating(void (T::*method)(), float delay, float repeatRate);
  template <class T> void CancelInvoke(void (T::*method)());
  template <class T> bool IsInvoking(void (T::*method)()) const;
  void CancelInvoke();
  bool IsInvoking() const;

  using InvokeKey = std::array<unsigned char, 32>;

 private:
  friend class GameObject;
  friend class Scene;
  template <class T> static InvokeKey KeyOf(void (T::*method)());
  void InvokeImpl(const InvokeKey& key, std::function<void()> fn, float delay, float repeat);
  void CancelInvokeImpl(const InvokeKey* key);
  bool IsInvokingImpl(const InvokeKey* key) const;

  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not
  bool destroyRequested_ = false;
  size_t slot_ = 0;  // index in the scene's update list
};

// ---------------------------------------------------------------------------------------------
// GameObject

class GameObject : public Object {
 public:
  GameObject(Scene& scene, std::string name);
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string t) { tag_ = std::move(t); }
  bool CompareTag(std::string_view t) const { return tag_ == t; }
  int layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer & 31; }
  bool isStatic = false;

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Scene& scene() const { return *scene_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  template <class T, class... Args> T& AddComponent(Args&&... args);
  template <class T> T* GetComponent() const;
  template <class T> std::vector<T*> GetComponents() const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T> T* GetComponentInParent() const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Calls OnMessage(name, arg) on every component; logs an error when nothing handled it and a
  // receiver was required.
  bool SendMessage(std::string_view name, const std::any& arg = {}, bool requireReceiver = true);
  bool BroadcastMessage(std::string_view name, const std::any& arg = {}, bool requireReceiver = true);

  bool destroyRequested() const { return destroyRequested_; }
  bool persistent() const { return persistent_; }

  // Scene-wide lookups in the active scene.
  static GameObject* Find(std::string_view nameOrPath);
  static GameObject* FindWithTag(std::string_view tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

 private:
  friend class Scene;
  friend class Transform;
  friend class Component;
  void AttachComponent(Component* c);
  void UpdateActiveInHierarchy(bool parentActive);
  void RefreshActiveFromParent();

  Scene* scene_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyRequested_ = false;
  bool persistent_ = false;
  size_t slot_ = 0;  // index in the scene's object list
};

// ---------------------------------------------------------------------------------------------
// Scene: owns every object; runs the per-frame calls in order.

class Scene {
 public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  GameObject& CreateObject(std::string name, Transform* parent = nullptr);
  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  void SetIdentity(std::string name, int buildIndex) { name_ = std::move(name); buildIndex_ = buildIndex; }

  std::vector<GameObject*> GetRootGameObjects() const;
  size_t objectCount() const { return objects_.size(); }
  GameObject* FindObject(std::string_view nameOrPath) const;  // active objects only
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindAllWithTag(std::string_view tag) const;
  template <class T> T* FindObjectOfType(bool includeInactive = false) const;
  template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;

  // Destruction is deferred to the end of the frame (or after `delay` seconds of scaled time).
  void Destroy(GameObject& go, float delay = 0);
  void Destroy(Component& c, float delay = 0);
  void DestroyImmediate(GameObject& go);
  void DontDestroyOnLoad(GameObject& go);

  // Frame-loop side.
  void RunPendingStarts();
  void RunFixedUpdate();
  void RunUpdate();
  void RunLateUpdate();
  void FlushDestroys();          // deferred destroys that are due
  void DestroyNonPersistent();   // scene change
  void DestroyAll();             // tear-down
  void BroadcastApplicationPause(bool paused);
  void BroadcastApplicationFocus(bool focused);
  void BroadcastApplicationQuit();

  // The scene game code sees (set by the scene manager; tests may set their own).
  static Scene* Active() { return active_; }
  static void SetActive(Scene* s) { active_ = s; }

 private:
  friend class GameObject;
  friend class Component;
  void Register(Component* c);
  void DestroyNow(GameObject& go);
  void DestroyComponentNow(Component& c);
  template <class F> void ForEachLive(F&& f);
  void Unregister(Component* c);
  void Compact();

  struct PendingDestroy {
    Ref<GameObject> object;
    Ref<Component> component;
    double dueTime;
  };

  std::string name_;
  int buildIndex_ = -1;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Component*> behaviours_;  // every live component, in creation order; nulls compacted
  std::vector<Ref<Component>> startQueue_;
  std::vector<PendingDestroy> pendingDestroys_;
  bool hasNulls_ = false;
  static inline Scene* active_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Free helpers

inline void Destroy(GameObject& go, float delay = 0) { go.scene().Destroy(go, delay); }
inline void Destroy(Component& c, float delay = 0) { c.gameObject().scene().Destroy(c, delay); }
inline void DontDestroyOnLoad(GameObject& go) { go.scene().DontDestroyOnLoad(go); }

// Singletons: call from Awake; a second instance destroys its object (or only itself) and returns
// false. Release from OnDestroy so that a test can build and tear down a scene without a stale one.
enum class SecondInstance { DestroyObject, DestroyComponent, Keep };

template <class T>
bool ClaimSingleton(T* self, T*& slot, SecondInstance rule = SecondInstance::DestroyObject, bool persist = false) {
  if (slot && slot != self) {
    if (rule == SecondInstance::DestroyObject) Destroy(self->gameObject());
    else if (rule == SecondInstance::DestroyComponent) Destroy(*self);
    if (rule != SecondInstance::Keep) return false;
  }
  slot = self;
  if (persist) DontDestroyOnLoad(self->gameObject());
  return true;
}

template <class T>
void ReleaseSingleton(T* self, T*& slot) {
  if (slot == self) slot = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Template definitions

template <class T, class... Args>
T& GameObject::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>);
  auto c = std::make_unique<T>(std::forward<Args>(args)...);
  T& ref = *c;
  components_.push_back(std::move(c));
  AttachComponent(&ref);
  return ref;
}

template <class T>
T* GameObject::GetComponent() const {
  for (auto& c : components_)
    if (!c->destroyRequested_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  for (auto& c : components_)
    if (!c->destroyRequested_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (auto* t = GetComponent<T>()) return t;
  for (Transform* child : transform_.children_)
    if (auto* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy_) return out;
  for (auto* t : GetComponents<T>()) out.push_back(t);
  for (Transform* child : transform_.children_)
    for (auto* t : child->gameObject().GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (const Transform* t = &transform_; t; t = t->parent_)
    if (auto* c = t->gameObject().GetComponent<T>()) return c;
  return nullptr;
}

template <class T> T* Component::GetComponent() const { return gameObject_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool inc) const { return gameObject_->GetComponentInChildren<T>(inc); }
template <class T> T* Component::GetComponentInParent() const { return gameObject_->GetComponentInParent<T>(); }

template <class T>
Component::InvokeKey Component::KeyOf(void (T::*method)()) {
  static_assert(sizeof(method) + sizeof(void*) <= sizeof(InvokeKey));
  InvokeKey key{};
  std::memcpy(key.data(), &method, sizeof(method));
  const void* type = &typeid(T);
  std::memcpy(key.data() + sizeof(method), &type, sizeof(type));
  return key;
}

template <class T>
void Component::Invoke(void (T::*method)(), float delay) {
  T* self = static_cast<T*>(this);
  InvokeImpl(KeyOf(method), [self, method] { (self->*method)(); }, delay, -1.0f);
}

template <class T>
void Component::InvokeRepeating(void (T::*method)(), float delay, float repeatRate) {
  T* self = static_cast<T*>(this);
  InvokeImpl(KeyOf(method), [self, method] { (self->*method)(); }, delay, repeatRate);
}

template <class T>
void Component::CancelInvoke(void (T::*method)()) {
  auto key = KeyOf(method);
  CancelInvokeImpl(&key);
}

template <class T>
bool Component::IsInvoking(void (T::*method)()) const {
  auto key = KeyOf(method);
  return IsInvokingImpl(&key);
}

template <class T>
T* Scene::FindObjectOfType(bool includeInactive) const {
  for (Component* c : behaviours_) {
    if (!c || c->destroyRequested_) continue;
    if (!includeInactive && !c->gameObject().activeInHierarchy()) continue;
    if (auto* t = dynamic_cast<T*>(c)) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> Scene::FindObjectsOfType(bool includeInactive) const {
  std::vector<T*> out;
  for (Component* c : behaviours_) {
    if (!c || c->destroyRequested_) continue;
    if (!includeInactive && !c->gameObject().activeInHierarchy()) continue;
    if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
  }
  return out;
}

template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  return Scene::Active() ? Scene::Active()->FindObjectOfType<T>(includeInactive) : nullptr;
}

}  // namespace engine
