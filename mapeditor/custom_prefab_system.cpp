/*
 * Keeps the record of placed props and converts it to and from plain data for saving and loading.
 * placed_ holds references in placing order and placedRoots_ the same props as bare pointers, so
 * adding, removing and clearing must change both together. Loading clears the old props, then
 * checks, builds, labels and registers one prop per usable record. Light settings can also be
 * reapplied later to props that already stand.
 */
#include "mapeditor/custom_prefab_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"

namespace {

// The light a prop carries: its range and intensity are what maps store.
engine::Light* LightOf(engine::GameObject& prop) { return prop.GetComponentInChildren<engine::Light>(true); }

bool Finite(const engine::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const engine::Quaternion& q) {
  return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

// The map file is outside input: the physics engine must never see a NaN transform.
bool FiniteRecord(const CustomPrefabSystem::PlacedPrefabData& d) {
  return Finite(d.position) && Finite(d.rotation) && Finite(d.scale) && std::isfinite(d.lightRange) &&
         std::isfinite(d.lightIntensity);
}

// A rotation not of unit length is normalised; a zero one reads as no rotation.
engine::Quaternion UnitRotation(const engine::Quaternion& q) {
  // For example (2, 0, 0, 0) has length 2 and becomes (1, 0, 0, 0). The length test below also
  // keeps the division away from zero.
  const float len = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
  if (len < 1e-6f) return engine::Quat::identity;
  return engine::Quaternion(q.w / len, q.x / len, q.y / len, q.z / len);
}

// The placed list position stands in for a prop that lacks its index component.
int IndexOf(const engine::GameObject& prop, size_t position) {
  const auto* item = prop.GetComponent<customPrefabItem>();
  return item ? item->prefabIndex : static_cast<int>(position);
}

}  // namespace

std::vector<CustomPrefabSystem::PlacedPrefabData> CustomPrefabSystem::GetAllPlacedPrefabData() const {
  std::vector<PlacedPrefabData> out;
  const std::vector<engine::GameObject*> props = GetAllPlacedPrefabs();
  out.reserve(props.size());
  for (size_t i = 0; i < props.size(); ++i) {
    engine::GameObject& prop = *props[i];
    PlacedPrefabData d;
    // The fallback position counts live props only. ApplyLightDataToPrefabs numbers them over the
    // same list, so both arrive at the same index for a prop without the component.
    d.prefabIndex = IndexOf(prop, i);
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

// Props without a light are left out, so an entry's place here says nothing about its place among
// the props; index and position identify it instead.
std::vector<LightData> CustomPrefabSystem::GetAllPlacedPrefabLightData() const {
  std::vector<LightData> out;
  for (const PlacedPrefabData& d : GetAllPlacedPrefabData())
    if (d.hasLightData) out.push_back({d.prefabIndex, d.position, d.lightRange, d.lightIntensity});
  return out;
}

// Replaces the current props rather than adding to them, which also restarts the numbers in the
// names at 0.
void CustomPrefabSystem::RestorePlacedPrefabs(const std::vector<PlacedPrefabData>& list) {
  ClearPlacedPrefabs();
  for (const PlacedPrefabData& d : list) RestorePlacedPrefab(d);
}

// Built under an inactive holder and moved into place before its colliders wake: a template's
// colliders made at the origin would all meet there, and a load of many props would pay for it.
engine::GameObject& CustomPrefabSystem::BuildAt(const engine::Prefab& prefab, const engine::Vector3& position,
                                               const engine::Quaternion& rotation, const engine::Vector3& scale) {
  // The holder is made on first use and again if the reference has gone null. It is switched off
  // before anything is built under it.
  engine::GameObject* holder = staging_.get();
  if (!holder) {
    holder = &gameObject().scene().CreateObject("PrefabStaging");
    holder->SetActive(false);
    staging_ = *holder;
  }
  engine::GameObject& prop = engine::Instantiate(prefab, &holder->transform());
  prop.transform().SetPositionAndRotation(position, rotation);
  prop.transform().SetLocalScale(scale);
  // Must stay the last step: leaving the inactive holder is what lets the prop wake, by then with
  // its final pose and scale.
  prop.transform().SetParent(nullptr);
  return prop;
}

// Destroys at once, unlike DestroyPrefab, so no old prop is left when a load starts building. The
// bare pointers and the highlight are dropped too, as they could refer to destroyed props.
void CustomPrefabSystem::ClearPlacedPrefabs() {
  for (auto& ref : placed_)
    if (auto* go = ref.get()) gameObject().scene().DestroyImmediate(*go);
  placed_.clear();
  placedRoots_.clear();
  highlighted_ = {};
}

void CustomPrefabSystem::DestroyAllPrefabs() {
  ClearPlacedPrefabs();
  engine::Log::Info("销毁所有预制体");
}

void CustomPrefabSystem::RestorePlacedPrefab(const PlacedPrefabData& d) {
  const CustomPrefabInfo* info = GetPrefabInfo(d.prefabIndex);
  // An unknown index or an empty template skips the record silently; the rest of the list still
  // loads.
  if (!info || !info->prefab) return;
  if (!FiniteRecord(d)) {
    engine::Log::Warning("跳过数值无效的预制体记录: " + std::to_string(d.prefabIndex));
    return;
  }
  engine::GameObject& prop = BuildAt(info->prefab, d.position, UnitRotation(d.rotation), d.scale);
  // The count is read before the prop is registered, so the first is _0. Skipped records leave no
  // gap: good, bad, good gives _0 and _1.
  prop.SetName(info->displayName + "_" + std::to_string(placed_.size()));
  auto* item = prop.GetComponent<customPrefabItem>();
  if (!item) item = &prop.AddComponent<customPrefabItem>();
  item->prefabIndex = d.prefabIndex;
  if (!prop.GetComponentInChildren<engine::Collider>(true)) prop.AddComponent<engine::BoxCollider>();
  if (d.hasLightData)
    if (engine::Light* light = LightOf(prop)) {
      light->range = d.lightRange;
      light->intensity = d.lightIntensity;
    }
  AddPlacedPrefab(prop);
}

// Leaves out props that are gone or already marked for destruction, so the result can be shorter
// than placed_. It is a separate list, so callers may remove props while walking it.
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
    const int prefabIndex = IndexOf(*props[i], i);
    const engine::Vector3 at = props[i]->transform().position();
    // The first record with the same index and a position closer than kLightMatchDistance wins.
    // Records are not used up, so one may serve several props; a prop without a match keeps its
    // light.
    for (const LightData& d : list) {
      if (d.prefabIndex != prefabIndex) continue;
      if (!Finite(d.position) || !std::isfinite(d.range) || !std::isfinite(d.intensity)) continue;
      // Written so that a NaN distance matches nothing.
      if (!(engine::Vec3::Distance(d.position, at) < kLightMatchDistance)) continue;
      light->range = d.range;
      light->intensity = d.intensity;
      break;
    }
  }
}

void CustomPrefabSystem::AddPlacedPrefab(engine::GameObject& prop) {
  placed_.emplace_back(prop);
  placedRoots_.insert(&prop);
}

void CustomPrefabSystem::DestroyPrefab(engine::GameObject& prop) {
  auto it = std::find_if(placed_.begin(), placed_.end(), [&](const auto& ref) { return ref.get() == &prop; });
  // A prop that is not listed is ignored, so a second call for the same prop neither logs nor
  // plays a sound.
  if (it == placed_.end()) return;
  placed_.erase(it);
  placedRoots_.erase(&prop);
  if (highlighted_.get() == &prop) highlighted_ = {};
  engine::Log::Info("销毁预制体: " + prop.name());
  PlaySound(destroySound);
  // Comes last because the name is still read above; by now no list or highlight refers to the
  // prop.
  gameObject().scene().Destroy(prop);
}

void CustomPrefabSystem::PlaySound(const engine::AudioClipPtr& clip) {
  if (auto* source = audioSource.get(); source && clip) source->PlayOneShot(clip);
}

// The collider and the models are on only in the editor; references that are unset or gone are
// passed over.
void customPrefabItem::ChangeMode(bool editor) {
  if (auto* c = meshCollider.get()) c->SetEnabled(editor);
  for (auto& model : showModels)
    if (auto* go = model.get()) go->SetActive(editor);
}

