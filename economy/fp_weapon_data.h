// The authored description of one weapon model (`FP_WeaponData`), its enumerations, the authored
// weapon list (`weapons`), and the one thing about it that is not read-only: how many of the weapon
// the player owns, kept in the key-value store under weaponName + "_count" with the check value
// "WeaponHash_" + weaponName.
//
// Authored records come from assets/data/weapons.json: {"weaponDatas": [ {record}, ... ]}, fields
// by name, missing ones keeping the defaults below; vectors as [x, y, z]. Icons are asset names;
// the template object is bound by the weapon code, not read from the file.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/prefab.h"
#include "engine/core/result.h"
#include "engine/platform/json.h"
#include "weapons/modification/currency_type.h"

enum class WeaponType { Primary = 0, Secondary = 1, Melee = 2, Special = 3 };

// The armoury's categories.
enum class WeaponDataType { 步枪 = 0, 狙击枪 = 1, 机枪 = 2, 冲锋枪 = 3, 霰弹枪 = 4, 手枪 = 5, 发射器 = 6, 投掷武器 = 7, 近战武器 = 8, 全部 = 9 };

// The weapon's recoil record (the weapon in hand knows it as FP_Weapon::Recoil).
struct FP_WeaponRecoil {
  float recoilAmountX = 2;
  float recoilAmountY = 2;
  float recoilAmountZ = 10;
  float recoilSmoothness = 18;  // a second; 0 would never ease a kick back
};
GAME_JSON_RECORD(FP_WeaponRecoil, recoilAmountX, recoilAmountY, recoilAmountZ, recoilSmoothness)

class FP_WeaponData {
 public:
  std::string name;  // the asset's own name: unique, never renamed (keys the loadout record)
  bool canBeModified = true;
  bool hideAim = false;
  float damageForce = 1;
  float cameraRecoil = 0;
  float followupMaxSpread = 0.5f;
  float recoilVertical = 0.5f;
  float recoilHorizontal = 0.2f;
  float zoomLevel = 1;
  WeaponDataType weaponDataType = WeaponDataType::步枪;
  int level = 0;
  std::string weaponName = "默认武器";
  std::string showWeaponName = "默认武器";
  CurrencyType currencyType = CurrencyType::金币;
  bool isNotSellable = false;
  int price = 0;
  WeaponType weaponType = WeaponType::Primary;
  std::string weaponIcon;       // picture asset name; empty: none
  std::string weaponStoreIcon;  // picture asset name; empty: none
  engine::Prefab weaponPrefab;  // the weapon model with its attachment system; empty: none
  float moveSpeedDecay = 0.9f;
  float reloadSpeed = 1;
  float damage = 10;
  float fireRate = 0.1f;
  int maxAmmo = 30;
  int totalAmmo = 90;
  bool isAutomatic = true;
  bool isBolt = false;
  int bulletCount = 6;
  float boltSpread = 0.1f;
  bool isSingleShot = false;
  FP_WeaponRecoil recoil;
  FP_WeaponRecoil aimRecoil;
  float impactForce = 1;
  float projectileSpeed = 50;
  float spread = 0.1f;
  float followupSpreadGain = 0.05f;
  float followupSpreadDissipateTime = 1;
  float projectileLifeTime = 3;
  float maxDistance = 100;
  bool isCustomDefaultOffsetPosition = false;
  engine::Vector3 defaultOffsetPosition{0, 0, 0};
  engine::Vector3 aimOffsetPosition{0, -0.1f, 0.2f};
  engine::Vector3 aimOffsetRotation{-2, 0, 0};
  float aimDof = 1;
  float aimFOV = 40;
  float sniperAimFOV = 60;
  float aimTransitionTime = 0.2f;
  float explosionRadius = 5;
  int maxPenetration = 2;

  // Owned: the count's check value matches and the count is above 0.
  bool WhetherOrNotToHave() const;
  int GetCount() const;  // unchecked
  void GetWeapon() const;   // one more
  void AddCount() const;    // one more, logged
  void DeleteCount() const;  // one fewer, never below 0
  void DeleteWeapon() const;  // none
  bool ValidateData() const;
  void SaveHash() const;
  static std::string GenerateHash(std::string_view text);
};
GAME_JSON_RECORD(FP_WeaponData, name, canBeModified, hideAim, damageForce, cameraRecoil, followupMaxSpread, recoilVertical,
                 recoilHorizontal, zoomLevel, weaponDataType, level, weaponName, showWeaponName, currencyType,
                 isNotSellable, price, weaponType, weaponIcon, weaponStoreIcon, moveSpeedDecay, reloadSpeed, damage,
                 fireRate, maxAmmo, totalAmmo, isAutomatic, isBolt, bulletCount, boltSpread, isSingleShot, recoil,
                 aimRecoil, impactForce, projectileSpeed, spread, followupSpreadGain, followupSpreadDissipateTime,
                 projectileLifeTime, maxDistance, isCustomDefaultOffsetPosition, aimDof, aimFOV, sniperAimFOV,
                 aimTransitionTime, explosionRadius, maxPenetration)

// The authored weapon list, in authored order. Entries may be empty.
struct weapons {
  std::vector<std::shared_ptr<FP_WeaponData>> weaponDatas;
};

inline constexpr size_t kMaxWeaponRecords = 4096;

// Refuses text that is not such a list, more than kMaxWeaponRecords records, a record that is not
// an object, or an empty weaponName (its count keys would collide with other entries).
engine::Result<weapons> ReadWeapons(std::string_view json);
// assets/data/weapons.json by default.
engine::Result<weapons> LoadWeapons(const std::filesystem::path& file = {});
