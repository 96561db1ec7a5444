// Saving and loading a grid panel as its "GridInventory_" + id record (format in
// grid_inventory_save.h and docs/formats.md).
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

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

// One stack a load creates: a saved entry's own, or units split off it.
struct PlannedStack {
  std::unique_ptr<GridItemData> record;
  const ItemSaveData* entry;  // cell, rotation, lock and name as saved
};

// What a record loads as, built and checked before the panel changes.
struct LoadPlan {
  std::vector<PlannedStack> saved;    // to their saved cells, in list order
  std::vector<PlannedStack> surplus;  // afterwards, by first fit
};

// Turns saved entries into records. A number that cannot stand as saved is brought into range
// with a warning naming the record and the item; units beyond a stack's limit or a magazine's
// size become further stacks, never lost.
class EntryReader {
 public:
  EntryReader(const GridItemDatabase* db, std::string key) : db_(db), key_(std::move(key)) {}

  // False when the record would make more than kMaxSavedItems stacks: it is then not loaded.
  bool Read(const ItemSaveData& s, LoadPlan& plan) {
    const GridItemData* def = db_ && !s.n.empty() ? db_->FindByName(s.n) : nullptr;
    std::unique_ptr<GridItemData> rec = def ? Known(*def, s) : Unknown(s);
    return Split(std::move(rec), s, plan);
  }

 private:
  void Warn(const ItemSaveData& s, const char* field, double saved, double used) const {
    engine::Log::Warning(engine::Format("[GridInventoryBase] LoadData: {0} 中物品 {1} 的 {2} 值 {3} 超出范围，按 {4} 读取",
                                        key_, s.n, field, saved, used));
  }
  int32_t AtLeast(const ItemSaveData& s, const char* field, int32_t saved, int32_t low) const {
    if (saved >= low) return saved;
    Warn(s, field, saved, low);
    return low;
  }
  float Finite(const ItemSaveData& s, const char* field, float saved) const {
    if (std::isfinite(saved)) return saved;
    Warn(s, field, saved, 0);
    return 0;
  }

  // A known name: the definition supplies everything but the stack's own state.
  std::unique_ptr<GridItemData> Known(const GridItemData& def, const ItemSaveData& s) const {
    auto rec = std::make_unique<GridItemData>();
    GridItemDataUtility::CopyItemData(rec.get(), &def, false);
    rec->count = AtLeast(s, "c", s.c, 1);
    if (IsWeaponType(rec->itemType) && rec->weaponData) LoadAmmunition(*rec->weaponData, s);
    rec->modificationItems = s.mi;
    if (IsArmorType(rec->itemType) && rec->armorData) LoadArmour(*rec->armorData, s);
    return rec;
  }

  void LoadAmmunition(GridItemData::WeaponData& weapon, const ItemSaveData& s) const {
    weapon.bulletName = s.wbn;
    weapon.bulletCount = AtLeast(s, "wbc", s.wbc, 0);
    if (s.cbn.empty() || !db_) return;
    const GridItemData* ammo = db_->FindByName(s.cbn);
    if (ammo && ammo->bulletData) {
      if (!weapon.currentBulletData) weapon.currentBulletData.emplace();
      GridItemDataUtility::CopyBulletData(&*weapon.currentBulletData, &*ammo->bulletData);
    } else {
      weapon.currentBulletData.reset();
    }
  }

  void LoadArmour(GridItemData::ArmorData& armor, const ItemSaveData& s) const {
    const float cav = Finite(s, "cav", s.cav);
    armor.currentMaxArmorValue = cav > 0 ? cav : armor.maxArmorValue;
    if (cav < 0) Warn(s, "cav", cav, armor.currentMaxArmorValue);  // 0 stands for "absent"
    const float av = Finite(s, "av", s.av);
    const float max = armor.currentMaxArmorValue;
    armor.armorValue = max > 0 ? std::clamp(av, 0.0f, max) : av;
    if (armor.armorValue != av) Warn(s, "av", av, armor.armorValue);
  }

  // Unknown name: a plain record from the saved fields; saved ammunition and armour are not applied.
  std::unique_ptr<GridItemData> Unknown(const ItemSaveData& s) const {
    auto rec = std::make_unique<GridItemData>();
    rec->SetItemName(s.n);
    rec->itemType = static_cast<ItemType>(s.t);
    rec->rotatable = s.rt;
    rec->maxCount = AtLeast(s, "mc", s.mc, 1);
    rec->count = AtLeast(s, "c", s.c, 1);
    rec->width = AtLeast(s, "w", s.w, 1);
    rec->height = AtLeast(s, "h", s.h, 1);
    rec->modificationItems = s.mi;
    return rec;
  }

