/*
 * Assembles widgets as small object trees: an object with a RectTransform, then its graphics, then
 * the component that drives them, linked through Refs. CreateObject is the base of the widget
 * builders, with OnBackground and Label covering the shared shapes. Order matters inside a
 * builder, since parts are linked before state such as a value or options is set. Widgets come out
 * with a default size at their default position, and callers usually follow with Place.
 */
#include "engine/ui/ui_factory.h"

#include "engine/ui/canvas.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/input_field.h"
#include "engine/ui/mask.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace engine {

namespace UiFactory {

namespace {
// Default sizes in reference units (1920 x 1080).
constexpr Vector2 kButtonSize{320, 80};
constexpr Vector2 kToggleSize{320, 56};
constexpr float kToggleBox = 40;
constexpr Vector2 kSliderSize{400, 40};
constexpr float kSliderTrack = 12;
constexpr float kHandleSize = 36;
constexpr Vector2 kDropdownSize{320, 64};
constexpr Vector2 kInputSize{400, 64};
// Space between a widget's edge and its text, also used as the gap between a toggle's box and its
// label.
constexpr float kTextInset = 16;

// A selectable on a background image that its colour tint acts on.
template <class T>
T& OnBackground(Transform& parent, std::string name, Color color, Vector2 size) {
  Image& bg = CreateImage(parent, std::move(name), color);
  bg.rectTransform().SetSizeDelta(size);
  T& widget = bg.gameObject().AddComponent<T>();
  widget.targetGraphic = Ref<Graphic>(bg);
  return widget;
}

// Fills the parent with text, held back by the inset at the left and right. It takes no raycasts,
// so a press on the words lands on the background behind them; CreateToggle turns that back on for
// its label.
Text& Label(Transform& parent, std::string name, std::string text, TextAnchor align, float inset) {
  Text& t = CreateText(parent, std::move(name), std::move(text), UiStyle::kFontSize, align);
  t.raycastTarget = false;
  auto& rt = t.rectTransform();
  rt.Stretch();
  rt.SetOffsetMin({inset, 0});
  rt.SetOffsetMax({-inset, 0});
  return t;
}
}  // namespace

Canvas& CreateCanvas(Scene& scene, std::string name, int sortingOrder) {
  GameObject& go = scene.CreateObject(std::move(name));
  RectTransform::Ensure(go);
  auto& canvas = go.AddComponent<Canvas>();
  canvas.sortingOrder = sortingOrder;
  auto& scaler = go.AddComponent<CanvasScaler>();
  scaler.matchWidthOrHeight = 0.5f;
  go.AddComponent<GraphicRaycaster>();
  canvas.UpdateRoot();
  return canvas;
}

GameObject& CreateObject(Transform& parent, std::string name) {
  // The object joins the parent's own scene, which need not be the active one.
  GameObject& go = parent.gameObject().scene().CreateObject(std::move(name), &parent);
  RectTransform::Ensure(go);
  return go;
}

// With both anchors on one point, the size delta is the real size and the position is the offset
// from that point to the pivot. Calling this on a stretched object therefore ends its stretching.
RectTransform& Place(GameObject& go, Vector2 anchoredPosition, Vector2 size, Vector2 anchor, Vector2 pivot) {
  auto& rt = RectTransform::Ensure(go);
  rt.SetAnchors(anchor, anchor);
  rt.SetPivot(pivot);
  rt.SetSizeDelta(size);
  rt.SetAnchoredPosition(anchoredPosition);
  return rt;
}

Image& CreateImage(Transform& parent, std::string name, Color color) {
  auto& img = CreateObject(parent, std::move(name)).AddComponent<Image>();
  img.color = color;
  return img;
}

RawImage& CreateRawImage(Transform& parent, std::string name) {
  return CreateObject(parent, std::move(name)).AddComponent<RawImage>();
}

Text& CreateText(Transform& parent, std::string name, std::string text, int fontSize, TextAnchor alignment) {
  auto& t = CreateObject(parent, std::move(name)).AddComponent<Text>();
  t.SetText(std::move(text));
  t.fontSize = fontSize;
  t.alignment = alignment;
  t.color = UiStyle::kText;
  return t;
}

Image& CreatePanel(Transform& parent, std::string name, Color color) {
  Image& img = CreateImage(parent, std::move(name), color);
  // Fills the parent, so the panel follows the parent's size until Place is called on it.
  img.rectTransform().Stretch();
  return img;
}

Button& CreateButton(Transform& parent, std::string name, std::string label) {
  auto& b = OnBackground<Button>(parent, std::move(name), UiStyle::kButton, kButtonSize);
  Label(b.transform(), "Text", std::move(label), TextAnchor::MiddleCenter, kTextInset);
  return b;
}

Toggle& CreateToggle(Transform& parent, std::string name, std::string label) {
  GameObject& root = CreateObject(parent, std::move(name));
  RectTransform::Ensure(root).SetSizeDelta(kToggleSize);
  auto& toggle = root.AddComponent<Toggle>();
  Image& box = CreateImage(root.transform(), "Background", UiStyle::kControl);
  // Anchored to the middle of the left edge with a centred pivot, so an x of 20 makes the 40-wide
  // box span 0 to 40.
  Place(box.gameObject(), {kToggleBox * 0.5f, 0}, {kToggleBox, kToggleBox}, {0, 0.5f});
  Image& check = CreateImage(box.transform(), "Checkmark", UiStyle::kAccent);
  check.raycastTarget = false;
  auto& crt = check.rectTransform();
  crt.Stretch();
  // Insets of 8 on each side leave a 24-unit mark inside the 40-unit box.
  crt.SetOffsetMin({8, 8});
  crt.SetOffsetMax({-8, -8});
  Text& text = Label(root.transform(), "Label", std::move(label), TextAnchor::MiddleLeft, 0);
  // Replaces the zero left inset from Label, so the text starts at 40 + 16 = 56, clear of the box.
  text.rectTransform().SetOffsetMin({kToggleBox + kTextInset, 0});
  text.raycastTarget = true;  // a press on the label toggles too
  toggle.targetGraphic = Ref<Graphic>(box);
  toggle.graphic = Ref<Graphic>(check);
  // Set after the checkmark is linked, so the toggle has its graphic when it starts switched on.
  // Listeners are not called.
  toggle.SetIsOnWithoutNotify(true);
  return toggle;
}

Slider& CreateSlider(Transform& parent, std::string name, float min, float max, float value) {
  GameObject& root = CreateObject(parent, std::move(name));
  RectTransform::Ensure(root).SetSizeDelta(kSliderSize);
  Image& track = CreateImage(root.transform(), "Background", UiStyle::kControl);
  auto& trt = track.rectTransform();
  // Horizontal anchors at 0 and 1 make the track follow the slider's width, so its width delta is
  // 0. Vertically both anchors sit at the middle, so 12 is the true height. The fill area below
  // repeats this to line up with the track.
  trt.SetAnchors({0, 0.5f}, {1, 0.5f});
  trt.SetSizeDelta({0, kSliderTrack});
  GameObject& fillArea = CreateObject(root.transform(), "Fill Area");
  auto& fart = RectTransform::Ensure(fillArea);
  fart.SetAnchors({0, 0.5f}, {1, 0.5f});
  fart.SetSizeDelta({0, kSliderTrack});
  Image& fill = CreateImage(fillArea.transform(), "Fill", UiStyle::kAccent);
  // Presses pass through the fill to the track behind it, which still belongs to the slider.
  fill.raycastTarget = false;
  fill.rectTransform().Stretch();
  GameObject& handleArea = CreateObject(root.transform(), "Handle Slide Area");
  RectTransform::Ensure(handleArea).Stretch();
  Image& handle = CreateImage(handleArea.transform(), "Handle", UiStyle::kText);
  handle.rectTransform().SetSizeDelta({kHandleSize, 0});
  auto& slider = root.AddComponent<Slider>();
  slider.targetGraphic = Ref<Graphic>(handle);
  slider.fillRect = Ref<RectTransform>(fill.rectTransform());
  slider.handleRect = Ref<RectTransform>(handle.rectTransform());
  // The range goes in before the value, so a value such as 70 is set against 0 to 100 and not the
  // slider's initial range.
  slider.SetMinValue(min);
  slider.SetMaxValue(max);
  slider.SetValueWithoutNotify(value);
  // Runs once the fill, handle, range and value are all in place, so the first frame shows the
  // right position.
  slider.UpdateVisuals();
  return slider;
}

Dropdown& CreateDropdown(Transform& parent, std::string name, const std::vector<std::string>& options) {
  auto& d = OnBackground<Dropdown>(parent, std::move(name), UiStyle::kControl, kDropdownSize);
  Transform& bg = d.transform();
  Text& caption = Label(bg, "Label", "", TextAnchor::MiddleLeft, kTextInset);
  // Widens the right inset from 16 to 64, the dropdown's height, to keep the caption out of the
  // arrow's square.
  caption.rectTransform().SetOffsetMax({-kDropdownSize.y, 0});
  Text& arrow = CreateText(bg, "Arrow", "▼", UiStyle::kFontSize - 8);
  arrow.raycastTarget = false;
  // The centre lies 32 units in from the right edge, so the 64-unit square ends flush with it.
  Place(arrow.gameObject(), {-kDropdownSize.y * 0.5f, 0}, {kDropdownSize.y, kDropdownSize.y}, {1, 0.5f});
  // Linked before the options are added, so the caption is already available at that point.
  d.captionText = Ref<Text>(caption);
  d.AddOptions(options);
  return d;
}

InputField& CreateInputField(Transform& parent, std::string name, std::string placeholder) {
  auto& f = OnBackground<InputField>(parent, std::move(name), UiStyle::kControl, kInputSize);
  Text& hint = Label(f.transform(), "Placeholder", std::move(placeholder), TextAnchor::MiddleLeft, kTextInset);
  hint.color = UiStyle::kHint;
  Text& text = Label(f.transform(), "Text", "", TextAnchor::MiddleLeft, kTextInset);
  // Typed markup must show as plain characters, not be read as formatting.
  text.supportRichText = false;
  // Long input stays on one line instead of wrapping inside the field.
  text.horizontalOverflow = HorizontalWrapMode::Overflow;
  f.textComponent = Ref<Text>(text);
  f.placeholder = Ref<Graphic>(hint);
  return f;
}

// Nests Content in a masked Viewport in the background image. The layout group positions the
// entries and the fitter sizes Content along the scrolling axis, so callers add children to
// Content and don't size it themselves.
ScrollRect& CreateScrollView(Transform& parent, std::string name, bool vertical, float spacing) {
  Image& bg = CreateImage(parent, std::move(name), UiStyle::kPanel);
  bg.rectTransform().SetSizeDelta({400, 400});
  auto& sr = bg.gameObject().AddComponent<ScrollRect>();
  GameObject& viewport = CreateObject(bg.transform(), "Viewport");
  RectTransform::Ensure(viewport).Stretch();
  viewport.AddComponent<RectMask2D>();
  GameObject& content = CreateObject(viewport.transform(), "Content");
  auto& crt = RectTransform::Ensure(content);
  if (vertical) {
    // Content spans the viewport's width and hangs from its top edge. With the pivot at the top
    // too, added height extends downwards and the first entry stays put.
    crt.SetAnchors({0, 1}, {1, 1});
    crt.SetPivot({0.5f, 1});
    crt.SetSizeDelta({0, 0});
    auto& group = content.AddComponent<VerticalLayoutGroup>();
    group.spacing = spacing;
    // Entries keep their own heights rather than being stretched to share spare space.
    group.childForceExpandHeight = false;
    auto& fit = content.AddComponent<ContentSizeFitter>();
    fit.verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  } else {
    // The same arrangement turned sideways: full height, pinned to the left edge and growing to
    // the right.
    crt.SetAnchors({0, 0}, {0, 1});
    crt.SetPivot({0, 0.5f});
    crt.SetSizeDelta({0, 0});
    auto& group = content.AddComponent<HorizontalLayoutGroup>();
    group.spacing = spacing;
    group.childForceExpandWidth = false;
    auto& fit = content.AddComponent<ContentSizeFitter>();
    fit.horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
  }
  // A zero offset puts Content's top edge, or left edge when horizontal, against the viewport's,
  // so the view opens at the first entry.
  crt.SetAnchoredPosition({0, 0});
  sr.content = Ref<RectTransform>(crt);
  sr.viewport = Ref<RectTransform>(RectTransform::Ensure(viewport));
  sr.horizontal = !vertical;
  sr.vertical = vertical;
  return sr;
}

}  // namespace UiFactory

}  // namespace engine
