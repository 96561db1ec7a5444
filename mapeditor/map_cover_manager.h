// Queries over the local covers (<name>_screenshot.jpg of each map folder): which maps have one and
// a coverage summary, for developer tools; no screen calls it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/object.h"

class MapCoverManager : public engine::Component {
 public:
  static inline MapCoverManager* Instance = nullptr;  // the last one created

  void Awake() override { Instance = this; }
  void OnDestroy() override { engine::ReleaseSingleton(this, Instance); }

  static bool HasMapCover(const std::string& mapName);
  // The local cover's path when the file exists.
  static std::optional<std::filesystem::path> GetMapCoverPath(const std::string& mapName);
  // The listed maps (newest first) that have a local cover.
  static std::vector<std::string> GetMapsWithCovers();
  static bool DeleteMapCover(const std::string& mapName);
  // "总地图数: {0}, 有封面: {1}, 覆盖率: {2:F1}%".
  static std::string GetCoverStats();
};
