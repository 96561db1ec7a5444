// The inventory hub of the extraction mode: every grid panel (backpack, weapon, helmet and armour
// slots, safe, keychain, warehouse, the container panel), their windows, the roads that save, read
// and clear them, the moves between them and the queries other rooms ask.
//
// Saving follows three rules. One operation is one store batch: a move, transfer, split, sale or
// drop writes each panel it touched once, at its end (SaveScope). A drag is not a change: nothing
// of its source is written before the drop. The warehouse is never written before it was read in
// this scene (or found empty in the store).
//
// The rooms above this one (the weapons in hand, the match driver, the player's controls, doors)
// are reached through the hooks below, which the scene or that room fills at start-up.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/prefab.h"
#include "inventory/grid_item_database.h"
#include "inventory/grid_item_ui.h"

namespace engine {
class CanvasGroup;
class Image;
class Slider;
class InputField;
class Button;
}  // namespace engine

class CurrencyManager;

namespace game {

class GridInventoryBase;
class GridInventoryPanel;
class WeaponSlot;
class ArmorSlot;
class KeychainSlot;

// One warehouse stack as the storage room lists it.
struct StorageSlotItemInfo {
  std::string itemName;
  int count = 0;
  ItemType itemType = ItemType::其他;
  bool isLocked = false;
};

class InventoryController : public engine::Component {
 public:
  static inline InventoryController* instance = nullptr;
  // Loading or unloading ammunition: every move waits for it.
  static inline bool IsAmmoOperationInProgress = false;
  static constexpr int MAX_SEARCH_RESULTS = 50;

  // Fallback ids of panels the scene left at 0.
  static constexpr int32_t kBackpackId = 1001, kMainWeaponId = 1002, kViceWeaponId = 1003, kSafeId = 1004,
                           kContainerId = 1005, kWarehouseId = 1006, kHelmetId = 1007, kArmorId = 1008,
                           kKeychainId = 20001;

  // True in the lobby: every change of a carried panel is saved at once, cursor untouched.
  bool autoSave = true;
  // SaveBackpack does nothing until the lobby or the match driver clears it.
  bool noSave = true;
  float maxWeight = 36;
  bool openWarehouse = false;

  std::shared_ptr<const GridItemDatabase> itemDatabase;
  engine::Ref<CurrencyManager> currencyManager;

  engine::Ref<GridInventoryPanel> backpackPanel;
  engine::Ref<WeaponSlot> mainWeaponSlot, viceWeaponSlot;
  engine::Ref<ArmorSlot> helmetSlot, armorSlot;
  engine::Ref<GridInventoryPanel> safePanel;
  engine::Ref<KeychainSlot> keychainPanel;
  engine::Ref<GridInventoryPanel> warehousePanel;
  engine::Ref<GridInventoryPanel> containerPanel;  // never saved
  engine::Ref<engine::CanvasGroup> playerBackpackCanvasGroup, containerCanvasGroup, warehouseCanvasGroup;
  engine::Ref<engine::GameObject> infoBox;  // the item info box's object

  // Split dialog.
  engine::Ref<engine::GameObject> splitPanel;
  engine::Ref<engine::Slider> splitSlider;
  engine::Ref<engine::InputField> splitInputField;
  engine::Ref<engine::Button> splitBtn, cancelBtn;

  // The panel and item last selected.
  engine::Ref<GridInventoryPanel> currentPanel;
  engine::Ref<GridItemUI> currentItem;

  // --- Hooks the rooms above fill ---------------------------------------------------------
  struct WeaponHooks {
    std::function<int()> currentTabIndex;  // set while a weapon controller exists
    std::function<void(int tab, bool force)> switchToTab;
    std::function<void(bool force)> syncWeaponsWithInventory;
    std::function<void()> refreshAllWeaponAmmo;
    std::function<void(WeaponSlot&, GridItemUI&)> equipAttachments;
    std::function<void(WeaponSlot&, GridItemUI&, engine::GameObject&)> applyAttachments;
  } weapons;
  struct SceneHooks {
    std::function<bool()> isExtractionMatch;  // the match driver runs the extraction mode
    std::function<bool()> tryOpenDoorInView;  // true when a door was in view (and it was asked to open)
    std::function<bool()> isLayoutEditMode;
    std::function<bool()> isKeyboardMouseMode;
    // A match window opened (false) or closed (true): cursor, player control and the escape button.
    std::function<void(bool playing)> setPlayerControl;
    std::function<void(bool opened)> onWindow;  // the cursor manager's OnUIOpen / OnUIClose
    std::function<bool()> isLobbyLoading;       // the lobby has not read the backpack yet
    std::function<void(std::string_view sound)> playSound;
    // The fighter's receiver takes a copy of a worn piece's armour (helmet 0, body armour 1);
    // none: nothing of that kind is worn.
    std::function<void(int armorType, const GridItemData::ArmorData* armour)> armorToFighter;
    std::function<void(bool open)> helmetOverlay;  // the view through the helmet's visor
  } scene;
  bool IsExtractionMatch() const { return scene.isExtractionMatch && scene.isExtractionMatch(); }

