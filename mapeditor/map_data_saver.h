// Every map on the device is one folder under <persistent data>/maps/<name>/ holding its record
// "mapdata.json", the voxel file <name>.map, the local cover <name>_screenshot.jpg and the cached
// server cover <name>_onlinecover.jpg with <name>_onlinecover_timestamp.txt. A map exists when its
// folder holds the record. Names come from outside (menus, the server, archives), so every path
// made from one goes through IsSafeMapName first; a refused name touches nothing on disk.
// Nothing here throws: failures are logged and become the result.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log_lines.h"
#include "engine/core/result.h"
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
  // The record written (atomically) to a given file: a staged or renamed folder's.
  static bool WriteMapDataFile(const std::filesystem::path& file, const MapData& mapData);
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
  // The same with its lines kept for the main thread (worker tasks).
  static bool CopyDirectory(const std::filesystem::path& source, const std::filesystem::path& destination,
                            engine::LogLines& log);

  // Archives: a zip of the map folder, enciphered (AES-256-CBC, zero IV, key from the pass phrase)
  // on export. An imported archive is untrusted whatever its form. One export or import at a time.
  // The file work (packing, enciphering, deciphering, unpacking, the staged copy) runs on worker
  // tasks; the checks, the question and the moves into maps/ stay on the main thread, and every
  // answer comes on a later frame.
  static inline uintmax_t maxArchiveBytes = uintmax_t{64} << 20;
  static inline uint64_t maxArchiveEntries = 1000;
  static inline uint64_t maxArchiveUnpackedBytes = uint64_t{128} << 20;
  static inline const char* stagingDirectory = "maps_staging";

  using ExportCallback = std::function<void(bool)>;
  using ImportCallback = std::function<void(std::optional<std::string>)>;
  // Asked before a local map is replaced; answers later (yes replaces). No asker means no.
  using ReplaceAsker = std::function<void(const std::string& mapName, std::function<void(bool)> answer)>;

  static void ExportMap(const std::string& mapName, ExportCallback callback = {});
  static void ImportMap(ImportCallback callback = {}, ReplaceAsker asker = {});
  static void ImportMapFromZip(const std::filesystem::path& zipPath, ImportCallback callback = {},
                               ReplaceAsker asker = {});
  static engine::Result<std::vector<uint8_t>> EncryptMapData(const std::vector<uint8_t>& data);
  static engine::Result<std::vector<uint8_t>> DecryptMapData(const std::vector<uint8_t>& data);
  static std::string CalculateMD5(std::string_view input);
  static std::string GetMapEncryptionKey();
  // Puts a checked copy of `source` in place of maps/<name>/ through the staging folder: the old
  // folder is moved aside, the copy moved in, and only then the old one deleted; any failure leaves
  // the old map as it was.
  static bool InstallMapFolder(const std::filesystem::path& source, const std::string& mapName);
  // The two halves of it: the checked copy into staging (file work, worker-safe), then the moves.
  static bool StageMapFolder(const std::filesystem::path& source, const std::string& mapName, engine::LogLines& log);
  static bool MoveStagedMapFolder(const std::string& mapName);
  // Where StageMapFolder puts the copy of a map.
  static std::filesystem::path StagedMapFolder(const std::string& mapName);
  static bool ArchiveOperationRunning() { return archiveBusy_; }

 private:
  static inline bool archiveBusy_ = false;
  static std::optional<std::filesystem::path> FileInFolder(std::string_view mapName, std::string_view suffix);
};
