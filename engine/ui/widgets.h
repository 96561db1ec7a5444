// Canvas widgets. For now the least the game code needs: a text label and an image with a fill.
// The canvas toolkit (rect layout, drawing, events) grows here.
#pragma once

#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class Text : public Component {
 public:
  const std::string& text() const { return text_; }
  void SetText(std::string t) { text_ = std::move(t); }
  Color color = Color::white();
  int fontSize = 28;

 private:
  std::string text_;
};

class Image : public Component {
 public:
  enum class FillMethod { Horizontal, Vertical, Radial360 };
  Color color = Color::white();
  FillMethod fillMethod = FillMethod::Horizontal;
  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float f) { fillAmount_ = Mathf::Clamp01(f); }

 private:
  float fillAmount_ = 1.0f;
};

}  // namespace engine
