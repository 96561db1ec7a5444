// The authored description of one playable role (`roleData`), the authored role list (`roles`),
// and how many of the role the player owns: roleName + "_count" with the check value
// "RoleHash_" + roleName.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/prefab.h"
#include "weapons/modification/currency_type.h"

class roleData {
 public:
  std::string roleName;  // identifier and shown name
  int level = 0;
  float weaponSize = 1;          // scale of the weapon the lobby model holds
  std::string roleStoreIcon;     // picture asset name; empty: none
  CurrencyType currencyType = CurrencyType::金币;
  bool isNotForSale = false;
  int price = 0;
  engine::Prefab weaponPrefab;  // the body model in a match
  engine::Prefab uiPrefab;      // the lobby model
  float quickShot = 0;          // non-zero: weapons drawn at 1.5 times the animation speed
  float thermalImaging = 0;     // non-zero: the thermal-vision button is offered
  float speedAdd = 0;
  float speedRemove = 0;
  float hpAdd = 0;
  std::vector<std::string> arms;  // material asset names of the first-person arms

  bool WhetherOrNotToHave() const;
  int GetCount() const;
  void GetRole() const;     // one more
  void AddCount() const;    // one more, logged
  void DeleteRole() const;  // none
  bool ValidateData() const;
  void SaveHash() const;
  static std::string GenerateHash(std::string_view text);
};

// The authored role list.
struct roles {
  std::vector<std::shared_ptr<roleData>> roleDatas;
};
