// Map folders for the map benchmarks: `count` listed maps "地图0", "地图1", … with distinct stamps
// and a 4 KiB voxel file each.
#pragma once

#include <string>

#include "engine/platform/files.h"
#include "mapeditor/map_data_saver.h"

inline bool MakeListedMaps(int count) {
  bool ok = true;
  for (int i = 0; i < count; ++i) {
    MapData m;
    m.mapName = "地图" + std::to_string(i);
    m.mapMode = "自由模式";
    m.createTime = "2025-01-01 00:00:00";
    m.createTimestamp = 638712864000000000 + i;
    ok = MapDataSaver::SaveMapData(m) && ok;
    ok = engine::Files::WriteFileAtomic(*MapDataSaver::GetMapFilePath(m.mapName), std::string(4096, 'v')).ok && ok;
  }
  return ok;
}
