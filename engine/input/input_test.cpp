/*
 * Drives the input layer one frame at a time and checks what the static Input queries report.
 * Tests queue events on a scripted backend or, in the second fixture, push them into SDL's own
 * queue. app.Step() then runs the backend as an engine system, and the assertions read that
 * frame's result. Whatever is queued between two steps counts as one frame's input, so edges,
 * deltas and typed text have to be read before the next step.
 */
#include "engine/input/input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/testing/headless_app.h"

namespace engine {
namespace {

// Members are destroyed in reverse order, so input goes before app. The destructor body runs while
// both are still alive, which lets it unhook the system from the engine first.
class InputTest : public ::testing::Test {
 protected:
  InputTest() { app.engine().AddSystem(&input, kInputSystemOrder); }
  ~InputTest() override { app.engine().RemoveSystem(&input); input.Shutdown(); }
  HeadlessApp app{1.0 / 60.0, WithPresentation::No};
  ScriptedInput input;
};

// One row of the key table: an action taken before the step, then the three answers expected after
// it.
struct KeyFrame {
  const char* script;  // what the test does before the frame: "p" press, "r" release, "t" tap, "" none
  bool held, down, up;
};

TEST_F(InputTest, KeyEdgesLastExactlyOneFrame) {
  const std::vector<KeyFrame> frames = {
      {"p", true, true, false},    // pressed: down edge
      {"", true, false, false},    // still held: no edge
      {"p", true, false, false},   // a repeated press while held is no new edge
      {"r", false, false, true},   // released: up edge
      {"", false, false, false},   // released: nothing
      {"t", false, true, true},    // down and up inside one frame: both edges, not held
      {"", false, false, false},
  };
  for (size_t i = 0; i < frames.size(); ++i) {
    std::string s = frames[i].script;
    if (s == "p") input.PressKey(KeyCode::LeftShift);
    if (s == "r") input.ReleaseKey(KeyCode::LeftShift);
    if (s == "t") input.TapKey(KeyCode::LeftShift);
    // The action above is only queued; the step turns it into the frame the row describes.
    app.Step();
    SCOPED_TRACE("frame " + std::to_string(i));
    EXPECT_EQ(Input::GetKey(KeyCode::LeftShift), frames[i].held);
    EXPECT_EQ(Input::GetKeyDown(KeyCode::LeftShift), frames[i].down);
    EXPECT_EQ(Input::GetKeyUp(KeyCode::LeftShift), frames[i].up);
    EXPECT_FALSE(Input::GetKey(KeyCode::RightShift));  // its neighbour code stays untouched
  }
}

// These numbers are written into stored bindings, so renumbering the enum would silently change
// what a saved binding means.
TEST_F(InputTest, KeyCodesUseTheStoredBindingNumbers) {
  EXPECT_EQ(static_cast<int>(KeyCode::Space), 32);
  EXPECT_EQ(static_cast<int>(KeyCode::Tab), 9);
  EXPECT_EQ(static_cast<int>(KeyCode::LeftShift), 304);
  EXPECT_EQ(static_cast<int>(KeyCode::LeftControl), 306);
  EXPECT_EQ(static_cast<int>(KeyCode::UpArrow), 273);
  EXPECT_EQ(static_cast<int>(KeyCode::LeftArrow), 276);
  EXPECT_EQ(static_cast<int>(KeyCode::F12), 293);
  EXPECT_EQ(static_cast<int>(KeyCode::Mouse2), 325);
  EXPECT_EQ(static_cast<int>(KeyCode::W), 'w');
  EXPECT_EQ(static_cast<int>(KeyCode::Alpha7), '7');
  // Mouse buttons share the key table: one press of button 1 answers both the button query and the
  // key query for Mouse1.
  input.PressMouse(1);
  app.Step();
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  EXPECT_TRUE(Input::GetKey(KeyCode::Mouse1));
  EXPECT_FALSE(Input::GetKey(static_cast<KeyCode>(100000)));  // out of range reads as not held
}

// GetTouch takes a position in the frame's list, not a finger id. The two agree at first and part
// once finger 0 is gone.
TEST_F(InputTest, TouchIdsSurviveMovesAndOtherFingersLifting) {
  input.TouchDown(0, {10, 10});
  input.TouchDown(1, {200, 50});
  app.Step();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);

