// The box-built wave zombies: the humanoid body under a Red root receiver with its agent and the
// zombie, in zombie greens. The elite is bigger and darker, the boss larger still and linked as a
// boss (it pays diamonds).
#pragma once

#include "engine/core/prefab.h"

enum class ZombieKind { Ordinary, Elite, Boss };

engine::Prefab ZombieTemplate(ZombieKind kind);
