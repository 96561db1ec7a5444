// A world container (crate, safe, loot box) as the player's aim check sees it: Show() when it comes
// under the crosshair, Hide() when the crosshair leaves it. It holds the records it was filled
// with; the containers' issue adds the lid, locks and the inventory hub's open button.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "inventory/grid_container_refresh_config.h"
#include "inventory/grid_item_data.h"

class containerItem : public engine::Component {
 public:
  // One stored record and where it lies in the container's grid.
  struct SavedItemInfo {
    std::unique_ptr<game::GridItemData> data;
    int x = 0, y = 0;
    bool isRevealed = false;
    bool rotated = false;
  };

  bool isOpening = false;
  bool isShown = false;  // under the crosshair
  bool isOpened = false;
  std::vector<SavedItemInfo> storedItems;
  std::shared_ptr<game::GridContainerRefreshConfig> refreshConfig;

  void Show();
  void Hide();
};
