// Settings of the grid inventories, with their defaults, in one place.
#pragma once

#include <cstdint>

namespace inventory_settings {

// The largest grid a panel may be given when nothing configures it: a capacity change or a saved
// record beyond its panel's `maxCapacity` is refused.
inline constexpr int32_t kDefaultMaxColumns = 64;
inline constexpr int32_t kDefaultMaxRows = 64;

}  // namespace inventory_settings
