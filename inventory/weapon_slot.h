// The one-cell slot of a carried weapon (the hub's main and secondary weapon). Either weapon type
// fits either slot; a weapon dropped on an occupied slot swaps with it, and ammunition dropped on
// it loads the weapon. The weapons in hand read the held item through GetWeaponItem.
#pragma once

#include "engine/core/object.h"
#include "inventory/equipment_slot.h"

namespace game {

class WeaponSlot : public OneCellSlot {
 public:
  GridItemUI* GetWeaponItem() const { return HeldItem(); }
  static bool IsWeaponTypeAllowed(ItemType t) { return IsWeaponType(t); }
  bool HasBullets() const;

  bool CanPlace(GridItemUI* item, int x, int y) override;
  bool CanPlaceIgnoring(GridItemUI* item, int x, int y) override;
  bool Place(GridItemUI* item, int x, int y, bool playSound = true) override;

  // Loads the held weapon from an ammunition stack: true when the stack was used up (its view is
  // then destroyed), false when it was refused or keeps units.
  bool TryReload(GridItemUI* ammoItem);
  // Loads the held weapon from the hub's backpack, stacks in item order.
  void Reload();
  // The main slot while tab 0 is in hand, the secondary slot while tab 1 is.
  bool IsCurrentActiveWeaponSlot() const;
  // Fits the slot item's attachments to the weapon in hand: the attachment hook of the hub does it.
  void ApplyAttachmentsToWeaponInstance(engine::GameObject& weapon);

 private:
  // The ammunition the held weapon would take from `ammo` (its list, not full, no mixing when
  // `sameTypeOnly`).
  bool AcceptsAmmo(const GridItemUI& ammo, bool sameTypeOnly) const;
  void ScheduleTabSwitch();
};

}  // namespace game
