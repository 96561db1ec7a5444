/*
 * Stores each map in a folder of its own below MapsPath: a JSON record plus files whose names
 * start with the map's name. A name has to pass IsSafeMapName before it becomes part of a path,
 * and the operations that take a name get there through GetMapFolder or FileInFolder. Records are
 * read under a size cap and handed to ParseMapData, and written through WriteMapDataFile. Failures
 * are logged and returned as false, nullopt or a substitute text.
 */
#include "mapeditor/map_data_saver.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "engine/core/log.h"
#include "engine/core/utf8.h"
#include "engine/core/wall_clock.h"
#include "engine/platform/files.h"
#include "engine/platform/json.h"
#include "engine/platform/paths.h"

namespace fs = std::filesystem;
using engine::Log;

namespace {

// The UTF-8 byte order mark, which some editors put at the start of a file; left in place it would
// stand before the opening brace and fail the check in ParseMapData.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Control characters (and every byte of text that is not UTF-8) as \xNN, so a log line stays one line.
std::string Escaped(std::string_view name) {
  // Decided for the whole name: valid Chinese text stays readable, while a single bad byte gets
  // every byte from 0x80 up escaped. A tab in "a\tb" comes out as \x09 either way.
  const bool utf8 = engine::IsValidUtf8(name);
  std::string out;
  for (char ch : name) {
    // char may be signed; without the cast a byte such as 0xE5 would be negative and count as a
    // control character.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || (!utf8 && c >= 0x80)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += ch;
    }
  }
  return out;
}

// The folder of a name, logging a refused one (an empty name is each operation's own message).
std::optional<fs::path> CheckedFolder(std::string_view mapName) {
  auto folder = MapDataSaver::GetMapFolder(mapName);
  if (!folder && !mapName.empty()) Log::Error("地图名称无效: " + Escaped(mapName));
  return folder;
}

// Returns a view into the given text, so that text must outlive it. For " {} " the first and last
// non-blank positions are 1 and 2, which gives length 2; blank text gives an empty view.
std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kBlank = " \t\r\n\f\v";
  const size_t first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

// Strips the mark and outer blanks, then reads the record; `what` serves only as a label in the
// log. With checkBraces, text such as "[1]" is refused with a message of its own before the reader
// sees it.
std::optional<MapData> ParseMapData(std::string_view text, std::string_view what, bool checkBraces) {
  if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
  const std::string_view body = Trimmed(text);
  // The empty test must come first, since front() and back() on an empty view are undefined.
  if (checkBraces && (body.empty() || body.front() != '{' || body.back() != '}')) {
    Log::Error("地图数据不是有效的JSON格式: " + std::string(what));
    return std::nullopt;
  }
  auto record = engine::ReadRecord<MapData>(body);
  if (!record) {
    Log::Error("加载地图数据失败: " + std::string(what) + ", 错误: " + record.error());
    return std::nullopt;
  }
  return *record;
}

}  // namespace

bool MapDataSaver::IsSafeMapName(std::string_view mapName) { return engine::Files::IsSafeName(mapName, maxMapNameBytes); }

fs::path MapDataSaver::MapsPath() { return engine::Paths::PersistentDataPath() / kMapsFolder; }

std::optional<fs::path> MapDataSaver::GetMapFolder(std::string_view mapName) {
  if (!IsSafeMapName(mapName)) return std::nullopt;
  return MapsPath() / fs::path(std::string(mapName));
}

// Builds the path without looking at the disk: map "c" with "_screenshot.jpg" gives
// c/c_screenshot.jpg below the maps folder, whether or not it exists.
std::optional<fs::path> MapDataSaver::FileInFolder(std::string_view mapName, std::string_view suffix) {
  auto folder = CheckedFolder(mapName);
  if (!folder) return std::nullopt;
  return *folder / fs::path(std::string(mapName) + std::string(suffix));
}

std::optional<fs::path> MapDataSaver::GetMapFilePath(std::string_view mapName) {
  return FileInFolder(mapName, kMapFileExtension);
}
std::optional<fs::path> MapDataSaver::GetLocalCoverPath(std::string_view mapName) {
  return FileInFolder(mapName, "_screenshot.jpg");
}
std::optional<fs::path> MapDataSaver::GetMapCoverPath(std::string_view mapName) { return GetLocalCoverPath(mapName); }
std::optional<fs::path> MapDataSaver::GetOnlineCoverPath(std::string_view mapName) {
  return FileInFolder(mapName, "_onlinecover.jpg");
}
std::optional<fs::path> MapDataSaver::GetOnlineCoverTimestampPath(std::string_view mapName) {
  return FileInFolder(mapName, "_onlinecover_timestamp.txt");
}

// The record makes a folder a map. MapFileExists asks about the .map file instead, so the two can
// differ for the same name.
bool MapDataSaver::MapExists(std::string_view mapName) {
  auto folder = CheckedFolder(mapName);
  return folder && engine::Files::IsPlainFile(*folder / kMapDataFileName);
}

