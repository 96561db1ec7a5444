// Value widgets: slider snapping and clamping, toggle groups, and a dropdown whose change fires once.
#include "engine/ui/ui_test_support.h"

namespace engine::uitest {
namespace {

// Members initialise in declaration order: token subscribes on slider and its callback appends to
// changes, so both must stay declared above it. The slider starts at 0 in a range of 0 to 10.
class SliderTest : public UiFixture {
 public:
  Slider& slider = UiFactory::CreateSlider(canvas.transform(), "Slider", 0, 10, 0);
  std::vector<float> changes;
  EventToken token = slider.onValueChanged.Subscribe([this](float v) { changes.push_back(v); });
};

TEST_F(SliderTest, WholeNumbersSnapAndEveryValueIsClamped) {
  struct Case {
    bool whole;
    float set;
    float value;
  };
  // Whole numbers round half to even, as the game's rounding does.
  const Case cases[] = {
      {true, 3.4f, 3}, {true, 3.6f, 4}, {true, 2.5f, 2}, {true, 3.5f, 4}, {true, -5, 0}, {true, 42, 10},
      {false, 3.4f, 3.4f}, {false, -0.1f, 0}, {false, 10.5f, 10},
  };
  for (const Case& c : cases) {
    slider.SetWholeNumbers(c.whole);
    // A start of 5.25, or 5 once snapped, equals no expected value in the table, so each SetValue
    // below is a real change. Clearing comes after both set-up calls so that only that one change
    // is counted.
    slider.SetValueWithoutNotify(5.25f);
    changes.clear();
    slider.SetValue(c.set);
    EXPECT_FLOAT_EQ(slider.value(), c.value) << "set " << c.set << (c.whole ? " whole" : "");
    // An assert rather than an expect, because the next line reads changes[0].
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_FLOAT_EQ(changes[0], c.value);
  }
}

TEST_F(SliderTest, ChangesFireOnlyWhenTheValueMoves) {
  slider.SetWholeNumbers(true);
  slider.SetValue(4);
  slider.SetValue(4.2f);  // snaps back to 4: no change
  // Moves the value to 6 without a record, which sets up the shrink below: a maximum of 5 then has
  // to pull it from 6 to 5.
  slider.SetValueWithoutNotify(6);
  EXPECT_EQ(changes, std::vector<float>{4});
  // A range that shrinks under the value pulls it in and says so.
  slider.SetMaxValue(5);
  EXPECT_EQ(slider.value(), 5);
  EXPECT_EQ(changes, (std::vector<float>{4, 5}));
  EXPECT_FLOAT_EQ(slider.normalizedValue(), 1);
}

TEST_F(SliderTest, APointerSetsTheValueWhereItPresses) {
  slider.SetWholeNumbers(true);
  Rect track = RectTransform::Of(slider.gameObject())->ScreenRect();
  // 0.3 of a 0 to 10 range is 3. Whole numbers absorb small pixel differences, since anything
  // between 2.5 and 3.5 snaps to 3.
  Vector2 at30(track.x + track.width * 0.3f, track.center().y);
  events().PointerDown(0, at30);
  EXPECT_FLOAT_EQ(slider.value(), 3);
  // The pointer is still down from the press, so this move is a drag.
  events().PointerMove(0, Vector2(track.xMax() + 300, track.center().y));
  EXPECT_FLOAT_EQ(slider.value(), 10) << "dragging past the end clamps";
  events().PointerUp(0, Vector2(track.xMax() + 300, track.center().y));
  // The fill reaches the handle's place.
  EXPECT_EQ(slider.fillRect->anchorMax().x, 1);
  EXPECT_EQ(slider.handleRect->anchorMin().x, 1);
}

class ToggleTest : public UiFixture {};

TEST_F(ToggleTest, AGroupKeepsExactlyOneOn) {
  auto& group = canvas.gameObject().AddComponent<ToggleGroup>();
  std::vector<Toggle*> toggles;
  std::vector<std::string> log;
  for (int i = 0; i < 3; ++i) {
    Toggle& t = UiFactory::CreateToggle(canvas.transform(), ("T" + std::to_string(i)).c_str(), "选项");
    // Rows are 100 apart and 56 high, which leaves a gap of 44, so a click lands on one toggle
    // only.
    UiFactory::Place(t.gameObject(), {0, 100.0f * i}, {300, 56});
    // Each toggle is off before it joins, so the group starts with none on and has to pick one
    // itself.
    t.SetIsOnWithoutNotify(false);
    t.SetGroup(&group);
    t.onValueChanged.AddListener([&log, i](bool on) { log.push_back(std::to_string(i) + (on ? "+" : "-")); });
    toggles.push_back(&t);
  }
  app.Step();  // the group's start turns the first one on
  EXPECT_TRUE(toggles[0]->isOn());
  // Drops what the start logged, so the next check sees the click alone.
  log.clear();

  ASSERT_TRUE(driver.Click(toggles[2]->gameObject()));
  // The order is checked too: the toggle that gives way reports before the clicked one.
  EXPECT_EQ(log, (std::vector<std::string>{"0-", "2+"}));
  EXPECT_EQ(group.ActiveToggles(), std::vector<Toggle*>{toggles[2]});

  log.clear();
  ASSERT_TRUE(driver.Click(toggles[2]->gameObject()));
  EXPECT_TRUE(toggles[2]->isOn()) << "the last one on cannot be switched off";
  EXPECT_TRUE(log.empty());

  group.allowSwitchOff = true;
  ASSERT_TRUE(driver.Click(toggles[2]->gameObject()));
  EXPECT_FALSE(group.AnyTogglesOn());
}

class DropdownTest : public UiFixture {
 public:
  Dropdown& dropdown = UiFactory::CreateDropdown(canvas.transform(), "Quality", {"低", "中", "高"});
  std::vector<int> changes;
  EventToken token = dropdown.onValueChanged.Subscribe([this](int v) { changes.push_back(v); });

