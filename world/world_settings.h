// Tuning values of the voxel world, in one place. The world copies the ones a scene may change
// (the map budgets) into its own fields; the rest are fixed.
#pragma once

#include <cstddef>

namespace world_settings {

// What one loaded map may create: the cell storage of the distinct chunks it touches, counted
// while the file is checked and before the world is cleared. 128 MiB is 8,192 chunks of 16^3.
inline constexpr size_t kMapCellBudgetBytes = 128u * 1024 * 1024;

// A loaded prop's scale, per component and by magnitude; beyond it the record is dropped.
inline constexpr float kMinPropScale = 0.001f;
inline constexpr float kMaxPropScale = 1000.0f;

}  // namespace world_settings
