// The input mode and key bindings: first launch, stored values (good, odd and out of range), the
// once-per-run load, mode switches and the key axis.
#include "ui/input_config_manager.h"

#include <gtest/gtest.h>

#include "economy/log_capture.h"
#include "engine/platform/prefs.h"
#include "engine/testing/headless_app.h"

using engine::KeyCode;
using engine::Prefs;
using Mode = InputConfigManager::InputMode;

namespace {

class InputConfigTest : public ::testing::Test {
 protected:
  // AddComponent has already run Awake when it returns, so tests can read the loaded fields
  // without stepping the app.
  InputConfigManager& Create(Mode authored = Mode::MouseKeyboard) {
    return app.scene().CreateObject("InputConfig").AddComponent<InputConfigManager>(authored);
  }
  engine::HeadlessApp app;
};

TEST(InputConfigLoad, FirstLaunchUsesAuthoredModeAndDefaultsAndWritesNothing) {
  // Touch is tried too, because with MouseKeyboard alone a load that fell back to mode 0 would
  // pass unnoticed.
  for (Mode authored : {Mode::MouseKeyboard, Mode::Touch}) {
    // Built inside the loop so that each pass starts with its own app; a manager still holding
    // Instance would make the next one skip its load.
    engine::HeadlessApp fresh;
    auto& cfg = fresh.scene().CreateObject("c").AddComponent<InputConfigManager>(authored);
    EXPECT_EQ(cfg.CurrentMode, authored);
    EXPECT_TRUE(cfg.isLoaded);
    for (const auto& b : InputConfigManager::Bindings()) {
      EXPECT_EQ(cfg.*b.field, b.defaultKey) << b.name;
      EXPECT_FALSE(Prefs::HasKey(std::string("KeyCode_") + b.name)) << b.name;
    }
    EXPECT_FALSE(Prefs::HasKey("InputMode"));
  }
}

TEST(InputConfigLoad, DefaultsAreTheStoredNumbersInOrder) {
  // The numbers are written out instead of taken from KeyCode, so a renumbered enum, which would
  // change the meaning of bindings already stored, fails here.
  const std::pair<const char*, int> expected[] = {
      {"MoveForward", 119}, {"MoveBackward", 115}, {"MoveLeft", 97}, {"MoveRight", 100}, {"Jump", 32},
      {"Crouch", 306},      {"Sprint", 304},       {"Shoot", 323},   {"Aim", 324},       {"Reload", 114},
      {"SwitchWeapon", 9},  {"Slot1", 49},         {"Slot2", 50},    {"Slot3", 51},      {"Slot4", 52},
      {"PeekLeft", 113},    {"PeekRight", 101},    {"Inventory", 105}, {"Ping", 325}};
  const auto& table = InputConfigManager::Bindings();
  // This has to stop the test on a mismatch, since the loop below indexes `expected` by the
  // table's size and could run past its end.
  ASSERT_EQ(std::size(expected), table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_STREQ(table[i].name, expected[i].first);
    EXPECT_EQ(static_cast<int>(table[i].defaultKey), expected[i].second) << table[i].name;
  }
}

TEST(InputConfigLoad, StoredValuesLoadAsTheyStand) {
  struct Case {
    const char* what;
    int storedMode;  // -1: no "InputMode"
    int storedJump;  // -1: no "KeyCode_Jump"
    Mode mode;
    int jump;
  };
  const Case cases[] = {
      {"nothing stored", -1, -1, Mode::MouseKeyboard, 32},
      {"touch and J", 1, 106, Mode::Touch, 106},
      {"no valid key: kept, never fires", 0, 99999, Mode::MouseKeyboard, 99999},
      {"unknown mode keeps the authored one", 7, -1, Mode::MouseKeyboard, 32},
  };
  for (const Case& c : cases) {
    engine::HeadlessApp fresh;
    // Values go into the store before the component is added, because Awake reads them at once. A
    // -1 leaves the entry absent, which tests the fallback and not a stored -1.
    if (c.storedMode >= 0) Prefs::SetInt("InputMode", c.storedMode);
    if (c.storedJump >= 0) Prefs::SetInt("KeyCode_Jump", c.storedJump);
    auto& cfg = fresh.scene().CreateObject("c").AddComponent<InputConfigManager>();
    EXPECT_EQ(cfg.CurrentMode, c.mode) << c.what;
    EXPECT_EQ(static_cast<int>(cfg.Jump), c.jump) << c.what;
    // No case stores a key for Crouch, so a stored Jump must leave it at its default.
    EXPECT_EQ(cfg.Crouch, KeyCode::LeftControl) << c.what;
  }
}

TEST_F(InputConfigTest, LoadsOncePerRunAndLogsTheMode) {
  // The capture has to exist before Create, as the load message is logged inside it.
  LogCapture log;
  auto& cfg = Create();
  EXPECT_TRUE(log.Has("键位配置已加载, 当前模式: MouseKeyboard"));
  // Both values change in the store after Awake has loaded. The second LoadConfig stops at
  // isLoaded, so Jump stays Space and the mode stays MouseKeyboard.
  Prefs::SetInt("KeyCode_Jump", 106);
  Prefs::SetInt("InputMode", 1);
  cfg.LoadConfig();
  EXPECT_EQ(cfg.Jump, KeyCode::Space);
  EXPECT_EQ(cfg.CurrentMode, Mode::MouseKeyboard);
  EXPECT_EQ(log.Count("键位配置已加载"), 1);
}

TEST_F(InputConfigTest, SetInputModeWritesAndRaisesOnlyOnAChange) {
  auto& cfg = Create();
  std::vector<Mode> raised;
  auto token = cfg.OnInputModeChanged.Subscribe([&](Mode m) { raised.push_back(m); });
  // Started after Create so that the load message is not captured; zero entries then shows that
  // the repeated mode logged nothing.
  LogCapture log;
  cfg.SetInputMode(Mode::MouseKeyboard);
  EXPECT_TRUE(raised.empty());
  EXPECT_FALSE(Prefs::HasKey("InputMode"));
  EXPECT_EQ(log.entries().size(), 0u);

  cfg.SetInputMode(Mode::Touch);
  EXPECT_EQ(raised, std::vector<Mode>{Mode::Touch});
  // The fallback of -1 is no valid mode, so a 1 here can come only from the stored entry.
  EXPECT_EQ(Prefs::GetInt("InputMode", -1), 1);
  EXPECT_TRUE(cfg.IsTouchMode());
  EXPECT_FALSE(cfg.IsMouseKeyboardMode());
  EXPECT_TRUE(log.Has("输入模式已切换为: Touch"));
  for (const auto& b : InputConfigManager::Bindings())  // only the mode is written
    EXPECT_FALSE(Prefs::HasKey(std::string("KeyCode_") + b.name));
}

TEST_F(InputConfigTest, KeyAxisIsZeroWithBothOrNeither) {
  struct Case {
    bool pos, neg;
    float axis;
  };
  // The four cases are the full truth table of two keys; the both-held case is the one a plain
  // if/else on the positive key would get wrong.
  for (const Case& c : {Case{true, false, 1}, Case{false, true, -1}, Case{true, true, 0}, Case{false, false, 0}}) {
    if (c.pos) app.input().PressKey(KeyCode::D);
    if (c.neg) app.input().PressKey(KeyCode::A);
    app.Step();
    EXPECT_EQ(InputConfigManager::GetKeyAxis(KeyCode::D, KeyCode::A), c.axis) << c.pos << c.neg;
    app.input().ReleaseKey(KeyCode::D);
    app.input().ReleaseKey(KeyCode::A);
    // Stepping after the releases lets the next case start with neither key held.
    app.Step();
  }
  // A key code outside the engine's numbering is never held and fails nothing.
  EXPECT_EQ(InputConfigManager::GetKeyAxis(static_cast<KeyCode>(99999), KeyCode::A), 0);
}

}  // namespace