  // The path joins the index and the option's text, as in "Item 2: 高". The index must be valid for
  // options, and the item can be found only while the list is open.
  GameObject* Item(int i) {
    return driver.Find("Canvas/Dropdown List/Viewport/Content/Item " + std::to_string(i) + ": " + dropdown.options[i].text);
  }
};

TEST_F(DropdownTest, ChoosingAnOptionFiresOnce) {
  EXPECT_EQ(dropdown.captionText->text(), "低");
  ASSERT_TRUE(driver.Click(dropdown.gameObject()));
  ASSERT_TRUE(dropdown.IsExpanded());
  GameObject* item = Item(2);
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(driver.Click(*item));
  EXPECT_EQ(changes, std::vector<int>{2});
  EXPECT_EQ(dropdown.value(), 2);
  EXPECT_EQ(dropdown.captionText->text(), "高");
  EXPECT_FALSE(dropdown.IsExpanded());

  // The same option again, a value set from code to what it already is: nothing fires.
  app.Step();  // the closed list goes at the end of the frame
  ASSERT_TRUE(driver.Click(dropdown.gameObject()));
  ASSERT_NE(Item(2), nullptr);
  ASSERT_TRUE(driver.Click(*Item(2)));
  dropdown.SetValue(2);
  dropdown.SetValueWithoutNotify(0);
  EXPECT_EQ(changes, std::vector<int>{2});
  // The silent set to 0 reports nothing but still moves the caption to the first option.
  EXPECT_EQ(dropdown.captionText->text(), "低");
}

TEST_F(DropdownTest, APressOutsideTheListClosesItWithoutAChange) {
  ASSERT_TRUE(driver.Click(dropdown.gameObject()));
  ASSERT_TRUE(dropdown.IsExpanded());
  events().PointerDown(0, {50, 50});
  events().PointerUp(0, {50, 50});
  EXPECT_FALSE(dropdown.IsExpanded());
  // IsExpanded is false at once, but the list object is looked up only after a frame step, when it
  // has been removed.
  app.Step();
  EXPECT_EQ(driver.Find("Canvas/Dropdown List"), nullptr);
  EXPECT_TRUE(changes.empty());
}

TEST_F(DropdownTest, RefreshShownValueAfterEditingOptions) {
  dropdown.SetValueWithoutNotify(1);
  dropdown.options[1].text = "标准";
  // Editing an option's text does not reach the caption until RefreshShownValue copies it over.
  EXPECT_EQ(dropdown.captionText->text(), "中");
  dropdown.RefreshShownValue();
  EXPECT_EQ(dropdown.captionText->text(), "标准");
  dropdown.ClearOptions();
  EXPECT_EQ(dropdown.captionText->text(), "");
  // With the options gone, index 3 has nothing to select: the value ends at 0, and neither the
  // clear nor this set reports a change.
  dropdown.SetValue(3);
  EXPECT_EQ(dropdown.value(), 0);
  EXPECT_TRUE(changes.empty());
}

}  // namespace
}  // namespace engine::uitest