  // --- Life cycle and events --------------------------------------------------------------
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  // Fallback ids and accepted types; also run by Awake, again when panels are assigned later.
  void ApplyPanelDefaults();
  void SubscribeToInventoryEvents();
  void UnsubscribeFromInventoryEvents();
  void OnInventoryChanged(GridItemUI& item);
  void OnHelmetItemAdded(GridItemUI& item);
  void OnHelmetItemRemoved(GridItemUI& item);

  // An operation that changes saved state in several places: every save asked meanwhile is
  // folded into one store batch written when the outermost scope ends.
  class SaveScope {
   public:
    explicit SaveScope(InventoryController& hub);
    ~SaveScope();
    SaveScope(const SaveScope&) = delete;
    SaveScope& operator=(const SaveScope&) = delete;

   private:
    engine::Ref<InventoryController> hub_;  // a scope outliving its hub (scene teardown) writes nothing
  };

  // --- Windows ----------------------------------------------------------------------------
  void OpenBackpack(bool openContainer);
  void CloseBackpack();
  void OpenWarehouse();
  void CloseWarehouse();
  void OpenWarehousePanel();
  void OpenContainerPanel();
  void CloseContainerPanel();
  bool IsInventoryVisible() const;
  bool IsWarehouseLoading() const { return isWarehouseLoading_; }
  static void ShowWindow(engine::CanvasGroup* group, bool shown);

  // --- Capacities -------------------------------------------------------------------------
  engine::Vector2Int GetBackpackCapacity() const { return {6, 5}; }
  engine::Vector2Int GetSafeCapacity() const { return {2, 1}; }
  engine::Vector2Int GetWarehouseCapacity() const { return {8, 10}; }
  engine::Vector2Int GetKeychainCapacity() const { return {2, 1}; }
  void InitializeContainerCapacities();

  // --- Persistence roads ------------------------------------------------------------------
  void SaveBackpack();
  void SaveWarehouse();
  void ReadWarehouse();
  bool EnsureWarehouseDataLoaded();
  void ReadBackpack();
  void ClearBackpack();
  void ClearInventoryContainers();
  // The carried panels in saving order; absent ones left out.
  std::vector<GridInventoryBase*> CarriedPanels() const;
  bool IsCarried(const GridInventoryBase* panel) const;

  // --- Pass-throughs ----------------------------------------------------------------------
  void AddCurrency(int64_t amount);
  int64_t GetCurrency() const;
  // The hub's tip; the tip view listens to OnMessageShown.
  void ShowMessage(std::string_view message);
  engine::Event<const std::string&> OnMessageShown;
  static std::string GetItemTypeString(int itemType);
  void ShowForItem(GridInventoryPanel* panel, GridItemUI* item);
  void HideInfoBox();
  void HideGridInventoryBtnList() { HideSplitPanel(); }
  // Filled by the containers, value and medicine rooms of the inventory; nothing yet.
  void RefreshPlayerValue() {}
  void UpdateTotalWeight() {}
  bool IsBatchSellMode() const { return false; }
  void CancelBatchSellMode() {}
  // Sellable panels: the warehouse and the carried grids a player may sell from.
  bool IsSellablePanel(const GridInventoryBase* panel) const;

  // --- Moves (inventory_transfer.cpp) ------------------------------------------------------
  // First fit into `target`; on failure the item goes back to its cell, else by first fit into
  // its old panel, else its old panel's overflow list.
  bool TryMoveToPanel(GridItemUI* item, GridInventoryBase* target);
  void MoveItemToPanel(GridItemUI* item, GridInventoryBase* target);
  void TransferItem(GridItemUI* item);
  void OneClickTransferAllItems();
  void ShowSplitPanel(int currentCount);
  void HideSplitPanel();
  void DoSplit(int take);
  void DropItem(GridItemUI* item);
  // Whether a move of any item may start now.
  static bool MovesBlocked();
  static bool InAPanel(const GridItemUI* item);
  // A view that must not be left in no panel: back to `cell` of `panel`, else first fit, else the
  // panel's overflow list.
  static void ReturnToPanel(GridItemUI& item, GridInventoryBase& panel, engine::Vector2Int cell, bool rotated);