bool MapDataSaver::MapFileExists(std::string_view mapName) {
  auto path = GetMapFilePath(mapName);
  return path && engine::Files::Exists(*path);
}

bool MapDataSaver::SaveOnlineCoverTimestamp(std::string_view mapName, int64_t timestamp) {
  auto path = GetOnlineCoverTimestampPath(mapName);
  if (!path) return false;
  // Creates the map's folder when there is none yet. A folder holding no record is not listed as a
  // map, so this adds no entry to GetAllMaps.
  engine::Status status = engine::Files::CreateDirectories(path->parent_path());
  // Runs only when the folder is there, so `status` keeps the first error for the log line below.
  if (status) status = engine::Files::WriteFileAtomic(*path, std::to_string(timestamp));
  if (!status) Log::Error("保存在线地图封面时间戳失败: " + std::string(mapName) + ", 错误: " + status.error);
  return status.ok;
}

bool MapDataSaver::DeleteMapCover(std::string_view mapName) {
  auto path = GetLocalCoverPath(mapName);
  // Having no cover to delete also returns false, without a log line.
  if (!path || !engine::Files::IsPlainFile(*path)) return false;
  if (engine::Status status = engine::Files::Delete(*path); !status) {
    Log::Error("删除地图封面失败: " + std::string(mapName) + ", 错误: " + status.error);
    return false;
  }
  Log::Info("地图封面已删除: " + std::string(mapName));
  return true;
}

bool MapDataSaver::SaveMapData(const std::optional<MapData>& mapData) {
  if (!mapData) {
    Log::Error("地图数据为空，无法保存");
    return false;
  }
  auto folder = CheckedFolder(mapData->mapName);
  // A refused name has already been logged by CheckedFolder; an empty one has not, and this line
  // is its only message.
  if (!folder) {
    Log::Error("保存地图数据失败: 地图名称无效");
    return false;
  }
  return WriteMapDataFile(*folder / kMapDataFileName, *mapData);
}

// Takes a path instead of a name, so the name check is the caller's part, as SaveMapData does it.
bool MapDataSaver::WriteMapDataFile(const fs::path& file, const MapData& mapData) {
  engine::Status status = engine::Files::CreateDirectories(file.parent_path());
  if (status) status = engine::Files::WriteFileAtomic(file, engine::WriteRecord(mapData, 2));
  if (!status) {
    Log::Error("保存地图数据失败: " + status.error);
    return false;
  }
  Log::Info("地图数据已保存: " + file.string());
  return true;
}

std::optional<MapData> MapDataSaver::ReadMapDataFile(const fs::path& file, std::string_view what) {
  auto text = engine::Files::ReadAllText(file, maxMapDataBytes);
  if (!text) {
    Log::Error("加载地图数据失败: " + std::string(what) + ", 错误: " + text.error());
    return std::nullopt;
  }
  return ParseMapData(*text, what, /*checkBraces=*/true);
}

std::optional<MapData> MapDataSaver::LoadMapData(std::string_view mapName) {
  // Tested here because CheckedFolder stays silent on an empty name.
  if (mapName.empty()) {
    Log::Error("地图名称为空，无法加载");
    return std::nullopt;
  }
  auto folder = CheckedFolder(mapName);
  if (!folder) return std::nullopt;
  const fs::path file = *folder / kMapDataFileName;
  // A record that is not there is only a warning; one that is there but cannot be read or parsed
  // is logged as an error by ReadMapDataFile.
  if (!engine::Files::IsPlainFile(file)) {
    Log::Warning("地图数据文件不存在: " + file.string());
    return std::nullopt;
  }
  auto record = ReadMapDataFile(file, mapName);
  if (record) Log::Info("地图数据已加载: " + std::string(mapName));
  return record;
}

// A folder that cannot be used is skipped and the others are still listed, so an empty result can
// mean no maps or a listing that failed.
std::vector<MapData> MapDataSaver::GetAllMaps() {
  std::vector<MapData> maps;
  const fs::path root = MapsPath();
  if (!engine::Files::IsDirectory(root)) return maps;
  auto folders = engine::Files::ListDirectories(root);
  if (!folders) {
    Log::Error("获取所有地图失败: " + folders.error());
    return maps;
  }
  for (const std::string& name : *folders) {
    if (!IsSafeMapName(name)) {
      Log::Warning("地图名称无效: " + Escaped(name));
      continue;
    }
    const fs::path file = root / name / kMapDataFileName;
    if (!engine::Files::IsPlainDirectory(root / name) || !engine::Files::IsPlainFile(file)) continue;
    auto text = engine::Files::ReadAllText(file, maxMapDataBytes);
    if (!text) {
      Log::Error("加载地图数据失败: " + name + ", 错误: " + text.error());
      continue;
    }
    auto record = ParseMapData(*text, name, /*checkBraces=*/false);
    if (!record) continue;
    record->mapName = name;  // the entry acts on this folder, whatever the file says
    record->fileSize = GetMapFileSize(name);
    // If either stamp is absent, both are taken from the file's creation time, so text and ticks
    // name the same moment. This changes only the returned record; nothing is written back.
    if (record->createTime.empty() || record->createTimestamp == 0) {
      auto born = engine::Files::CreationTime(file);
      if (!born) {
        Log::Error("加载地图数据失败: " + name + ", 错误: " + born.error());
        continue;
      }
      const engine::LocalDateTime local = engine::WallClock::ToLocal(static_cast<std::time_t>(*born));
      record->createTime = engine::WallClock::Format(local);
      record->createTimestamp = engine::WallClock::Ticks(local);
    }
    maps.push_back(std::move(*record));
  }
  // The listing is sorted by name, so equal stamps keep that order.
  std::stable_sort(maps.begin(), maps.end(),
                   [](const MapData& a, const MapData& b) { return a.createTimestamp > b.createTimestamp; });
  return maps;
}

