// What the player reads of the weapon set: whether the scene has one, and the weapon in hand's
// aim, scope and ammunition. The weapon set (weapons/, which links the player) fills `current`
// when it wakes; each read asks the live set.
//
//   if (auto set = WeaponSetView::Read(); set && set->aiming) ...
#pragma once

#include <functional>
#include <optional>

struct WeaponSetView {
  bool aiming = false;     // the weapon in hand aims
  float aimDof = 1;        // the scope magnification while aiming
  bool outOfAmmo = false;  // the weapon in hand has neither a loaded nor a spare round

  static inline std::function<std::optional<WeaponSetView>()> current;  // none: no weapon set
  static std::optional<WeaponSetView> Read() { return current ? current() : std::nullopt; }
};
