/*
 * Keeps the purchase list by loading the whole file, working on that copy in memory and, after a
 * change, writing the whole list back. No list is held between calls, so adding, removing and
 * asking all begin with a load. Failures are logged here and reach the caller as an empty list or
 * as false.
 */
#include "mapeditor/purchased_map_saver.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/platform/files.h"
#include "engine/platform/paths.h"

namespace fs = std::filesystem;
using engine::Log;

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool Same(const PurchasedMapInfo& entry, const std::string& mapName, const std::string& authorId) {
  return entry.mapName == mapName && entry.authorId == authorId;
}

}  // namespace

fs::path PurchasedMapSaver::PurchasedMapsFilePath() {
  return engine::Paths::PersistentDataPath() / purchasedMapsFileName;
}

PurchasedMapData PurchasedMapSaver::LoadPurchasedMaps() {
  const fs::path file = PurchasedMapsFilePath();
  if (!engine::Files::Exists(file)) return {};
  auto text = engine::Files::ReadAllText(file, maxFileBytes);
  if (!text) {
    Log::Error("加载已购买地图数据失败: " + text.error());
    return {};
  }
  // The view points into text, which must outlive the parsing below.
  std::string_view body = *text;
  if (body.starts_with(kBom)) body.remove_prefix(kBom.size());
  // Blank text returns before the parser sees it, so it logs no error, unlike malformed text. The
  // mark is already gone here, so a file holding nothing else counts as blank too.
  if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) return {};
  auto record = engine::ReadRecord<PurchasedMapData>(body);
  if (!record) {
    Log::Error("加载已购买地图数据失败: " + record.error());
    return {};
  }
  return *record;
}

bool PurchasedMapSaver::SavePurchasedMaps(const PurchasedMapData& data) {
  engine::Status written = engine::Files::WriteFileAtomic(PurchasedMapsFilePath(), engine::WriteRecord(data, 2));
  if (!written) Log::Error("保存已购买地图数据失败: " + written.error);
  return written.ok;
}

bool PurchasedMapSaver::AddPurchasedMap(const std::string& mapName, const std::string& authorId) {
  PurchasedMapData data = LoadPurchasedMaps();
  // A pair already listed answers true without a write, which keeps its place in the buying order.
  for (const PurchasedMapInfo& entry : data.purchasedMaps)
    if (Same(entry, mapName, authorId)) return true;
  data.purchasedMaps.push_back({mapName, authorId});
  return SavePurchasedMaps(data);
}

bool PurchasedMapSaver::RemovePurchasedMap(const std::string& mapName, const std::string& authorId) {
  PurchasedMapData data = LoadPurchasedMaps();
  const size_t removed = std::erase_if(data.purchasedMaps, [&](const PurchasedMapInfo& e) { return Same(e, mapName, authorId); });
  // Removing a pair that is not listed succeeds without touching the disk; false means that a real
  // removal could not be written.
  return removed == 0 || SavePurchasedMaps(data);
}

bool PurchasedMapSaver::IsMapPurchased(const std::string& mapName, const std::string& authorId) {
  const PurchasedMapData data = LoadPurchasedMaps();
  return std::any_of(data.purchasedMaps.begin(), data.purchasedMaps.end(),
                     [&](const PurchasedMapInfo& e) { return Same(e, mapName, authorId); });
}

void PurchasedMapSaver::ClearAllPurchasedMaps() {
  const fs::path file = PurchasedMapsFilePath();
  if (!engine::Files::Exists(file)) {
    Log::Info("本地已购买地图记录文件不存在，无需清空");
    return;
  }
  if (engine::Status gone = engine::Files::Delete(file); !gone) {
    Log::Error("清空已购买地图记录失败: " + gone.error);
    return;
  }
  Log::Info("已清空所有本地已购买地图记录");
}