  // One finger moves while the other lifts in the same frame. The lifted one stays listed for that
  // frame so its Ended phase can be seen.
  input.TouchMove(1, {210, 60});
  input.TouchUp(0);
  app.Step();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Moved);
  // The delta is measured from the previous position: (210, 60) - (200, 50) = (10, 10).
  EXPECT_EQ(Input::GetTouch(1).deltaPosition, Vector2(10, 10));

  app.Step();
  ASSERT_EQ(Input::touchCount(), 1);  // the ended finger is gone, the other keeps its id
  EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  EXPECT_EQ(Input::GetTouch(0).position, Vector2(210, 60));
}

// Both phases of a fast tap must be seen, so they are spread over two frames: the touch count runs
// 1, 1, 0.
TEST_F(InputTest, ATapInsideOneFrameReportsBeganThenEnded) {
  input.TouchDown(3, {5, 5});
  input.TouchUp(3);
  app.Step();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  app.Step();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  app.Step();
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, MouseStandsInForOneTouchWhenAsked) {
  Input::SetSimulateMouseWithTouches(true);
  input.MoveMouse({40, 30});
  input.PressMouse(0);
  app.Step();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, kMouseTouchFingerId);
  input.MoveMouse({50, 30});
  app.Step();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  input.ReleaseMouse(0);
  app.Step();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  // The switch is set through a static call and not on the fixture, so the test puts it back
  // itself.
  Input::SetSimulateMouseWithTouches(false);
}

TEST_F(InputTest, LookDeltasAndScrollAreOneFrameOnly) {
  // The absolute move gets a frame of its own, so that the next frame's axes hold nothing but the
  // relative move.
  input.MoveMouse({100, 100});
  app.Step();
  input.MoveMouseBy({4, -2});
  input.Scroll({0, 1});
  app.Step();
  // Look axes and the wheel are scaled by 0.1: 4 becomes 0.4, -2 becomes -0.2 and one wheel step
  // becomes 0.1.
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0.4f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -0.2f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.1f);
  EXPECT_EQ(Input::mousePosition(), Vector3(100, 100, 0));  // a locked-cursor delta moves no position
  app.Step();
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0.0f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.0f);
}

TEST_F(InputTest, TextAndCompositionReachInputFields) {
  Input::StartTextInput();
  EXPECT_TRUE(input.textInputActive());
  input.Compose("ni", 2);
  app.Step();
  EXPECT_EQ(Input::compositionString(), "ni");
  // An input method commits this way: the composition is emptied and the finished text arrives in
  // the same frame.
  input.Compose("", 0);
  input.TypeText("你");
  app.Step();
  EXPECT_EQ(Input::inputString(), "你");
  EXPECT_EQ(Input::compositionString(), "");
  app.Step();
  EXPECT_EQ(Input::inputString(), "");
  Input::StopTextInput();
  EXPECT_FALSE(input.textInputActive());
}

TEST_F(InputTest, GyroIsAbsentUntilScriptedAndCannotBeEnabledWithoutOne) {
  // No gyro has been scripted yet, so the request to enable one has to be refused.
  Input::SetGyroEnabled(true);
  EXPECT_FALSE(Input::gyro().enabled);
  Quaternion q = Quat::Euler(0, 90, 0);
  input.SetGyro(true, q);
  app.Step();
  Input::SetGyroEnabled(true);
  EXPECT_TRUE(Input::gyro().enabled);
  // Compared by the angle between the rotations with a small tolerance, not component by
  // component.
  EXPECT_NEAR(Quat::Angle(Input::gyro().attitude, q), 0.0f, 1e-3f);
  // Takes the scripted gyro away again and steps once so the change is applied.
  input.SetGyro(false, Quat::identity);
  app.Step();
}

