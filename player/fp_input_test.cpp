// The player's input: the bound keys (default, stored, invalid), the mode flag with and without an
// InputConfigManager, the touch buttons' requests and the layout editor's hold on everything.
#include "player/fp_input.h"

#include <functional>
#include <vector>

#include "engine/platform/prefs.h"
#include "player/player_test_fixture.h"
#include "ui/button_layout_manager.h"
#include "ui/input_config_manager.h"

using engine::KeyCode;
using playertest::PlayerFixture;

namespace {

// Config and MakeInput each put their component on a new object, so a test decides for itself
// whether a manager exists and which of the two comes first.
class InputTest : public PlayerFixture {
 protected:
  InputConfigManager& Config(InputConfigManager::InputMode mode = InputConfigManager::InputMode::MouseKeyboard) {
    auto& go = scene().CreateObject("InputConfigManager");
    return go.AddComponent<InputConfigManager>(mode);
  }
  FP_Input& MakeInput() {
    auto& go = scene().CreateObject("Input");
    return go.AddComponent<FP_Input>();
  }
  // The requests of one frame with `keys` held (and each tapped key pressed in it).
  FP_Input::Frame Hold(FP_Input& in, const std::vector<KeyCode>& keys) {
    for (KeyCode k : keys) input().PressKey(k);
    app.Step();
    // Copied by value: Read returns a reference to the input's own frame, which the next step
    // overwrites.
    FP_Input::Frame f = in.Read();
    for (KeyCode k : keys) input().ReleaseKey(k);
    // The second step lets the release through, so the next case starts with no key held or
    // freshly pressed.
    app.Step();
    return f;
  }
};

// The check gets the whole frame, so a case can also demand that a request is absent, as the jump
// case does with crouch.
struct KeyCase {
  const char* name;
  std::vector<KeyCode> keys;
  std::function<bool(const FP_Input::Frame&)> check;
};

// Shared by the tests with and without a manager, which holds the manager's defaults and the
// input's own to the same keys. W with D gives the axes (1, 1), length about 1.41, normalized to
// about (0.71, 0.71); Q with E gives a lean of 1 - 1 = 0. The mouse cases pass with a free cursor
// only while no CursorBinding exists.
const std::vector<KeyCase>& DefaultKeyCases() {
  static const std::vector<KeyCase> cases = {
      {"W 119 forward", {KeyCode::W}, [](auto& f) { return f.move.y == 1 && f.move.x == 0; }},
      {"S 115 back", {KeyCode::S}, [](auto& f) { return f.move.y == -1; }},
      {"A 97 left", {KeyCode::A}, [](auto& f) { return f.move.x == -1; }},
      {"D 100 right", {KeyCode::D}, [](auto& f) { return f.move.x == 1; }},
      {"W and S cancel", {KeyCode::W, KeyCode::S}, [](auto& f) { return f.move.y == 0; }},
      {"W and D stay within 1", {KeyCode::W, KeyCode::D},
       [](auto& f) { return std::abs(glm::length(f.move) - 1) < 1e-5f && f.move.x > 0; }},
      {"Space 32 jumps", {KeyCode::Space}, [](auto& f) { return f.jump && !f.crouch; }},
      {"Left Ctrl 306 crouches", {KeyCode::LeftControl}, [](auto& f) { return f.crouch; }},
      {"Left Shift 304 runs", {KeyCode::LeftShift}, [](auto& f) { return f.sprint; }},
      {"Q 113 leans left", {KeyCode::Q}, [](auto& f) { return f.lean == -1; }},
      {"E 101 leans right", {KeyCode::E}, [](auto& f) { return f.lean == 1; }},
      {"Q and E cancel", {KeyCode::Q, KeyCode::E}, [](auto& f) { return f.lean == 0; }},
      {"left mouse 323 fires", {KeyCode::Mouse0}, [](auto& f) { return f.fire && !f.aim; }},
      {"right mouse 324 aims", {KeyCode::Mouse1}, [](auto& f) { return f.aim && !f.fire; }},
      {"R reloads on press", {KeyCode::R}, [](auto& f) { return f.reload; }},
      {"nothing held", {}, [](auto& f) { return f.move == engine::Vector2(0) && !f.jump && !f.fire && f.lean == 0; }},
  };
  return cases;
}

TEST_F(InputTest, DefaultKeysDriveThePlayerWithAManager) {
  Config();
  FP_Input& in = MakeInput();
  // One input runs through the cases in turn, so a request that outlived its key would show up in
  // a later case.
  for (const KeyCase& k : DefaultKeyCases()) EXPECT_TRUE(k.check(Hold(in, k.keys))) << k.name;
}

TEST_F(InputTest, DefaultKeysDriveThePlayerWithoutAManager) {
  FP_Input& in = MakeInput();
  // A manager left in place would send this test down the same branch as the one above it, and the
  // input's own defaults would go unchecked.
  ASSERT_EQ(InputConfigManager::Instance, nullptr);
  for (const KeyCase& k : DefaultKeyCases()) EXPECT_TRUE(k.check(Hold(in, k.keys))) << k.name;
}

// Reload reads only the press edge, unlike jump, which also stays on while its key is held.
TEST_F(InputTest, ReloadIsOncePerPress) {
  FP_Input& in = MakeInput();
  input().PressKey(KeyCode::R);
  app.Step();
  EXPECT_TRUE(in.Read().reload);
  // The key is not released here: the new frame ends the press edge while R stays down.
  app.Step();
  EXPECT_FALSE(in.Read().reload) << "still held";
}

// 106 moves the jump to J and takes it away from Space. The invalid codes 99999 and -5 leave the
// jump on neither key; there is no fall back to Space.
TEST_F(InputTest, StoredJumpBinding) {
  struct Case {
    int stored;
    bool spaceJumps, jJumps;
  };
  const Case cases[] = {{106, false, true}, {99999, false, false}, {-5, false, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.stored);
    // Stored before the manager is created, and each case creates its own manager, so that the new
    // value is the one in use.
    engine::Prefs::SetInt("KeyCode_Jump", k.stored);
    auto& cfgObject = scene().CreateObject("InputConfigManager");
    cfgObject.AddComponent<InputConfigManager>();
    FP_Input& in = MakeInput();
    EXPECT_EQ(Hold(in, {KeyCode::Space}).jump, k.spaceJumps);
    EXPECT_EQ(Hold(in, {KeyCode::J}).jump, k.jJumps);
    // Both objects go before the next case, or the old manager could still be the instance that
    // supplies the keys; the step gives the removal a frame to happen.
    engine::Destroy(cfgObject);
    engine::Destroy(in.gameObject());
    app.Step();
  }
}

TEST_F(InputTest, TouchFlagFollowsTheManagerOrTheInputsOwn) {
  FP_Input& in = MakeInput();
  in.useMobileInput = true;
  EXPECT_TRUE(in.UseMobileInput()) << "no manager: the input's own flag";
  EXPECT_TRUE(FP_Input::UseMobileInputStatic);

  // The same input follows the manager without being created again, since UseMobileInput looks the
  // instance up on each call. Its own flag is still true here and no longer counts.
  InputConfigManager& cfg = Config();
  EXPECT_FALSE(in.UseMobileInput());
  EXPECT_FALSE(FP_Input::UseMobileInputStatic);
  cfg.SetInputMode(InputConfigManager::InputMode::Touch);
  EXPECT_TRUE(in.UseMobileInput());
  EXPECT_TRUE(FP_Input::UseMobileInputStatic);
  // No joystick or button is wired, so the touch path yields an empty frame, and a jump could only
  // come from the keyboard path.
  EXPECT_FALSE(Hold(in, {KeyCode::W, KeyCode::Space}).jump) << "the keyboard rests in touch mode";
}

// Awake itself refreshes the static flag, so it is right before the first step or Read.
TEST_F(InputTest, AFreshInputTakesTheModeAtCreation) {
  Config(InputConfigManager::InputMode::Touch);
  MakeInput();
  EXPECT_TRUE(FP_Input::UseMobileInputStatic);
}

TEST_F(InputTest, TouchButtonsGiveTheirRequests) {
  Config(InputConfigManager::InputMode::Touch);
  FP_Input& in = MakeInput();
  auto& pad = scene().CreateObject("Buttons");
  // Wires a new button into the input's slot and returns it, so the test can press the very button
  // that the input reads.
  auto button = [&](engine::Ref<FP_Button>& slot) {
    auto& b = scene().CreateObject("B", &pad.transform()).AddComponent<FP_Button>();
    slot = b;
    return &b;
  };
  FP_Button* jump = button(in.jumpButton);
  FP_Button* crouch = button(in.crouchButton);
  FP_Button* run = button(in.runButton);
  FP_Button* left = button(in.leanLeftButton);
  FP_Button* right = button(in.leanRightButton);
  FP_Button* fire = button(in.fireButton);
  FP_Button* aim = button(in.aimButton);
  FP_Button* reload = button(in.reloadButton);
  // This frame lets the input note the reload button's starting press count, against which the
  // later tap shows as a change.
  app.Step();
  engine::PointerEventData e;
  e.pointerId = 2;
  auto tap = [&](FP_Button* b) { b->PointerDown(e); b->PointerUp(e); };

  jump->PointerDown(e);
  fire->PointerDown(e);
  tap(crouch);
  tap(run);
  tap(left);
  tap(aim);
  // Pressed and lifted before the input reads again: the tap still counts because the press count
  // is compared, not the held state.
  tap(reload);
  app.Step();
  FP_Input::Frame f = in.Read();
  EXPECT_TRUE(f.jump && f.fire) << "held buttons";
  EXPECT_TRUE(f.crouch && f.sprint && f.aim) << "toggles stay on after release";
  // Only the left toggle is on: 0 - 1 = -1.
  EXPECT_EQ(f.lean, -1);
  EXPECT_TRUE(f.reload);

  jump->PointerUp(e);
  fire->PointerUp(e);
  // A second tap switches a toggle off. Crouch and left lean end here, and the right lean comes
  // on, so the lean becomes 1 - 0 = 1.
  tap(crouch);
  tap(left);
  tap(right);
  app.Step();
  f = in.Read();
  EXPECT_FALSE(f.jump || f.fire || f.crouch);
  EXPECT_TRUE(f.sprint);
  EXPECT_EQ(f.lean, 1);
  EXPECT_FALSE(f.reload) << "one press, one reload";
}

// Read clears the frame and returns before it looks at either kind of device, so keys and mouse
// buttons are dropped alike.
TEST_F(InputTest, LayoutEditingEmptiesEveryRequest) {
  auto& mgr = scene().CreateObject("ButtonLayoutManager").AddComponent<ButtonLayoutManager>();
  FP_Input& in = MakeInput();
  mgr.SetEditMode(true);
  const FP_Input::Frame f = Hold(in, {KeyCode::W, KeyCode::Space, KeyCode::Mouse0, KeyCode::Q});
  EXPECT_EQ(f.move, engine::Vector2(0));
  EXPECT_FALSE(f.jump || f.fire);
  EXPECT_EQ(f.lean, 0);
  mgr.SetEditMode(false);
  // The same input answers again as soon as editing ends; nothing has to be reset.
  EXPECT_TRUE(Hold(in, {KeyCode::Space}).jump);
}

}  // namespace
