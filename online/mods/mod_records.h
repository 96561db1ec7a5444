// The records of the mod library: the list in Mods/modlist.json and the optional metadata file
// that comes with a mod package. docs/formats.md, "Mods", describes the files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"
#include "engine/platform/json.h"



inline constexpr uint64_t kMaxModListBytes = 1024 * 1024;
inline constexpr size_t kMaxMods = 1000;
inline constexpr uint64_t kMaxMetadataBytes = 64 * 1024;

// Local time as "yyyy-MM-dd HH:mm:ss".
std::string LocalDateTimeText();

struct ModInfo {
  ModInfo();
  ModInfo(std::string name, std::string fileName, std::string filePath, int64_t fileSize, std::string weaponType);

  std::string id;
  std::string name;
  std::string fileName;
  std::string filePath;
  int64_t fileSize = 0;
  std::string version;
  std::string author;
  std::string description;
  std::string importDate;
  bool isEnabled = true;
  std::string weaponType;

  // fileName and filePath one safe segment and equal; a broken entry is never used by path.
  bool pathUsable() const;
};
GAME_JSON_RECORD(ModInfo, id, name, fileName, filePath, fileSize, version, author, description, importDate, isEnabled,
                 weaponType)

struct ModList {
  std::vector<ModInfo> mods;
  int version = 1;
};

struct ModListWrapper {
  std::vector<ModInfo> mods;
  int version = 1;
  ModList ToModList() const { return {mods, version}; }
};
GAME_JSON_RECORD(ModListWrapper, mods, version)

struct ModMetadata {
  ModMetadata();
  std::string name;
  std::string version = "1.0.0";
  std::string author = "Unknown";
  std::string description;
  std::string weaponType;
  std::string buildTarget;
  std::string exportDate;
};
GAME_JSON_RECORD(ModMetadata, name, version, author, description, weaponType, buildTarget, exportDate)

// The list file's text with its caps (1 MiB is the reader's; 1,000 mods here).
engine::Result<ModList> ParseModList(std::string_view text);
std::string WriteModList(const ModList& list);  // indented, UTF-8 without a byte-order mark
// Metadata text with its texts cut to their caps (version 32, author 64, description 500,
// weapon type 64 characters).
engine::Result<ModMetadata> ParseModMetadata(std::string_view text);

// The first `chars` code points of UTF-8 text.
std::string CutText(std::string_view text, size_t chars);


