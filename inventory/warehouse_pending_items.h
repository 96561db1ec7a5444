// Items granted while the warehouse could not take them (no inventory hub, its warehouse not read
// yet, no room): kept in the store under "WarehousePendingItems" as a JSON list of
// {"name","number"} until the hub places them. Nothing here opens a batch of its own for adding,
// so a caller pays its currencies and queues its items in one batch.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/result.h"
#include "engine/platform/json.h"

namespace game {

struct PendingWarehouseItem {
  std::string name;
  int32_t number = 0;
};
GAME_JSON_RECORD(PendingWarehouseItem, name, number)

class WarehousePendingItems {
 public:
  static constexpr const char* kKey = "WarehousePendingItems";
  static constexpr size_t kMaxItems = 1000;

  // The queue as stored; an absent, unreadable or oversized value reads as empty (a warning).
  static std::vector<PendingWarehouseItem> Load();
  // Appends one item (empty names and numbers below 1 are refused).
  static engine::Status Add(const std::string& name, int32_t number);
  // Offers every queued item, in order, to `place` (all or nothing per item: true when placed)
  // and removes the placed ones, in one batch with whatever `place` writes. Returns how many
  // were placed; when the batch fails nothing counts as placed.
  static int PlaceAll(const std::function<bool(const PendingWarehouseItem&)>& place);
};

}  // namespace game
