// Layout groups, the size fitter and layout elements, and the rebuild noticing what changed.
#include "engine/ui/ui_test_support.h"

namespace engine::uitest {
namespace {

// Helpers for building children with known sizes and reading rectangles back in the parent's
// space.
class LayoutTest : public UiFixture {
 public:
  // A flexW of -1 leaves the flexible width unset; the minimum sizes stay unset too.
  GameObject& Child(GameObject& parent, const char* name, float prefW, float prefH, float flexW = -1) {
    GameObject& go = UiFactory::CreateObject(parent.transform(), name);
    auto& le = go.AddComponent<LayoutElement>();
    le.preferredWidth = prefW;
    le.preferredHeight = prefH;
    le.flexibleWidth = flexW;
    return go;
  }
  // rect() is relative to the child's pivot, so adding the local position gives coordinates from
  // the parent's pivot. Rotation and scale are ignored.
  static Rect Local(GameObject& go) {
    auto& rt = *RectTransform::Of(go);
    Rect r = rt.rect();
    Vector3 p = go.transform().localPosition();
    return {p.x + r.x, p.y + r.y, r.width, r.height};
  }
};

TEST_F(LayoutTest, AColumnThatGrowsWithItsChildren) {
  GameObject& list = Add("List", {0, 0}, {400, 10});
  auto& rt = *RectTransform::Of(list);
  // With the pivot on the top edge, the top stays at y = 0 while the fitter changes the height, so
  // row positions are negative.
  rt.SetPivot({0.5f, 1});
  auto& group = list.AddComponent<VerticalLayoutGroup>();
  group.padding = {10, 10, 20, 20};
  group.spacing = 10;
  group.childForceExpandHeight = false;
  list.AddComponent<ContentSizeFitter>().verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  for (int i = 0; i < 5; ++i) Child(list, "Row", 100, 50);
  LayoutRebuilder::ForceRebuildLayoutImmediate(rt);

  // Top padding 20, rows 250, gaps 40 and bottom padding 20 make 330, replacing the initial height
  // of 10.
  EXPECT_FLOAT_EQ(rt.size().y, 20 + 5 * 50 + 4 * 10 + 20);
  for (int i = 0; i < 5; ++i) {
    Rect r = Local(list.transform().GetChild(i)->gameObject());
    EXPECT_FLOAT_EQ(r.yMax(), -(20 + 60.0f * i)) << "row " << i;  // the pivot is the list's top
    EXPECT_FLOAT_EQ(r.height, 50);
    EXPECT_FLOAT_EQ(r.width, 380) << "children are stretched across the padding";
  }
}

TEST_F(LayoutTest, ARowSharesSpaceByFlexibleWidth) {
  GameObject& row = Add("Row", {0, 0}, {700, 100});
  auto& group = row.AddComponent<HorizontalLayoutGroup>();
  group.spacing = 10;
  // With forced expansion off, spare width is shared by the elements' own flexible values, so
  // "Fixed" gets none.
  group.childForceExpandWidth = false;
  Child(row, "Fixed", 100, 50);
  Child(row, "One", 100, 50, 1);
  Child(row, "Two", 100, 50, 2);
  LayoutRebuilder::RebuildAll();
  // 700 - 2 * 10 spacing - 300 preferred = 380 spare, split 1 : 2.
  EXPECT_FLOAT_EQ(Local(row.transform().GetChild(0)->gameObject()).width, 100);
  EXPECT_NEAR(Local(row.transform().GetChild(1)->gameObject()).width, 100 + 380.0f / 3, 1e-3f);
  EXPECT_NEAR(Local(row.transform().GetChild(2)->gameObject()).width, 100 + 760.0f / 3, 1e-3f);
  // The widths 100, 226.67 and 353.33 plus 20 of spacing fill 700, so the last child ends at the
  // row's right edge, 350 from its centre.
  EXPECT_NEAR(Local(row.transform().GetChild(2)->gameObject()).xMax(), 350, 1e-3f);
}

TEST_F(LayoutTest, AGridFillsRowsFromTheTopLeft) {
  GameObject& grid = Add("Grid", {0, 0}, {330, 400});
  auto& g = grid.AddComponent<GridLayoutGroup>();
  g.cellSize = {100, 80};
  g.spacing = {10, 10};
  g.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  g.constraintCount = 3;
  // Seven cells in three columns give rows of 3, 3 and 1. Cell 6 is in column 0 of row 2, with its
  // left at -165 and its top at 200 - 180 = 20.
  for (int i = 0; i < 7; ++i) UiFactory::CreateObject(grid.transform(), "Cell");
  LayoutRebuilder::RebuildAll();
  for (int i = 0; i < 7; ++i) {
    Rect r = Local(grid.transform().GetChild(i)->gameObject());
    EXPECT_FLOAT_EQ(r.xMin(), -165 + 110.0f * (i % 3)) << i;
    EXPECT_FLOAT_EQ(r.yMax(), 200 - 90.0f * (i / 3)) << i;
    EXPECT_EQ(r.size(), Vector2(100, 80));
  }
}

// No rebuild is requested here: app.Step() alone has to pick up the changes.
TEST_F(LayoutTest, TheRebuildNoticesWhatChanged) {
  GameObject& list = Add("List", {0, 0}, {400, 10});
  RectTransform::Of(list)->SetPivot({0.5f, 1});
  auto& group = list.AddComponent<VerticalLayoutGroup>();
  group.childForceExpandHeight = false;
  list.AddComponent<ContentSizeFitter>().verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  GameObject& a = Child(list, "A", 100, 50);
  GameObject& b = Child(list, "B", 100, 50);
  Text& label = UiFactory::CreateText(list.transform(), "Label", "一行", 32, TextAnchor::UpperLeft);
  app.Step();
  auto height = [&] { return RectTransform::Of(list)->size().y; };
  // Taken at font size 32 with the short text, so it only serves the cases that run before the
  // label is edited.
  const float oneLine = label.preferredHeight();
  ASSERT_FLOAT_EQ(height(), 100 + oneLine);

  struct Case {
    const char* what;
    std::function<void()> change;
    float expected;
  };
  // The cases run in order and build on each other: A stays at 80 after the first, so hiding B
  // leaves 80 + oneLine. A positive expected value is compared as a height; zero or a negative one
  // only asks that the height differs from before.
  const Case cases[] = {
      {"a layout element's preferred height", [&] { a.GetComponent<LayoutElement>()->preferredHeight = 80; }, 130 + oneLine},
      {"a child hidden", [&] { b.SetActive(false); }, 80 + oneLine},
      {"a child shown again", [&] { b.SetActive(true); }, 130 + oneLine},
      {"a text that wraps to two lines", [&] { label.SetText("很长的一行文字会在这里换成两行显示出来"); }, 0},
      {"a text's size", [&] { label.fontSize = 16; }, -1},
      {"ignoreLayout", [&] { b.GetComponent<LayoutElement>()->ignoreLayout = true; }, -2},
  };
  for (const Case& c : cases) {
    float before = height();
    c.change();
    app.Step();
    if (c.expected > 0) {
      EXPECT_NEAR(height(), c.expected, 0.01f) << c.what;
    } else {
      EXPECT_NE(height(), before) << c.what;
    }
  }
}

}  // namespace
}  // namespace engine::uitest
