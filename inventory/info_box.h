// The item info box: what it says of the selected item (value, weight, description), which of
// its buttons show, the sale and the armour repair they start, and where the box opens beside
// the item.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "inventory/grid_item_data.h"

namespace game {

class GridItemUI;
class InventoryController;

class InfoBox : public engine::Component {
 public:
  // value x count, scaled by the wear of a helmet or body armour, 95 % for the types the traders
  // discount (0-6, 12, 13); each step to the nearest integer, halves to even.
  static int64_t ItemValue(const GridItemData& record);
  static std::string ValueText(const GridItemData* record);   // "价值: {0}"
  static std::string WeightText(const GridItemData* record);  // "{0} KG", shortest form
  static std::string DescriptionText(const GridItemData* record);

  // The controls shown for an item, in the box's order: "modification", "split", "use",
  // "unload", "lock", "unlock", "sell", "repairHelmet", "repairArmor", then the put-in
  // entries by their label ("装备", ..., "丢弃").
  static std::vector<std::string> Buttons(const InventoryController& hub, const GridItemUI& item);
  static std::string ModificationText(const GridItemData& record);  // "配件: A, B"

  // A kit's repair of a piece: the new maximum and value.
  static float RepairFactor(int kitLevel);
  static float RepairedValue(const GridItemData::ArmorData& armour, int kitLevel);
  static std::string RepairPreview(const GridItemData::ArmorData& armour, int kitLevel);  // "20/50 → 48/48"

  // The box's top-left corner for an item spanning [left, right] x [bottom, top] (screen, y up)
  // at scale s: right of the item, else left of it; level with its bottom, else above it; never
  // past the top of the screen.
  static engine::Vector2 Placement(float left, float right, float bottom, float top, float s,
                                   engine::Vector2 boxSize, engine::Vector2 screen);
};

}  // namespace game
