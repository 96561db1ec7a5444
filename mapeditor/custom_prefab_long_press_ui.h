// The press-and-hold settings of the nudge buttons: the hold state, the threshold (0.1-2 s) and
// the repeat interval (0.05-0.5 s), each with its slider.
#pragma once

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

class CustomPrefabSystem;

class LongPressAdjustUI : public engine::Component {
 public:
  engine::Ref<engine::Text> statusText, thresholdText, intervalText;
  engine::Ref<engine::Slider> thresholdSlider, intervalSlider;
  engine::Color activeColor{0, 1, 0, 1};
  engine::Color inactiveColor{0.5f, 0.5f, 0.5f, 1};

  void Start() override;
  void Update() override;
  // The labels from the system's values: at start, on a change of the hold state and of a slider.
  void UpdateUI();
  void RefreshUI() { UpdateUI(); }

 private:
  engine::Ref<CustomPrefabSystem> system_;
  bool shownActive_ = false;
};
