// Turns items dropped from the inventory into pickups in the world. The world room makes the
// pickup; until it does, no pickup can be made and a drop keeps its item.
#pragma once

#include "engine/core/object.h"
#include "inventory/grid_item_data.h"

namespace game {

class DroppedItemManager : public engine::Component {
 public:
  static inline DroppedItemManager* instance = nullptr;

  // The pickup made for `record` (a copy the pickup owns), or none.
  virtual engine::GameObject* SpawnDroppedItem(const GridItemData& record);

  void Awake() override { engine::ClaimSingleton(this, instance, engine::SecondInstance::Keep); }
  void OnDestroy() override { engine::ReleaseSingleton(this, instance); }
};

}  // namespace game
