// Text: a label drawn with the UI font (FreeType, so all of Chinese works).
//
//   auto& t = go.AddComponent<Text>();
//   t.SetText("开始游戏");
//   t.fontSize = 40;
//   t.alignment = TextAnchor::MiddleCenter;
//   t.SetText("<color=#FF0000>危险</color> 区域");   // colour tags when supportRichText
//
// The layout is cached until the text, its settings or its rectangle change; measurement
// (preferredWidth/Height) works headless.
#pragma once

#include <string>

#include "engine/ui/graphic.h"
#include "engine/ui/text_layout.h"

namespace engine {

class Font;

class Text : public Graphic, public ILayoutElement {
 public:
  const std::string& text() const { return text_; }
  void SetText(std::string t);

  int fontSize = 28;
  Font* font = nullptr;  // null: the default UI font
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  float lineSpacing = 1;
  bool supportRichText = true;

  void OnEnable() override;
  void OnDisable() override;

  // The laid-out text in the current rectangle.
  const TextLayout& layout();
  float preferredWidth() const;   // one line per paragraph, no wrapping
  float preferredHeight() const;  // wrapped to the current width

  float GetMinWidth() const override { return 0; }
  float GetPreferredWidth() const override;
  float GetMinHeight() const override { return 0; }
  float GetPreferredHeight() const override;

  void PopulateMesh(UiMeshBuilder& mb, const Color& tint, float canvasScale) override;

  // Layout watch: true when a field a layout depends on changed since the last check (the fields
  // are public, so edits are noticed by comparison).
  static bool AnyLayoutInputChanged();

 private:
  struct Key {
    std::string text;
    int fontSize = 0;
    Font* font = nullptr;
    float lineSpacing = 0;
    int alignment = 0, hwrap = 0, vwrap = 0;
    bool rich = false;
    Vector2 extents{-1, -1};
    bool operator==(const Key&) const = default;
  };
  Key CurrentKey(Vector2 extents) const;
  TextSettings Settings(Vector2 extents) const;
  bool InputsChangedSinceCheck();

  std::string text_;
  Key layoutKey_, watched_;
  mutable Key widthKey_, heightKey_;
  TextLayout layout_;
  mutable float preferredWidth_ = 0, preferredHeight_ = 0;
  int watchSlot_ = -1;  // index in the watched list while enabled
};

}  // namespace engine
