// The hub's moves between panels, the quick transfer, the one-click transfer, split and drop.
#include <algorithm>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "inventory/armor_slot.h"
#include "inventory/dropped_item_manager.h"
#include "inventory/grid_inventory_panel.h"
#include "inventory/grid_item_data_utility.h"
#include "inventory/inventory_controller.h"
#include "inventory/weapon_slot.h"

namespace game {
namespace {

// Moves share one pattern: check the guards, remember the item's cell and turn, take it out, try
// the target, and put it back on refusal. The quick transfer only chooses a target and hands over
// to one of the two move methods, and the one-click transfer repeats the silent one for the
// backpack's items. The split dialog ends in DoSplit, which works on the hub's current panel and
// item, so these must be set before it is confirmed. Changes to panels are made inside a
// SaveScope, so that a removal and the landing that follows belong to one batch.
bool WindowVisible(const engine::CanvasGroup* group) { return group && group->alpha > 0 && group->interactable; }

bool PanelActive(const GridInventoryBase* panel) {
  return panel && panel->enabled() && panel->gameObject().activeInHierarchy();
}

// The null test comes first, because a null panel would otherwise equal a slot that is not set.
bool IsEquipmentSlot(const InventoryController& hub, const GridInventoryBase* panel) {
  return panel && (panel == hub.mainWeaponSlot.get() || panel == hub.viceWeaponSlot.get() ||
                   panel == hub.helmetSlot.get() || panel == hub.armorSlot.get());
}

}  // namespace

bool InventoryController::MovesBlocked() {
  return GridInventoryBase::IsArrangeInProgress() || IsAmmoOperationInProgress;
}

// A panel alone is not enough: an item without a valid cell, such as a split piece still waiting
// for room, must not be moved, split or dropped.
bool InventoryController::InAPanel(const GridItemUI* item) {
  return item && item->currentPanel.get() && item->gridPosition.x >= 0 && item->gridPosition.y >= 0;
}

// Tries the old cell, then first fit in the same panel, then lets the item wait there. Call it
// only for an item that is no longer at a cell.
void InventoryController::ReturnToPanel(GridItemUI& item, GridInventoryBase& panel, engine::Vector2Int cell,
                                        bool rotated) {
  // The turn decides which cells the item covers, so it is restored before the old cell is tested.
  item.rotated = rotated;
  if (cell.x >= 0 && panel.CanPlace(&item, cell.x, cell.y) && panel.Place(&item, cell.x, cell.y, false)) return;
  if (panel.AddItem(&item, false)) return;
  // Whatever turn the search for room left, the item waits with its old one.
  item.rotated = rotated;
  // Never left in no panel: it waits for room in its old panel and is saved there.
  panel.KeepWaiting(item, cell);
}

void InventoryController::Unselect(GridItemUI& item) {
  // Only this item's selection is cleared; another selected item stays selected.
  if (currentItem.get() == &item) currentItem = {};
}

// The silent move: it shows no message and leaves that to the caller, which may have a second
// target to try. On false the item has not moved, or has been handed back to its old panel.
bool InventoryController::TryMoveToPanel(GridItemUI* item, GridInventoryBase* target) {
  if (!item || !target || item->isLocked || MovesBlocked() || !InAPanel(item)) return false;
  // Opened before the removal and closed on return, so the batch covers the way back as well.
  SaveScope batch(*this);
  GridInventoryBase* source = item->currentPanel.get();
  const bool rotated = item->rotated;
  const engine::Vector2Int cell = item->gridPosition;
  source->Remove(item);
  if (target->AddItem(item, true)) {
    Unselect(*item);
    return true;
  }
  ReturnToPanel(*item, *source, cell, rotated);
  return false;
}

// Unlike TryMoveToPanel, this one reports failures to the player and can swap with a worn piece.
void InventoryController::MoveItemToPanel(GridItemUI* item, GridInventoryBase* target) {
  if (!item || !target || item->isLocked || MovesBlocked() || !InAPanel(item)) return;
  GridInventoryBase* source = item->currentPanel.get();
  if (source == target) return;
  SaveScope batch(*this);
  const bool rotated = item->rotated;
  const engine::Vector2Int cell = item->gridPosition;
  auto* slot = dynamic_cast<OneCellSlot*>(target);
  // Only an occupied equipment slot needs the swap. An empty one takes the plain remove and add
  // below.
  if (slot && IsEquipmentSlot(*this, target) && slot->HeldItem()) {
    // Taken before the swap, because afterwards the slot holds the new item.
    GridItemUI* occupant = slot->HeldItem();
    // Asked while both items are still in place, so a refusal needs no way back.
    if (!target->CanPlace(item, 0, 0)) {
      ShowMessage("无法放置物品");
      return;
    }
    // The slot's own swap sends the occupant to the item's old cell, else by first fit.
    if (target->Place(item, 0, 0, true)) {
      Unselect(*item);
      Unselect(*occupant);
      return;
    }
    // A failed swap may have left the item where it was; it is returned only if it has no cell
    // now.
    if (!InAPanel(item)) ReturnToPanel(*item, *source, cell, rotated);
    ShowMessage("原位置空间不足，无法交换");
    return;
  }
  source->Remove(item);
  if (target->AddItem(item, true)) {
    Unselect(*item);
    return;
  }
  // The attempt on the target may have changed the turn, and the old cell was occupied with the
  // old one.
  item->rotated = rotated;
  const bool back = (source->CanPlace(item, cell.x, cell.y) && source->Place(item, cell.x, cell.y, true)) ||
                    source->AddItem(item, false);
  if (back) return ShowMessage("目标容器空间不足");
  // Even with no room found, the old panel keeps the item waiting, so it is not lost.
  ReturnToPanel(*item, *source, cell, rotated);
  ShowMessage("移动失败且无法还原");
}

// Equipment is tried first: an item with a matching slot goes there, and all else follows the
// route of the panel it lies in.
void InventoryController::TransferItem(GridItemUI* item) {
  if (!item || item->isLocked || MovesBlocked() || !InAPanel(item)) return;
  // The dialog acts on the current item, which this move may deselect.
  HideSplitPanel();
  GridInventoryBase* from = item->currentPanel.get();
  if (const GridItemData* rec = item->itemData.get()) {
    GridInventoryBase* slot = nullptr;
    if (IsExtractionMatch() && IsWeaponType(rec->itemType)) {
      WeaponSlot* main = mainWeaponSlot.get();
      WeaponSlot* vice = viceWeaponSlot.get();
      // In this match either weapon slot takes either weapon type. An empty main slot comes first,
      // then an empty secondary; with both full the main weapon is swapped, unless the item comes
      // from the main slot, in which case the secondary is.
      if (main && main != from && !main->GetWeaponItem()) slot = main;
      else if (vice && vice != from && !vice->GetWeaponItem()) slot = vice;
      else slot = main && main != from ? static_cast<GridInventoryBase*>(main) : vice;
    } else {
      switch (rec->itemType) {
        case ItemType::主武器: slot = mainWeaponSlot.get(); break;
        case ItemType::副武器: slot = viceWeaponSlot.get(); break;
        case ItemType::头盔: slot = helmetSlot.get(); break;
        case ItemType::防弹衣: slot = armorSlot.get(); break;
        default: break;
      }
    }
    // An item already in its own slot falls through to the routes below, which is how a worn
    // helmet gets to the backpack.
    if (slot && slot != from) return MoveItemToPanel(item, slot);
  }
  auto tryTo = [&](GridInventoryBase* target) { return target && TryMoveToPanel(item, target); };
  if (from == containerPanel.get()) {
    if (!tryTo(backpackPanel.get()) && !tryTo(safePanel.get())) ShowMessage("背包和保险箱空间不足");
  } else if (from == warehousePanel.get()) {
    if (!tryTo(backpackPanel.get())) ShowMessage("背包空间不足");
  } else if (from == backpackPanel.get()) {
    // An open container wins over an open warehouse. With neither open, nothing moves and no
    // message appears.
    if (WindowVisible(containerCanvasGroup.get()) && PanelActive(containerPanel.get())) {
      if (!tryTo(containerPanel.get())) ShowMessage("目标容器空间不足");
    } else if (WindowVisible(warehouseCanvasGroup.get()) && PanelActive(warehousePanel.get())) {
      if (!tryTo(warehousePanel.get())) ShowMessage("仓库空间不足");
    }
  } else if (!tryTo(backpackPanel.get())) {
    // Reached from the remaining panels, such as the safe and the equipment slots, whose one
    // target is the backpack.
    ShowMessage("背包空间不足");
  }
}

void InventoryController::OneClickTransferAllItems() {
  GridInventoryPanel* bag = backpackPanel.get();
  GridInventoryPanel* wh = warehousePanel.get();
  if (!bag || !wh) return ShowMessage("背包或仓库面板未初始化");
  // Items moved into an unread warehouse could never be saved there.
  if (!EnsureWarehouseDataLoaded()) return;
  // A copy, because each successful move takes an item out of the backpack during the loop.
  const std::vector<GridItemUI*> items = bag->Items();
  if (items.empty()) return ShowMessage("背包中没有物品");
  // Room is checked for the whole list before the first move, so a shortage leaves the backpack as
  // it was.
  if (!CheckWarehouseSpace(items)) return ShowMessage("仓库空间不足，无法转移所有物品");
  SaveScope batch(*this);
  int moved = 0, failed = 0;
  for (GridItemUI* item : items) {
    if (!item->itemData) continue;
    if (TryMoveToPanel(item, wh)) {
      ++moved;
    } else {
      // A locked item ends here too, since TryMoveToPanel refuses it.
      ++failed;
      engine::Log::Warning("无法转移物品: " + item->itemData->itemName());
    }
  }
  SaveWarehouse();
  if (failed == 0) ShowMessage(engine::Format("成功转移 {0} 个物品到仓库", moved));
  else ShowMessage(engine::Format("转移完成：成功 {0} 个，失败 {1} 个", moved, failed));
}

// ---------------------------------------------------------------------------------------------
// Split

void InventoryController::ShowSplitPanel(int currentCount) {
  engine::GameObject* dialog = splitPanel.get();
  engine::Slider* slider = splitSlider.get();
  engine::InputField* input = splitInputField.get();
  engine::Button* ok = splitBtn.get();
  engine::Button* cancel = cancelBtn.get();
  // The dialog opens only when each of its five parts is present, so the lines below need no
  // further checks.
  if (!dialog || !slider || !input || !ok || !cancel) return;
  dialog->SetActive(true);
  // At least one unit stays in the stack: 10 offers up to 9 and 2 offers 1. A stack of 1 also
  // gives 1, to keep the slider's range valid, and DoSplit then refuses it.
  splitMax_ = std::max(currentCount - 1, 1);
  // The dialog is reused, and without this each opening would add another set of listeners and one
  // click would split several times. Clearing before the range is set also keeps old listeners
  // from reacting to it.
  slider->onValueChanged.RemoveAllListeners();
  input->onEndEdit.RemoveAllListeners();
  ok->onClick.RemoveAllListeners();
  cancel->onClick.RemoveAllListeners();
  slider->SetWholeNumbers(true);
  slider->SetMinValue(1);
  slider->SetMaxValue(static_cast<float>(splitMax_));
  slider->SetValueWithoutNotify(1);
  input->SetText("1");
  slider->onValueChanged.AddListener(*this, [this](float v) {
    if (auto* in = splitInputField.get()) in->SetText(std::to_string(static_cast<int>(v)));
  });
  input->onEndEdit.AddListener(*this, [this](const std::string& text) {
    int n = 1;
    try {
      size_t used = 0;
      n = std::stoi(text, &used);
      // std::stoi stops at the first character that is not a digit, so "12x" would read as 12;
      // comparing the length turns it into 1. A number too large for an int throws and also ends
      // as 1.
      if (used != text.size()) n = 1;
    } catch (...) {
      n = 1;  // not a number
    }
    // With a limit of 9, an entry of 50 becomes 9 and -3 becomes 1, and the corrected number is
    // written back to the field.
    n = std::clamp(n, 1, splitMax_);
    if (auto* in = splitInputField.get()) in->SetText(std::to_string(n));
    // Set without notifying, or the slider's listener would write the text once more.
    if (auto* s = splitSlider.get()) s->SetValueWithoutNotify(static_cast<float>(n));
  });
  ok->onClick.AddListener(*this, [this] {
    const int take = splitSlider.get() ? static_cast<int>(splitSlider->value()) : 1;
    DoSplit(std::clamp(take, 1, splitMax_));
    HideSplitPanel();
  });
  cancel->onClick.AddListener(*this, [this] { HideSplitPanel(); });
}

void InventoryController::HideSplitPanel() {
  if (auto* dialog = splitPanel.get()) dialog->SetActive(false);
}

// Makes a new item holding the units taken and links it to its source. The source keeps its full
// count until FinalizeSplit settles the split.
void InventoryController::DoSplit(int take) {
  GridInventoryPanel* panel = currentPanel.get();
  GridItemUI* source = currentItem.get();
  if (!panel || !source || !source->itemData || !InAPanel(source)) return;
  const int count = source->itemData->count;
  if (count < 2) return;
  // For a stack of 10, asking for 15 takes 9 and asking for 0 takes 1. A stack of 2 can only give
  // 1.
  take = count < 3 ? 1 : std::clamp(take, 1, count - 1);
  GridItemUI* piece = GridItemUIUtility::CreateItemUI(
      &panel->transform(), GridItemDataUtility::CloneItemData(source->itemData.get(), take), false);
  if (!piece) return;
  piece->splitFrom = source;
  piece->splitTake = take;
  SaveScope batch(*this);
  // Placing the piece and settling the split share one batch, so a stack of 10 split by 4 is not
  // saved as 10 and 4.
  if (panel->AddItem(piece, true)) {
    currentItem = piece;
    panel->FinalizeSplit(piece);
    return;
  }
  // A pending piece: it lands only by a placement that settles the split.
  currentItem = piece;
  // Nothing has been taken from the source yet: a stack of 10 still holds 10 while the piece waits
  // as the current item.
  ShowMessage("拆分失败：空间不足");
}

// ---------------------------------------------------------------------------------------------
// Drop

void InventoryController::DropItem(GridItemUI* item) {
  if (!item || item->isLocked || MovesBlocked() || !InAPanel(item)) return;
  GridInventoryBase* panel = item->currentPanel.get();
  // The copy is made while the item is still in its panel and counts at least one unit.
  auto copy = GridItemDataUtility::CloneItemData(item->itemData.get(), std::max(1, item->itemData ? item->itemData->count : 1));
  // Without a manager (the lobby) the item is discarded; with one it leaves only when its pickup
  // could be made.
  if (auto* manager = DroppedItemManager::instance; manager && copy && !manager->SpawnDroppedItem(*copy)) return;
  SaveScope batch(*this);
  // The item leaves the panel and the selection before it is destroyed, so neither still refers to
  // it.
  panel->Remove(item);
  Unselect(*item);
  engine::Destroy(item->gameObject());
  HideInfoBox();
}

}  // namespace game
