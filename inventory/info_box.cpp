/*
 * Works out what the info box shows for an item: its texts, its value, the ordered list of its
 * buttons, the outcome of an armour repair and the box's position on screen. The functions are
 * static, keep no state and only read the records and the hub passed to them. ItemValue feeds
 * ValueText, while RepairFactor feeds RepairedValue, which feeds RepairPreview. Buttons stands
 * apart, reading the item's panel, its lock and the hub's slots, and returns keys in display
 * order.
 */
#include "inventory/info_box.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

#include "engine/core/format.h"
#include "engine/ui/canvas.h"
#include "inventory/armor_slot.h"
#include "inventory/grid_inventory_panel.h"
#include "inventory/inventory_controller.h"
#include "inventory/weapon_slot.h"

namespace game {
namespace {

// Single precision, to the nearest integer with halves to even.
int64_t RoundEven(float v) { return static_cast<int64_t>(std::nearbyint(static_cast<double>(v))); }

// The range test uses the enum's numeric values, so reordering ItemType changes which items are
// discounted.
bool Discounted(ItemType t) {
  const int n = static_cast<int>(t);
  return (n >= 0 && n <= 6) || t == ItemType::钥匙 || t == ItemType::修甲包;
}

// A matching currentPanel is not enough; the item must also pass InAPanel.
bool IsIn(const GridItemUI& item, const GridInventoryBase* panel) {
  return panel && item.currentPanel.get() == panel && InventoryController::InAPanel(&item);
}

// A positive current maximum replaces the authored one, so a piece at 48 of a reduced 48 needs
// nothing even if it was made with 50.
bool NeedsRepair(const ArmorSlot* slot) {
  GridItemUI* worn = slot ? slot->GetArmorItem() : nullptr;
  if (!worn || !worn->itemData || !worn->itemData->armorData) return false;
  const auto& a = *worn->itemData->armorData;
  const float max = a.currentMaxArmorValue > 0 ? a.currentMaxArmorValue : a.maxArmorValue;
  return max > 0 && max > a.armorValue;
}

}  // namespace

// The product is 64-bit because two items of 1500000000 already exceed 32 bits. Wear is measured
// against the authored maximum, not the reduced one, so a repaired piece stays cheaper. Rounding
// happens after each step: 1000 at 40/80 armour gives 500, and a discounted type would then give
// 475.
int64_t InfoBox::ItemValue(const GridItemData& rec) {
  int64_t value = int64_t{rec.value} * std::max(1, rec.count);
  if (IsArmorType(rec.itemType) && rec.armorData && rec.armorData->maxArmorValue > 0)
    value = RoundEven(static_cast<float>(value) *
                      std::clamp(rec.armorData->armorValue / rec.armorData->maxArmorValue, 0.0f, 1.0f));
  if (Discounted(rec.itemType)) value = RoundEven(static_cast<float>(value) * 0.95f);
  return value;
}

std::string InfoBox::ValueText(const GridItemData* rec) {
  return engine::Format("价值: {0}", rec ? ItemValue(*rec) : int64_t{0});
}

std::string InfoBox::WeightText(const GridItemData* rec) { return engine::Format("{0} KG", rec ? rec->weight : 0.0f); }

std::string InfoBox::DescriptionText(const GridItemData* rec) {
  if (!rec) return "";
  return rec->description.empty() ? "暂无简介" : rec->description;
}

std::string InfoBox::ModificationText(const GridItemData& rec) {
  std::string text = "配件: ";
  if (!rec.modificationItems) return text;
  for (size_t i = 0; i < rec.modificationItems->size(); ++i) text += (i ? ", " : "") + (*rec.modificationItems)[i];
  return text;
}

// Keys are appended in display order. A locked item can still show entries such as "unlock" or
// "unload", but the early return below keeps it from every entry that moves or drops it.
std::vector<std::string> InfoBox::Buttons(const InventoryController& hub, const GridItemUI& item) {
  std::vector<std::string> out;
  const GridItemData* rec = item.itemData.get();
  if (!rec) return out;
  const GridInventoryBase* panel = item.currentPanel.get();
  const bool inWarehouse = IsIn(item, hub.warehousePanel.get());
  // A piece of a pending split can only be placed.
  const bool pendingPiece = item.splitFrom.get() && item.splitTake > 0;
  if (pendingPiece) return out;
  if (IsWeaponType(rec->itemType) && rec->modificationItems && !rec->modificationItems->empty())
    out.push_back("modification");
  if (rec->count >= 2 && !item.isLocked) out.push_back("split");
  if (rec->itemType == ItemType::药品 && !hub.autoSave) out.push_back("use");
  if (IsWeaponType(rec->itemType) && rec->weaponData && rec->weaponData->bulletCount > 0 &&
      !rec->weaponData->bulletName.empty())
    out.push_back("unload");
  if (inWarehouse) out.push_back(item.isLocked ? "unlock" : "lock");
  if (InventoryController::InAPanel(&item) && !item.isLocked && hub.IsSellablePanel(panel)) out.push_back("sell");
  if (rec->itemType == ItemType::修甲包 && rec->armorRepairKitData) {
    if (NeedsRepair(hub.helmetSlot.get())) out.push_back("repairHelmet");
    if (NeedsRepair(hub.armorSlot.get())) out.push_back("repairArmor");
  }
  if (item.isLocked) return out;
  // An unassigned target gives no entry, while an item without a panel is offered every assigned
  // one.
  auto notIn = [&](const GridInventoryBase* p) { return p && panel != p; };
  if ((rec->itemType == ItemType::头盔 && notIn(hub.helmetSlot.get())) ||
      (rec->itemType == ItemType::防弹衣 && notIn(hub.armorSlot.get())))
    out.push_back("装备");
  if (IsWeaponType(rec->itemType) && notIn(hub.mainWeaponSlot.get())) out.push_back("装备武器1");
  if (IsWeaponType(rec->itemType) && notIn(hub.viceWeaponSlot.get())) out.push_back("装备武器2");
  if (notIn(hub.backpackPanel.get())) out.push_back("放入背包");
  if (notIn(hub.safePanel.get())) out.push_back("放入保险箱");
  if (rec->itemType == ItemType::钥匙 && notIn(hub.keychainPanel.get())) out.push_back("放入钥匙链");
  // The warehouse is offered only while it is visible and usable, and never for items lying in it
  // or in the container.
  const engine::CanvasGroup* wg = hub.warehouseCanvasGroup.get();
  const GridInventoryBase* wh = hub.warehousePanel.get();
  if (wg && wg->alpha > 0 && wg->interactable && wh && wh->gameObject().activeInHierarchy() && panel != wh &&
      panel != hub.containerPanel.get())
    out.push_back("放入仓库");
  if (!hub.autoSave) out.push_back("丢弃");
  return out;
}

// The share of the missing armour that a repair loses for good; higher kit levels lose less.
float InfoBox::RepairFactor(int kitLevel) {
  if (kitLevel <= 1) return 0.1f;
  if (kitLevel == 2) return 0.08f;
  if (kitLevel == 3) return 0.05f;
  if (kitLevel == 4) return 0.03f;
  return 0.01f;
}

// At 20/50 a level 2 kit loses 30 x 0.08 = 2.4 and gives 47.6. The outer max keeps a repair from
// ever lowering the value.
float InfoBox::RepairedValue(const GridItemData::ArmorData& a, int kitLevel) {
  const float max = a.currentMaxArmorValue > 0 ? a.currentMaxArmorValue : a.maxArmorValue;
  return std::max(a.armorValue, std::max(0.0f, max - (max - a.armorValue) * RepairFactor(kitLevel)));
}

// The repaired figure appears twice because it is both the new value and the new maximum; rounding
// is for display only.
std::string InfoBox::RepairPreview(const GridItemData::ArmorData& a, int kitLevel) {
  const float max = a.currentMaxArmorValue > 0 ? a.currentMaxArmorValue : a.maxArmorValue;
  const int64_t repaired = RoundEven(RepairedValue(a, kitLevel));
  return engine::Format("{0}/{1} → {2}/{3}", RoundEven(a.armorValue), RoundEven(max), repaired, repaired);
}

engine::Vector2 InfoBox::Placement(float left, float right, float bottom, float top, float s, engine::Vector2 box,
                                   engine::Vector2 screen) {
  float x = right + 2 * s;
  if (x + box.x > screen.x) x = left - 2 * s - box.x;
  float y = bottom;  // the box's top edge, hanging down
  // If the box would reach below the screen, its bottom edge goes on the item's top: bottom 100,
  // top 164 and height 300 give 464. The final min then pulls that down to 400 on a screen 400
  // high.
  if (y - box.y < 0) y = top + box.y;
  return {x, std::min(y, screen.y)};
}

}  // namespace game
