// Unpacking a mod package (a zip named ".mod" holding one bundle ".mod"/".ab" and an optional
// ".meta") into its scratch folder, and installing the checked bundle into Mods/. File work only:
// these run on worker tasks and touch neither the list nor the scene.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/result.h"
#include "online/mods/mod_records.h"

inline constexpr uint64_t kMaxPackageBytes = 64ull * 1024 * 1024;
inline constexpr uint64_t kMaxPackageEntries = 1000;
inline constexpr uint64_t kMaxPackageUnpacked = 128ull * 1024 * 1024;

struct UnpackedMod {
  std::filesystem::path scratch;
  std::filesystem::path bundle;                  // empty: none found
  std::optional<std::filesystem::path> metadata;
  std::string packageName;                       // the mod's name
  std::vector<std::string> log;                  // lines for the main thread, in order
  std::string invalid;                           // the bundle's check failure, if any
};

// Failure: the text after "解压MOD压缩包失败: ".
engine::Result<UnpackedMod> UnpackModPackage(const std::filesystem::path& package, const std::filesystem::path& cacheDir);

struct InstalledMod {
  int64_t fileSize = 0;
  std::optional<ModMetadata> metadata;
  std::vector<std::string> log;      // info lines
  std::vector<std::string> warnings;
};

// Copies the bundle (and metadata) into modsDir, reads the metadata copy and deletes the scratch folder.
engine::Result<InstalledMod> InstallUnpackedMod(const UnpackedMod& unpacked, const std::filesystem::path& modsDir);
