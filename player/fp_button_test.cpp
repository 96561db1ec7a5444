// The touch button through the UI's pointer events: press and release by pointer id, the keyboard
// adapter's pointer -1, drags, and every way a held button is let go (cancel, focus, pause,
// disabling, the layout editor).
#include "player/fp_button.h"

#include <functional>

#include <gtest/gtest.h>

#include "engine/render/render.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_factory.h"
#include "engine/ui/ui_system.h"
#include "engine/testing/headless_app.h"
#include "ui/button_layout_manager.h"

using engine::Vector2;

namespace {

// Puts a 200 by 200 pixel button in the middle of a 1920 by 1080 screen, so events sent at the
// centre reach it through the UI's own hit testing.
class ButtonTest : public ::testing::Test {
 public:
  ButtonTest() {
    engine::Screen::SetSize(1920, 1080);
    ui.Install(app.engine());
    ui.readInput = false;
    auto& canvas = engine::UiFactory::CreateCanvas(app.scene(), "HUD");
    auto& image = engine::UiFactory::CreateImage(canvas.transform(), "JumpButton");
    engine::UiFactory::Place(image.gameObject(), {0, 0}, {200, 200});  // the screen's centre
    button = &image.gameObject().AddComponent<FP_Button>();
    // The step lets Start run, which registers the pointer callbacks; an event sent earlier would
    // find no listener.
    app.Step();
  }
  engine::EventSystem& events() { return ui.eventSystem(); }

  const Vector2 centre{960, 540};
  engine::HeadlessApp app;
  engine::UiSystem ui;
  FP_Button* button = nullptr;
};

TEST_F(ButtonTest, ReleasedOnlyByThePointerThatPressed) {
  events().PointerDown(3, centre);
  EXPECT_TRUE(button->isPressed);
  EXPECT_TRUE(button->toggle);
  EXPECT_EQ(button->pointerId, 3);
  engine::PointerEventData other;
  other.pointerId = 5;
  // Called on the button directly, so the button's own id comparison (5 against the stored 3) is
  // what must reject it.
  button->PointerUp(other);
  EXPECT_TRUE(button->isPressed) << "another finger's release";
  EXPECT_EQ(button->pointerId, 3);
  events().PointerUp(3, centre);
  EXPECT_FALSE(button->isPressed);
  EXPECT_TRUE(button->toggle) << "the toggle stays until the next press";
  events().PointerDown(3, centre);
  events().PointerUp(3, centre);
  EXPECT_FALSE(button->toggle);
}

TEST_F(ButtonTest, DragFollowsThePointer) {
  events().PointerDown(2, centre);
  events().PointerMove(2, centre + Vector2(30, 0));
  events().PointerMove(2, centre + Vector2(60, 20));
  // The position is the last one reported, not a sum of the moves: (960, 540) + (60, 20) = (1020,
  // 560).
  EXPECT_EQ(button->pointerPosition, centre + Vector2(60, 20));
  EXPECT_TRUE(button->isPressed);
}

// Pointer id -1 is negative but still a real id: it differs from kNoPointer (-1000), so the press
// is stored and its release matches.
TEST_F(ButtonTest, KeyboardAdapterPointerMinusOne) {
  engine::PointerEventData e;
  e.pointerId = -1;
  button->PointerDown(e);
  EXPECT_TRUE(button->isPressed);
  EXPECT_EQ(button->pointerId, -1);
  button->PointerUp(e);
  EXPECT_FALSE(button->isPressed);
}

TEST_F(ButtonTest, AHeldButtonIsLetGo) {
  struct Case {
    const char* name;
    std::function<void(ButtonTest&)> event;
  };
  const Case cases[] = {
      {"pointer cancelled", [](ButtonTest& t) { t.events().PointerCancel(4); }},
      {"focus lost", [](ButtonTest& t) { t.app.scene().BroadcastApplicationFocus(false); }},
      {"application paused", [](ButtonTest& t) { t.app.scene().BroadcastApplicationPause(true); }},
      {"button disabled", [](ButtonTest& t) { t.button->SetEnabled(false); }},
      {"object hidden", [](ButtonTest& t) { t.button->gameObject().SetActive(false); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    events().PointerDown(4, centre);
    ASSERT_TRUE(button->isPressed);
    k.event(*this);
    EXPECT_FALSE(button->isPressed);
    // Lifts pointer 4 so the next case can press with the same id; the lines after it undo
    // whatever the case switched off.
    events().PointerUp(4, centre);
    button->SetEnabled(true);
    button->gameObject().SetActive(true);
    app.scene().BroadcastApplicationFocus(true);
    app.scene().BroadcastApplicationPause(false);
  }
}

TEST_F(ButtonTest, LayoutEditingSilencesTheButton) {
  // The manager is created after the button and still reaches it, because the button subscribed to
  // the static event and not to a manager object.
  auto& manager = app.scene().CreateObject("ButtonLayoutManager").AddComponent<ButtonLayoutManager>();
  events().PointerDown(6, centre);
  manager.SetEditMode(true);
  EXPECT_FALSE(button->isPressed) << "edit mode lets go";
  EXPECT_FALSE(button->Interactable);
  EXPECT_FALSE(button->enabled());
  // The first press left the toggle true; the calls below must not flip it.
  const bool toggle = button->toggle;
  engine::PointerEventData e;
  e.pointerId = 7;
  // Direct calls get past the disabled component and the event table, so only the edit mode check
  // inside each method can stop them.
  button->PointerDown(e);
  button->Drag(e);
  EXPECT_FALSE(button->isPressed);
  EXPECT_EQ(button->toggle, toggle);
  manager.SetEditMode(false);
  EXPECT_TRUE(button->Interactable);
  EXPECT_TRUE(button->enabled());
  button->PointerDown(e);
  EXPECT_TRUE(button->isPressed);
}

// This button subscribes after the mode change was sent, so only the check in its Start can
// silence it.
TEST_F(ButtonTest, AButtonMadeDuringEditingStartsSilenced) {
  auto& manager = app.scene().CreateObject("ButtonLayoutManager").AddComponent<ButtonLayoutManager>();
  manager.SetEditMode(true);
  auto& late = app.scene().CreateObject("Late").AddComponent<FP_Button>();
  app.Step();
  EXPECT_FALSE(late.Interactable);
  EXPECT_FALSE(late.enabled());
}

}  // namespace
