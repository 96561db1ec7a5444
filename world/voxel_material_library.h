// Reading the authored voxel palette (assets/data/voxel_materials.json):
//
//   {"materials": [
//     {"displayName": "石头", "material": {"color": [0.5, 0.5, 0.5, 1], "maxBrightness": 1.5}},
//     {"displayName": "路点", "voxelType": 1, "material": {...}},          // a road point
//     {"displayName": "灯", "isEmissive": true, "emissionColor": [1, 0.8, 0.5, 1],
//      "emissionIntensity": 1.2, "selfBrightness": 2, "material": {...}},
//     {"displayName": "玻璃", "isGlass": true, "material": {"color": [0.7, 0.9, 1, 0.35]}},
//     null                                                                   // a missing entry
//   ]}
//
// Fields left out keep the defaults of VoxelMaterialInfo; an entry without "material" has no
// render material. "customPrefab" names a prefab registered with engine::Prefabs.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "engine/core/result.h"
#include "world/voxel_types.h"

namespace voxel {

inline constexpr int kMaxLibraryMaterials = 1024;
inline constexpr const char* kMaterialLibraryFile = "data/voxel_materials.json";

engine::Result<VoxelMaterialLibrary> ParseVoxelMaterialLibrary(std::string_view json);
// From the assets folder (kMaterialLibraryFile under it when `file` is empty).
engine::Result<std::shared_ptr<const VoxelMaterialLibrary>> LoadVoxelMaterialLibrary(
    const std::filesystem::path& file = {});

}  // namespace voxel
