// A built map's metadata record, as stored in the map folder's "mapdata.json" and exchanged with
// the game server. Field names and order are the file's; missing fields keep their defaults.
#pragma once

#include <cstdint>
#include <string>

#include "engine/platform/json.h"

struct MapData {
  std::string mapName;
  std::string mapMode;  // display text: "自由模式", "团队竞技", "占领模式", "创造模式"
  std::string authorId;
  std::string authorName;
  std::string fileSize;  // display text
  bool isPublic = false;
  std::string createTime;
  int64_t createTimestamp = 0;
  int downloadCount = 0;
  int level = 1;  // price level on the map server: 1 free
  std::string coverUpdateTime;
  int64_t coverUpdateTimestamp = 0;
};
GAME_JSON_RECORD(MapData, mapName, mapMode, authorId, authorName, fileSize, isPublic, createTime, createTimestamp,
                 downloadCount, level, coverUpdateTime, coverUpdateTimestamp)
