/*
 * Keeps a selected index into a list of options, mirrors it in a caption, and opens a scrolling
 * list to change it. A click toggles between Show and Hide: Show adds a full-canvas blocker and
 * the list directly under the root canvas, with one BuildItem button per option. Clicking an item
 * sets the value and closes the list, while clicking the blocker just closes it. The list is built
 * anew on each opening, so it reflects the options at that moment.
 */
#include "engine/ui/dropdown.h"

#include <algorithm>

#include "engine/ui/canvas.h"
#include "engine/ui/mask.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/ui_factory.h"

namespace engine {

namespace {
constexpr float kCheckSize = 18;
// Leaves room for the checkmark, which is centred at half the inset: 24, covering 15 to 33.
constexpr float kItemTextInset = 48;
}  // namespace

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
  for (const auto& t : texts) options.push_back({t, nullptr});
  RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<OptionData>& more) {
  options.insert(options.end(), more.begin(), more.end());
  RefreshShownValue();
}

void Dropdown::ClearOptions() {
  options.clear();
  // Set directly, so clearing does not invoke onValueChanged.
  value_ = 0;
  RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
  // With no options, or an index out of range, the caption is emptied and its image disabled.
  const OptionData* shown = value_ >= 0 && value_ < static_cast<int>(options.size()) ? &options[value_] : nullptr;
  if (Text* t = captionText.get()) t->SetText(shown ? shown->text : std::string());
  if (Image* img = captionImage.get()) {
    img->sprite = shown ? shown->image : nullptr;
    img->SetEnabled(img->sprite != nullptr);
  }
}

void Dropdown::Set(int v, bool sendCallback) {
  // The size is cast before subtracting, so an empty list gives -1, raised to 0, and clamp gets a
  // valid range. With 3 options, 7 becomes 2.
  int last = std::max(0, static_cast<int>(options.size()) - 1);
  v = std::clamp(v, 0, last);
  if (v == value_) return;
  value_ = v;
  RefreshShownValue();
  if (sendCallback) onValueChanged.Invoke(value_);
}

void Dropdown::OnPointerClick(PointerEventData& e) {
  if (e.button != PointerButton::Left || !IsInteractable()) return;
  if (IsExpanded()) Hide();
  else Show();
}

void Dropdown::OnDisable() {
  Hide();
  Selectable::OnDisable();
}

void Dropdown::OnDestroy() { Hide(); }

GameObject& Dropdown::BuildItem(GameObject& content, int index) {
  const OptionData& opt = options[index];
  Button& item = UiFactory::CreateButton(content.transform(), "Item " + std::to_string(index) + ": " + opt.text, opt.text);
  if (auto* bg = item.GetComponent<Image>()) bg->color = itemColor;
  auto& le = item.gameObject().AddComponent<LayoutElement>();
  le.preferredHeight = itemHeight;
  if (Transform* label = item.transform().Find("Text")) {
    auto& rt = *RectTransform::Of(label->gameObject());
    rt.SetOffsetMin({kItemTextInset, 0});
    if (auto* t = label->gameObject().GetComponent<Text>()) {
      t->fontSize = itemFontSize;
      t->color = itemTextColor;
      t->alignment = TextAnchor::MiddleLeft;
    }
  }
  Image& check = UiFactory::CreateImage(item.transform(), "Item Checkmark", checkColor);
  // Otherwise the mark would catch pointer rays meant for the item's button.
  check.raycastTarget = false;
  UiFactory::Place(check.gameObject(), {kItemTextInset * 0.5f, 0}, {kCheckSize, kCheckSize}, {0, 0.5f});
  check.gameObject().SetActive(index == value_);
  // The click handler goes through a Ref and tests it, rather than assuming that the dropdown
  // still exists when the click comes.
  Ref<Dropdown> self(this);
  item.onClick.AddListener(*this, [self, index] {
    if (Dropdown* d = self.get()) {
      d->SetValue(index);
      d->Hide();
    }
  });
  return item.gameObject();
}

void Dropdown::Show() {
  if (!isActiveAndEnabled() || !IsInteractable() || IsExpanded() || options.empty()) return;
  Canvas* root = RectTransform::Ensure(gameObject()).rootCanvas();
  if (!root) return;
  Transform& canvasT = root->transform();

  // A clear blocker over the whole canvas closes the list when pressed outside it.
  Image& blocker = UiFactory::CreateImage(canvasT, "Blocker", Color::clear());
  // The blocker is created before the list, so the list, as a later sibling, lies over it and its
  // items get the clicks first.
  blocker.rectTransform().Stretch();
  Ref<Dropdown> self(this);
  blocker.gameObject().AddComponent<Button>().onClick.AddListener(*this, [self] {
    if (Dropdown* d = self.get()) d->Hide();
  });
  blocker_ = Ref<GameObject>(blocker.gameObject());

  // The list sits under the dropdown, or above it when there is no room below.
  auto corners = RectTransform::Ensure(gameObject()).GetWorldCorners();
  // Corners are brought into the canvas's own space, where the item height and canvas rectangle
  // are measured; world pixels would be off by the scale factor.
  Vector2 bottomLeft = Vector2(canvasT.InverseTransformPoint(corners[0]));
  Vector2 topRight = Vector2(canvasT.InverseTransformPoint(corners[2]));
  float width = topRight.x - bottomLeft.x;
  float height = std::min(listMaxHeight, itemHeight * static_cast<float>(options.size()));
  Rect canvasRect = root->rectTransform().rect();
  // For example, with the dropdown's bottom at -400, a list 200 high would reach -600; on a canvas
  // ending at -540 it opens above instead.
  bool below = bottomLeft.y - height >= canvasRect.yMin();
  ScrollRect& list = UiFactory::CreateScrollView(canvasT, "Dropdown List", true, 0);
  list.gameObject().GetComponent<Image>()->color = listColor;
  list.movementType = ScrollRect::MovementType::Clamped;
  float cx = (bottomLeft.x + topRight.x) * 0.5f;
  UiFactory::Place(list.gameObject(), below ? Vector2(cx, bottomLeft.y) : Vector2(cx, topRight.y), {width, height},
                   {0.5f, 0.5f}, below ? Vector2(0.5f, 1) : Vector2(0.5f, 0));
  list_ = Ref<GameObject>(list.gameObject());
  GameObject& content = list.content->gameObject();
  for (int i = 0; i < static_cast<int>(options.size()); ++i) BuildItem(content, i);
  // The content gets its height from the items, so layout has to be settled before the scroll
  // position below means anything.
  LayoutRebuilder::RebuildAll();
  // Scrolls towards the selected item, 1 being the top: value 2 of 5 options gives 0.5. The size
  // check avoids dividing by zero for a single option.
  if (options.size() > 1) list.SetVerticalNormalizedPosition(1.0f - static_cast<float>(value_) / (options.size() - 1));
}

// Harmless when nothing is open, so the click, disable and destroy paths can all call it. Objects
// already being destroyed are left alone, and both references are reset so that the list can be
// opened again.
void Dropdown::Hide() {
  for (Ref<GameObject>* r : {&list_, &blocker_}) {
    if (GameObject* go = r->get(); go && !go->destroyRequested()) {
      go->SetActive(false);
      Destroy(*go);
    }
    r->Reset();
  }
}

}  // namespace engine
