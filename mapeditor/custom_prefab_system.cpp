#include "mapeditor/custom_prefab_system.h"

#include <algorithm>


#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"

namespace {

// The light a prop carries: its range and intensity are what maps store.
engine::Light* LightOf(engine::GameObject& prop) { return prop.GetComponentInChildren<engine::Light>(true); }

}  // namespace

std::vector<CustomPrefabSystem::PlacedPrefabData> CustomPrefabSystem::GetAllPlacedPrefabData() const {
  std::vector<PlacedPrefabData> out;
  const std::vector<engine::GameObject*> props = GetAllPlacedPrefabs();
  out.reserve(props.size());
  for (size_t i = 0; i < props.size(); ++i) {
    engine::GameObject& prop = *props[i];
    PlacedPrefabData d;
    const auto* index = prop.GetComponent<PlacedPrefabIndex>();
    d.prefabIndex = index ? index->prefabIndex : static_cast<int>(i);
    d.position = prop.transform().position();
    d.rotation = prop.transform().rotation();
    d.scale = prop.transform().localScale();
    if (const engine::Light* light = LightOf(prop)) {
      d.hasLightData = true;
      d.lightRange = light->range;
      d.lightIntensity = light->intensity;
    }
    out.push_back(d);
  }
  return out;
}

std::vector<LightData> CustomPrefabSystem::GetAllPlacedPrefabLightData() const {
  std::vector<LightData> out;
  for (const PlacedPrefabData& d : GetAllPlacedPrefabData())
    if (d.hasLightData) out.push_back({d.prefabIndex, d.position, d.lightRange, d.lightIntensity});
  return out;
}

void CustomPrefabSystem::RestorePlacedPrefabs(const std::vector<PlacedPrefabData>& list) {
  ClearPlacedPrefabs();
  for (const PlacedPrefabData& d : list) RestorePlacedPrefab(d);
}

void CustomPrefabSystem::ClearPlacedPrefabs() {
  for (auto& ref : placed_)
    if (auto* go = ref.get()) gameObject().scene().DestroyImmediate(*go);
  placed_.clear();
}

void CustomPrefabSystem::RestorePlacedPrefab(const PlacedPrefabData& d) {
  if (d.prefabIndex < 0 || d.prefabIndex >= static_cast<int>(prefabLibrary.size())) return;
  const PrefabEntry& entry = prefabLibrary[d.prefabIndex];
  if (!entry.prefab) return;
  engine::GameObject& prop = engine::Instantiate(entry.prefab, d.position, d.rotation);
  prop.transform().SetLocalScale(d.scale);
  prop.SetName(entry.displayName + "_" + std::to_string(nextNameNumber_++));
  if (!prop.GetComponent<PlacedPrefabIndex>()) prop.AddComponent<PlacedPrefabIndex>().prefabIndex = d.prefabIndex;
  if (!prop.GetComponentInChildren<engine::Collider>(true)) prop.AddComponent<engine::BoxCollider>();
  if (d.hasLightData)
    if (engine::Light* light = LightOf(prop)) {
      light->range = d.lightRange;
      light->intensity = d.lightIntensity;
    }
  placed_.emplace_back(prop);
}

std::vector<engine::GameObject*> CustomPrefabSystem::GetAllPlacedPrefabs() const {
  std::vector<engine::GameObject*> out;
  out.reserve(placed_.size());
  for (const auto& ref : placed_)
    if (auto* go = ref.get(); go && !go->destroyRequested()) out.push_back(go);
  return out;
}

void CustomPrefabSystem::ApplyLightDataToPrefabs(const std::vector<LightData>& list) {
  const std::vector<engine::GameObject*> props = GetAllPlacedPrefabs();
  for (size_t i = 0; i < props.size(); ++i) {
    engine::Light* light = LightOf(*props[i]);
    if (!light) continue;
    const auto* index = props[i]->GetComponent<PlacedPrefabIndex>();
    const int prefabIndex = index ? index->prefabIndex : static_cast<int>(i);
    const engine::Vector3 at = props[i]->transform().position();
    for (const LightData& d : list) {
      if (d.prefabIndex != prefabIndex || engine::Vec3::Distance(d.position, at) >= kLightMatchDistance) continue;
      light->range = d.range;
      light->intensity = d.intensity;
      break;
    }
  }
}

void CustomPrefabSystem::AddPlacedPrefab(engine::GameObject& prop) { placed_.emplace_back(prop); }

void CustomPrefabSystem::PlacePrefab() {}  // the prop preview belongs to the editor's placing tool

void CustomPrefabSystem::DestroyPrefab(engine::GameObject& prop) {
  auto it = std::find_if(placed_.begin(), placed_.end(), [&](const auto& ref) { return ref.get() == &prop; });
  if (it == placed_.end()) return;
  placed_.erase(it);
  engine::Log::Info("销毁预制体: " + prop.name());
  gameObject().scene().Destroy(prop);
}

void CustomPrefabSystem::StartMap() { engine::Log::Info("CustomPrefabSystem.StartMap"); }