  // --- Warehouse and backpack queries (inventory_queries.cpp) -----------------------------
  bool AddItemToWarehouse(std::string_view itemName, int count);
  bool RemoveItemFromWarehouse(std::string_view itemName, int count);
  GridItemUI* FindItemInWarehouse(std::string_view itemName);
  int GetItemCountInWarehouse(std::string_view itemName);
  bool ConsumeItemInWarehouse(std::string_view itemName, int amount);
  bool CanAddItemDatasToWarehouse(const std::vector<const GridItemData*>& records);
  bool TryAddItemDataToWarehouse(const GridItemData* record);
  std::vector<StorageSlotItemInfo> GetAllWarehouseItemsInfo();
  std::map<std::string, int> GetAllSellableItemsFromWarehouse();
  bool CheckWarehouseSpace(const std::vector<GridItemUI*>& items);
  bool HasItemsInBackpack();
  bool HasItemInBackpackAndSafe(std::string_view itemName, int requiredCount);
  // Items of that name in the backpack, locked ones included; 0 without one.
  int GetItemCountInBackpack(std::string_view itemName) const;
  int GetBackpackItemCount(std::string_view itemName);
  // Takes `count` of them from the backpack, locked stacks too; false (nothing taken) when there
  // are fewer or no backpack.
  bool ConsumeItemInBackpack(std::string_view itemName, int count);

  // --- Info box actions (inventory_info.cpp) ------------------------------------------------
  // Pays the item's value and destroys it; false when it lies in no panel, is locked or the
  // panel is not sellable. Sale and wallet are written in one batch.
  bool SellItem(GridItemUI* item);
  // A kit repairs the worn helmet or body armour now (the lobby); a match's timed use belongs to
  // the medicine road: false.
  bool UseArmorRepairKit(GridItemUI* kit, bool isHelmet);
  bool RepairArmor(GridItemUI* kit, bool isHelmet);
  // Lock or unlock a warehouse item.
  void SetLocked(GridItemUI* item, bool locked);

  // --- Sync with the fighter (inventory_sync.cpp) -------------------------------------------
  engine::Ref<engine::GameObject> helmetUI, armorUI;  // wear displays, shown while the slot is filled
  engine::Ref<engine::Image> helmetFill, armorFill;
  // Slots to fighter: copies of the worn records; an empty slot clears its kind, a helmet item
  // without armour data keeps what the fighter has.
  void SyncArmorDataFromSlots();
  // Writes the worn helmet (0) or body armour (1) the fighter reports back to its slot item.
  void SyncArmorDataToSlot(int armorType, const GridItemData::ArmorData& record);
  void UpdateArmorUI();
  // The wear bar of a slot: (max - value) / max of the worn piece, 0 when nothing is worn.
  static float WearFill(const ArmorSlot* slot);
  bool ShouldRefreshWeaponAmmoDisplay(const GridItemUI& item) const;
  void UpdateWeaponAmmoDisplay();

#if GAME_DEV_BUILD
  // --- Developer window ---------------------------------------------------------------------
  void AddDebugItem(std::string_view itemName, int count);
  void AddDebugCurrency(int64_t amount);
  void PerformItemSearch(std::string_view keyword);
  std::vector<const GridItemData*> searchResults;
  int searchResultCount = 0;
#endif

 private:
  friend class SaveScope;
  // Subscriptions of one panel's three item events.
  struct PanelSubscription {
    engine::Ref<GridInventoryBase> panel;
    engine::EventToken added, removed, updated;
  };
  void Subscribe(GridInventoryBase* panel, bool helmet);
  void ClearPanelItems(GridInventoryBase* panel);
  // Before a read or a clear replaces panel content: a running drag is put back and a pending
  // split piece discarded, so neither refers to views about to go.
  void SettleInterface();
  void FlushPendingSaves();
  void SaveWarehouseNow();
  void SaveBackpackNow();
  void Unselect(GridItemUI& item);

  std::vector<PanelSubscription> subscriptions_;
  bool isWarehouseLoading_ = false;
  bool warehouseRead_ = false;  // read in this scene, or found empty in the store
  int saveScopeDepth_ = 0;
  bool warehouseSavePending_ = false, backpackSavePending_ = false;
  int splitMax_ = 1;

 public:
  // An extraction soldier's loot box: its template and the colour the box's name shows in; the
  // box is filled only while the hub has a container panel.
  engine::Prefab enemyBoxPrefab;
  engine::Color enemyBoxColor{0.9f, 0.75f, 0.3f, 1};
};

}  // namespace game
