// Ready-made widget trees, the way scene builders and tests make them: each call creates the
// objects (with RectTransforms), the components and their wiring, in the game's default style.
//
//   auto& canvas = UiFactory::CreateCanvas(scene, "MenuCanvas");
//   auto& start = UiFactory::CreateButton(canvas.transform(), "StartButton", "开始游戏");
//   UiFactory::Place(start.gameObject(), {0, -200}, {360, 96});
//   start.onClick.AddListener(...);
//
// Child names are fixed so code and tests can find parts by path: a button's label is "Text", a
// toggle's "Background/Checkmark" and "Label", a slider's "Fill Area/Fill" and
// "Handle Slide Area/Handle", a dropdown's "Label", an input field's "Text" and "Placeholder", a
// scroll view's "Viewport/Content".
#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/layout.h"

namespace engine {

class Button;
class Canvas;
class Dropdown;
class Image;
class InputField;
class RawImage;
class ScrollRect;
class Slider;
class Text;
class Toggle;

struct UiStyle {
  static constexpr Color kPanel{0.1f, 0.11f, 0.14f, 0.92f};
  static constexpr Color kButton{0.24f, 0.47f, 0.85f, 1};
  static constexpr Color kControl{0.22f, 0.23f, 0.27f, 1};
  static constexpr Color kAccent{0.35f, 0.7f, 1, 1};
  static constexpr Color kText{1, 1, 1, 1};
  static constexpr Color kHint{0.6f, 0.62f, 0.68f, 1};
  static constexpr int kFontSize = 32;
};

namespace UiFactory {

// A screen-space overlay canvas with a 1920 x 1080 scaler (matching width and height halfway).
Canvas& CreateCanvas(Scene& scene, std::string name = "Canvas", int sortingOrder = 0);
// An empty widget object under `parent`.
GameObject& CreateObject(Transform& parent, std::string name);
// Sets anchors (both to `anchor`), pivot, anchored position and size in one call.
RectTransform& Place(GameObject& go, Vector2 anchoredPosition, Vector2 size, Vector2 anchor = {0.5f, 0.5f},
                     Vector2 pivot = {0.5f, 0.5f});

Image& CreateImage(Transform& parent, std::string name, Color color = Color::white());
RawImage& CreateRawImage(Transform& parent, std::string name);
Text& CreateText(Transform& parent, std::string name, std::string text, int fontSize = UiStyle::kFontSize,
                 TextAnchor alignment = TextAnchor::MiddleCenter);
Image& CreatePanel(Transform& parent, std::string name, Color color = UiStyle::kPanel);
Button& CreateButton(Transform& parent, std::string name, std::string label);
Toggle& CreateToggle(Transform& parent, std::string name, std::string label);
Slider& CreateSlider(Transform& parent, std::string name, float min = 0, float max = 1, float value = 0);
Dropdown& CreateDropdown(Transform& parent, std::string name, const std::vector<std::string>& options);
InputField& CreateInputField(Transform& parent, std::string name, std::string placeholder);
// A vertical (or horizontal) scroll view with a masked viewport and a content rectangle that
// grows with its children (a layout group and a size fitter).
ScrollRect& CreateScrollView(Transform& parent, std::string name, bool vertical = true, float spacing = 8);

}  // namespace UiFactory

}  // namespace engine
