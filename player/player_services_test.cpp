// The small services around the player: the cursor manager by input mode, the helmet overlay, the
// role look-up and the lobby role model.
#include <gtest/gtest.h>

#include "economy/log_capture.h"
#include "engine/core/prefab.h"
#include "engine/input/input.h"
#include "engine/testing/headless_app.h"
#include "match/game.h"
#include "player/helmet_mask_controller.h"
#include "player/mouse_cursor_manager.h"
#include "player/role_manager.h"
#include "ui/input_config_manager.h"

using engine::Cursor;
using engine::CursorLockMode;
using Mode = InputConfigManager::InputMode;

namespace {

// Each row gives the lock state expected after opening and after closing a UI. The touch row
// expects Locked both times, meaning the manager leaves the cursor as the test set it.
TEST(MouseCursorManagerTest, FreesAndLocksOnlyInMouseKeyboardMode) {
  struct Case {
    Mode mode;
    CursorLockMode afterOpen, afterClose;
  };
  for (const Case& k : {Case{Mode::MouseKeyboard, CursorLockMode::None, CursorLockMode::Locked},
                        Case{Mode::Touch, CursorLockMode::Locked, CursorLockMode::Locked}}) {
    SCOPED_TRACE(static_cast<int>(k.mode));
    engine::HeadlessApp app;
    app.scene().CreateObject("Cfg").AddComponent<InputConfigManager>(k.mode);
    auto& cursor = app.scene().CreateObject("Cursor").AddComponent<MouseCursorManager>();
    cursor.lockAtStart = false;
    app.Step();
    // Set by hand after the first step, so both modes begin locked and hidden whatever the
    // start-up did.
    Cursor::SetLockState(CursorLockMode::Locked);
    Cursor::SetVisible(false);
    MouseCursorManager::Instance->OnUIOpen();
    EXPECT_EQ(Cursor::lockState(), k.afterOpen);
    // Visibility follows from the lock state: a freed cursor (None) must be visible, a locked one
    // hidden.
    EXPECT_EQ(Cursor::visible(), k.afterOpen == CursorLockMode::None);
    MouseCursorManager::Instance->OnUIClose();
    EXPECT_EQ(Cursor::lockState(), k.afterClose);
    EXPECT_FALSE(Cursor::visible());
    MouseCursorManager::Instance->OnUIClose();  // nothing is counted: a close locks again
    EXPECT_EQ(Cursor::lockState(), CursorLockMode::Locked);
  }
}

TEST(MouseCursorManagerTest, AMatchHoldsTheCursorFromItsStart) {
  engine::HeadlessApp app;
  // Starts from a free cursor, so the lock found after the step has to come from the manager,
  // whose lockAtStart keeps its default here.
  Cursor::SetLockState(CursorLockMode::None);
  app.scene().CreateObject("Cfg").AddComponent<InputConfigManager>(Mode::MouseKeyboard);
  app.scene().CreateObject("Cursor").AddComponent<MouseCursorManager>();
  app.Step();
  EXPECT_EQ(Cursor::lockState(), CursorLockMode::Locked);
  EXPECT_FALSE(Cursor::visible());
}

TEST(HelmetMaskTest, OpenShowsHideHides) {
  engine::HeadlessApp app;
  HelmetMaskController::Open(0);  // no controller: nothing
  auto& go = app.scene().CreateObject("HelmetMask");
  auto& overlay = app.scene().CreateObject("Mask0", &go.transform());
  auto& helmet = go.AddComponent<HelmetMaskController>();
  helmet.masks = {overlay};
  app.Step();
  EXPECT_FALSE(overlay.activeSelf()) << "hidden from the start";
  HelmetMaskController::Open(0);
  EXPECT_TRUE(overlay.activeSelf());
  HelmetMaskController::Hide();
  EXPECT_FALSE(overlay.activeSelf());
  LogCapture log;
  // Index 5 is past the single mask: nothing is shown and exactly one log entry is written. The
  // capture begins just before, so earlier calls do not count.
  HelmetMaskController::Open(5);
  EXPECT_FALSE(overlay.activeSelf());
  EXPECT_EQ(log.entries().size(), 1u);
}

// The defaults give a role with no model and weapon scale 1, enough for look-ups by name.
std::shared_ptr<roleData> Role(const char* name, engine::Prefab ui = {}, float weaponSize = 1) {
  auto r = std::make_shared<roleData>();
  r->roleName = name;
  r->uiPrefab = std::move(ui);
  r->weaponSize = weaponSize;
  return r;
}

// The first look-up has to run before the Game object is created, since it checks the answer
// without one. Later a hit must return the very pointer stored in the list, while "sniper" misses
// "Sniper" by case and an empty name finds nothing.
TEST(RoleManagerTest, GetRoleDataMatchesTheNameExactly) {
  engine::HeadlessApp app;
  EXPECT_EQ(RoleManager::GetRoleData("突击兵"), nullptr) << "no match driver";
  auto& game = app.scene().CreateObject("Game").AddComponent<Game>();
  auto assault = Role("突击兵");
  game.roles.roleDatas = {Role("Sniper"), assault};
  EXPECT_EQ(RoleManager::GetRoleData("突击兵"), assault);
  EXPECT_EQ(RoleManager::GetRoleData("sniper"), nullptr);
  EXPECT_EQ(RoleManager::GetRoleData("医疗兵"), nullptr);
  EXPECT_EQ(RoleManager::GetRoleData(""), nullptr);
}

// A lobby body: a root with a nested left hand, or without one.
engine::Prefab Body(bool withHand) {
  // The flag is captured by value because the prefab is called long after Body has returned.
  // Without the hand the arm is still there, so the path Arm_L/Hand_L fails only at its last part.
  return [withHand](engine::Scene& scene, engine::Transform* parent) -> engine::GameObject& {
    auto& root = scene.CreateObject("Body", parent);
    auto& arm = scene.CreateObject("Arm_L", &root.transform());
    if (withHand) scene.CreateObject("Hand_L", &arm.transform());
    return root;
  };
}

engine::Prefab Rifle() {
  return [](engine::Scene& scene, engine::Transform* parent) -> engine::GameObject& {
    // The tests below search for this name, both by path and through the whole scene, so it must
    // change in all those places together.
    return scene.CreateObject("LobbyRifle", parent);
  };
}

// Loads a role with a hand, then one without, then an unknown one on the same stand, so each step
// depends on the model the step before left behind.
TEST(RoleUiTest, LoadRoleReplacesTheModelAndArmsItsLeftHand) {
  engine::HeadlessApp app;
  auto& lobby = app.scene().CreateObject("Lobby");
  auto& stand = app.scene().CreateObject("ModelStand");
  auto& ui = lobby.AddComponent<roleUi>();
  ui.modelRoot = stand;
  ui.lobbyWeapon = Rifle();
  ui.roleList.roleDatas = {Role("突击兵", Body(true), 1.5f), Role("侦察兵", Body(false))};

  ASSERT_TRUE(ui.LoadRole("突击兵"));
  engine::GameObject* first = ui.currentModel.get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->transform().parent(), &stand.transform());
  engine::Transform* weapon = first->transform().Find("Arm_L/Hand_L/LobbyRifle");
  ASSERT_NE(weapon, nullptr);
  // The rifle prefab sets no scale of its own, so 1.5 has to come from the role's weaponSize.
  EXPECT_FLOAT_EQ(weapon->localScale().x, 1.5f);

  LogCapture log;
  ASSERT_TRUE(ui.LoadRole("侦察兵"));
  // The children are counted only after a step, which gives the first model's removal a frame to
  // complete.
  app.Step();
  EXPECT_EQ(stand.transform().childCount(), 1) << "the old model is gone";
  EXPECT_EQ(ui.currentModel->transform().Find("Arm_L/Hand_L"), nullptr);
  // The search covers the whole scene, so it proves two things: the first rifle went with the body
  // it hung on, and the second body got none.
  EXPECT_EQ(app.scene().FindObject("LobbyRifle"), nullptr) << "no hand, no weapon";
  // The capture opened after the first load, so the single warning belongs to the body without a
  // hand.
  EXPECT_EQ(log.entries().size(), 1u);
  EXPECT_EQ(log.entries()[0].type, engine::LogType::Warning);

  EXPECT_FALSE(ui.LoadRole("未知"));
  EXPECT_NE(ui.currentModel.get(), nullptr) << "an unknown role keeps the model";
}

}  // namespace
