/*
 * Keeps the unlocked names as one JSON text in the preferences. Nothing is cached: each query
 * reads and parses the list again, so a lookup costs more as it grows.
 */
#include "inventory/compendium_unlock_data.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/platform/json.h"
#include "engine/platform/prefs.h"
#include "inventory/grid_item_data.h"

namespace game {
namespace {

struct StringListWrapper {
  std::vector<std::string> items;
};
GAME_JSON_RECORD(StringListWrapper, items)

}  // namespace

std::vector<std::string> CompendiumUnlockData::UnlockedNames() {
  const std::string text = engine::Prefs::GetString(kKey, "");
  if (text.empty()) return {};
  auto read = engine::ReadRecord<StringListWrapper>(text);
  // Text that cannot be parsed counts as an empty list.
  return read ? read.value().items : std::vector<std::string>{};
}

// The stored names are normalised, so the query must be too before the exact comparison.
bool CompendiumUnlockData::IsUnlocked(std::string_view itemName) {
  const std::string key = NormalizeItemName(itemName);
  if (key.empty()) return false;
  const std::vector<std::string> names = UnlockedNames();
  return std::find(names.begin(), names.end(), key) != names.end();
}

void CompendiumUnlockData::MarkUnlocked(std::string_view itemName) {
  const std::string key = NormalizeItemName(itemName);
  if (key.empty()) return;
  StringListWrapper list{UnlockedNames()};
  // A known name returns before the write and keeps its first-seen place.
  if (std::find(list.items.begin(), list.items.end(), key) != list.items.end()) return;
  list.items.push_back(key);
  if (engine::Status written = engine::Prefs::SetString(kKey, engine::WriteRecord(list)); !written)
    engine::Log::Warning("[CompendiumUnlockData] 保存失败: " + written.error);
}

}  // namespace game
