#include "weapons/fp_weapon.h"

#include <algorithm>

void FP_Weapon::Reload() {
  const int take = std::clamp(magazineSize - currentAmmo, 0, std::max(0, totalAmmo));
  currentAmmo += take;
  totalAmmo -= take;
}
