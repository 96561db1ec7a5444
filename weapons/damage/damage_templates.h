// The authored content of the hit road: the burning flame "fx/combustionFx" (in the prefab table),
// the bullet with its short tracer, and the hand and stun grenades. The templates carry no trigger
// collider: the bullet's segment cast and the grenade's sphere cast are their only hit tests.
#pragma once

#include "engine/core/prefab.h"

inline constexpr const char* kCombustionFxName = "fx/combustionFx";

// Adds "fx/combustionFx" to the prefab table (once at start-up).
void RegisterDamageEffects();

engine::Prefab BulletTemplate();
engine::Prefab HandGrenadeTemplate();
engine::Prefab StunGrenadeTemplate();
