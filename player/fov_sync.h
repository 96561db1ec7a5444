// The hook after a change of the main camera's field of view, for cameras that follow it (a
// weapon camera). It has nothing to follow yet.
#pragma once

#include "engine/core/object.h"

class FOVSync : public engine::Component {
 public:
  static inline FOVSync* instance = nullptr;

  void Awake() override { engine::ClaimSingleton(this, instance, engine::SecondInstance::DestroyComponent); }
  void OnDestroy() override { engine::ReleaseSingleton(this, instance); }

  void SyncCamera() { ++syncCount_; }
  int syncCount() const { return syncCount_; }

 private:
  int syncCount_ = 0;
};
