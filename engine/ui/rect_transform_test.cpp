// Rectangle placement: anchors, pivot, offsets and the canvas scaler at two screen sizes, nested
// stretching when a parent resizes, and positions written by other code.
#include "engine/ui/ui_test_support.h"

#include <cmath>

namespace engine::uitest {
namespace {

// The tolerance of 0.02 absorbs float rounding from the anchor and scale arithmetic, while an
// error of a tenth of a pixel still fails. The name in what tells which row of a table broke.
void ExpectRect(const Rect& got, const Rect& want, const char* what) {
  constexpr float kTol = 0.02f;
  EXPECT_NEAR(got.x, want.x, kTol) << what;
  EXPECT_NEAR(got.y, want.y, kTol) << what;
  EXPECT_NEAR(got.width, want.width, kTol) << what;
  EXPECT_NEAR(got.height, want.height, kTol) << what;
}

// One row holds the inputs of a rectangle directly under the canvas and the screen rectangle they
// must give. Screen y grows upwards, and x and y are the lower left corner. For the top-left row
// the pivot lands at (20, 1080 - 20) = (20, 1060), and since it is the rectangle's top, y is 1060
// - 80 = 980.
struct Placement {
  const char* name;
  Vector2 anchorMin, anchorMax, pivot, anchored, sizeDelta;
  Rect at1080p;  // screen rectangle on 1920 x 1080 (scale 1)
};

// At 1280 x 720 the scaler's factor is 2/3 and every rectangle scales about the screen origin.
const Placement kPlacements[] = {
    {"top-left corner", {0, 1}, {0, 1}, {0, 1}, {20, -20}, {300, 80}, {20, 980, 300, 80}},
    {"bottom-right corner", {1, 0}, {1, 0}, {1, 0}, {-40, 40}, {200, 100}, {1680, 40, 200, 100}},
    {"centre, offset", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {200, 100}, {960, 540, 200, 100}},
    {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {10, 10, 1900, 1060}},
    {"top bar, pivot at its top", {0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {-40, 100}, {20, 970, 1880, 100}},
    {"pivot off the rectangle", {0.5f, 0.5f}, {0.5f, 0.5f}, {2, -1}, {0, 0}, {100, 50}, {760, 590, 100, 50}},
};

class PlacementTest : public UiFixture {};

// All rectangles are created before the first check, so a sibling that disturbed another one's
// placement would show up as well.
TEST_F(PlacementTest, AnchorsAndPivotAtTwoScreenSizes) {
  std::vector<RectTransform*> rts;
  for (const Placement& p : kPlacements) {
    auto& rt = RectTransform::Ensure(UiFactory::CreateObject(canvas.transform(), p.name));
    rt.SetAnchors(p.anchorMin, p.anchorMax);
    rt.SetPivot(p.pivot);
    rt.SetSizeDelta(p.sizeDelta);
    rt.SetAnchoredPosition(p.anchored);
    rts.push_back(&rt);
  }
  // The last row has its pivot outside the rectangle: the pivot sits at the screen centre (960,
  // 540), so x is 960 - 2 * 100 = 760 and y is 540 + 1 * 50 = 590.
  for (size_t i = 0; i < rts.size(); ++i) ExpectRect(rts[i]->ScreenRect(), kPlacements[i].at1080p, kPlacements[i].name);

  // The same tree after the window shrinks: everything follows without being touched.
  Canvas::SetScreenSize({1280, 720});
  Canvas::ForceUpdateCanvases();
  EXPECT_NEAR(canvas.scaleFactor(), 2.0f / 3.0f, 1e-5f);
  // Offsets and sizes are in canvas units, so they shrink with the screen. The bottom-right row
  // goes from x 1680 to 1120 and from width 200 to 133.33, which still leaves its margin of 40
  // units (26.67 pixels) at the right.
  for (size_t i = 0; i < rts.size(); ++i) {
    const Rect& r = kPlacements[i].at1080p;
    const float k = 2.0f / 3.0f;
    ExpectRect(rts[i]->ScreenRect(), {r.x * k, r.y * k, r.width * k, r.height * k}, kPlacements[i].name);
  }
}

TEST(CanvasScaler, MatchBlendsWidthAndHeightInLogSpace) {
  struct Case {
    Vector2 screen;
    float match;
    float factor;
  };
  // The expected factors follow from a reference size of 1920 x 1080. A 2400 x 1080 screen gives
  // 2400 / 1920 = 1.25 by width and 1080 / 1080 = 1 by height, and match picks between them: 0 is
  // width, 1 is height. At 3840 x 2160 both ratios are 2, so the blend cannot change the result.
  const Case cases[] = {
      {{1920, 1080}, 0, 1},          {{3840, 2160}, 0.5f, 2},
      {{2400, 1080}, 0, 1.25f},      {{2400, 1080}, 1, 1},
      {{2400, 1080}, 0.5f, std::sqrt(1.25f)},  // geometric mean of the two
      {{1080, 1920}, 0, 0.5625f},    // a portrait phone matching width
  };
  CanvasScaler scaler;
  for (const Case& c : cases) {
    scaler.matchWidthOrHeight = c.match;
    EXPECT_NEAR(scaler.ComputeScaleFactor(c.screen), c.factor, 1e-4f) << c.screen.x << "x" << c.screen.y << " match " << c.match;
  }
}

class NestedRectTest : public UiFixture {};

// Changes only the panel and expects two levels below it to follow: a child stretched over the
// panel, and a grandchild pinned to the child's top right corner.
TEST_F(NestedRectTest, StretchedChildrenFollowAParentResize) {
  GameObject& panel = Add("Panel", {0, 0}, {800, 600});
  auto& inner = RectTransform::Ensure(UiFactory::CreateObject(panel.transform(), "Inner"));
  inner.Stretch();
  // With stretched anchors the offsets are margins: 10 left, 20 below, 30 right and 40 above. The
  // upper pair is negative because it points inwards from the top right anchor.
  inner.SetOffsetMin({10, 20});
  inner.SetOffsetMax({-30, -40});
  auto& corner = RectTransform::Ensure(UiFactory::CreateObject(inner.transform(), "Corner"));
  corner.SetAnchors({1, 1}, {1, 1});
  corner.SetPivot({1, 1});
  corner.SetSizeDelta({50, 50});

  // The 800 x 600 panel is centred on the 1920 x 1080 screen, so its lower left corner is (560,
  // 240). The margins leave 800 - 40 = 760 by 600 - 60 = 540.
  ExpectRect(inner.ScreenRect(), {560 + 10, 240 + 20, 760, 540}, "inner");
  ExpectRect(corner.ScreenRect(), {560 + 770 - 50, 240 + 560 - 50, 50, 50}, "corner");

  // The panel grows around its centred pivot, so its left edge moves from 560 to 460 while the
  // right one moves out by the same 100.
  RectTransform::Of(panel)->SetSizeDelta({1000, 600});
  ExpectRect(inner.ScreenRect(), {460 + 10, 240 + 20, 960, 540}, "inner after resize");
  ExpectRect(corner.ScreenRect(), {460 + 970 - 50, 240 + 560 - 50, 50, 50}, "corner after resize");
  // The margins are the stored input and must come through the resize unchanged; only the width
  // derived from them grows.
  EXPECT_EQ(inner.offsetMin(), Vector2(10, 20));
  EXPECT_EQ(inner.offsetMax(), Vector2(-30, -40));
}

// The anchored position has to stay in step with the transform in both directions: a written local
// position updates it, and a later layout change places the transform from it.
TEST_F(NestedRectTest, PositionsWrittenByOtherCodeBecomeTheAnchoredPosition) {
  GameObject& panel = Add("Panel", {0, 0}, {800, 600});
  GameObject& item = Add("Item", {0, 0}, {100, 100}, &panel.transform());
  auto& rt = *RectTransform::Of(item);
  rt.SetAnchors({0, 1}, {0, 1});
  EXPECT_EQ(rt.anchoredPosition(), Vector2(0, 0));

  // A drag that moves the transform directly.
  item.transform().SetLocalPosition({-300, 250, 0});
  // Local positions count from the panel's pivot at its centre, where the top left anchor is
  // (-400, 300). The difference is (-300 + 400, 250 - 300) = (100, -50).
  EXPECT_EQ(rt.anchoredPosition(), Vector2(100, -50));
  // Resizing the parent keeps that anchored position (the item stays by the top-left corner).
  RectTransform::Of(panel)->SetSizeDelta({1000, 800});
  EXPECT_EQ(rt.anchoredPosition(), Vector2(100, -50));
  // The panel now starts at (460, 140) and its top is at 940. The item's pivot is its centre, so
  // 50 comes off on each axis to reach its lower left corner: (510, 840).
  ExpectRect(rt.ScreenRect(), {460 + 100 - 50, 140 + 800 - 50 - 50, 100, 100}, "after parent resize");

  // Re-parenting that keeps the world position re-derives the anchored position.
  Vector3 world = item.transform().position();
  item.transform().SetParent(&canvas.transform(), /*worldPositionStays=*/true);
  EXPECT_NEAR(glm::length(item.transform().position() - world), 0, 1e-3f);
  // The new parent has a different size and origin, so an anchored position carried over as it was
  // would move the item on screen.
  ExpectRect(rt.ScreenRect(), {460 + 100 - 50, 140 + 800 - 50 - 50, 100, 100}, "after re-parenting");
}

TEST_F(NestedRectTest, InsetFromEachParentEdge) {
  GameObject& panel = Add("Panel", {0, 0}, {400, 300});
  struct Case {
    RectEdge edge;
    Rect screen;
  };
  // The 400 x 300 panel starts at (760, 390). Each case sets one axis to inset 10 and size 50; the
  // other axis keeps its size of 100 and stays centred, as in 390 + (300 - 100) / 2 = 490 for the
  // left edge.
  const Case cases[] = {
      {RectEdge::Left, {760 + 10, 390 + 100, 50, 100}},
      {RectEdge::Right, {760 + 400 - 10 - 50, 390 + 100, 50, 100}},
      {RectEdge::Top, {760 + 150, 390 + 300 - 10 - 50, 100, 50}},
      {RectEdge::Bottom, {760 + 150, 390 + 10, 100, 50}},
  };
  for (const Case& c : cases) {
    auto& rt = RectTransform::Ensure(UiFactory::CreateObject(panel.transform(), "Child"));
    rt.SetSizeDelta({100, 100});
    rt.SetInsetAndSizeFromParentEdge(c.edge, 10, 50);
    ExpectRect(rt.ScreenRect(), c.screen, "edge");
  }
}

// Scale must act around the pivot, and the conversion from screen to local coordinates must undo
// it.
TEST_F(NestedRectTest, ScaleAndScreenToLocalAgree) {
  GameObject& panel = Add("Panel", {200, 0}, {400, 300});
  panel.transform().SetLocalScale({2, 2, 1});
  auto& rt = *RectTransform::Of(panel);
  ExpectRect(rt.ScreenRect(), {1160 - 400, 540 - 300, 800, 600}, "scaled panel");
  Vector2 local;
  // The point lies (100, -50) pixels from the pivot, and dividing by the scale of 2 gives (50,
  // -25) in the panel's own units.
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, {1160 + 100, 540 - 50}, nullptr, local));
  EXPECT_NEAR(local.x, 50, 1e-3f);
  EXPECT_NEAR(local.y, -25, 1e-3f);
  // The scaled half width is 400 pixels, so 390 is inside and 410 is outside. Without the scale
  // the edge would be at 200 and the first check would fail.
  EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rt, {1160 + 390, 540}));
  EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rt, {1160 + 410, 540}));
}

}  // namespace
}  // namespace engine::uitest
