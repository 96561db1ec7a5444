/*
 * Builds item views and ties their end to the panel they lie in. CreateItemUI makes the object,
 * moves the record into it and leaves the view outside any grid until a panel places it. When the
 * view is destroyed, OnDestroy has its current panel forget it.
 */
#include "inventory/grid_item_ui.h"

#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_factory.h"
#include "inventory/grid_inventory_base.h"

namespace game {

engine::Vector2Int GridItemUI::GetSize() const {
  if (!itemData) return {1, 1};
  return rotated ? engine::Vector2Int{itemData->height, itemData->width}
                 : engine::Vector2Int{itemData->width, itemData->height};
}

void GridItemUI::OnDestroy() {
  if (auto* panel = currentPanel.get()) panel->ForgetItem(*this);
}

GridItemUI* GridItemUIUtility::CreateItemUI(engine::Transform* parent, std::unique_ptr<GridItemData> record,
                                            bool rotated) {
  if (!parent) return nullptr;
  std::string name = record && !record->itemName().empty() ? record->itemName() : "Item";
  // Under a UI rectangle the view is a pointer target of its own.
  const bool ui = parent->gameObject().GetComponent<engine::RectTransform>() != nullptr;
  auto& go = ui ? engine::UiFactory::CreateObject(*parent, std::move(name))
                : parent->gameObject().scene().CreateObject(std::move(name), parent);
  if (ui) engine::UiFactory::CreateImage(go.transform(), "Icon").raycastTarget = false;
  // The invisible image on the root takes the pointer hits, while the icon is left out of
  // raycasts, so events land on the object that carries the GridItemUI.
  if (ui) go.AddComponent<engine::Image>().color = engine::Color::clear();
  auto& item = go.AddComponent<GridItemUI>();
  item.itemData = std::move(record);
  item.rotated = rotated;
  return &item;
}

}  // namespace game
