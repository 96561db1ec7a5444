// The row of range targets the shooting scenes stand up: humanoid bodies of the red side with a
// `dummy` owner, which falls as a ragdoll when shot down and stands up again.
#pragma once

#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "weapons/damage/humanoid_body.h"

namespace app {

// `count` targets from `first`, each `step` from the one before.
std::vector<HumanoidBody> BuildTargetRow(engine::Scene& scene, const engine::Vector3& first, const engine::Vector3& step,
                                         int count);

}  // namespace app
