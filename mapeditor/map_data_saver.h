// Where a built map's files live: <persistent data>/maps/<mapName>/. The map library's issue adds
// the metadata file, covers and the list; the voxel world needs only the voxel file's path.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

class MapDataSaver {
 public:
  static constexpr const char* kMapsFolder = "maps";
  static constexpr const char* kMapFileExtension = ".map";

  // <persistent data>/maps/<mapName>/<mapName>.map; nothing is checked on disk or created. The
  // name comes from outside (menus, the server, other apps), so it must be one plain path segment:
  // empty, ".", "..", and names holding separators give nullopt.
  static std::optional<std::filesystem::path> GetMapFilePath(std::string_view mapName);
  // <persistent data>/maps/<mapName>, under the same rule.
  static std::optional<std::filesystem::path> GetMapFolder(std::string_view mapName);
};
