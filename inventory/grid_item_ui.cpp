#include "inventory/grid_item_ui.h"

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
  auto& go = parent->gameObject().scene().CreateObject(std::move(name), parent);
  auto& item = go.AddComponent<GridItemUI>();
  item.itemData = std::move(record);
  item.rotated = rotated;
  return &item;
}

}  // namespace game
