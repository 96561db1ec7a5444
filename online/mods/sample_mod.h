// The sample package the development window writes: "示例步枪.mod", a rifle of coloured boxes for
// the "M3A1冲锋枪" (gun body, magazine, arms, a "Shake" child and an animator), with its metadata.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "engine/core/result.h"

namespace sample_mod {

inline constexpr const char* kPackageFileName = "示例步枪.mod";
inline constexpr const char* kWeaponType = "M3A1冲锋枪";

std::vector<uint8_t> BundleBytes();
engine::Result<std::vector<uint8_t>> PackageBytes();
// Writes the package into the folder under its own name; the path written.
engine::Result<std::filesystem::path> WritePackage(const std::filesystem::path& folder);

}  // namespace sample_mod
