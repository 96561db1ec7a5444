#include "mapeditor/map_data_saver.h"

#include <string>

#include "engine/platform/files.h"
#include "engine/platform/paths.h"

std::optional<std::filesystem::path> MapDataSaver::GetMapFolder(std::string_view mapName) {
  return engine::Files::JoinChecked(engine::Paths::PersistentDataPath() / kMapsFolder, mapName);
}

std::optional<std::filesystem::path> MapDataSaver::GetMapFilePath(std::string_view mapName) {
  auto folder = GetMapFolder(mapName);
  if (!folder) return std::nullopt;
  return engine::Files::JoinChecked(*folder, std::string(mapName) + kMapFileExtension);
}
