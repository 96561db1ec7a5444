// Every map on the device is one folder under <persistent data>/maps/<name>/ holding its record
// "mapdata.json", the voxel file <name>.map, the local cover <name>_screenshot.jpg and the cached
// server cover <name>_onlinecover.jpg with <name>_onlinecover_timestamp.txt. A map exists when its
// folder holds the record. Names come from outside (menus, the server, archives), so every path
// made from one goes through IsSafeMapName first; a refused name touches nothing on disk.
// Nothing here throws: failures are logged and become the result.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "match/session/map_data.h"

class MapDataSaver {
 public:
  static inline bool enableMapEncryption = true;
  static inline std::string mapEncryptionKey = "GridFile314159qZ";
  static constexpr const char* kMapsFolder = "maps";  // mapsDirectory
  static constexpr const char* kMapDataFileName = "mapdata.json";
  static constexpr const char* kMapFileExtension = ".map";
  // The longest file of a folder (name + "_onlinecover_timestamp.txt") stays within 255 bytes.
  static inline size_t maxMapNameBytes = 200;
  // mapdata.json is untrusted (archives, downloads): larger files are refused.
  static inline uintmax_t maxMapDataBytes = uintmax_t{1} << 20;

  // One path segment: not empty, not only dots and spaces, no separator, no control character,
  // valid UTF-8, at most maxMapNameBytes. Logs nothing.
  static bool IsSafeMapName(std::string_view mapName);

  static std::filesystem::path MapsPath();
  // <maps>/<name>; nothing when the name is refused. Nothing is created.
  static std::optional<std::filesystem::path> GetMapFolder(std::string_view mapName);
  // <maps>/<name>/<name>.map; nothing is checked on disk or created.
  static std::optional<std::filesystem::path> GetMapFilePath(std::string_view mapName);
  static std::optional<std::filesystem::path> GetLocalCoverPath(std::string_view mapName);
  static std::optional<std::filesystem::path> GetMapCoverPath(std::string_view mapName);
  static std::optional<std::filesystem::path> GetOnlineCoverPath(std::string_view mapName);
  static std::optional<std::filesystem::path> GetOnlineCoverTimestampPath(std::string_view mapName);

  static bool MapExists(std::string_view mapName);
  static bool MapFileExists(std::string_view mapName);
  // The stamp as decimal text, replacing the file (written atomically).
  static bool SaveOnlineCoverTimestamp(std::string_view mapName, int64_t timestamp);
  static bool DeleteMapCover(std::string_view mapName);

  static bool SaveMapData(const std::optional<MapData>& mapData);
  static std::optional<MapData> LoadMapData(std::string_view mapName);
  // Reads a record file the way every reader must: size cap, byte-order mark skipped, braces.
  // Logs under `what` (the map's name or the file's path).
  static std::optional<MapData> ReadMapDataFile(const std::filesystem::path& file, std::string_view what);
  // Newest first; each entry under its own folder's name with that folder's voxel file size.
  static std::vector<MapData> GetAllMaps();
  static std::string GetMapFileSize(std::string_view mapName);
  static std::string FormatFileSize(int64_t bytes);
  static bool DeleteMap(std::string_view mapName);
  // Replaces files of the same name, keeps the destination's others, recurses; a file that cannot
  // be copied is logged and skipped. Links are never followed. False when anything was skipped.
  static bool CopyDirectory(const std::filesystem::path& source, const std::filesystem::path& destination);

 private:
  static std::optional<std::filesystem::path> FileInFolder(std::string_view mapName, std::string_view suffix);
};
