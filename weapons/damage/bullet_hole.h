// Marks left on the level geometry: bullet holes and knife cuts. A mark (`BulletHole`) is shown at
// a surface, lives its lifetime and goes back to the pool it came from. A pool keeps, per mark
// type, a queue of ready marks and the list of visible ones (oldest first), and never has more
// than `maxBulletHoles` of a type visible: the oldest is taken again instead.
//
//   KnifetHolePool::Instance->CreateMeleeMark(hit.point, hit.normal, 30, hit.transform(), 0);
#pragma once

#include <deque>
#include <map>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/prefab.h"

class HoleMarkPool;

class BulletHole : public engine::Component {
 public:
  engine::Ref<HoleMarkPool> knifetPool;  // the pool it returns to
  int type = 0;

  // Shows the mark for `lifetime` seconds, then hands it back to its pool.
  void Activate(float lifetime);
  void Update() override;
  float remaining() const { return remaining_; }

 private:
  float remaining_ = 0;
};

class HoleMarkPool : public engine::Component {
 public:
  static constexpr float kSurfaceOffset = 0.001f;

  std::vector<engine::Prefab> templates;  // the template of type n is entry n; empty entries skipped
  int maxBulletHoles = 50;
  float bulletHoleLifetime = 30;
  bool disableBulletHoles = false;
  std::map<int, std::deque<engine::Ref<BulletHole>>> bulletHolePools;
  std::map<int, std::vector<engine::Ref<BulletHole>>> activeBulletHolesByType;

  void Start() override;

  // Type 0's queue and list, with up to maxBulletHoles marks made ahead.
  void InitializePool();
  // A ready mark of the type: queued, else new while the budget allows, else the oldest visible.
  BulletHole* GetBulletHole(int type);
  void ReturnBulletHole(BulletHole* mark);
  void ClearAllBulletHoles();
  // A type-0 mark looking into the surface.
  BulletHole* CreateBulletHole(const engine::Vector3& position, const engine::Vector3& normal, engine::Transform* parent);
  // A direction along the surface: across world up, or world forward on floors and ceilings.
  static engine::Vector3 GetSurfaceRightVector(const engine::Vector3& normal);

  size_t visibleCount(int type) const;
  size_t queuedCount(int type) const;

 protected:
  // True while no mark may be placed.
  virtual bool Disabled() const { return disableBulletHoles; }
  // A mark of `type` looking along -normal with world up.
  BulletHole* CreateFacingMark(int type, const engine::Vector3& position, const engine::Vector3& normal,
                               engine::Transform* parent);
  // A mark of `type` just off the surface at `rotation`; nothing while marks are off or none is available.
  BulletHole* CreateMark(int type, const engine::Vector3& position, const engine::Vector3& normal,
                         const engine::Quaternion& rotation, engine::Transform* parent);
  // Positions, parents, shows and lists a mark taken from the pool.
  void Place(BulletHole& mark, const engine::Vector3& position, const engine::Quaternion& rotation,
             engine::Transform* parent);

 private:
  // The template a type uses: its own entry, else the first non-empty one; -1 for none.
  int TemplateType(int type) const;
  BulletHole* NewMark(int type);
};

// A box-built mark template: a thin dark box of `size` with its mark component.
engine::Prefab BoxMarkTemplate(const char* name, const engine::Vector3& size, const engine::Color& color);
