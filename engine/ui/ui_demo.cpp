/*
 * Builds one panel of UiFactory widgets under the given canvas and returns its root object. Single
 * controls go in a left-hand column at fixed offsets from the panel's centre, while BuildList
 * fills a scroll view on the right with generated entries. No listeners are attached and nothing
 * is remembered between calls, so callers reach the widgets through their object names.
 */
#include "engine/ui/ui_demo.h"

#include <array>
#include <string>

#include "engine/ui/widgets.h"

namespace engine {

namespace {

constexpr std::array<const char*, 10> kPlaces = {"废弃工厂", "沙漠小镇", "雪山基地", "港口仓库", "地下隧道",
                                                 "丛林营地", "城市废墟", "军事要塞", "荒野农场", "海岛灯塔"};
// Positions count from the panel's centre, so x runs from -550 to 550. The 400-wide controls
// centred on kColumnX cover -450 to -50, and the list covers 50 to 510, which keeps the two apart.
constexpr Vector2 kPanelSize{1100, 900};
constexpr float kColumnX = -250;
constexpr float kEntryHeight = 64;

void AddLabel(Transform& parent, const char* name, const char* text, Vector2 at) {
  Text& t = UiFactory::CreateText(parent, name, text, 30, TextAnchor::MiddleLeft);
  UiFactory::Place(t.gameObject(), at, {400, 44});
}

void BuildList(Transform& panel) {
  ScrollRect& list = UiFactory::CreateScrollView(panel, "MapList", true, 6);
  UiFactory::Place(list.gameObject(), {280, -40}, {460, 680});
  list.movementType = ScrollRect::MovementType::Clamped;
  Transform& content = list.content->transform();
  // Dereferenced without a check: the group exists because the scroll view above was created as
  // vertical.
  auto& group = *content.gameObject().GetComponent<VerticalLayoutGroup>();
  group.padding = {8, 8, 8, 8};
  for (int i = 1; i <= kUiDemoListEntries; ++i) {
    // Place names repeat after ten entries, so entry 11 takes the first name again and only its
    // number differs.
    std::string label = "第" + std::to_string(i) + "号地图 · " + kPlaces[(i - 1) % kPlaces.size()];
    Button& entry = UiFactory::CreateButton(content, "Entry " + std::to_string(i), label);
    entry.GetComponent<Image>()->color = UiStyle::kControl;
    // 30 entries of 64 with gaps of 6 and padding of 8 at both ends need 2110 units, far more than
    // the 680 shown, so the list has to scroll.
    entry.gameObject().AddComponent<LayoutElement>().preferredHeight = kEntryHeight;
    if (auto* text = entry.transform().Find("Text")->gameObject().GetComponent<Text>()) {
      text->alignment = TextAnchor::MiddleLeft;
      text->fontSize = 28;
    }
  }
}

}  // namespace

GameObject& BuildUiDemoPanel(Transform& canvas) {
  Image& panel = UiFactory::CreateImage(canvas, "DemoPanel", UiStyle::kPanel);
  UiFactory::Place(panel.gameObject(), {0, 0}, kPanelSize);
  Transform& p = panel.transform();

  Text& title = UiFactory::CreateText(p, "Title", "开始游戏", 60);
  UiFactory::Place(title.gameObject(), {0, -70}, {800, 90}, {0.5f, 1});

  Button& start = UiFactory::CreateButton(p, "StartButton", "进入战场");
  UiFactory::Place(start.gameObject(), {kColumnX, 220}, {400, 88});

  AddLabel(p, "VolumeLabel", "音量", {kColumnX, 120});
  Slider& volume = UiFactory::CreateSlider(p, "VolumeSlider", 0, 100, 70);
  volume.SetWholeNumbers(true);
  UiFactory::Place(volume.gameObject(), {kColumnX, 70}, {400, 40});

  Toggle& crosshair = UiFactory::CreateToggle(p, "CrosshairToggle", "显示准星");
  UiFactory::Place(crosshair.gameObject(), {kColumnX, -20}, {400, 56});

  AddLabel(p, "DifficultyLabel", "难度", {kColumnX, -110});
  Dropdown& difficulty = UiFactory::CreateDropdown(p, "DifficultyDropdown", {"简单", "普通", "困难"});
  UiFactory::Place(difficulty.gameObject(), {kColumnX, -170}, {400, 64});
  difficulty.SetValueWithoutNotify(1);

  BuildList(p);
  return panel.gameObject();
}

}  // namespace engine
