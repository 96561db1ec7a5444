// The player's weapon set with what it works with in a scene: the weapons held at the view, the
// bullet-hole and knife-cut pools, and the marker that follows a thrown grenade.
#pragma once

#include "engine/core/object.h"
#include "player/player_builder.h"

class FP_WeaponController;

namespace app {

FP_WeaponController& AddPlayerWeapons(engine::Scene& scene, PlayerRig& rig);

}  // namespace app
