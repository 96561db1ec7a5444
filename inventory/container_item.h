// A world container (crate, safe, loot box) as the player's aim check sees it: Show() when it comes
// under the crosshair, Hide() when the crosshair leaves it. The containers' issue adds the loot,
// the lid, locks and the inventory hub's open button.
#pragma once

#include "engine/core/object.h"

class containerItem : public engine::Component {
 public:
  bool isOpening = false;
  bool isShown = false;  // under the crosshair

  void Show();
  void Hide();
};
