// Scroll views: content size from the layout, inertia after a flick, clamping and the elastic
// spring back at the ends, the wheel, and normalized positions.
#include "engine/ui/ui_test_support.h"

namespace engine::uitest {
namespace {

class ScrollRectTest : public UiFixture {
 public:
  // Twenty rows of 100 make 2000 units in a view of 500, so 1500 are hidden. The step runs one
  // frame, which lets the layout settle and gives the view its previous values before a test
  // starts.
  void SetUp() override {
    view = &UiFactory::CreateScrollView(canvas.transform(), "View", true, 0);
    UiFactory::Place(view->gameObject(), {0, 0}, {400, 500});
    for (int i = 0; i < 20; ++i)
      UiFactory::CreateButton(view->content->transform(), "Row", "行").gameObject().AddComponent<LayoutElement>().preferredHeight = 100;
    app.Step();
  }
  // Zero at the top of the list and 1500 at its end; it grows as the content moves up.
  float Y() { return view->content->anchoredPosition().y; }
  // A finger moving up `pixels` over `frames` frames.
  void Flick(float pixels, int frames) {
    Vector2 p = driver.ScreenCenter(view->gameObject());
    events().PointerDown(0, p);
    // Each position is counted from the start point, and a frame runs after each move so that
    // LateUpdate can measure the speed. No frame runs between the last move and the release.
    for (int i = 1; i <= frames; ++i) {
      events().PointerMove(0, p + Vector2(0, pixels * i / frames));
      app.Step();
    }
    events().PointerUp(0, p + Vector2(0, pixels));
  }
  ScrollRect* view = nullptr;
};

TEST_F(ScrollRectTest, ContentSizeComesFromTheLayout) {
  EXPECT_FLOAT_EQ(view->content->size().y, 2000);
  EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 1) << "starts at the top";
  view->SetVerticalNormalizedPosition(0);
  EXPECT_FLOAT_EQ(Y(), 1500);
  view->SetVerticalNormalizedPosition(0.5f);
  EXPECT_FLOAT_EQ(Y(), 750);
}

TEST_F(ScrollRectTest, AFlickCarriesOnAndSlowsDown) {
  view->movementType = ScrollRect::MovementType::Clamped;
  Flick(300, 6);
  float released = Y();
  // The first move of 300 / 6 = 50 pixels only starts the drag, so the content follows the
  // remaining 250.
  EXPECT_NEAR(released, 250, 1) << "the content follows the finger from where the drag began";
  app.Step();
  float speed1 = Y() - released;
  app.StepSeconds(0.5);
  float later = Y();
  app.Step();
  float speed2 = Y() - later;
  EXPECT_GT(speed1, 0) << "inertia keeps it moving";
  EXPECT_LT(speed2, speed1) << "and it decelerates";
  // 0.135 to the fifth power is about 0.00004, so even a speed of thousands drops below the stop
  // limit of 1 and is set to exactly zero.
  app.StepSeconds(5);
  EXPECT_FLOAT_EQ(view->velocity().y, 0);
  EXPECT_LE(Y(), 1500);
}

TEST_F(ScrollRectTest, ClampedAndElasticEnds) {
  struct Case {
    ScrollRect::MovementType type;
    float pull;  // finger movement downwards from the top
  };
  for (Case c : {Case{ScrollRect::MovementType::Clamped, -300}, Case{ScrollRect::MovementType::Elastic, -300}}) {
    view->movementType = c.type;
    // Both cases start at rest at the top, so nothing is left over from the one before.
    view->SetVerticalNormalizedPosition(1);
    view->StopMovement();
    Vector2 p = driver.ScreenCenter(view->gameObject());
    events().PointerDown(0, p);
    events().PointerMove(0, p + Vector2(0, c.pull * 0.5f));
    events().PointerMove(0, p + Vector2(0, c.pull));
    // Read without running a frame: the drag handler places the content itself, and the spring has
    // not acted yet.
    float pulled = Y();
    events().PointerUp(0, p + Vector2(0, c.pull));
    if (c.type == ScrollRect::MovementType::Clamped) {
      EXPECT_FLOAT_EQ(pulled, 0) << "clamped never leaves its bounds";
    } else {
      EXPECT_LT(pulled, 0) << "elastic stretches past the top";
      EXPECT_GT(pulled, c.pull) << "but less than the finger moved";
      app.StepSeconds(1.5);
      EXPECT_NEAR(Y(), 0, 0.5f) << "and springs back";
    }
  }
}

TEST_F(ScrollRectTest, TheWheelScrollsAndStopsAtTheEnd) {
  view->movementType = ScrollRect::MovementType::Clamped;
  Vector2 p = driver.ScreenCenter(view->gameObject());
  events().Scroll(p, {0, -2});  // two steps towards the user: further down the list
  EXPECT_FLOAT_EQ(Y(), 2 * view->scrollSensitivity);
  // 100 times 60 units is far more than the 1500 available, so the position must stop exactly at
  // the end.
  for (int i = 0; i < 100; ++i) events().Scroll(p, {0, -2});
  EXPECT_FLOAT_EQ(Y(), 1500);
  std::vector<Vector2> seen;
  view->onValueChanged.AddListener([&seen](Vector2 v) { seen.push_back(v); });
  events().Scroll(p, {0, 1});
  app.Step();
  // No frame ran during the earlier wheel steps, so they and the last one arrive as a single
  // change. One step back from the end leaves 1470, and 1 - 1470 / 1500 = 0.02.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NEAR(seen[0].y, 1 - (1500 - view->scrollSensitivity) / 1500, 1e-4f);
}

}  // namespace
}  // namespace engine::uitest
