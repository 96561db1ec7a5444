// The hub's life cycle, change handler, windows and persistence roads.
#include "inventory/inventory_controller.h"

#include <algorithm>

#include "economy/wallets.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/routine.h"
#include "engine/platform/prefs.h"
#include "engine/ui/canvas.h"
#include "inventory/armor_slot.h"
#include "inventory/compendium_unlock_data.h"
#include "inventory/grid_inventory_panel.h"
#include "inventory/weapon_slot.h"

namespace game {
namespace {

// Prefs key read by both clearing roads: at 1, only the backpack grid is emptied and the weapon,
// helmet and armour slots are spared.
constexpr const char* kInsuredFlag = "dnots";

// Counts only views that hold a record; a view with null itemData is skipped.
int ItemsWithRecord(GridInventoryBase& panel) {
  int n = 0;
  for (const GridItemUI* item : panel.Items()) n += item->itemData ? 1 : 0;
  return n;
}

// Fills in an id only where it is still 0, so ids set in the scene survive and the defaults can be
// applied repeatedly. A missing panel is skipped.
template <class P>
void DefaultId(P* panel, int32_t id) {
  if (panel && panel->inventoryID == 0) panel->inventoryID = id;
}

// Runs one frame after the slot event, when the change handler and the operation that raised it
// have returned, so it reads the slots as they then stand.
engine::Routine SyncArmorLater(InventoryController* hub) {
  co_await engine::NextFrame();
  hub->SyncArmorDataFromSlots();
  hub->UpdateArmorUI();
}

// Waits a frame and then half a second before syncing. The hook is tested after the wait, because
// calling an empty std::function throws.
engine::Routine SyncWeaponsLater(InventoryController* hub) {
  co_await engine::NextFrame();
  co_await engine::Wait(0.5f);
  if (hub->weapons.syncWeaponsWithInventory) hub->weapons.syncWeaponsWithInventory(false);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Life cycle

void InventoryController::Awake() {
  engine::ClaimSingleton(this, instance, engine::SecondInstance::Keep);
  ApplyPanelDefaults();
}

void InventoryController::ApplyPanelDefaults() {
  DefaultId(backpackPanel.get(), kBackpackId);
  DefaultId(mainWeaponSlot.get(), kMainWeaponId);
  DefaultId(viceWeaponSlot.get(), kViceWeaponId);
  DefaultId(safePanel.get(), kSafeId);
  DefaultId(containerPanel.get(), kContainerId);
  DefaultId(warehousePanel.get(), kWarehouseId);
  DefaultId(helmetSlot.get(), kHelmetId);
  DefaultId(armorSlot.get(), kArmorId);
  DefaultId(keychainPanel.get(), kKeychainId);
  if (auto* s = mainWeaponSlot.get()) s->acceptedType = ItemType::主武器;
  if (auto* s = viceWeaponSlot.get()) s->acceptedType = ItemType::副武器;
  if (auto* s = helmetSlot.get()) s->acceptedType = ItemType::头盔;
  if (auto* s = armorSlot.get()) s->acceptedType = ItemType::防弹衣;
  // The hub's change handler is the one road that saves, so noSave holds in a match.
  for (GridInventoryBase* p : CarriedPanels()) p->autoSave = false;
  for (GridInventoryBase* p : {static_cast<GridInventoryBase*>(warehousePanel.get()),
                               static_cast<GridInventoryBase*>(containerPanel.get())})
    if (p) p->autoSave = false;
}

void InventoryController::Start() {
  // Hides the windows through the normal closing road, so its side effects happen at start-up too:
  // the click sound, the onWindow(false) call and, with autoSave off in keyboard and mouse mode,
  // player control being handed back.
  CloseBackpack();
  SubscribeToInventoryEvents();
}

void InventoryController::OnDestroy() {
  // The handlers capture this, so they have to go before the hub does.
  UnsubscribeFromInventoryEvents();
  engine::ReleaseSingleton(this, instance);
}

// ---------------------------------------------------------------------------------------------
// Events

void InventoryController::Subscribe(GridInventoryBase* panel, bool helmet) {
  if (!panel) return;
  PanelSubscription s;
  s.panel = panel;
  s.added = panel->OnItemAdded.Subscribe([this, helmet](GridItemUI& item) {
    if (helmet) OnHelmetItemAdded(item);
    else OnInventoryChanged(item);
  });
  s.removed = panel->OnItemRemoved.Subscribe([this, helmet](GridItemUI& item) {
    if (helmet) OnHelmetItemRemoved(item);
    else OnInventoryChanged(item);
  });
  s.updated = panel->OnItemUpdated.Subscribe([this](GridItemUI& item) { OnInventoryChanged(item); });
  subscriptions_.push_back(std::move(s));
}

void InventoryController::SubscribeToInventoryEvents() {
  // Starting from an empty list keeps a repeated call from registering a panel twice, which would
  // run the handler twice per change.
  UnsubscribeFromInventoryEvents();
  for (GridInventoryBase* p : CarriedPanels()) Subscribe(p, p == helmetSlot.get());
  Subscribe(warehousePanel.get(), false);
  Subscribe(containerPanel.get(), false);
}

// The tokens are the subscriptions, so emptying the list is all it takes to end them.
void InventoryController::UnsubscribeFromInventoryEvents() { subscriptions_.clear(); }

// Common end of nearly every item event. It records compendium finds, refreshes ammunition,
// schedules the slot syncs and picks the save road by panel: the warehouse whenever it changes,
// carried panels only with autoSave on, the container never. An event without a panel saves
// nothing.
void InventoryController::OnInventoryChanged(GridItemUI& item) {
  // The panel the event came from: a removed view keeps its panel until it lands elsewhere.
  GridInventoryBase* panel = item.currentPanel.get();
  if (item.itemData && IsSellableType(item.itemData->itemType))
    CompendiumUnlockData::MarkUnlocked(item.itemData->itemName());
  const bool inWeaponSlot = panel && (panel == mainWeaponSlot.get() || panel == viceWeaponSlot.get());
  if (ShouldRefreshWeaponAmmoDisplay(item)) UpdateWeaponAmmoDisplay();
  if (panel && (panel == helmetSlot.get() || panel == armorSlot.get())) StartRoutine(SyncArmorLater(this));
  // currentTabIndex is filled only while a weapon controller exists, so it serves as the test for
  // one.
  if (inWeaponSlot && weapons.currentTabIndex) StartRoutine(SyncWeaponsLater(this));
  if (panel && panel != containerPanel.get()) {
    if (panel == warehousePanel.get()) SaveWarehouse();
    else if (autoSave && IsCarried(panel)) SaveBackpack();
  }
  RefreshPlayerValue();
  UpdateTotalWeight();
}

// ---------------------------------------------------------------------------------------------
// One batch per operation

InventoryController::SaveScope::SaveScope(InventoryController& hub) {
  hub_ = hub;
  ++hub.saveScopeDepth_;
}

InventoryController::SaveScope::~SaveScope() {
  // The Ref yields null once the hub is gone, so the destructor then touches no counter and writes
  // nothing.
  InventoryController* hub = hub_.get();
  if (hub && --hub->saveScopeDepth_ == 0) hub->FlushPendingSaves();
}

void InventoryController::FlushPendingSaves() {
  // A scope in which nothing asked for a save opens no store batch.
  if (!warehouseSavePending_ && !backpackSavePending_) return;
  // Both roads share one batch, so a move between warehouse and backpack is stored as a unit and
  // not with the item in both or neither. The Now variants are called because the decision to
  // postpone has already been taken. Each flag is cleared as it is read, so a request is served
  // once.
  engine::Status written = engine::Prefs::Batch([this] {
    if (std::exchange(warehouseSavePending_, false)) SaveWarehouseNow();
    if (std::exchange(backpackSavePending_, false)) SaveBackpackNow();
  });
  if (!written) engine::Log::Warning("[InventoryController] 保存失败: " + written.error);
}

// ---------------------------------------------------------------------------------------------
// Windows

void InventoryController::ShowWindow(engine::CanvasGroup* group, bool shown) {
  // The object stays active and is only made invisible and deaf to input. Alpha doubles as the
  // open state that IsInventoryVisible reads, so all three values must change together.
  if (!group) return;
  group->alpha = shown ? 1.0f : 0.0f;
  group->interactable = shown;
  group->blocksRaycasts = shown;
}

void InventoryController::OpenBackpack(bool openContainer) {
  if (scene.isLayoutEditMode && scene.isLayoutEditMode()) return;
  // Doors are tried only when a container was asked for; a door in view uses up the key press and
  // no window opens.
  if (openContainer && scene.tryOpenDoorInView && scene.tryOpenDoorInView()) return;
  // autoSave off stands for a match here. Each hook is tested before its call because the scene
  // may leave it empty.
  if (!autoSave && scene.isKeyboardMouseMode && scene.isKeyboardMouseMode() && scene.setPlayerControl)
    scene.setPlayerControl(false);
  ShowWindow(playerBackpackCanvasGroup.get(), true);
  if (openContainer) OpenContainerPanel();
  else CloseContainerPanel();
  RefreshPlayerValue();
  UpdateTotalWeight();
  if (scene.onWindow) scene.onWindow(true);
}

void InventoryController::CloseBackpack() {
  if (!autoSave && scene.isKeyboardMouseMode && scene.isKeyboardMouseMode() && scene.setPlayerControl)
    scene.setPlayerControl(true);
  if (scene.playSound) scene.playSound("click");
  HideInfoBox();
  CloseContainerPanel();
  ShowWindow(playerBackpackCanvasGroup.get(), false);
  if (scene.onWindow) scene.onWindow(false);
}

void InventoryController::OpenWarehouse() {
  // Reading comes before showing, so the window appears with the stored content already in the
  // grid.
  ReadWarehouse();
  ShowWindow(warehouseCanvasGroup.get(), true);
  RefreshPlayerValue();
  UpdateTotalWeight();
}

void InventoryController::CloseWarehouse() {
  if (IsBatchSellMode()) CancelBatchSellMode();
  HideInfoBox();
  ShowWindow(warehouseCanvasGroup.get(), false);
}

void InventoryController::OpenWarehousePanel() {
  // Until the lobby has read the backpack the request is dropped, not queued.
  if (scene.isLobbyLoading && scene.isLobbyLoading()) return;
  if (scene.playSound) scene.playSound("click");
  OpenBackpack(false);
  OpenWarehouse();
  // Reloads the carried panels from the store, replacing what their grids held; changes not saved
  // by then are lost from the view.
  ReadBackpack();
  openWarehouse = true;
}

void InventoryController::OpenContainerPanel() {
  ShowWindow(containerCanvasGroup.get(), true);
  UpdateWeaponAmmoDisplay();
}

void InventoryController::CloseContainerPanel() { ShowWindow(containerCanvasGroup.get(), false); }

bool InventoryController::IsInventoryVisible() const {
  // One window with alpha above 0 is enough, and missing groups count as closed.
  for (const engine::CanvasGroup* g :
       {playerBackpackCanvasGroup.get(), containerCanvasGroup.get(), warehouseCanvasGroup.get()})
    if (g && g->alpha > 0) return true;
  return false;
}

// Sizes only the four grids with a fixed capacity, for example 6 x 5 = 30 cells for the backpack
// and 8 x 10 = 80 for the warehouse. Weapon, helmet and armour slots and the container are not
// touched.
void InventoryController::InitializeContainerCapacities() {
  auto size = [](GridInventoryBase* p, engine::Vector2Int c) {
    if (p) p->SetCapacity(c.x, c.y);
  };
  size(backpackPanel.get(), GetBackpackCapacity());
  size(safePanel.get(), GetSafeCapacity());
  size(keychainPanel.get(), GetKeychainCapacity());
  size(warehousePanel.get(), GetWarehouseCapacity());
}

// ---------------------------------------------------------------------------------------------
// Persistence roads

std::vector<GridInventoryBase*> InventoryController::CarriedPanels() const {
  std::vector<GridInventoryBase*> out;
  // The casts give the list one element type, since the slots are of different classes. This order
  // is used for loading as well as saving.
  for (GridInventoryBase* p :
       {static_cast<GridInventoryBase*>(backpackPanel.get()), static_cast<GridInventoryBase*>(mainWeaponSlot.get()),
        static_cast<GridInventoryBase*>(viceWeaponSlot.get()), static_cast<GridInventoryBase*>(helmetSlot.get()),
        static_cast<GridInventoryBase*>(armorSlot.get()), static_cast<GridInventoryBase*>(safePanel.get()),
        static_cast<GridInventoryBase*>(keychainPanel.get())})
    if (p) out.push_back(p);
  return out;
}

bool InventoryController::IsCarried(const GridInventoryBase* panel) const {
  if (!panel) return false;
  for (GridInventoryBase* p : CarriedPanels())
    if (p == panel) return true;
  return false;
}

void InventoryController::SaveBackpack() {
  // Checked before the pending flag, so a request made while noSave is set is dropped and not
  // remembered for the end of the scope.
  if (noSave) return;
  if (saveScopeDepth_ > 0) {
    backpackSavePending_ = true;
    return;
  }
  SaveBackpackNow();
}

void InventoryController::SaveBackpackNow() {
  // Asked again because a postponed save may run after noSave has been switched on.
  if (noSave) return;
  engine::Log::Info("Save");
  for (GridInventoryBase* p : CarriedPanels()) p->SaveData();
}

void InventoryController::SaveWarehouse() {
  // During a load the grid is only partly filled; writing it then would replace the stored items
  // with that part.
  if (isWarehouseLoading_) {
    engine::Log::Warning("[SaveWarehouse] 仓库正在加载中，跳过保存操作，避免数据被覆盖");
    return;
  }
  if (saveScopeDepth_ > 0) {
    warehouseSavePending_ = true;
    return;
  }
  SaveWarehouseNow();
}

void InventoryController::SaveWarehouseNow() {
  GridInventoryPanel* wh = warehousePanel.get();
  // Repeats the loading check, because FlushPendingSaves comes here without passing through
  // SaveWarehouse.
  if (!wh || isWarehouseLoading_) return;
  if (!warehouseRead_ && !engine::Prefs::GetString(wh->SaveKey(), "").empty()) {
    // Its stored items were never read here: writing the grid now would overwrite them.
    engine::Log::Warning("[SaveWarehouse] 仓库数据尚未读取，跳过保存操作，避免数据被覆盖");
    return;
  }
  // Needed for the second save: the first one fills an empty store, and with the flag still false
  // the check above would then take our own data for unread items and refuse every later write.
  warehouseRead_ = true;
  if (const int n = ItemsWithRecord(*wh); n > 0)
    engine::Log::Info(engine::Format("[SaveWarehouse] 保存仓库数据，物品数量: {0}", n));
  wh->SaveData();
}

void InventoryController::SettleInterface() {
  // Must come before any panel is reloaded or emptied, while the dragged view and its source still
  // exist.
  if (GridItemUI* dragged = GridInventoryBase::globalDraggingItem.get()) dragged->CancelDragAndRestore();
  GridItemUI* selected = GridInventoryBase::globalSelectedItem.get();
  // A pending piece is recognised by three signs: a source stack, a positive take and no panel of
  // its own. An ordinary selected item fails at least one of them and is left alone.
  if (selected && selected->splitFrom.get() && selected->splitTake > 0 && !InAPanel(selected)) {
    HideSplitPanel();
    // The global selection is cleared before the object is destroyed, so nothing finds the dying
    // view through it.
    GridInventoryBase::globalSelectedItem = {};
    GridInventoryBase::globalSelectedPanel = {};
    engine::Destroy(selected->gameObject());
  }
}

void InventoryController::ReadWarehouse() {
  GridInventoryPanel* wh = warehousePanel.get();
  if (!wh) return;
  SettleInterface();
  // Raised for the whole load, so SaveWarehouse refuses requests and EnsureWarehouseDataLoaded
  // answers false instead of starting a second read.
  isWarehouseLoading_ = true;
  const int before = ItemsWithRecord(*wh);
  // Items appearing during the load are not player changes. With the subscription gone they reach
  // no handler; it is renewed once the grid is complete.
  std::erase_if(subscriptions_, [wh](const PanelSubscription& s) { return s.panel.get() == wh; });
  wh->LoadData();
  Subscribe(wh, false);
  if (const int after = ItemsWithRecord(*wh); after != before)
    engine::Log::Info(engine::Format("[ReadWarehouse] 仓库物品数量变化: {0} -> {1}", before, after));
  warehouseRead_ = true;
  isWarehouseLoading_ = false;
}

// True means the grid mirrors the store and may be changed. It reads at most once: later calls end
// at the warehouseRead_ flag, so they do not replace the grid under a caller.
bool InventoryController::EnsureWarehouseDataLoaded() {
  GridInventoryPanel* wh = warehousePanel.get();
  if (!wh || isWarehouseLoading_) return false;
  if (warehouseRead_) return true;
  if (engine::Prefs::GetString(wh->SaveKey(), "").empty()) {
    warehouseRead_ = true;  // nothing stored: the grid is the whole warehouse
    return true;
  }
  engine::Log::Info("[InventoryController] 检测到仓库数据未加载，正在加载仓库数据...");
  ReadWarehouse();
  return !isWarehouseLoading_;
}

void InventoryController::ReadBackpack() {
  engine::Log::Info("Load");
  SettleInterface();
  // Silences all panels while they load. Otherwise the first loaded item could trigger
  // SaveBackpack and write the panels that are still empty over their stored content.
  UnsubscribeFromInventoryEvents();
  for (GridInventoryBase* p : CarriedPanels()) p->LoadData();
  SubscribeToInventoryEvents();
  // Only a match pushes the loaded weapons to the hands, here with force and without the delay
  // used for single changes.
  if (!autoSave && weapons.syncWeaponsWithInventory) weapons.syncWeaponsWithInventory(true);
  SyncArmorDataFromSlots();
  RefreshPlayerValue();
  UpdateWeaponAmmoDisplay();
  UpdateTotalWeight();
  UpdateArmorUI();
  if (auto* helmet = helmetSlot.get())
    if (GridItemUI* worn = helmet->GetArmorItem(); worn && worn->itemData && scene.helmetOverlay)
      scene.helmetOverlay(worn->itemData->itemName() == "3级防弹头盔");
}

// Clears the panels' data through ClearData. Safe and keychain are never touched, so their content
// survives.
void InventoryController::ClearBackpack() {
  engine::Log::Info("Clear");
  if (auto* bag = backpackPanel.get()) bag->ClearData();
  if (engine::Prefs::GetInt(kInsuredFlag) == 1) {
    engine::Log::Info("被保人");
    // The flag covers a single clear and is used up here. ClearInventoryContainers reads it
    // without resetting it, so run after this method it would find 0 and empty the slots as well.
    engine::Prefs::SetInt(kInsuredFlag, 0);
    return;
  }
  if (auto* p = mainWeaponSlot.get()) p->ClearData();
  if (auto* p = viceWeaponSlot.get()) p->ClearData();
  if (auto* p = helmetSlot.get()) p->ClearData();
  engine::Log::Info("清空护甲");
  if (auto* p = armorSlot.get()) p->ClearData();
}

void InventoryController::ClearPanelItems(GridInventoryBase* panel) {
  if (!panel) return;
  // Works on a copy, because Remove changes the panel's own list during the loop. Overflow items
  // are added so that none stays behind.
  std::vector<GridItemUI*> items = panel->Items();
  for (GridItemUI* w : panel->OverflowItems()) items.push_back(w);
  for (GridItemUI* item : items) {
    panel->Remove(item);
    engine::Destroy(item->gameObject());
  }
}

void InventoryController::ClearInventoryContainers() {
  SettleInterface();
  ClearPanelItems(backpackPanel.get());
  if (engine::Prefs::GetInt(kInsuredFlag) == 1) return;
  ClearPanelItems(mainWeaponSlot.get());
  ClearPanelItems(viceWeaponSlot.get());
  ClearPanelItems(helmetSlot.get());
  ClearPanelItems(armorSlot.get());
}

// ---------------------------------------------------------------------------------------------
// Pass-throughs

void InventoryController::AddCurrency(int64_t amount) {
  engine::Log::Info(engine::Format("获得货币: {0}", amount));
  if (scene.playSound) scene.playSound("buy");
  if (auto* wallet = currencyManager.get()) wallet->AddCurrency(amount);
}

int64_t InventoryController::GetCurrency() const {
  auto* wallet = currencyManager.get();
  // Without a wallet the balance reads 0, and AddCurrency pays nothing.
  return wallet ? wallet->GetCurrentCurrency() : 0;
}

void InventoryController::ShowMessage(std::string_view message) {
  std::string text(message);
  engine::Log::Info("[InventoryController] " + text);
  OnMessageShown.Invoke(text);
}

std::string InventoryController::GetItemTypeString(int itemType) {
  switch (itemType) {
    case 0: return "主武";
    case 1: return "副武";
    case 2: return "弹药";
    case 4: return "药品";
    case 5: return "头盔";
    case 6: return "护甲";
    case 12: return "钥匙";
    case 13: return "修甲";
    // Numbers without a case of their own, 3 for example, share this label.
    default: return "其他";
  }
}

void InventoryController::ShowForItem(GridInventoryPanel* panel, GridItemUI* item) {
  currentPanel = panel;
  currentItem = item;
}

void InventoryController::HideInfoBox() {
  // The info box is switched off as an object, unlike the windows, which are only faded.
  if (auto* box = infoBox.get()) box->SetActive(false);
}

// The warehouse may be sold from at any time, carried panels only while autoSave is on, so a match
// refuses them. The container and a null panel are refused in both.
bool InventoryController::IsSellablePanel(const GridInventoryBase* panel) const {
  if (!panel || panel == containerPanel.get()) return false;
  if (panel == warehousePanel.get()) return true;
  return autoSave && IsCarried(panel);
}

#if GAME_DEV_BUILD
void InventoryController::AddDebugItem(std::string_view itemName, int count) {
  GridInventoryPanel* bag = backpackPanel.get();
  if (!bag) return ShowMessage("背包未初始化！");
  const GridItemData* def = itemDatabase ? itemDatabase->FindByName(itemName) : nullptr;
  const std::string name(itemName);
  if (!def) {
    engine::Log::Warning("调试模式: 未找到物品数据 - " + name);
    return ShowMessage("未找到物品: " + name);
  }
  // The database record is shared and const, so the count is set on a copy. A count of 0 or less
  // becomes 1.
  GridItemData copy = *def;
  copy.count = std::max(1, count);
  // Room for the whole count is checked first, so a stack that would fit only in part is refused
  // instead of being added in pieces.
  if (bag->CountAddable(&copy) < copy.count || bag->AddItem(&copy) <= 0) {
    engine::Log::Warning("调试模式: 背包空间不足，无法添加 " + name);
    return ShowMessage("背包空间不足！");
  }
  engine::Log::Info(engine::Format("调试模式: 已添加物品 {0} x{1} 到背包", name, copy.count));
  ShowMessage(engine::Format("已添加: {0} x{1}", name, copy.count));
}

void InventoryController::AddDebugCurrency(int64_t amount) {
  auto* wallet = currencyManager.get();
  if (!wallet) return ShowMessage("货币管理器未初始化！");
  // The sign picks the road: 50 is added, while -50 is spent as 50. 0 also takes the spending
  // branch.
  if (amount >= 1) {
    wallet->AddCurrency(amount);
    engine::Log::Info(engine::Format("调试模式: 增加货币 {0}", amount));
    return ShowMessage(engine::Format("已增加货币: +{0}", amount));
  }
  wallet->SpendCurrency(-amount);
  engine::Log::Info(engine::Format("调试模式: 减少货币 {0}", -amount));
  ShowMessage(engine::Format("已减少货币: {0}", amount));
}

void InventoryController::PerformItemSearch(std::string_view keyword) {
  // Old results go first, so an empty keyword doubles as a way to clear the list.
  searchResults.clear();
  searchResultCount = 0;
  if (keyword.empty() || !itemDatabase) return;
  const std::string key = NormalizeItemName(keyword);
  for (const auto& rec : itemDatabase->items) {
    // Keyword and name are compared in normalised form, and a match anywhere in the name counts.
    if (!rec || rec->itemName().empty() || rec->GetNormalizedName().find(key) == std::string::npos) continue;
    // The results point into the database, not to copies, so they hold only as long as that
    // database does. The search stops at the first 50 matches in database order.
    searchResults.push_back(rec.get());
    if (++searchResultCount >= MAX_SEARCH_RESULTS) break;
  }
  engine::Log::Info(engine::Format("调试搜索: 关键词'{0}'，找到 {1} 个物品", std::string(keyword), searchResultCount));
}
#endif

}  // namespace game
