// The match HUD and settings hub, as far as the voxel world needs it: the greedy-meshing setting
// and the HUD tip. The HUD's own issue grows the rest (health bars, kill feed, settings).
#pragma once

#include <string>

#include "engine/core/object.h"

class UiControl : public engine::Component {
 public:
  static inline UiControl* Instance = nullptr;

  // Chunk rebuilds merge faces only while this is set; the settings apply it as the inverse of
  // the saved "highQuality" toggle.
  static inline bool greedyMeshingEnabled = true;

  void Awake() override;
  void OnDestroy() override;

  // Shows a short tip; a new tip replaces the one shown.
  void ShowTip(const std::string& text);
  const std::string& currentTip() const { return currentTip_; }

 private:
  std::string currentTip_;
};
