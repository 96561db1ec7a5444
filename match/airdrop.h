// The supply plane of the wave modes, for now the least of it: `StartFly` sends the plane from
// `startPoint` to `endPoint` over `flightTime` seconds of game time and hides it at the end; a call
// during a flight is ignored. The crate it drops comes with the roguelike mode.
#pragma once

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

class airdrop : public engine::Component {
 public:
  engine::Ref<engine::GameObject> plane;
  engine::Vector3 startPoint{-40, 30, 0}, endPoint{40, 30, 0};
  float flightTime = 8;
  bool isFlying = false;

  void StartFly();
  void OnDisable() override { isFlying = false; }

 private:
  engine::Routine Fly();
};
