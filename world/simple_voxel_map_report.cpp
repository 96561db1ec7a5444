// The map file size report: a diagnostic that logs the sizes of a map file and walks its layout.
// Nothing in the game calls it; developer tools do.
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/platform/files.h"
#include "mapeditor/map_data_saver.h"
#include "world/simple_voxel_system.h"

namespace {

using engine::Format;
using engine::Log;

// The bytes are joined lowest first as unsigned, so no shift touches a sign bit, and the sign
// comes back in the last cast: FF FF FF FF reads as -1. The caller must already know that four
// bytes are there.
int64_t ReadInt(const std::vector<uint8_t>& b, int64_t at) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(b[static_cast<size_t>(at) + i]) << (8 * i);
  return static_cast<int32_t>(u);
}

// Steps over `n` bytes, or fails when they are not there.
bool Step(int64_t& at, int64_t n, int64_t size) {
  // Comparing against size - at instead of adding first keeps a huge n from overflowing. A
  // negative n, as from a negative count times a record size, also fails, and at stays where it
  // was.
  if (n < 0 || size - at < n) return false;
  at += n;
  return true;
}

bool ReportOldLayout(const std::vector<uint8_t>& b, int64_t count) {
  const int64_t size = static_cast<int64_t>(b.size());
  // Each old record takes 16 bytes after the 4-byte count, so two voxels end at 36. The caller
  // picks this walk only when that end lies inside the file.
  int64_t at = count * 16 + 4;
  Log::Info(Format("体素数据结束位置: {0} 字节", at));
  if (size - at >= 4) {
    const int64_t props = ReadInt(b, at);
    at += 4;
    Log::Info(Format("预制体数量: {0}", props));
    Log::Info("预制体数据大小: " + SimpleVoxelSystem::FormatFileSize(props * 44));
    // 44 bytes are a 4-byte index and ten 4-byte floats.
    if (!Step(at, props * 44, size)) return false;
    Log::Info(Format("预制体数据结束位置: {0} 字节", at));
  }
  if (size - at >= 12) {
    Log::Info("环境设置大小: 12 字节");
    at += 12;
  }
  // The block starts with a 4-byte tag and a 4-byte length, hence length + 8 for the whole of it.
  if (size - at >= 8 && b[at] == 'E' && b[at + 1] == 'X' && b[at + 2] == 'T' && b[at + 3] == '0') {
    const int64_t length = ReadInt(b, at + 4);
    Log::Info("扩展区大小: " + SimpleVoxelSystem::FormatFileSize(length + 8) + " (灯光数据: " +
              SimpleVoxelSystem::FormatFileSize(length) + ")");
  }
  return true;
}

bool ReportCurrentLayout(const std::vector<uint8_t>& b, int64_t count) {
  const int64_t size = static_cast<int64_t>(b.size());
  Log::Info("新格式地图使用相对坐标压缩");
  Log::Info("体素数据大小取决于相对坐标的分布");
  Log::Info("估算体素数据大小: " + SimpleVoxelSystem::FormatFileSize(count * 14));
  int64_t at = 4;
  for (int64_t i = 0; i < count; ++i) {
    // Step has already moved past the record, so b[at - 1] is its last byte. A value of 0xFF there
    // means four more bytes follow: a record takes 13 or 17 bytes, and two short ones end at 4 +
    // 26 = 30.
    if (!Step(at, 13, size)) return false;
    if (b[at - 1] == 0xFF && !Step(at, 4, size)) return false;
  }
  Log::Info(Format("体素数据实际结束位置: {0} 字节", at));
  if (size - at < 4) return false;
  const int64_t props = ReadInt(b, at);
  at += 4;
  Log::Info(Format("预制体数量: {0}", props));
  for (int64_t i = 0; i < props; ++i) {
    if (!Step(at, 2, size)) return false;
    // Two 0xFF bytes mark an index too large for the short form, with the full four bytes after
    // them.
    const bool wideIndex = b[at - 2] == 0xFF && b[at - 1] == 0xFF;
    if (wideIndex && !Step(at, 4, size)) return false;
    if (!Step(at, 13, size)) return false;
    // Two flag bytes each announce an optional part, of 16 and of 12 bytes. A prop therefore takes
    // from 2 + 13 + 1 = 16 bytes up to 2 + 4 + 13 + 16 + 1 + 12 = 48, and has to be walked one by
    // one.
    if (b[at - 1] && !Step(at, 16, size)) return false;
    if (!Step(at, 1, size)) return false;
    if (b[at - 1] && !Step(at, 12, size)) return false;
  }
  Log::Info(Format("预制体数据结束位置: {0} 字节", at));
  return true;
}

}  // namespace

std::string SimpleVoxelSystem::FormatFileSize(int64_t bytes) {
  return MapDataSaver::FormatFileSize(bytes);
}

void SimpleVoxelSystem::AnalyzeMapFileSize(const std::string& mapName) {
  if (mapName.empty()) {
    Log::Info("请指定地图名称进行文件大小分析");
    return;
  }
  const auto path = GetMapFilePath(mapName);
  // The path is empty when the name gives none; the log line then falls back to the name.
  if (!path || !engine::Files::Exists(*path)) {
    Log::Error("地图文件不存在: " + (path ? path->string() : mapName));
    return;
  }
  auto file = engine::Files::ReadAllBytes(*path, voxel::kMaxMapBodyBytes);
  if (!file) {
    Log::Error("分析地图文件失败: " + file.error());
    return;
  }
  std::vector<uint8_t> bytes = std::move(*file);
  Log::Info("=== 地图文件大小分析: " + mapName + " ===");
  Log::Info("文件路径: " + path->string());
  Log::Info("文件大小: " + FormatFileSize(static_cast<int64_t>(bytes.size())));
  Log::Info("加密后大小: " + FormatFileSize(static_cast<int64_t>(bytes.size())));
  // Decryption works in place and must come before the GZip signature 1F 8B is looked for.
  SimpleEncrypt::Decrypt(bytes);
  Log::Info("解密后大小: " + FormatFileSize(static_cast<int64_t>(bytes.size())));
  if (bytes.size() > 10 && bytes[0] == 0x1F && bytes[1] == 0x8B) {
    auto body = voxel::DecompressData(bytes);
    if (body) {
      Log::Info("解压后大小: " + FormatFileSize(static_cast<int64_t>(body->size())));
      const float ratio = (1.0f - static_cast<float>(body->size()) / static_cast<float>(bytes.size())) * 100.0f;
      Log::Info(Format("压缩率: {0:F1}%", ratio));
      bytes = std::move(*body);
    } else {
      Log::Warning("解压失败: " + body.error());
    }
  }
  if (bytes.size() > 4) {
    const int64_t count = ReadInt(bytes, 0);
    Log::Info(Format("体素数量: {0:N0}", count));
    Log::Info("估算体素数据大小: " + FormatFileSize(count * 16));
    if (count >= 1 && count <= voxel::kOldLayoutMaxCount) {
      // Size alone decides here: with a count of 2, a body of 37 bytes or more is walked as the
      // old layout, and one of 36 or fewer as the current one.
      const bool old = count * 16 + 4 < static_cast<int64_t>(bytes.size());
      Log::Info(old ? "检测到旧格式地图" : "检测到新格式地图");
      if (!(old ? ReportOldLayout(bytes, count) : ReportCurrentLayout(bytes, count))) {
        Log::Error("分析地图文件失败: 数据不完整");
        return;
      }
    }
  }
  Log::Info("=== 分析完成 ===");
}
