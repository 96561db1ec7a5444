// The bullet holes of world hits. The least version counts what it is asked to place and places
// nothing yet; the weapon in hand brings the decals.
#pragma once

#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"

class BulletHolePool : public engine::Component {
 public:
  static inline BulletHolePool* Instance = nullptr;
  bool disableBulletHoles = false;

  void Awake() override;
  void OnDestroy() override;

  void CreateBulletHole(const engine::Vector3& point, const engine::Vector3& normal, engine::Transform* parent,
                        const std::string& kind);
  int created() const { return created_; }
  const std::string& lastKind() const { return lastKind_; }

 private:
  int created_ = 0;
  std::string lastKind_;
};
