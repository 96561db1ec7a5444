// Development builds: upload diagnostics of a local map (its cover, voxel file and record) and a
// dry run of the upload's own checks, all written to the log.
#pragma once

#if GAME_DEV_BUILD

#include <string>

#include "engine/core/object.h"
#include "online/online_map_manager.h"

class MapNetworkManager;
class MapManager;

class MapUploadTest : public engine::Component {
 public:
  static constexpr uintmax_t kEmptyMapBytes = OnlineMapManager::kEmptyMapBytes;
  static constexpr uintmax_t kMaxMapBytes = 10485760;
  static constexpr uintmax_t kMaxCoverBytes = 2097152;

  std::string testMapName = "测试地图";
  MapNetworkManager* networkManager = nullptr;  // not used by the checks
  MapManager* mapManager = nullptr;             // not used by the checks

  void CheckMapCover();
  void CheckMapFile();
  void CheckMapData();
  // Stops at the first failing step; true when every step passed.
  bool SimulateUploadCheck();
};

#endif
