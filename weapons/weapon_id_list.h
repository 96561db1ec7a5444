// The scene's catalogue of every weapon definition: lookups by name and the numeric id, which is a
// definition's position in the list. Names compare exactly; of two namesakes the first is found.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "economy/fp_weapon_data.h"
#include "engine/core/object.h"

class WeaponIdList : public engine::Component {
 public:
  static inline WeaponIdList* Instance = nullptr;

  std::vector<std::string> weaponNames;  // kept for the two maintenance operations
  ::weapons weapons;
  std::vector<std::shared_ptr<FP_WeaponData>> _weaponDatas;  // filled only by 测试

  void Awake() override;
  void OnDestroy() override;

  std::shared_ptr<FP_WeaponData> GetWeaponData(std::string_view weaponName) const;
  int GetWeaponId(std::string_view weaponName) const;  // -1: none
  std::string GetWeaponName(int weaponId) const;       // "": out of range
  void Test(int id) const;

  // Maintenance, run by hand: appends every name (never emptying the list first) ...
  void 初始化();
  // ... and resolves each listed name, logging the ones no definition bears.
  void 测试();
};
