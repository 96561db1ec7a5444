/*
 * Builds objects by calling stored factories on the active scene, and keeps one static name table
 * that Register fills and Find reads.
 */
#include "engine/core/prefab.h"

#include <map>

namespace engine {
namespace {
std::map<std::string, Prefab, std::less<>>& Table() {
  static std::map<std::string, Prefab, std::less<>> t;
  return t;
}
}  // namespace

GameObject& Instantiate(const Prefab& prefab, Transform* parent) {
  return prefab(*Scene::Active(), parent);
}

GameObject& Instantiate(const Prefab& prefab, const Vector3& position, const Quaternion& rotation, Transform* parent) {
  GameObject& go = prefab(*Scene::Active(), parent);
  // Applied after the factory returns, so this pose replaces any the factory set on the root.
  go.transform().SetPositionAndRotation(position, rotation);
  return go;
}

void Prefabs::Register(std::string name, Prefab prefab) { Table()[std::move(name)] = std::move(prefab); }
// Null for an unknown name; the pointer stays valid across other registrations, until Clear.
const Prefab* Prefabs::Find(std::string_view name) {
  auto it = Table().find(name);
  return it == Table().end() ? nullptr : &it->second;
}
void Prefabs::Clear() { Table().clear(); }

}  // namespace engine
