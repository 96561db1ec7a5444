// The match HUD and settings hub: the settings the fighters read, the HUD tip and the controls'
// visibility. The HUD's own issue grows the rest (health bars, kill feed, settings panels).
#pragma once

#include <string>

#include "engine/core/object.h"

class UiControl : public engine::Component {
 public:
  static inline UiControl* Instance = nullptr;

  // Chunk rebuilds merge faces only while this is set; the settings apply it as the inverse of
  // the saved "highQuality" toggle.
  static inline bool greedyMeshingEnabled = true;
  // A HUD panel holds the game (settings, settlement): look and footsteps stop.
  static inline bool Stop = false;
  // Settings the player's look reads: leaning ("peek") and the gyroscope's reversed axes.
  static inline bool peekEnabled = true;
  static inline bool xReverse = false;
  static inline bool yReverse = false;

  void Awake() override;
  void OnDestroy() override;

  // Shows a short tip; a new tip replaces the one shown.
  void ShowTip(const std::string& text);
  const std::string& currentTip() const { return currentTip_; }

  // The touch controls: shown again on respawn, hidden on death; `free` keeps the look pad.
  void ShowControl();
  void HideControl(bool free);
  bool controlsShown() const { return controlsShown_; }

 private:
  std::string currentTip_;
  bool controlsShown_ = true;
};
