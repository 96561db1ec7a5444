// The observer view's flag as the damage receiver reads it: while it is set the player takes no
// damage. It mirrors FP_Input::isObserverMode (the movement controller sets both), and like it is
// class-level and cleared whenever a player controller is created.
#pragma once

#include "engine/core/object.h"

class ObserverController : public engine::Component {
 public:
  static inline ObserverController* Instance = nullptr;
  static inline bool isObserving = false;

  void Awake() override { engine::ClaimSingleton(this, Instance, engine::SecondInstance::DestroyComponent); }
  void OnDestroy() override { engine::ReleaseSingleton(this, Instance); }
};
