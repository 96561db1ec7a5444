// Saving and loading a grid panel as its "GridInventory_" + id record (format in
// grid_inventory_save.h and docs/formats.md).
#include <algorithm>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/platform/prefs.h"
#include "inventory/grid_inventory_base.h"
#include "inventory/grid_inventory_save.h"
#include "inventory/grid_item_data_utility.h"

namespace game {
namespace {

constexpr int32_t kTypeWithoutRecord = 11;  // 其他

ItemSaveData CaptureItem(const GridItemUI& item, engine::Vector2Int cell) {
  ItemSaveData s;
  const GridItemData* rec = item.itemData.get();
  s.n = rec ? rec->itemName() : std::string();
  s.t = rec ? static_cast<int32_t>(rec->itemType) : kTypeWithoutRecord;
  s.r = item.rotated;
  s.x = cell.x;
  s.y = cell.y;
  s.c = rec ? std::max(1, rec->count) : 1;
  if (rec && IsWeaponType(rec->itemType) && rec->weaponData) {
    s.wbc = rec->weaponData->bulletCount;
    s.wbn = rec->weaponData->bulletName;
    s.cbn = rec->weaponData->currentBulletData ? rec->weaponData->currentBulletData->name : std::string();
  }
  if (rec && IsArmorType(rec->itemType) && rec->armorData) s.av = rec->armorData->armorValue;
  if (rec && rec->armorData) s.cav = rec->armorData->currentMaxArmorValue;
  if (rec && rec->modificationItems) s.mi = *rec->modificationItems;
  s.w = rec ? rec->width : item.GetSize().x;
  s.h = rec ? rec->height : item.GetSize().y;
  s.rt = rec ? rec->rotatable : false;
  s.mc = rec ? std::max(1, rec->maxCount) : 1;
  s.l = item.isLocked;
  return s;
}

// A known name: the definition supplies everything but the stack's own state.
void ApplySavedState(GridItemData& rec, const ItemSaveData& s, const GridItemDatabase* db) {
  rec.count = std::max(1, s.c);
  if (IsWeaponType(rec.itemType) && rec.weaponData) {
    auto& weapon = *rec.weaponData;
    weapon.bulletName = s.wbn;
    weapon.bulletCount = std::max(0, s.wbc);
    if (!s.cbn.empty() && db) {
      const GridItemData* ammo = db->FindByName(s.cbn);
      if (ammo && ammo->bulletData) {
        if (!weapon.currentBulletData) weapon.currentBulletData.emplace();
        GridItemDataUtility::CopyBulletData(&*weapon.currentBulletData, &*ammo->bulletData);
      } else {
        weapon.currentBulletData.reset();
      }
    }
  }
  rec.modificationItems = s.mi;
  if (IsArmorType(rec.itemType) && rec.armorData) {
    auto& armor = *rec.armorData;
    armor.currentMaxArmorValue = s.cav > 0 ? s.cav : armor.maxArmorValue;
    armor.armorValue = armor.currentMaxArmorValue > 0 ? std::clamp(s.av, 0.0f, armor.currentMaxArmorValue) : s.av;
  }
}

std::unique_ptr<GridItemData> RecordFromSave(const ItemSaveData& s, const GridItemDatabase* db) {
  auto rec = std::make_unique<GridItemData>();
  const GridItemData* def = db && !s.n.empty() ? db->FindByName(s.n) : nullptr;
  if (def) {
    GridItemDataUtility::CopyItemData(rec.get(), def, false);
    ApplySavedState(*rec, s, db);
    return rec;
  }
  // Unknown name: a plain record from the saved fields; saved ammunition and armour are not applied.
  rec->SetItemName(s.n);
  rec->itemType = static_cast<ItemType>(s.t);
  rec->rotatable = s.rt;
  rec->maxCount = std::max(1, s.mc);
  rec->count = std::max(1, s.c);
  rec->width = std::max(1, s.w);
  rec->height = std::max(1, s.h);
  rec->modificationItems = s.mi;
  return rec;
}

// Clears a flag when it leaves scope, whatever path the load takes.
struct ScopedFlag {
  bool& flag;
  explicit ScopedFlag(bool& f) : flag(f) { flag = true; }
  ~ScopedFlag() { flag = false; }
};

}  // namespace

std::string GridInventoryBase::SaveKey() const { return kGridInventoryKeyPrefix + std::to_string(inventoryID); }

bool GridInventoryBase::SaveData() {
  if (inventoryID == 0) {
    engine::Log::Warning("[GridInventoryBase] SaveData: inventoryID 未设置，跳过保存。");
    return false;
  }
  if (arrange_) {
    savePending_ = true;  // a half-arranged grid is never written
    return true;
  }
  InventorySaveData data{columns_, rows_, {}};
  for (const GridItemUI* item : Items()) data.i.push_back(CaptureItem(*item, item->gridPosition));
  for (const OverflowEntry& e : overflow_)
    if (const GridItemUI* item = WaitingItem(e)) data.i.push_back(CaptureItem(*item, e.savedCell));
  engine::Status written = engine::Prefs::SetString(SaveKey(), WriteInventorySaveText(data));
  if (!written) {
    engine::Log::Warning("[GridInventoryBase] SaveData: 保存失败 " + SaveKey() + ": " + written.error);
    return false;
  }
  if (engine::Status flushed = engine::Prefs::Save(); !flushed)
    engine::Log::Warning("[GridInventoryBase] SaveData: 刷新存储失败: " + flushed.error);
  return true;
}

void GridInventoryBase::LoadData() {
  if (gameObject().destroyRequested()) {
    engine::Log::Warning(
        engine::Format("[GridInventoryBase] LoadData: 面板已销毁，跳过加载。inventoryID: {0}", inventoryID));
    return;
  }
  const std::string text = engine::Prefs::GetString(SaveKey(), "");
  if (text.empty()) return;
  auto parsed = ParseInventorySaveText(text);
  if (!parsed || parsed->i.empty() || parsed->c > kMaxGridColumns || parsed->r > kMaxGridRows) {
    engine::Log::Warning(
        engine::Format("[GridInventoryBase] LoadData: 保存数据为空或无效，跳过加载。inventoryID: {0}", inventoryID));
    return;
  }
  ScopedFlag loading(loading_);
  for (GridItemUI* item : std::vector<GridItemUI*>(Items())) {
    Remove(item);
    engine::Destroy(item->gameObject());
  }
  for (GridItemUI* item : OverflowItems()) engine::Destroy(item->gameObject());
  overflow_.clear();
  const InventorySaveData& saved = parsed.value();
  if (saved.c > 0 && saved.r > 0 && (columns_ < saved.c || rows_ < saved.r))
    SetCapacity(std::max(columns_, saved.c), std::max(rows_, saved.r));
  Init();
  MarkDirty();
  const GridItemDatabase* db = itemDatabase();
  for (const ItemSaveData& entry : saved.i) {
    GridItemUI* item = GridItemUIUtility::CreateItemUI(&transform(), RecordFromSave(entry, db), entry.r);
    if (!item) continue;
    item->isLocked = entry.l;
    if (auto* v = view.get()) v->RefreshItem(*this, *item);
    PlaceLoadedItem(*item, entry.x, entry.y, entry.n);
  }
}

void GridInventoryBase::PlaceLoadedItem(GridItemUI& item, int x, int y, const std::string& name) {
  const bool firstFitOnly = PlacesLoadedItemsByFirstFit();
  if (firstFitOnly ? AddItem(&item, false) : Place(&item, x, y, false)) return;
  engine::Log::Warning(engine::Format("[GridInventoryBase] LoadData: 无法放置物品 {0} 到位置 ({1}, {2})", name, x, y));
  // Never destroyed: first fit elsewhere, else it waits for room in the overflow list.
  if (!firstFitOnly && AddItem(&item, false)) return;
  KeepInOverflow(item, {x, y});
}

void GridInventoryBase::ClearData() {
  if (engine::Status deleted = engine::Prefs::DeleteKey(SaveKey()); !deleted)
    engine::Log::Warning("[GridInventoryBase] ClearData: 删除失败 " + SaveKey() + ": " + deleted.error);
  if (engine::Status flushed = engine::Prefs::Save(); !flushed)
    engine::Log::Warning("[GridInventoryBase] ClearData: 刷新存储失败: " + flushed.error);
}

}  // namespace game
