/*
 * Moves the plane along a straight line, frame by frame, with `isFlying` keeping a second flight
 * from starting meanwhile.
 */
#include "match/airdrop.h"

#include <algorithm>

#include "engine/core/time.h"

void airdrop::StartFly() {
  if (isFlying || !plane.get()) return;
  isFlying = true;
  StartRoutine(Fly());
}

engine::Routine airdrop::Fly() {
  engine::GameObject& p = *plane;
  p.transform().SetPosition(startPoint);
  p.transform().SetRotation(engine::Quat::LookRotation(endPoint - startPoint));
  p.SetActive(true);
  float t = 0;
  while (t < flightTime) {
    co_await engine::NextFrame();
    t += engine::Time::deltaTime();
    // Capped at 1, so a long last frame stops at endPoint.
    const float k = flightTime > 0 ? std::min(1.0f, t / flightTime) : 1.0f;
    // The plane may be destroyed between frames.
    if (plane.get()) plane->transform().SetPosition(startPoint + (endPoint - startPoint) * k);
  }
  if (plane.get()) plane->SetActive(false);
  isFlying = false;
}
