/*
 * Answers cover queries by asking MapDataSaver on each call; nothing is cached here, so the
 * answers follow the files on disk. GetMapsWithCovers filters the listed maps, and GetCoverStats
 * sets that count against the whole list.
 */
#include "mapeditor/map_cover_manager.h"

#include "engine/core/format.h"
#include "engine/platform/files.h"
#include "mapeditor/map_data_saver.h"

bool MapCoverManager::HasMapCover(const std::string& mapName) { return GetMapCoverPath(mapName).has_value(); }

std::optional<std::filesystem::path> MapCoverManager::GetMapCoverPath(const std::string& mapName) {
  if (mapName.empty()) return std::nullopt;
  auto path = MapDataSaver::GetLocalCoverPath(mapName);
  // A folder that carries the cover's name does not count as a cover.
  if (!path || !engine::Files::IsPlainFile(*path)) return std::nullopt;
  return path;
}

std::vector<std::string> MapCoverManager::GetMapsWithCovers() {
  std::vector<std::string> names;
  for (const MapData& map : MapDataSaver::GetAllMaps())
    if (HasMapCover(map.mapName)) names.push_back(map.mapName);
  return names;
}

bool MapCoverManager::DeleteMapCover(const std::string& mapName) { return MapDataSaver::DeleteMapCover(mapName); }

std::string MapCoverManager::GetCoverStats() {
  const size_t total = MapDataSaver::GetAllMaps().size();
  const size_t covered = GetMapsWithCovers().size();
  // No maps give 0% instead of a division by zero; 1 cover among 4 maps gives 25.0%.
  const float percent = total == 0 ? 0.0f : static_cast<float>(covered) / static_cast<float>(total) * 100.0f;
  return engine::Format("总地图数: {0}, 有封面: {1}, 覆盖率: {2:F1}%", total, covered, percent);
}
