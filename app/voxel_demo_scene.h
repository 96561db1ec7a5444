// "VoxelDemo": a generated 50 x 50 voxel floor with a few structures of several materials (brick,
// glass, wood, stone, coloured pillars), emissive voxels lighting their neighbourhood, and a
// flying camera (W A S D, Q and E down and up, Shift faster, right mouse button or arrows to look).
// G switches greedy meshing, O ambient occlusion.
#pragma once

#include "engine/core/object.h"

namespace app {

void BuildVoxelDemoScene(engine::Scene& scene);

}  // namespace app
