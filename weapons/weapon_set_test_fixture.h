// A weapon set of three generic weapons on the body: "AK47" in tab 0, "Glock" in tab 1, "Knife"
// in tab 3, stored as the match's choices; not yet initialised.
#pragma once

#include <array>
#include <memory>

#include "economy/fp_weapon_data.h"
#include "engine/core/object.h"
#include "engine/platform/prefs.h"
#include "weapons/fp_weapon_controller.h"
#include "weapons/weapon_templates.h"

namespace weapontest {

inline FP_WeaponController& AddThreeWeaponSet(engine::GameObject& body) {
  auto& set = body.AddComponent<FP_WeaponController>();
  for (const char* name : {"AK47", "Glock", "Knife"}) {
    auto d = std::make_shared<FP_WeaponData>();
    d->weaponName = name;
    set.weaponsData.weaponDatas.push_back(d);
  }
  const std::array<const char*, 4> names = {"AK47", "Glock", "", "Knife"};
  for (int tab = 0; tab < 4; ++tab) engine::Prefs::SetString(FP_WeaponController::kTabKeys[tab], names[tab]);
  BindWeaponTemplates(set.weaponsData);
  return set;
}

}  // namespace weapontest
