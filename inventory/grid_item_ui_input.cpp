// The item view under the pointer: taps, double taps and drag and drop between panels.
#include <algorithm>
#include <string>

#include "engine/core/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "inventory/equipment_slot.h"
#include "inventory/grid_inventory_base.h"
#include "inventory/inventory_controller.h"

namespace game {
namespace {

// Climbs from the hit object to the nearest ancestor that is a panel, so a hit on something nested
// inside a panel counts as that panel. Null when there is none.
GridInventoryBase* PanelOf(engine::GameObject* go) {
  for (engine::Transform* t = go ? &go->transform() : nullptr; t; t = t->parent())
    if (auto* p = t->gameObject().GetComponent<GridInventoryBase>()) return p;
  return nullptr;
}

// Both conditions are global: an operation in one panel holds back taps and drags in all of them.
bool Busy() { return GridInventoryBase::IsArrangeInProgress() || InventoryController::IsAmmoOperationInProgress; }

}  // namespace

// What a running drag needs to undo itself: the source panel, cell and rotation. It exists only
// from OnBeginDrag to EndDrag, and its `batch` holds back the inventory's writes for as long; a
// panel without a controller leaves the batch empty.
struct GridItemUI::Drag {
  engine::Ref<GridInventoryBase> from;
  engine::Vector2Int cell{-1, -1};
  bool rotated = false;
  engine::Ref<GridInventoryBase> over;  // the panel showing the preview
  std::optional<InventoryController::SaveScope> batch;
};

void GridItemUI::OnPointerClick(engine::PointerEventData& e) {
  if (e.dragging || !isRevealed || isSearched || Busy() || GridInventoryBase::globalDraggingItem.get() || e.longPressFired)
    return;
  const double now = engine::Time::unscaledTime();
  // The tolerance absorbs rounding in the clock, so a gap of exactly 0.3 s still counts.
  const bool doubleTap = lastClickTime_ && now - *lastClickTime_ <= kDoubleTapSeconds + 1e-6;
  // A completed pair clears the time, so a third quick tap starts afresh: taps at 0, 0.2 and 0.4 s
  // transfer at 0.2 and toggle the selection at 0.4.
  lastClickTime_ = doubleTap ? std::nullopt : std::optional<double>(now);
  GridInventoryBase* panel = currentPanel.get();
  if (doubleTap) {
    if (auto* hub = panel ? panel->controller.get() : nullptr; hub && !isLocked) hub->TransferItem(this);
    return;
  }
  if (!panel) return;
  if (panel->IsItemSelected(this)) panel->SetItemUnselected(this);
  else panel->SetItemSelected(this);
}

void GridItemUI::OnBeginDrag(engine::PointerEventData&) {
  GridInventoryBase* panel = currentPanel.get();
  if (!isRevealed || isLocked || isSearched || Busy() || !panel || gridPosition.x < 0 ||
      GridInventoryBase::globalDraggingItem.get())
    return;
  // Cell and rotation are noted and the batch opened before Remove takes the item out of its grid.
  // Later, the cell would be lost and the removal could be saved on its own, without the item in
  // any panel.
  drag_ = std::make_shared<Drag>();
  drag_->from = panel;
  drag_->cell = gridPosition;
  drag_->rotated = rotated;
  if (auto* hub = panel->controller.get()) drag_->batch.emplace(*hub);
  GridInventoryBase::globalDraggingItem = this;
  panel->SetItemSelected(this);
  panel->Remove(this);
  // The view follows the pointer, so it must let raycasts through; otherwise it would hide the
  // panel beneath it.
  if (auto* group = gameObject().GetComponent<engine::CanvasGroup>()) group->blocksRaycasts = false;
  else gameObject().AddComponent<engine::CanvasGroup>().blocksRaycasts = false;
}

void GridItemUI::OnDrag(engine::PointerEventData& e) {
  if (!drag_) return;
  // An arrange or ammo operation that starts mid-drag ends the drag at the next move.
  if (Busy()) return CancelDragAndRestore();
  transform().SetPosition({e.position.x, e.position.y, transform().position().z});
  GridInventoryBase* over = nullptr;
  if (auto* events = engine::EventSystem::current())
    for (const engine::RaycastResult& hit : events->RaycastAll(e.position))
      if ((over = PanelOf(hit.gameObject.get()))) break;
  // The old preview is hidden only when the pointer has changed panels; the same panel simply
  // updates its own below.
  if (GridInventoryBase* was = drag_->over.get(); was && was != over) was->HidePreview();
  drag_->over = over;
  if (over) over->UpdatePreview(this, e.position);
}

// Settles the drop in a fixed order: rounds on a weapon, then the delete area, then an occupied
// slot or a grid, and last the way back to the source.
void GridItemUI::OnEndDrag(engine::PointerEventData& e) {
  if (!drag_) return;
  if (Busy()) return CancelDragAndRestore();
  GridInventoryBase* target = nullptr;
  if (auto* events = engine::EventSystem::current())
    for (const engine::RaycastResult& hit : events->RaycastAll(e.position))
      if ((target = PanelOf(hit.gameObject.get()))) break;
  if (GridInventoryBase* was = drag_->over.get()) was->HidePreview();
  GridInventoryBase* from = drag_->from.get();
  bool landed = false;
  GridItemUI* weapon = AmmoTarget(e.position);
  // The source panel's delete area counts wherever the pointer is, even over no panel at all.
  const bool overDelete = (target && target->PointerOverDeleteArea(e.position)) ||
                          (from && from->PointerOverDeleteArea(e.position));
  if (weapon && from) {
    // Rounds dropped on a weapon load it; the rest goes back where it came from.
    InventoryController::ReturnToPanel(*this, *from, drag_->cell, drag_->rotated);
    ReloadWeapon(*weapon);
    return EndDrag();
  }
  if (overDelete && from) {
    InventoryController::ReturnToPanel(*this, *from, drag_->cell, drag_->rotated);
    // Read before EndDrag, so that the drag's batch is closed by the time DropItem runs.
    auto* hub = from->controller.get();
    EndDrag();  // the drop is its own operation
    if (hub) return hub->DropItem(this);
    from->Remove(this);
    engine::Destroy(gameObject());
    return;
  }
  if (target) {
    if (auto* slot = dynamic_cast<OneCellSlot*>(target); slot && slot->HeldItem() && from) {
      // A swap sends the occupant to the cells this item came from: it must lie there again.
      InventoryController::ReturnToPanel(*this, *from, drag_->cell, drag_->rotated);
      // Success also requires that the item really ended up in the slot, not just that Place
      // agreed.
      landed = slot->Place(this, 0, 0, true) && currentPanel.get() == slot;
    } else {
      landed = target->TryPlaceAtPointer(this, e.position);
    }
  }
  // The grid position guards against a second return: after a failed swap the item already lies at
  // its old cell.
  if (!landed && gridPosition.x < 0 && from) InventoryController::ReturnToPanel(*this, *from, drag_->cell, drag_->rotated);
  EndDrag();
}

// A pending split is left out, so it never loads a weapon. In each hit only the nearest other item
// view is considered; if it cannot be loaded, the search moves on to the next hit.
GridItemUI* GridItemUI::AmmoTarget(engine::Vector2 screen) const {
  if (!itemData || itemData->itemType != ItemType::子弹 || (splitFrom.get() && splitTake > 0)) return nullptr;
  if (auto* events = engine::EventSystem::current())
    for (const engine::RaycastResult& hit : events->RaycastAll(screen))
      for (engine::Transform* t = hit.gameObject.get() ? &hit.gameObject->transform() : nullptr; t; t = t->parent())
        if (auto* view = t->gameObject().GetComponent<GridItemUI>(); view && view != this) {
          if (CanReload(*view)) return view;
          break;
        }
  return nullptr;
}

bool GridItemUI::CanReload(const GridItemUI& weapon) const {
  const GridItemData* rec = weapon.itemData.get();
  if (!rec || !IsWeaponType(rec->itemType) || !rec->weaponData || !rec->weaponData->bullets) return false;
  const auto& w = *rec->weaponData;
  const std::string& name = itemData->itemName();
  if (std::find(w.bullets->begin(), w.bullets->end(), name) == w.bullets->end()) return false;
  // Kinds are not mixed: a partly loaded weapon takes only the kind it holds, an empty one any on
  // its list.
  if (w.bulletCount > 0 && !w.bulletName.empty() && w.bulletName != name) return false;
  return w.maxBulletCount - w.bulletCount > 0;
}

// Relies on CanReload having passed, which guarantees weapon data and free room. With 25 of 30
// loaded and a stack of 45, `take` is 5 and 40 remain.
void GridItemUI::ReloadWeapon(GridItemUI& weapon) {
  GridInventoryBase* panel = currentPanel.get();
  GridInventoryBase* weaponPanel = weapon.currentPanel.get();
  auto& w = *weapon.itemData->weaponData;
  const int take = std::min(w.maxBulletCount - w.bulletCount, itemData->count);
  // The kind is recorded only when loading from empty, and before the count is raised.
  if (w.bulletCount == 0) {
    w.bulletName = itemData->itemName();
    if (itemData->bulletData) w.currentBulletData = *itemData->bulletData;
  }
  w.bulletCount += take;
  itemData->count -= take;
  if (weaponPanel) {
    if (auto* v = weaponPanel->view.get()) v->RefreshItem(*weaponPanel, weapon);
    weaponPanel->OnItemUpdated.Invoke(weapon);
  }
  if (itemData->count <= 0) {
    if (panel) panel->Remove(this);
    engine::Destroy(gameObject());
  } else if (panel) {
    if (auto* v = panel->view.get()) v->RefreshItem(*panel, *this);
    panel->OnItemUpdated.Invoke(*this);
  }
  if (auto* hub = weaponPanel ? weaponPanel->controller.get() : nullptr) hub->UpdateWeaponAmmoDisplay();
}

void GridItemUI::CancelDragAndRestore() {
  if (!drag_) return;
  if (GridInventoryBase* was = drag_->over.get()) was->HidePreview();
  // An item that already lies in a grid is left there; only a lifted one is sent back.
  if (GridInventoryBase* from = drag_->from.get(); from && gridPosition.x < 0)
    InventoryController::ReturnToPanel(*this, *from, drag_->cell, drag_->rotated);
  EndDrag();
}

void GridItemUI::EndDrag() {
  if (auto* group = gameObject().GetComponent<engine::CanvasGroup>()) group->blocksRaycasts = true;
  if (GridInventoryBase::globalDraggingItem.get() == this) GridInventoryBase::globalDraggingItem = {};
  // Moved out first, so the view no longer counts as dragging while the batch is being written.
  std::shared_ptr<Drag> drag = std::move(drag_);  // the batch writes source and target together now
  drag.reset();
}

}  // namespace game
