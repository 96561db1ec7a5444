// The voxel world's shared records: the cell value, the material library and the world's enums.
// (The prop-light records of the map file live with the prop system that makes them.)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/prefab.h"

// A cell value: the material index, -1 meaning no voxel. Queries return a fresh record each call.
struct VoxelData {
  int materialIndex = -1;
  VoxelData() = default;
  explicit VoxelData(int index) : materialIndex(index) {}
  bool operator==(const VoxelData&) const = default;
};

enum class VoxelType { Normal = 0, RoadPoint = 1 };

// The line tool's path algorithms, in the order of the tool's dropdown (after "关闭").
enum class LineAlgorithm { Improved = 0, Manhattan = 1, Plane = 2, Sphere = 3 };

// How a material is drawn: what the render material of an entry is made from. `shader` names one
// of the renderer's shaders; `maxBrightness` is the "_MaxBrightness" property the copies keep.
struct VoxelRenderMaterial {
  std::string name;
  std::string shader;  // empty: the voxel shader
  engine::Color color = engine::Color::white();
  std::string texture;  // assets path, empty for a plain colour
  std::optional<float> maxBrightness;
};

// One building material. Field order as the library declares it.
struct VoxelMaterialInfo {
  std::optional<VoxelRenderMaterial> material;  // absent: the slot draws with no material
  std::string icon;
  std::string displayName;
  VoxelType voxelType = VoxelType::Normal;
  engine::Prefab customPrefab;  // empty when the material is only cube faces
  engine::Vector3 customPrefabPosition{0, 0, 0};
  bool isEmissive = false;
  std::string emissionMap;
  engine::Color emissionColor = engine::Color::white();
  float emissionIntensity = 1.0f;  // light cast on neighbouring vertices
  float selfBrightness = 1.0f;     // glow of the material itself
  bool isGlass = false;
};

// The authored palette; the index in `materials` is the index stored in voxels and map files.
// An entry may be missing (a hole in the authored array).
struct VoxelMaterialLibrary {
  std::vector<std::optional<VoxelMaterialInfo>> materials;

  int size() const { return static_cast<int>(materials.size()); }
  const VoxelMaterialInfo* Find(int index) const {
    if (index < 0 || index >= size() || !materials[index]) return nullptr;
    return &*materials[index];
  }
  bool IsRoadPoint(int index) const {
    const VoxelMaterialInfo* m = Find(index);
    return m && m->voxelType == VoxelType::RoadPoint;
  }
  bool IsEmissive(int index) const {
    const VoxelMaterialInfo* m = Find(index);
    return m && m->isEmissive;
  }
};
