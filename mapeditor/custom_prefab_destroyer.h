// Removes placed props by aim in create mode; for now the least of it: its part of the built
// map's start.
#pragma once

#include "engine/core/object.h"

class CustomPrefabDestroyer : public engine::Component {
 public:
  static inline CustomPrefabDestroyer* Instance = nullptr;

  void Awake() override;
  void OnDestroy() override;
  void StartMap();
};
