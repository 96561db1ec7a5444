// Builds the hub with its panels and windows as the extraction scenes hold them: the carried
// panels, the warehouse, the container panel, their canvas groups. Views are added by the caller.
#pragma once

#include <memory>

#include "engine/core/object.h"
#include "inventory/grid_item_database.h"

namespace game {

class InventoryController;

struct InventoryHubIds {
  // The extraction scenes' ids; 0 leaves the hub's fallback.
  int32_t backpack = 1001, mainWeapon = 2, viceWeapon = 3, safe = 1, warehouse = 8, helmet = 1007, armor = 1008,
          keychain = 20001, container = 0;
};

// `autoSave` selects the lobby (true) or the match (false). The panels get their default sizes.
InventoryController& BuildInventoryHub(engine::Transform& parent, std::shared_ptr<const GridItemDatabase> db,
                                       bool autoSave, const InventoryHubIds& ids = {});

}  // namespace game
