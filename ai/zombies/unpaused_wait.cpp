/*
 * Checks the total before each wait, so zero or negative seconds finishes without waiting a frame.
 */
#include "ai/zombies/unpaused_wait.h"

#include "engine/core/time.h"
#include "match/game.h"

engine::Routine WaitUnpaused(float seconds) {
  float passed = 0;
  while (passed < seconds) {
    co_await engine::NextFrame();
    if (!Game::Stop) passed += engine::Time::deltaTime();
  }
}
