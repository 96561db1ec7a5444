// Tuning values of the voxel world, in one place. The world copies the ones a scene may change
// (the map budgets, the frame work budget) into its own fields; the rest are fixed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace world_settings {

// What one loaded map may create: the cell storage of the distinct chunks it touches, counted
// while the file is checked and before the world is cleared. 128 MiB is 8,192 chunks of 16^3.
inline constexpr size_t kMapCellBudgetBytes = 128u * 1024 * 1024;

// A loaded prop's scale, per component and by magnitude; beyond it the record is dropped.
inline constexpr float kMinPropScale = 0.001f;
inline constexpr float kMaxPropScale = 1000.0f;

// The work a map load or ground generation does in one frame before it yields to the next: about
// half of a 90 fps frame, so the game keeps drawing while a large map loads.
inline constexpr double kFrameWorkBudgetSeconds = 0.006;

// Voxel records read between two looks at the clock: reading one is far cheaper than the look.
inline constexpr int kRecordsPerBudgetCheck = 64;

// The most cells one line-tool shape may visit: a 181 x 181 plane or a ball of radius 15 fits.
inline constexpr long long kMaxLinePathCells = 32768;

}  // namespace world_settings
