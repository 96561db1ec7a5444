/*
 * Reports to the log what is stored locally under testMapName and whether it meets the upload
 * conditions. Paths and the record come from MapDataSaver, and file sizes are read from disk on
 * each call, so no result is kept between checks. An empty name ends each public method before any
 * lookup. SimulateUploadCheck takes the map file, then the cover, then the record, and its bool
 * agrees with its last log line.
 */
#include "online/map_upload_diagnostics.h"

#if GAME_DEV_BUILD

#include <filesystem>
#include <optional>

#include "engine/core/log.h"
#include "mapeditor/map_data_saver.h"

namespace {

// The file's size, or nothing when it is not a regular file.
std::optional<uintmax_t> SizeOf(const std::optional<std::filesystem::path>& file) {
  std::error_code ec;
  if (!file || !std::filesystem::is_regular_file(*file, ec)) return std::nullopt;
  // The error_code overloads report failure through ec instead of throwing. On failure file_size
  // returns the largest uintmax_t, so ec has to be tested before the size is used.
  const uintmax_t size = std::filesystem::file_size(*file, ec);
  if (ec) return std::nullopt;
  return size;
}

// A missing file still gets its line: an absent path prints as empty text, the answer is 否 and the
// size is 0.
void LogFile(const char* what, const std::optional<std::filesystem::path>& file) {
  const auto size = SizeOf(file);
  engine::Log::Info(std::string(what) + ": " + (file ? file->string() : std::string()) + ", 存在: " +
                    (size ? "是" : "否") + ", 大小: " + std::to_string(size.value_or(0)) + " 字节");
}

bool NameGiven(const std::string& name) {
  if (!name.empty()) return true;
  engine::Log::Error("测试地图名称为空");
  return false;
}

}  // namespace

void MapUploadTest::CheckMapCover() {
  if (NameGiven(testMapName)) LogFile("封面路径", MapDataSaver::GetLocalCoverPath(testMapName));
}

void MapUploadTest::CheckMapFile() {
  if (NameGiven(testMapName)) LogFile("地图文件路径", MapDataSaver::GetMapFilePath(testMapName));
}

void MapUploadTest::CheckMapData() {
  if (!NameGiven(testMapName)) return;
  std::optional<MapData> data = MapDataSaver::LoadMapData(testMapName);
  if (!data) {
    engine::Log::Info("地图 '" + testMapName + "' 数据不存在");
    return;
  }
  engine::Log::Info("地图名称: " + data->mapName + ", 模式: " + data->mapMode + ", 作者ID: " + data->authorId +
                    ", 作者名称: " + data->authorName + ", 公开: " + (data->isPublic ? "是" : "否") +
                    ", 等级: " + std::to_string(data->level) + ", 创建时间: " + data->createTime);
}

bool MapUploadTest::SimulateUploadCheck() {
  if (!NameGiven(testMapName)) return false;
  engine::Log::Info("开始模拟上传检查地图 '" + testMapName + "':");
  auto fail = [](const char* text) {
    engine::Log::Info(text);
    return false;
  };
  const auto mapSize = SizeOf(MapDataSaver::GetMapFilePath(testMapName));
  if (!mapSize) return fail("❌ 地图文件不存在，无法上传");
  // Equality, not a lower bound: kEmptyMapBytes - 1 and kEmptyMapBytes + 1 both go on. The upper
  // bound refuses its own value, so 10485759 bytes pass and 10485760 do not.
  if (*mapSize == kEmptyMapBytes) return fail("❌ 地图文件过小（100KB），无法上传");
  if (*mapSize >= kMaxMapBytes) return fail("❌ 地图文件过大（≥10MB），无法上传");
  engine::Log::Info("✅ 地图文件: " + MapDataSaver::FormatFileSize(static_cast<int64_t>(*mapSize)));
  const auto coverSize = SizeOf(MapDataSaver::GetLocalCoverPath(testMapName));
  if (!coverSize) return fail("❌ 地图封面不存在，无法上传");
  // Here the limit itself is allowed: 2097152 bytes pass, 2097153 do not.
  if (*coverSize > kMaxCoverBytes) return fail("❌ 封面文件过大（>2MB），无法上传");
  engine::Log::Info("✅ 地图封面: " + MapDataSaver::FormatFileSize(static_cast<int64_t>(*coverSize)));
  if (!MapDataSaver::LoadMapData(testMapName)) return fail("❌ 地图数据不存在，无法上传");
  engine::Log::Info("✅ 地图数据存在");
  engine::Log::Info("🎉 所有检查通过，地图可以上传！");
  return true;
}

#endif
