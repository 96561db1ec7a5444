/*
 * Base version makes no pickup and reports that with null.
 */
#include "inventory/dropped_item_manager.h"

namespace game {

engine::GameObject* DroppedItemManager::SpawnDroppedItem(const GridItemData&) { return nullptr; }

}  // namespace game