  static int64_t StacksFor(int64_t units, int64_t limit) { return (units + limit - 1) / limit; }

  // The ammunition item that loaded rounds beyond the magazine go back as, or none.
  std::unique_ptr<GridItemData> Rounds(const GridItemData::WeaponData& weapon) const {
    std::string name = weapon.bulletName;
    if (name.empty() && weapon.currentBulletData) name = weapon.currentBulletData->name;
    if (name.empty() && weapon.bullets && !weapon.bullets->empty()) name = weapon.bullets->front();
    if (name.empty()) return nullptr;
    auto rounds = GridItemDataUtility::CreateItemDataFromDatabase(db_, name, 1);
    return rounds ? std::move(rounds) : GridItemDataUtility::CreateBasicItemData(name, 1);
  }

  // Stacks of `units` of `like`, each within its limit, appended to `out`.
  static void AddStacks(const GridItemData& like, int64_t units, const ItemSaveData& s, std::vector<PlannedStack>& out) {
    const int64_t limit = std::max(1, like.maxCount);
    for (; units > 0; units -= limit) {
      auto copy = GridItemDataUtility::CloneItemData(&like, static_cast<int>(std::min(units, limit)));
      if (copy->weaponData) copy->weaponData->bulletCount = 0;  // the loaded rounds stay with the first
      out.push_back({std::move(copy), &s});
    }
  }

  bool Split(std::unique_ptr<GridItemData> rec, const ItemSaveData& s, LoadPlan& plan) {
    const int64_t limit = std::max(1, rec->maxCount);
    const int64_t extraUnits = std::max<int64_t>(0, int64_t{rec->count} - limit);
    GridItemData::WeaponData* weapon =
        IsWeaponType(rec->itemType) && rec->weaponData ? &*rec->weaponData : nullptr;
    const int64_t magazine = weapon ? weapon->maxBulletCount : 0;
    std::unique_ptr<GridItemData> rounds;
    int64_t extraRounds = 0;
    if (magazine > 0 && weapon->bulletCount > magazine) {
      rounds = Rounds(*weapon);
      if (rounds)
        extraRounds = weapon->bulletCount - magazine;
      else
        engine::Log::Warning(engine::Format("[GridInventoryBase] LoadData: {0} 中物品 {1} 的装弹数 {2} 超过弹匣容量 {3}，"
                                            "没有弹药名可另放，保留在弹匣中",
                                            key_, s.n, weapon->bulletCount, magazine));
    }
    stacks_ += 1 + StacksFor(extraUnits, limit) + (rounds ? StacksFor(extraRounds, std::max(1, rounds->maxCount)) : 0);
    if (stacks_ > static_cast<int64_t>(kMaxSavedItems)) return false;
    if (extraUnits > 0) {
      engine::Log::Warning(engine::Format("[GridInventoryBase] LoadData: {0} 中物品 {1} 的数量 {2} 超过堆叠上限 {3}，多出的 {4} 个另放",
                                          key_, s.n, rec->count, limit, extraUnits));
      rec->count = static_cast<int32_t>(limit);
      AddStacks(*rec, extraUnits, s, plan.surplus);
    }
    if (extraRounds > 0) {
      engine::Log::Warning(engine::Format("[GridInventoryBase] LoadData: {0} 中物品 {1} 的装弹数 {2} 超过弹匣容量 {3}，"
                                          "多出的 {4} 发作为 {5} 另放",
                                          key_, s.n, weapon->bulletCount, magazine, extraRounds, rounds->itemName()));
      weapon->bulletCount = static_cast<int32_t>(magazine);
      AddStacks(*rounds, extraRounds, s, plan.surplus);
    }
    plan.saved.push_back({std::move(rec), &s});
    return true;
  }

  const GridItemDatabase* db_;
  std::string key_;
  int64_t stacks_ = 0;
};

// The stacks of a whole record, or none when they would pass kMaxSavedItems.
std::optional<LoadPlan> PlanLoad(const InventorySaveData& saved, const GridItemDatabase* db, std::string key) {
  LoadPlan plan;
  EntryReader reader(db, std::move(key));
  for (const ItemSaveData& entry : saved.i)
    if (!reader.Read(entry, plan)) return std::nullopt;
  return plan;
}

