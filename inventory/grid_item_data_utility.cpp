/*
 * Builds item instances by copying definitions field by field into freshly allocated records that
 * the caller owns. Creation by name looks the definition up and hands it to CloneItemData, which
 * allocates a record and runs CopyItemData on it. That copies the plain fields first, then
 * rebuilds each optional nested record through CopyNested, and weapons use the same helper for
 * their loaded bullet. Fields that no copy function mentions keep whatever the destination already
 * holds, so a new field in GridItemData must be added here to reach instances.
 */
#include "inventory/grid_item_data_utility.h"

namespace game {
namespace {

// Fills dst's slot from src's: a fresh record when src has one, none otherwise.
template <class T, class Copy>
void CopyNested(std::optional<T>& dst, const std::optional<T>& src, Copy copy) {
  // Clearing matters when dst is reused: otherwise an item could keep armour or weapon data from
  // its previous contents.
  if (!src) {
    dst.reset();
    return;
  }
  // emplace replaces any old record with a default one, so a field that the copy function skips
  // ends at its default and not at dst's former value.
  dst.emplace();
  copy(&*dst, &*src);
}

}  // namespace

std::unique_ptr<GridItemData> GridItemDataUtility::CreateItemDataFromDatabase(const GridItemDatabase* itemDatabase,
                                                                              std::string_view itemName, int count) {
  if (!itemDatabase || itemName.empty()) return nullptr;
  const GridItemData* def = itemDatabase->FindByName(itemName);
  // The count follows CloneItemData's rules, so passing -1 here takes the definition's own count.
  return def ? CloneItemData(def, count) : nullptr;
}

std::unique_ptr<GridItemData> GridItemDataUtility::CreateBasicItemData(std::string_view itemName, int count) {
  auto data = std::make_unique<GridItemData>();
  data->SetItemName(std::string(itemName));
  data->rotatable = true;
  data->maxCount = 1;
  // Only the lower end is limited: a count of 7 stays 7 even though maxCount is 1.
  data->count = count >= 2 ? count : 1;
  data->width = 1;
  data->height = 1;
  return data;
}

std::unique_ptr<GridItemData> GridItemDataUtility::CloneItemData(const GridItemData* src, int count) {
  if (!src) return nullptr;
  auto data = std::make_unique<GridItemData>();
  CopyItemData(data.get(), src, count == -1);
  // Runs after the copy. Count 0 is a real request for an empty stack, hence >= and not >.
  if (count >= 0) data->count = count;
  return data;
}

// The spawn settings of dst stay as they are; a clone shows the defaults only because its record
// is new.
void GridItemDataUtility::CopyItemData(GridItemData* dst, const GridItemData* src, bool copyCount) {
  if (!dst || !src) return;
  CopyBaseProperties(dst, src);
  if (copyCount) dst->count = src->count;
  CopyNested(dst->weaponData, src->weaponData, &CopyWeaponData);
  CopyNested(dst->bulletData, src->bulletData, &CopyBulletData);
  CopyNested(dst->armorData, src->armorData, &CopyArmorData);
  CopyNested(dst->armorRepairKitData, src->armorRepairKitData, &CopyArmorRepairKitData);
  dst->modificationItems = src->modificationItems ? *src->modificationItems : std::vector<std::string>{};
}

void GridItemDataUtility::CopyBaseProperties(GridItemData* dst, const GridItemData* src) {
  if (!dst || !src) return;
  // Going through the setter also drops dst's cached normalised name, which would otherwise still
  // belong to the old name.
  dst->SetItemName(src->itemName());
  dst->itemType = src->itemType;
  dst->value = src->value;
  dst->icon = src->icon;
  dst->description = src->description;
  dst->maxCount = src->maxCount;
  dst->width = src->width;
  dst->height = src->height;
  dst->rotatable = src->rotatable;
  dst->weight = src->weight;
  dst->isCustomLevel = src->isCustomLevel;
  dst->customLevel = src->customLevel;
}

// reloadTime is not written, so a direct call leaves dst's value alone, while a call through
// CopyNested ends with 0.
void GridItemDataUtility::CopyWeaponData(GridItemData::WeaponData* dst, const GridItemData::WeaponData* src) {
  if (!dst || !src) return;
  dst->name = src->name;
  dst->bulletName = src->bulletName;
  dst->maxBulletCount = src->maxBulletCount;
  dst->bulletCount = src->bulletCount;
  dst->bullets = src->bullets;
  CopyNested(dst->currentBulletData, src->currentBulletData, &CopyBulletData);
}

void GridItemDataUtility::CopyBulletData(GridItemData::BulletData* dst, const GridItemData::BulletData* src) {
  if (!dst || !src) return;
  dst->name = src->name;
  dst->level = src->level;
  dst->damage = src->damage;
}

void GridItemDataUtility::CopyArmorData(GridItemData::ArmorData* dst, const GridItemData::ArmorData* src) {
  if (!dst || !src) return;
  dst->armorValue = src->armorValue;
  dst->maxArmorValue = src->maxArmorValue;
  dst->currentMaxArmorValue = src->currentMaxArmorValue;
  dst->armorLevel = src->armorLevel;
}

void GridItemDataUtility::CopyArmorRepairKitData(GridItemData::ArmorRepairKitData* dst,
                                                 const GridItemData::ArmorRepairKitData* src) {
  if (!dst || !src) return;
  dst->name = src->name;
  dst->level = src->level;
}

}  // namespace game