// Returns display text in every case, so a list entry can show it directly: a size, the text for
// no file, or the text for an error.
std::string MapDataSaver::GetMapFileSize(std::string_view mapName) {
  auto path = GetMapFilePath(mapName);
  if (!path || !engine::Files::Exists(*path)) return "无文件";
  auto size = engine::Files::FileSize(*path);
  if (!size) {
    Log::Error("获取地图文件大小失败: " + std::string(mapName) + ", 错误: " + size.error());
    return "错误";
  }
  return FormatFileSize(static_cast<int64_t>(*size));
}

// 1023 gives "1023 B", 1536 gives "1.5 KB", and 1048576, no longer below the megabyte limit, gives
// "1.0 MB".
std::string MapDataSaver::FormatFileSize(int64_t bytes) {
  constexpr int64_t kKiB = 1024, kMiB = 1024 * 1024;
  if (bytes < kKiB) return std::to_string(bytes) + " B";
  char text[48];
  // Single precision, as the size has always been shown: 1,048,575 bytes are "1024.0 KB".
  if (bytes < kMiB) {
    std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(static_cast<float>(bytes) / 1024.0f));
  } else {
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(static_cast<float>(bytes) / 1048576.0f));
  }
  return text;
}

bool MapDataSaver::DeleteMap(std::string_view mapName) {
  if (mapName.empty()) {
    Log::Error("地图名称为空，无法删除");
    return false;
  }
  auto folder = CheckedFolder(mapName);
  if (!folder) return false;
  // A plain file of that name is turned away here too, before the recursive delete.
  if (!engine::Files::IsPlainDirectory(*folder)) {
    Log::Warning("地图目录不存在: " + folder->string());
    return false;
  }
  if (engine::Status status = engine::Files::DeleteDirectory(*folder); !status) {
    Log::Error("删除地图失败: " + status.error);
    return false;
  }
  Log::Info("地图已删除: " + std::string(mapName));
  return true;
}

// For callers that collect no log lines of their own.
bool MapDataSaver::CopyDirectory(const fs::path& source, const fs::path& destination) {
  engine::LogLines log;
  return CopyDirectory(source, destination, log);
}

// Copies what it can: a failed file or subfolder makes the result false but does not stop the
// rest, and what was copied stays in the destination. The recursion passes the same `log` down, so
// the lines of the whole tree end up in one place, in order.
bool MapDataSaver::CopyDirectory(const fs::path& source, const fs::path& destination, engine::LogLines& log) {
  const std::string both = source.string() + " -> " + destination.string();
  log.Info("开始复制目录: " + both);
  if (!engine::Files::IsPlainDirectory(source)) {
    log.Error("源目录不存在: " + source.string());
    return false;
  }
  if (engine::Status made = engine::Files::CreateDirectories(destination); !made) {
    log.Error("复制目录失败: " + both + ", 错误: " + made.error);
    return false;
  }
  log.Info("已创建目标目录: " + destination.string());
  // Both listings are taken before the first copy, so a source that cannot be listed leaves no
  // files behind, only the created folder.
  auto files = engine::Files::ListFiles(source);
  auto folders = engine::Files::ListDirectories(source);
  if (!files || !folders) {
    // Picks the error of the listing that failed, the file listing's when both did.
    log.Error("复制目录失败: " + both + ", 错误: " + (files ? folders.error() : files.error()));
    return false;
  }
  bool whole = true;
  for (const std::string& name : *files) {
    if (!engine::Files::IsPlainFile(source / name)) continue;  // links are not carried out of the folder
    if (engine::Status copied = engine::Files::Copy(source / name, destination / name); !copied) {
      log.Error("复制文件失败: " + name + ", 错误: " + copied.error);
      whole = false;
      continue;
    }
    log.Info("已复制文件: " + name);
  }
  for (const std::string& name : *folders) {
    if (!engine::Files::IsPlainDirectory(source / name)) continue;
    // The call stands before `&& whole` on purpose: the other way round, short-circuiting would
    // skip every remaining subfolder after the first failure.
    whole = CopyDirectory(source / name, destination / name, log) && whole;
  }
  log.Info("目录复制完成: " + both);
  return whole;
}