// Numbers the text holds but their fields could not: each named with its record and item.
void WarnUnreadNumbers(const std::string& key, const InventorySaveData& saved, const std::vector<UnreadSaveNumber>& unread) {
  for (const UnreadSaveNumber& u : unread) {
    const bool ofItem = u.item >= 0 && static_cast<size_t>(u.item) < saved.i.size();
    const std::string where = ofItem ? engine::Format("{0} 中物品 {1}", key, saved.i[static_cast<size_t>(u.item)].n) : key;
    engine::Log::Warning(engine::Format("[GridInventoryBase] LoadData: {0} 的 {1} 值 {2} 无法读取，按缺省值读取", where,
                                        u.key, u.text));
  }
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
  if (loadRefused_) {
    engine::Log::Warning(engine::Format("[GridInventoryBase] SaveData: {0} 的已存记录未能读取，保留原记录，不覆盖。", SaveKey()));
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

void GridInventoryBase::RefuseStoredRecord(const std::string& reason) {
  engine::Log::Warning(
      engine::Format("[GridInventoryBase] LoadData: 保存数据为空或无效，跳过加载。inventoryID: {0}", inventoryID));
  engine::Log::Warning(engine::Format("[GridInventoryBase] LoadData: {0} 无法读取（{1}），原记录保留，读取成功前不会覆盖。",
                                      SaveKey(), reason));
  loadRefused_ = true;
}

void GridInventoryBase::LoadData() {
  if (gameObject().destroyRequested()) {
    engine::Log::Warning(
        engine::Format("[GridInventoryBase] LoadData: 面板已销毁，跳过加载。inventoryID: {0}", inventoryID));
    return;
  }
  const std::string text = engine::Prefs::GetString(SaveKey(), "");
  if (text.empty()) {
    loadRefused_ = false;  // nothing stored, nothing to keep
    return;
  }
  std::vector<UnreadSaveNumber> unread;
  auto parsed = ParseInventorySaveText(text, &unread);
  if (!parsed) return RefuseStoredRecord(parsed.error());
  const InventorySaveData& saved = parsed.value();
  WarnUnreadNumbers(SaveKey(), saved, unread);
  if (saved.i.empty()) {
    engine::Log::Warning(
        engine::Format("[GridInventoryBase] LoadData: 保存数据为空或无效，跳过加载。inventoryID: {0}", inventoryID));
    loadRefused_ = false;  // a readable record of an empty panel
    return;
  }
  if (saved.c > maxCapacity.x || saved.r > maxCapacity.y)
    return RefuseStoredRecord(engine::Format("{0}x{1} 超过面板容量上限 {2}x{3}", saved.c, saved.r, maxCapacity.x,
                                             maxCapacity.y));
  std::optional<LoadPlan> plan = PlanLoad(saved, itemDatabase(), SaveKey());
  if (!plan) return RefuseStoredRecord(engine::Format("拆分后超过 {0} 个堆叠", kMaxSavedItems));
  loadRefused_ = false;

  ScopedFlag loading(loading_);
  DestroyContent();
  if (saved.c > 0 && saved.r > 0 && (columns_ < saved.c || rows_ < saved.r))
    SetCapacity(std::max(columns_, saved.c), std::max(rows_, saved.r));
  Init();
  MarkDirty();
  // Saved stacks take their cells first, so that split-off units never crowd them out.
  for (PlannedStack& p : plan->saved)
    if (GridItemUI* item = CreateLoadedItem(std::move(p.record), *p.entry))
      PlaceLoadedItem(*item, p.entry->x, p.entry->y, p.entry->n);
  for (PlannedStack& p : plan->surplus)
    if (GridItemUI* item = CreateLoadedItem(std::move(p.record), *p.entry); item && !AddItem(item, false))
      KeepInOverflow(*item, {p.entry->x, p.entry->y});
}

void GridInventoryBase::DestroyContent() {
  for (GridItemUI* item : std::vector<GridItemUI*>(Items())) {
    Remove(item);
    engine::Destroy(item->gameObject());
  }
  for (GridItemUI* item : OverflowItems()) engine::Destroy(item->gameObject());
  overflow_.clear();
}

GridItemUI* GridInventoryBase::CreateLoadedItem(std::unique_ptr<GridItemData> record, const ItemSaveData& entry) {
  GridItemUI* item = GridItemUIUtility::CreateItemUI(&transform(), std::move(record), entry.r);
  if (!item) return nullptr;
  item->isLocked = entry.l;
  if (auto* v = view.get()) v->RefreshItem(*this, *item);
  return item;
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
  else
    loadRefused_ = false;  // deleted on purpose: nothing left to keep
  if (engine::Status flushed = engine::Prefs::Save(); !flushed)
    engine::Log::Warning("[GridInventoryBase] ClearData: 刷新存储失败: " + flushed.error);
}

}  // namespace game
