// The extraction lobby's driver, as far as the inventory needs it: when the lobby opens it settles
// the last raid (a raid that did not end in the game loses the backpack, and the equipment unless
// insured), then reads the wallet and the backpack. Until then `loading` holds, and the hub's
// warehouse button waits for it.
#pragma once

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace game {
class InventoryController;
}

class DmzUiManager : public engine::Component {
 public:
  static inline DmzUiManager* instance = nullptr;
  bool loading = true;
  engine::Ref<game::InventoryController> hub;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Routine OpenLobby();
};
