// Item names the player has seen, for the compendium: normalised names stored under
// "CompendiumUnlockedItems" as {"items":[...]} in the order they were first seen. The inventory
// marks a sellable item whenever it changes in a panel. (Beside the item records: the compendium
// screen reads it from above.)
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace game {

struct CompendiumUnlockData {
  static constexpr const char* kKey = "CompendiumUnlockedItems";
  static bool IsUnlocked(std::string_view itemName);
  // Adds the normalised name; writes only when it was new. A blank name is ignored.
  static void MarkUnlocked(std::string_view itemName);
  static std::vector<std::string> UnlockedNames();
};

}  // namespace game
