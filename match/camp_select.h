// The start panel of a match (the side selection): StartGame hides it, shows the mode's
// interface and 1.5 s later asks the driver to open the match. Also the zombie wave labels.
#pragma once

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/widgets.h"

class campSelect : public engine::Component {
 public:
  static inline campSelect* Instance = nullptr;

  engine::Ref<engine::GameObject> panel;
  std::vector<engine::Ref<engine::GameObject>> tdUis;  // team-match interface, hidden in create mode
  engine::Ref<engine::GameObject> zombieUi;
  engine::Ref<engine::Text> waveText, countText;

  void Awake() override;
  void OnDestroy() override;

  // The side buttons ("蓝队", "红队"): the player joins that side, then the match starts.
  void SelectBlue();
  void SelectRed();
  void StartGame();
  bool started() const { return started_; }
  // A new match in the same scene (the match driver's GameInit): the panel may start again.
  void ResetStart();
  void UpdateWaveText(const std::string& waveName, int remaining);

 private:
  engine::Routine OpenAfterStartPanel();
  bool started_ = false;
};
