// Making item instances from definitions. Copies own every nested record and list they hold:
// nothing is shared between a definition and its instances.
#pragma once

#include <memory>
#include <string_view>

#include "inventory/grid_item_data.h"
#include "inventory/grid_item_database.h"

namespace game {

struct GridItemDataUtility {
  // CloneItemData(definition, count); none for a missing database, an empty or unknown name.
  static std::unique_ptr<GridItemData> CreateItemDataFromDatabase(const GridItemDatabase* itemDatabase,
                                                                  std::string_view itemName, int count = 1);
  // For a name the database does not know: 1 x 1, rotatable, maxCount 1, count max(count, 1).
  static std::unique_ptr<GridItemData> CreateBasicItemData(std::string_view itemName, int count = 1);
  // count -1 keeps the source's count, 0 or more sets it, other negatives leave 0.
  static std::unique_ptr<GridItemData> CloneItemData(const GridItemData* src, int count = -1);
  // Spawn settings, the name cache and reloadTime are never copied.
  static void CopyItemData(GridItemData* dst, const GridItemData* src, bool copyCount = true);
  static void CopyWeaponData(GridItemData::WeaponData* dst, const GridItemData::WeaponData* src);
  static void CopyBulletData(GridItemData::BulletData* dst, const GridItemData::BulletData* src);
  static void CopyArmorData(GridItemData::ArmorData* dst, const GridItemData::ArmorData* src);
  static void CopyArmorRepairKitData(GridItemData::ArmorRepairKitData* dst,
                                     const GridItemData::ArmorRepairKitData* src);

 private:
  static void CopyBaseProperties(GridItemData* dst, const GridItemData* src);
};

}  // namespace game
