// The wave modes' wait: `seconds` of game time counted over frames the match is not paused
// (`Game::Stop`), so a pause holds every countdown and spacing. Awaited as a nested routine.
#pragma once

#include "engine/core/routine.h"

engine::Routine WaitUnpaused(float seconds);
