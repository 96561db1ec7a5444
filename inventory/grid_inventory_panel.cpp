/*
 * Shows the overlay once the base class has begun an arrange and hides it before the base class
 * finishes; both overrides skip an unset overlay.
 */
#include "inventory/grid_inventory_panel.h"

namespace game {

void GridInventoryPanel::AddDebugItem() {
  if (!debugItemName.empty()) AddItemByName(debugItemName);
}

void GridInventoryPanel::OnArrangeStarted() {
  GridInventoryBase::OnArrangeStarted();
  if (auto* overlay = underOrganizationPanel.get()) overlay->SetActive(true);
}

void GridInventoryPanel::OnArrangeFinished() {
  if (auto* overlay = underOrganizationPanel.get()) overlay->SetActive(false);
  GridInventoryBase::OnArrangeFinished();
}

}  // namespace game
