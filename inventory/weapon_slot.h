// An equipment slot for a weapon item (the main and the vice weapon of the extraction mode). The
// least version holds the item it carries; the equipment slots of the hub bring the rest.
#pragma once

#include "engine/core/object.h"
#include "inventory/grid_item_ui.h"

namespace game {

class WeaponSlot : public engine::Component {
 public:
  engine::Ref<GridItemUI> weaponItem;  // none: an empty slot

  GridItemUI* GetWeaponItem() const { return weaponItem.get(); }
  // Fits the slot item's attachments to the weapon in hand: none are carried yet, so nothing.
  void ApplyAttachmentsToWeaponInstance(engine::GameObject& /*weapon*/) {}
};

}  // namespace game
