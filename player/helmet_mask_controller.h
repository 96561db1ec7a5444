// The helmet overlay over the view: Open(0) while the heavy helmet "3级防弹头盔" is worn; Hide()
// for any other helmet and when it is taken off. The overlays are the scene's, one per model id.
#pragma once

#include <vector>

#include "engine/core/object.h"

class HelmetMaskController : public engine::Component {
 public:
  static inline HelmetMaskController* Instance = nullptr;

  std::vector<engine::Ref<engine::GameObject>> masks;  // by model id
  int openModel = -1;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Both act on the scene's controller; nothing without one.
  static void Open(int modelId);
  static void Hide();
};
