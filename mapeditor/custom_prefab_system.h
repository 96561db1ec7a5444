// The editor's ready-made props, as far as the voxel map file needs them: the prop library, the
// placed props in placement order, their records and light values, and restoring them from a
// file. The map editor's issue adds placement by aim, previews, removal and sounds.
#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/prefab.h"
#include "mapeditor/light_data.h"

// The index of the library prop a placed object was made from.
class PlacedPrefabIndex : public engine::Component {
 public:
  int prefabIndex = 0;
};

class CustomPrefabSystem : public engine::Component {
 public:
  struct PlacedPrefabData {
    int prefabIndex = 0;
    engine::Vector3 position{0, 0, 0};
    engine::Quaternion rotation = engine::Quat::identity;
    engine::Vector3 scale{1, 1, 1};
    bool hasLightData = false;
    float lightRange = 1.0f;
    float lightIntensity = 1.0f;
  };

  // One prop of the library: its name in the editor and the template that builds it.
  struct PrefabEntry {
    std::string displayName;
    engine::Prefab prefab;
  };

  std::vector<PrefabEntry> prefabLibrary;

  // One record per placed prop, in placement order.
  std::vector<PlacedPrefabData> GetAllPlacedPrefabData() const;
  // One record per placed prop that carries a light.
  std::vector<LightData> GetAllPlacedPrefabLightData() const;
  // Destroys every placed prop, then recreates those whose index the library knows, each with a
  // collider (a unit box when its template has none).
  void RestorePlacedPrefabs(const std::vector<PlacedPrefabData>& list);
  // The two halves of it, so that a load can spread the props over frames.
  void ClearPlacedPrefabs();
  void RestorePlacedPrefab(const PlacedPrefabData& data);
  std::vector<engine::GameObject*> GetAllPlacedPrefabs() const;
  // Each placed prop with a light takes the first record of its index within 0.01 of it.
  void ApplyLightDataToPrefabs(const std::vector<LightData>& list);

  // The built map's start, after the voxel world's.
  void StartMap();
  // Adds an object to the placed list (placement by aim uses it; tests and scene set-up too).
  void AddPlacedPrefab(engine::GameObject& prop);
  // Places the prop preview where it stands (nothing while no preview exists).
  void PlacePrefab();
  // Destroys a listed prop (others are left alone) and takes it off the list.
  void DestroyPrefab(engine::GameObject& prop);

 private:
  static constexpr float kLightMatchDistance = 0.01f;
  std::vector<engine::Ref<engine::GameObject>> placed_;
  int nextNameNumber_ = 0;
};