// The SDL backend, fed by events pushed into SDL's own queue (no window or GPU needed).
class SdlInputTest : public ::testing::Test {
 protected:
  // Without SDL video the test is skipped and backend stays null. The height callback returns 100,
  // which makes the y flip easy to check by hand.
  void SetUp() override {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) GTEST_SKIP() << "no SDL video: " << SDL_GetError();
    backend = CreateSdlInput([this](const WindowEvent& e) { windowEvents.push_back(e.kind); }, [] { return 100; });
    app.engine().AddSystem(backend.get(), kInputSystemOrder);
  }
  void TearDown() override {
    // TearDown runs after a skipped SetUp too; a null backend means SDL was not started here, so
    // there is nothing to undo.
    if (!backend) return;
    app.engine().RemoveSystem(backend.get());
    backend->Shutdown();
    // The backend holds a callback that captures this fixture, so it is destroyed before the
    // fixture's members are.
    backend.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
  static void Push(SDL_Event e) { SDL_PushEvent(&e); }
  // The zeroed event leaves repeat at 0; the backend drops key events whose repeat is set.
  static void Key(SDL_Keycode k, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = k;
    Push(e);
  }
  // Coordinates are fractions of the window, 0 to 1. windowID stays 0, so the backend falls back
  // to the focused window for the width.
  static void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    Push(e);
  }

  HeadlessApp app{1.0 / 60.0, WithPresentation::No};
  std::unique_ptr<InputBackend> backend;
  std::vector<WindowEvent::Kind> windowEvents;
};

TEST_F(SdlInputTest, SdlKeysArriveInTheGameNumbering) {
  struct Case {
    SDL_Keycode sdl;
    KeyCode game;
  };
  const std::vector<Case> cases = {{SDLK_LSHIFT, KeyCode::LeftShift}, {SDLK_RCTRL, KeyCode::RightControl},
                                   {SDLK_UP, KeyCode::UpArrow},       {SDLK_LEFT, KeyCode::LeftArrow},
                                   {SDLK_F12, KeyCode::F12},          {SDLK_a, KeyCode::A},
                                   {SDLK_5, KeyCode::Alpha5},         {SDLK_SPACE, KeyCode::Space},
                                   {SDLK_ESCAPE, KeyCode::Escape},    {SDLK_KP_7, KeyCode::Keypad7}};
  // Press and release get separate frames, so each edge is checked alone.
  for (const Case& c : cases) {
    Key(c.sdl, true);
    app.Step();
    EXPECT_TRUE(Input::GetKeyDown(c.game)) << static_cast<int>(c.game);
    Key(c.sdl, false);
    app.Step();
    EXPECT_TRUE(Input::GetKeyUp(c.game)) << static_cast<int>(c.game);
  }
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
  app.Step();
  EXPECT_EQ(windowEvents, std::vector<WindowEvent::Kind>{WindowEvent::Kind::Quit});
}

TEST_F(SdlInputTest, SdlFingersGetSmallIdsThatSurviveOthersLifting) {
  Finger(SDL_FINGERDOWN, 7000000001, 0.1f, 0.9f);
  Finger(SDL_FINGERDOWN, 7000000002, 0.5f, 0.5f);
  app.Step();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
  // With a height of 100, (1 - 0.9) * 100 = 10.
  EXPECT_NEAR(Input::GetTouch(0).position.y, 10, 1e-3f);  // SDL's top-left turned bottom-left
  Finger(SDL_FINGERUP, 7000000001, 0.1f, 0.9f);
  Finger(SDL_FINGERMOTION, 7000000002, 0.5f, 0.4f);
  // The first step still lists the lifted finger as Ended; the second drops it and leaves one
  // touch.
  app.Step();
  app.Step();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
  Finger(SDL_FINGERDOWN, 7000000003, 0.2f, 0.2f);  // the freed id is reused
  app.Step();
  ASSERT_EQ(Input::touchCount(), 2);
  // Id 0 now sits at index 1: the new finger joins the end of the list although its id is the
  // lower one.
  EXPECT_EQ(Input::GetTouch(1).fingerId, 0);
}

}  // namespace
}  // namespace engine
