// Templates (prefabs): named factories that build an object tree. A list entry template, a
// projectile and a zombie are all prefabs; `Instantiate` calls one and places the result.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/object.h"

namespace engine {

using Prefab = std::function<GameObject&(Scene&, Transform* parent)>;

GameObject& Instantiate(const Prefab& prefab, Transform* parent = nullptr);
GameObject& Instantiate(const Prefab& prefab, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);

// A table of named prefabs (asset tables fill it; mods add to it).
class Prefabs {
 public:
  static void Register(std::string name, Prefab prefab);
  static const Prefab* Find(std::string_view name);
  static void Clear();
};

}  // namespace engine
