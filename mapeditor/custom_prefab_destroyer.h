// Removes placed props by aim in create mode: a ray through the pointer from the frame's camera.
#pragma once

#include "engine/core/math.h"
#include "engine/core/object.h"

class CustomPrefabDestroyer : public engine::Component {
 public:
  static inline CustomPrefabDestroyer* Instance = nullptr;

  int destroyableLayerMask = ~0;  // every layer
  float maxDestroyDistance = 10;

  void Awake() override;
  void OnDestroy() override;
  void StartMap();
  // Removes the prop whose own collider the ray through `screen` meets first; a child collider
  // of a prop is not removable here.
  void TryDestroyPrefab(const engine::Vector3& screen);
};
