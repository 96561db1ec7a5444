/*
 * Recycles surface marks per type. CreateMark takes a mark through GetBulletHole, and Place shows
 * it and lists it as visible; when its time is up, Update hands it to ReturnBulletHole, which
 * unlists, hides and queues it again. A mark's `type` is the key into both maps, so it must not
 * change while the pool holds the mark. A visible mark can be destroyed with the surface it hangs
 * on, so GetBulletHole purges dead references before it counts.
 */
#include "weapons/damage/bullet_hole.h"

#include <algorithm>

#include "engine/core/time.h"
#include "weapons/damage/humanoid_body.h"

void BulletHole::Activate(float lifetime) {
  remaining_ = lifetime;
  gameObject().SetActive(true);
}

void BulletHole::Update() {
  remaining_ -= engine::Time::deltaTime();
  if (remaining_ > 0) return;
  if (HoleMarkPool* pool = knifetPool.get()) pool->ReturnBulletHole(this);
  else gameObject().SetActive(false);
}

namespace {

// Lists hold weak references: a mark parented to a destroyed object went with it.
template <class List>
void DropGone(List& list) {
  std::erase_if(list, [](const engine::Ref<BulletHole>& m) { return !m.get(); });
}

}  // namespace

void HoleMarkPool::Start() { InitializePool(); }

void HoleMarkPool::InitializePool() {
  auto& queue = bulletHolePools[0];
  activeBulletHolesByType[0];
  // Counts from what is already queued, so a second call only tops the queue up.
  for (int i = static_cast<int>(queue.size()); i < maxBulletHoles; ++i) {
    BulletHole* mark = NewMark(0);
    if (!mark) break;
    mark->gameObject().SetActive(false);
    queue.emplace_back(*mark);
  }
}

int HoleMarkPool::TemplateType(int type) const {
  if (type >= 0 && type < static_cast<int>(templates.size()) && templates[type]) return type;
  for (int i = 0; i < static_cast<int>(templates.size()); ++i)
    if (templates[i]) return i;
  return -1;
}

BulletHole* HoleMarkPool::NewMark(int type) {
  const int chosen = TemplateType(type);
  if (chosen < 0) return nullptr;
  engine::GameObject& go = engine::Instantiate(templates[chosen], &transform());
  auto* mark = go.GetComponent<BulletHole>();
  if (!mark) mark = &go.AddComponent<BulletHole>();
  mark->knifetPool = this;
  mark->type = chosen;
  return mark;
}

// The mark comes back in neither list: Place must list it, or the pool loses track of it.
BulletHole* HoleMarkPool::GetBulletHole(int type) {
  // A type without a template of its own files under the one it takes, so its budget holds.
  if (const int own = TemplateType(type); own >= 0) type = own;
  auto& queue = bulletHolePools[type];
  auto& visible = activeBulletHolesByType[type];
  // Marks lost with their surface must go first, or they would use up the budget: 50 listed with 3
  // gone leaves room for 3.
  DropGone(queue);
  DropGone(visible);
  if (queue.empty()) {
    if (static_cast<int>(visible.size()) < maxBulletHoles) return NewMark(type);
    // Puts the oldest mark into this same empty queue, to be popped below. With a budget of 0 and
    // nothing visible the queue stays empty and the result is null.
    if (!visible.empty()) ReturnBulletHole(visible.front().get());
  }
  if (queue.empty()) return nullptr;
  BulletHole* mark = queue.front().get();
  queue.pop_front();
  return mark;
}

void HoleMarkPool::ReturnBulletHole(BulletHole* mark) {
  if (!mark) return;
  auto& visible = activeBulletHolesByType[mark->type];
  std::erase_if(visible, [mark](const engine::Ref<BulletHole>& m) { return !m.get() || m.get() == mark; });
  mark->gameObject().SetActive(false);
  // Back under the pool, so a queued mark outlives the surface it was on.
  mark->transform().SetParent(&transform(), false);
  bulletHolePools[mark->type].emplace_back(*mark);
}

void HoleMarkPool::ClearAllBulletHoles() {
  for (auto& [type, visible] : activeBulletHolesByType) {
    // Moved out first because ReturnBulletHole erases from this same list, which would invalidate
    // the iteration.
    std::vector<engine::Ref<BulletHole>> marks = std::move(visible);
    visible.clear();
    for (auto it = marks.rbegin(); it != marks.rend(); ++it) ReturnBulletHole(it->get());
  }
}

void HoleMarkPool::Place(BulletHole& mark, const engine::Vector3& position, const engine::Quaternion& rotation,
                         engine::Transform* parent) {
  mark.transform().SetParent(parent ? parent : &transform(), true);
  mark.transform().SetPositionAndRotation(position, rotation);
  mark.Activate(bulletHoleLifetime);
  // Appending keeps the list oldest first, which the reuse in GetBulletHole depends on.
  activeBulletHolesByType[mark.type].emplace_back(mark);
}

BulletHole* HoleMarkPool::CreateBulletHole(const engine::Vector3& position, const engine::Vector3& normal,
                                           engine::Transform* parent) {
  return CreateFacingMark(0, position, normal, parent);
}

BulletHole* HoleMarkPool::CreateFacingMark(int type, const engine::Vector3& position, const engine::Vector3& normal,
                                           engine::Transform* parent) {
  return CreateMark(type, position, normal, engine::Quat::LookRotation(-normal, engine::Vec3::up), parent);
}

BulletHole* HoleMarkPool::CreateMark(int type, const engine::Vector3& position, const engine::Vector3& normal,
                                     const engine::Quaternion& rotation, engine::Transform* parent) {
  // Tested before a mark is taken, so a switched-off pool keeps its queue untouched.
  if (Disabled()) return nullptr;
  BulletHole* mark = GetBulletHole(type);
  if (!mark) return nullptr;
  Place(*mark, position + normal * kSurfaceOffset, rotation, parent);
  return mark;
}

engine::Vector3 HoleMarkPool::GetSurfaceRightVector(const engine::Vector3& normal) {
  // A reference parallel to the normal gives a zero cross product, hence the other one near
  // vertical. Floor {0,1,0} x {0,0,1} gives {1,0,0}; wall {1,0,0} x {0,1,0} gives {0,0,1}.
  const engine::Vector3 reference =
      std::abs(glm::dot(normal, engine::Vec3::up)) > 0.9f ? engine::Vec3::forward : engine::Vec3::up;
  engine::Vector3 r = glm::cross(normal, reference);
  if (glm::length(r) < 0.1f) r = glm::cross(normal, engine::Vec3::right);
  return engine::Vec3::Normalized(r);
}

size_t HoleMarkPool::visibleCount(int type) const {
  auto it = activeBulletHolesByType.find(type);
  if (it == activeBulletHolesByType.end()) return 0;
  return std::count_if(it->second.begin(), it->second.end(), [](const engine::Ref<BulletHole>& m) { return m.get(); });
}

size_t HoleMarkPool::queuedCount(int type) const {
  auto it = bulletHolePools.find(type);
  return it == bulletHolePools.end() ? 0 : it->second.size();
}

engine::Prefab BoxMarkTemplate(const char* name, const engine::Vector3& size, const engine::Color& color) {
  // Size and colour are copied, but `name` only as a pointer, so its text must outlive the prefab;
  // a string literal does.
  return [name, size, color](engine::Scene& s, engine::Transform* parent) -> engine::GameObject& {
    auto& g = s.CreateObject(name, parent);
    DressAsBox(g, size, color);
    g.AddComponent<BulletHole>();
    return g;
  };
}
