// The maps bought on this device (with coins, diamonds or rewarded videos): "purchased_maps.json"
// directly in the persistent data folder, {"purchasedMaps":[{"mapName":…,"authorId":…}]} in buying
// order. A map is its name and its author's id together. Every call reads the file afresh; a
// missing, empty or unreadable file is an empty list. Writes are atomic.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/json.h"

struct PurchasedMapInfo {
  std::string mapName;
  std::string authorId;
};
GAME_JSON_RECORD(PurchasedMapInfo, mapName, authorId)

struct PurchasedMapData {
  std::vector<PurchasedMapInfo> purchasedMaps;
};
GAME_JSON_RECORD(PurchasedMapData, purchasedMaps)

class PurchasedMapSaver {
 public:
  static inline std::string purchasedMapsFileName = "purchased_maps.json";
  static inline uintmax_t maxFileBytes = uintmax_t{1} << 20;

  static std::filesystem::path PurchasedMapsFilePath();
  static PurchasedMapData LoadPurchasedMaps();
  static bool SavePurchasedMaps(const PurchasedMapData& data);
  // False only when a new entry could not be written; an entry already there is left alone.
  static bool AddPurchasedMap(const std::string& mapName, const std::string& authorId);
  static bool RemovePurchasedMap(const std::string& mapName, const std::string& authorId);
  static bool IsMapPurchased(const std::string& mapName, const std::string& authorId);
  static void ClearAllPurchasedMaps();
};
