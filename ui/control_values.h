// Stand-ins for the canvas toolkit's dropdown and slider: the options, the value and the change
// hook that the voxel world and the map editor read and write. They behave as the toolkit's
// widgets will (setting a new value clamps it and raises onValueChanged once; the
// WithoutNotify forms raise nothing), so swapping in the real widgets changes no caller.
#pragma once

#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"

class DropdownControl : public engine::Component {
 public:
  engine::Event<int> onValueChanged;

  const std::vector<std::string>& options() const { return options_; }
  void ClearOptions();
  void AddOptions(const std::vector<std::string>& texts);
  int value() const { return value_; }
  void SetValue(int value);
  void SetValueWithoutNotify(int value);
  // The caption follows the value (the toolkit redraws it; here it is kept as text).
  void RefreshShownValue();
  const std::string& shownText() const { return shownText_; }

 private:
  int Clamped(int value) const;
  std::vector<std::string> options_;
  int value_ = 0;
  std::string shownText_;
};

class SliderControl : public engine::Component {
 public:
  engine::Event<float> onValueChanged;
  float minValue = 0;
  float maxValue = 1;

  float value() const { return value_; }
  void SetValue(float value);
  void SetValueWithoutNotify(float value);

 private:
  float value_ = 0;
};
