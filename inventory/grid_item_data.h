// The item record of the grid inventories: one type for authored definitions (rows of the item
// table) and for the instances a stack owns. Items are matched by their normalised name (trimmed,
// lower-cased), never by identity.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

struct GridItemData {
  // Numbers are stored in saves; the names are also the text a type prints as.
  enum class ItemType : int32_t {
    主武器 = 0,
    副武器 = 1,
    子弹 = 2,
    手雷 = 3,
    药品 = 4,
    头盔 = 5,
    防弹衣 = 6,
    低级变卖品 = 7,
    中级变卖品 = 8,
    高级变卖品 = 9,
    超级变卖品 = 10,
    其他 = 11,
    钥匙 = 12,
    修甲包 = 13,
  };
  static constexpr int kItemTypeCount = 14;

  struct BulletData {
    std::string name;
    int32_t level = 0;
    int32_t damage = 0;
  };

  struct WeaponData {
    std::string name;        // the weapon as the weapons side knows it
    std::string bulletName;  // ammunition currently loaded
    int32_t maxBulletCount = 0;
    int32_t bulletCount = 0;
    std::optional<std::vector<std::string>> bullets;  // ammunition it accepts
    std::optional<BulletData> currentBulletData;
    float reloadTime = 0;
  };

  struct ArmorData {
    float armorValue = 0;
    float maxArmorValue = 0;
    float currentMaxArmorValue = 0;  // 0 or less: not set, maxArmorValue stands in
    float armorLevel = 0;
  };

  struct ArmorRepairKitData {
    std::string name;
    int32_t level = 0;
  };

  // Fields in declaration order; absent nested records and lists are "none".
  std::optional<std::vector<std::string>> modificationItems;
  ItemType itemType = ItemType::主武器;
  std::optional<WeaponData> weaponData;
  std::optional<BulletData> bulletData;
  std::optional<ArmorData> armorData;
  std::optional<ArmorRepairKitData> armorRepairKitData;
  std::string icon;  // sprite asset name; shared, resolved by the view
  int32_t maxCount = 0;
  int32_t count = 0;
  int32_t width = 1;
  int32_t height = 1;
  bool rotatable = true;
  int32_t value = 0;
  std::string description;
  bool isCustomLevel = false;
  int32_t customLevel = 0;
  float spawnProbability = 1;
  int32_t spawnCountMin = 1;
  int32_t spawnCountMax = 1;
  float weight = 0;

  const std::string& itemName() const { return itemName_; }
  // Writing the name drops the cached normalised form, so the identity always follows the name.
  void SetItemName(std::string name);
  const std::string& GetNormalizedName() const;

 private:
  std::string itemName_;
  mutable std::optional<std::string> _cachedNormalizedName;
};

using ItemType = GridItemData::ItemType;

// Trimmed of Unicode white space at both ends and lower-cased by culture-independent rules (ASCII,
// Latin-1, Latin Extended-A, Greek, Cyrillic, full-width Latin); other text is kept as it is.
std::string NormalizeItemName(std::string_view name);

// "主武器" ... "修甲包"; a value outside the enumeration prints as its number.
std::string ItemTypeText(ItemType type);
std::optional<ItemType> ItemTypeFromName(std::string_view name);
inline bool IsSellableType(ItemType t) { return t >= ItemType::低级变卖品 && t <= ItemType::超级变卖品; }
inline bool IsWeaponType(ItemType t) { return t == ItemType::主武器 || t == ItemType::副武器; }
inline bool IsArmorType(ItemType t) { return t == ItemType::头盔 || t == ItemType::防弹衣; }

}  // namespace game
