/*
 * Creates the hub's object tree under the given parent and links it both ways: the hub points at
 * its windows and panels, and each panel points back at the hub. The order runs from the root to
 * the three windows, then to the panels inside them, and only then to the hub's own set-up of
 * defaults and sizes, which works on the panels assigned before it. The returned reference is to a
 * component on the new root object.
 */
#include "inventory/inventory_hub_builder.h"

#include "engine/ui/canvas.h"
#include "inventory/armor_slot.h"
#include "inventory/inventory_controller.h"
#include "inventory/weapon_slot.h"

namespace game {
namespace {

// P needs a controller and an inventoryID member. The id is stored as given, so a 0 passes through
// here and is replaced by the hub's fallback later.
template <class P>
P& MakePanel(engine::Transform& window, const char* name, InventoryController& hub, int32_t id) {
  engine::GameObject& go = window.gameObject().scene().CreateObject(name);
  go.transform().SetParent(&window, false);
  P& panel = go.AddComponent<P>();
  panel.controller = hub;
  panel.inventoryID = id;
  return panel;
}

engine::CanvasGroup& MakeWindow(engine::Transform& parent, const char* name) {
  engine::GameObject& go = parent.gameObject().scene().CreateObject(name);
  go.transform().SetParent(&parent, false);
  return go.AddComponent<engine::CanvasGroup>();
}

}  // namespace

InventoryController& BuildInventoryHub(engine::Transform& parent, std::shared_ptr<const GridItemDatabase> db,
                                       bool autoSave, const InventoryHubIds& ids) {
  engine::GameObject& root = parent.gameObject().scene().CreateObject("InventoryController");
  root.transform().SetParent(&parent, false);
  InventoryController& hub = root.AddComponent<InventoryController>();
  hub.itemDatabase = std::move(db);
  hub.autoSave = autoSave;
  engine::CanvasGroup& bagWindow = MakeWindow(root.transform(), "PlayerBackpack");
  engine::CanvasGroup& boxWindow = MakeWindow(root.transform(), "Container");
  engine::CanvasGroup& storeWindow = MakeWindow(root.transform(), "Warehouse");
  hub.playerBackpackCanvasGroup = bagWindow;
  hub.containerCanvasGroup = boxWindow;
  hub.warehouseCanvasGroup = storeWindow;
  for (engine::CanvasGroup* w : {&bagWindow, &boxWindow, &storeWindow}) InventoryController::ShowWindow(w, false);
  engine::Transform& bag = bagWindow.transform();
  hub.backpackPanel = MakePanel<GridInventoryPanel>(bag, "Backpack", hub, ids.backpack);
  hub.mainWeaponSlot = MakePanel<WeaponSlot>(bag, "MainWeaponSlot", hub, ids.mainWeapon);
  hub.viceWeaponSlot = MakePanel<WeaponSlot>(bag, "ViceWeaponSlot", hub, ids.viceWeapon);
  hub.helmetSlot = MakePanel<ArmorSlot>(bag, "HelmetSlot", hub, ids.helmet);
  hub.armorSlot = MakePanel<ArmorSlot>(bag, "ArmorSlot", hub, ids.armor);
  hub.safePanel = MakePanel<GridInventoryPanel>(bag, "Safe", hub, ids.safe);
  hub.keychainPanel = MakePanel<KeychainSlot>(bag, "Keychain", hub, ids.keychain);
  hub.containerPanel = MakePanel<GridInventoryPanel>(boxWindow.transform(), "ContainerPanel", hub, ids.container);
  hub.warehousePanel = MakePanel<GridInventoryPanel>(storeWindow.transform(), "WarehousePanel", hub, ids.warehouse);
  // Comes after the last panel assignment: a panel hung on the hub after this point would miss its
  // defaults.
  hub.ApplyPanelDefaults();
  hub.InitializeContainerCapacities();
  // Set last, so the container panel leaves here at 6 by 5 whatever the two calls above gave it.
  hub.containerPanel->SetCapacity(6, 5);
  return hub;
}

}  // namespace game
