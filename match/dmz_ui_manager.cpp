/*
 * Opens the lobby as one timed routine: Start gives the hub a way to ask whether loading goes on,
 * then OpenLobby settles the raid flags before anything is read from storage.
 */
#include "match/dmz_ui_manager.h"

#include "economy/wallets.h"
#include "engine/platform/prefs.h"
#include "inventory/inventory_controller.h"
#include "match/session/configuration.h"

namespace {

// Raised when a raid is entered, cleared when it ends in the game.
constexpr const char* kRaidOpen = "dnot";
constexpr const char* kInsured = "dnots";

}  // namespace

void DmzUiManager::Awake() {
  engine::ClaimSingleton(this, instance, engine::SecondInstance::Keep);
  if (auto* config = configuration::instance)
    config->escortLevel = engine::Prefs::GetInt("EscortLevel", -1);
}

void DmzUiManager::Start() {
  if (auto* h = hub.get()) {
    engine::Ref<DmzUiManager> self;
    self = *this;
    // Holds a Ref, not `this`: a hub that outlives the lobby gets "not loading" instead of a dead
    // pointer.
    h->scene.isLobbyLoading = [self] {
      const DmzUiManager* lobby = self.get();
      return lobby && lobby->loading;
    };
  }
  StartRoutine(OpenLobby());
}

void DmzUiManager::OnDestroy() { engine::ReleaseSingleton(this, instance); }

engine::Routine DmzUiManager::OpenLobby() {
  co_await engine::Wait(0.1f);
  game::InventoryController* h = hub.get();
  if (engine::Prefs::GetInt(kRaidOpen) == 1) {
    engine::Prefs::SetInt(kRaidOpen, 0);
    if (h) h->ClearBackpack();
  } else {
    engine::Prefs::SetInt(kInsured, 0);
  }
  co_await engine::Wait(0.3f);
  // Fetched again, since the hub may have been destroyed during the wait.
  h = hub.get();
  if (h) {
    if (auto* wallet = h->currencyManager.get()) wallet->LoadData();
    h->ReadBackpack();
    // Lowered after the read, so saving stays off until the stored backpack is in.
    h->noSave = false;
  }
  loading = false;
}
