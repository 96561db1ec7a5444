// "DamageRange": a voxel floor with a brick wall, five humanoid range targets (the first wearing a
// helmet and a vest, the range's armour option on), a turret firing a soldier's rifle at the row in
// bursts of 3 to 10 tracer shots with pauses between them, reloading when its magazine is empty,
// and a hand grenade thrown at it every 4 s. Targets fall as ragdolls pushed
// from the part hit and stand up 0.8 s later; grenades bounce, explode and throw the loose boxes.
#pragma once

#include "engine/core/object.h"

namespace app {

void BuildDamageRangeScene(engine::Scene& scene);

}  // namespace app
