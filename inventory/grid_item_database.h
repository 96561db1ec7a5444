// The authored item table (assets/data/items.json) and its lookups. Definitions are read-only:
// everything placed somewhere is an instance made by GridItemDataUtility.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/result.h"
#include "inventory/grid_item_data.h"

namespace game {

struct GridItemDatabase {
  // Authored order matters: the first match wins and auto-arrange sorts by position here.
  // Entries may be empty (skipped by every lookup).
  std::vector<std::unique_ptr<GridItemData>> items;
  std::optional<std::vector<float>> levelRevealDurations = std::vector<float>{0.3f, 0.5f, 0.7f, 1.0f, 1.3f};
  float defaultRevealDuration = 0.5f;

  // The first definition whose normalised name equals the normalised `name`; none for an empty
  // name. The definition itself, not a copy.
  const GridItemData* FindByName(std::string_view name) const;
  // Position of FindByName's result in `items`, or -1.
  int IndexOfName(std::string_view name) const;
  std::vector<const GridItemData*> GetAllSellableItems() const;
  float GetRevealDuration(int level) const;
};

// Limits for the table file; it is authored, but still read from outside the program.
inline constexpr size_t kMaxItemDefinitions = 4096;
inline constexpr int32_t kMaxItemSide = 16;
inline constexpr size_t kMaxItemTableBytes = 4u * 1024 * 1024;

// Parses the item table JSON: {"levelRevealDurations":[...], "defaultRevealDuration":0.5,
// "items":[{...GridItemData fields, nested weaponData/bulletData/armorData/armorRepairKitData}]}.
// `itemType` is the type's number or its name. A malformed table is refused as a whole.
engine::Result<std::shared_ptr<GridItemDatabase>> ParseItemDatabase(std::string_view jsonText);
engine::Result<std::shared_ptr<GridItemDatabase>> LoadItemDatabase(const std::filesystem::path& file);
// assets/data/items.json
std::filesystem::path DefaultItemTablePath();

}  // namespace game
