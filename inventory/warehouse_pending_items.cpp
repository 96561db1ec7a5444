/*
 * Keeps a list of granted items as JSON text under one preferences key and hands them out later
 * through a callback. Add and PlaceAll both start from Load, which drops unusable entries, change
 * the list in memory and write it back whole through Store. Nothing is cached between calls, so
 * the stored text is the only state.
 */
#include "inventory/warehouse_pending_items.h"

#include "engine/core/log.h"
#include "engine/platform/prefs.h"

namespace game {
namespace {

engine::Status Store(const std::vector<PendingWarehouseItem>& items) {
  // An empty queue is stored as no key at all, which Load reads as empty text.
  if (items.empty()) return engine::Prefs::DeleteKey(WarehousePendingItems::kKey);
  return engine::Prefs::SetString(WarehousePendingItems::kKey, engine::DumpJson(engine::json_detail::WriteValue(items)));
}

}  // namespace

std::vector<PendingWarehouseItem> WarehousePendingItems::Load() {
  const std::string text = engine::Prefs::GetString(kKey, "");
  if (text.empty()) return {};
  std::vector<PendingWarehouseItem> items;
  const engine::Result<engine::Json> parsed = engine::ParseJson(text);
  if (!parsed || !engine::json_detail::ReadValue(*parsed, items) || items.size() > kMaxItems) {
    engine::Log::Warning("待发放仓库物品无法读取，已忽略");
    return {};
  }
  // A member of the wrong kind reads as its default; such an entry is not an item to place.
  std::erase_if(items, [](const PendingWarehouseItem& item) { return item.name.empty() || item.number < 1; });
  return items;
}

engine::Status WarehousePendingItems::Add(const std::string& name, int32_t number) {
  if (name.empty() || number < 1) return engine::Status::Fail("invalid pending item");
  std::vector<PendingWarehouseItem> items = Load();
  if (items.size() >= kMaxItems) return engine::Status::Fail("warehouse queue full");
  items.push_back({name, number});
  return Store(items);
}

int WarehousePendingItems::PlaceAll(const std::function<bool(const PendingWarehouseItem&)>& place) {
  int placed = 0;
  engine::Status written = engine::Prefs::Batch([&] {
    std::vector<PendingWarehouseItem> left;
    for (const PendingWarehouseItem& item : Load()) {
      if (place(item)) ++placed;
      else left.push_back(item);
    }
    // When nothing was placed the stored text stays untouched; otherwise the refused items are
    // written back in their old order.
    if (placed > 0) (void)Store(left);
  });
  if (!written) {
    engine::Log::Error("待发放仓库物品保存失败: " + written.error);
    return 0;
  }
  return placed;
}

}  // namespace game
