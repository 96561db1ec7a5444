// One weapon in hand, as far as the player reads it: its description, aiming and ammunition.
// The weapon issue adds firing, fire modes, spread and recoil, reload timing, melee and throws.
#pragma once

#include <memory>

#include "engine/core/object.h"

class FP_WeaponData;

class FP_Weapon : public engine::Component {
 public:
  std::shared_ptr<FP_WeaponData> weaponData;
  bool isAim = false;
  int currentAmmo = 0;  // in the magazine
  int totalAmmo = 0;    // in reserve
  int magazineSize = 30;
  int shotCount = 0;    // shots fired in this match (bullet-counting achievements read it)

  // Fills the magazine from the reserve at once.
  void Reload();
};
