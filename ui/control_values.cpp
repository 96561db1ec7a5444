/*
 * Keeps a dropdown's and a slider's value in range and raises the change event only when the
 * clamped value differs from the held one.
 */
#include "ui/control_values.h"

#include <algorithm>

void DropdownControl::ClearOptions() {
  options_.clear();
  value_ = 0;
  shownText_.clear();
}

void DropdownControl::AddOptions(const std::vector<std::string>& texts) {
  options_.insert(options_.end(), texts.begin(), texts.end());
  RefreshShownValue();
}

int DropdownControl::Clamped(int value) const {
  // Without options the upper bound would be -1, below the lower one, which std::clamp does not
  // allow.
  return options_.empty() ? 0 : std::clamp(value, 0, static_cast<int>(options_.size()) - 1);
}

void DropdownControl::SetValue(int value) {
  const int v = Clamped(value);
  // Compared after clamping: with three options and value 2, SetValue(9) clamps to 2 and raises
  // nothing.
  if (v == value_) return;
  value_ = v;
  // The caption is refreshed first, so listeners read the new text.
  RefreshShownValue();
  onValueChanged.Invoke(value_);
}

void DropdownControl::SetValueWithoutNotify(int value) {
  value_ = Clamped(value);
  RefreshShownValue();
}

void DropdownControl::RefreshShownValue() {
  shownText_ = value_ >= 0 && value_ < static_cast<int>(options_.size()) ? options_[value_] : std::string();
}

void SliderControl::SetValue(float value) {
  // The limits are sorted first, so minValue above maxValue still makes a valid range.
  const float v = std::clamp(value, std::min(minValue, maxValue), std::max(minValue, maxValue));
  if (v == value_) return;
  value_ = v;
  onValueChanged.Invoke(value_);
}

void SliderControl::SetValueWithoutNotify(float value) {
  value_ = std::clamp(value, std::min(minValue, maxValue), std::max(minValue, maxValue));
}
