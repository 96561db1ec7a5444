// The saved form of a grid panel: "GridInventory_" + inventoryID in the key-value store, holding
// compact JSON {"c":columns,"r":rows,"i":[items]}. Other rooms read this text (the save snapshot,
// shops, the extraction difficulty), so key names and their omissions are fixed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"
#include "engine/platform/json.h"

namespace game {

// One stack. Keys in this order; a reader takes an absent key as 0, "", false or [].
struct ItemSaveData {
  std::string n;   // item name
  int32_t t = 0;   // item type number (any integer is kept for unknown names)
  bool r = false;  // rotated
  int32_t x = 0;   // top-left cell
  int32_t y = 0;
  int32_t c = 0;    // count, at least 1 when written
  int32_t wbc = 0;  // weapons: loaded bullets, loaded ammunition name, current bullet name
  std::string wbn;
  std::string cbn;
  float av = 0;                 // helmets and body armour: durability
  float cav = 0;                // any record with armour data: durability a repair restores to
  std::vector<std::string> mi;  // attachments
  int32_t w = 0;
  int32_t h = 0;
  bool rt = false;  // rotatable
  int32_t mc = 0;   // stack limit, at least 1 when written
  bool l = false;   // locked
};
GAME_JSON_RECORD(ItemSaveData, n, t, r, x, y, c, wbc, wbn, cbn, av, cav, mi, w, h, rt, mc, l)

struct InventorySaveData {
  int32_t c = 0;  // columns at save
  int32_t r = 0;  // rows at save
  std::vector<ItemSaveData> i;
};
GAME_JSON_RECORD(InventorySaveData, c, r, i)

inline constexpr const char* kGridInventoryKeyPrefix = "GridInventory_";
// Saved texts beyond these are refused as damaged.
inline constexpr size_t kMaxSaveTextBytes = 4u * 1024 * 1024;
inline constexpr size_t kMaxSavedItems = 8192;

// The compact text. Non-weapons and weapons with nothing loaded carry no wbc/wbn/cbn; `av` is
// written only when non-zero for helmets and body armour. The keys are left out by the writer,
// never cut from the text afterwards, so any name survives as it is.
std::string WriteInventorySaveText(const InventorySaveData& data);
// A number present in the text that its field cannot hold (out of range, a fraction, not a
// number): the field keeps its default, and the loader says so.
struct UnreadSaveNumber {
  int item = -1;     // index in `i`, or -1 for the record's own `c` and `r`
  std::string key;   // "c", "wbc", ...
  std::string text;  // the value as written
};

// Fails on unparsable text, a text too large, or more items than kMaxSavedItems. Numbers that did
// not fit their fields go to `unread` when it is given.
engine::Result<InventorySaveData> ParseInventorySaveText(std::string_view text,
                                                         std::vector<UnreadSaveNumber>* unread = nullptr);

}  // namespace game
