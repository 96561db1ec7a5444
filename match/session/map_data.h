// A built map's metadata record, as stored in the map folder's "mapdata.json" and exchanged with
// the game server. Field names and order are the file's; missing fields keep their defaults.
#pragma once

#include <cstdint>
#include <string>

#include "engine/platform/json.h"

struct MapData {
  std::string mapName;
  int mapMode = 0;
  std::string authorId;
  std::string authorName;
  std::string fileSize;  // display text
  bool isPublic = false;
  std::string createTime;
  int64_t createTimestamp = 0;
  int downloadCount = 0;
  int level = 0;
  std::string coverUpdateTime;
  int64_t coverUpdateTimestamp = 0;
};
GAME_JSON_RECORD(MapData, mapName, mapMode, authorId, authorName, fileSize, isPublic, createTime, createTimestamp,
                 downloadCount, level, coverUpdateTime, coverUpdateTimestamp)
