// Editing a new built map as a person does: the scene opens in create mode on its laid ground, a
// side is picked and the player placed, the mouse turns the player's eye and its buttons edit
// where that eye looks, with the held cursor deciding which clicks are edits.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "app/match_scenes.h"
#include "app/pointer_test_support.h"
#include "economy/log_capture.h"
#include "engine/core/scene_manager.h"
#include "engine/input/input.h"
#include "engine/render/render.h"
#include "mapeditor/simple_voxel_ui.h"
#include "match/session/configuration.h"
#include "player/player.h"
#include "weapons/fp_weapon_controller.h"
#include "world/simple_voxel_system.h"

namespace app {
namespace {

using namespace engine;

class BuiltMapEdit : public ::testing::Test {
 protected:
  BuiltMapEdit() {
    auto& config = p.app.scene().CreateObject("configuration").AddComponent<configuration>();
    config.isPlayer = false;  // a new map without a name, edited
    SceneManager::LoadScene(kBuiltMapSceneIndex);
    p.app.Step();
    for (int i = 0; i < 600 && !Ready(); ++i) p.app.Step();
  }
  static bool Ready() {
    return SimpleVoxelSystem::Instance && SimpleVoxelUI::Instance && SimpleVoxelUI::Instance->isCreateMode &&
           SimpleVoxelSystem::Instance->GetVoxelCount() > 0;
  }
  // The cell of the ground's top (y = 1) the eye's forward ray enters within the edits' reach.
  static std::optional<Vector3Int> GroundCellInView(const Transform& eye) {
    const Vector3 from = eye.position(), forward = Vec3::Normalized(eye.forward());
    if (forward.y >= 0) return std::nullopt;
    const float t = (from.y - 1) / -forward.y;
    if (t > SimpleVoxelSystem::kEditReach) return std::nullopt;
    const Vector3 at = from + forward * t;
    return Vector3Int(static_cast<int>(std::floor(at.x)), 1, static_cast<int>(std::floor(at.z)));
  }
  void Click(int button) {
    p.app.input().PressMouse(button);
    p.app.Step();
    p.app.input().ReleaseMouse(button);
    p.app.Step();
  }

  LogCapture log;
  PointerApp p;
};

TEST_F(BuiltMapEdit, ClicksEditWhereThePlayersEyeLooks) {
  ASSERT_TRUE(Ready());
  SimpleVoxelSystem& world = *SimpleVoxelSystem::Instance;
  // The camera the world found at its start: the overview, switched off once the player is placed.
  GameObject* overview = world.mainCamera.get();
  ASSERT_NE(overview, nullptr);
  ASSERT_EQ(overview->name(), "OverviewCamera");
  // Building opens no match: no side to choose, the player placed, the cursor held.
  p.app.StepSeconds(2);
  EXPECT_EQ(p.ButtonLabelled("蓝队"), nullptr);
  ASSERT_TRUE(PointerApp::CursorHeld());
  ASSERT_TRUE(Player::instance && Player::instance->gameObject().activeInHierarchy());
  // Look down, a little at a time, until the eye meets the ground a few steps ahead.
  Camera* eye = nullptr;
  std::optional<Vector3Int> cell;
  for (int i = 0; i < 200 && !cell; ++i) {
    p.app.input().MoveMouseBy({0, -5});
    p.app.Step();
    eye = Camera::main();
    ASSERT_NE(eye, nullptr);
    if (eye->transform().forward().y < -0.4f) cell = GroundCellInView(eye->transform());
  }
  p.app.StepSeconds(0.5);
  ASSERT_NE(&eye->gameObject(), overview) << "the player's eye is the frame's camera once placed";
  cell = GroundCellInView(eye->transform());
  ASSERT_TRUE(cell) << "the eye looks at the ground within reach";
  ASSERT_FALSE(GroundCellInView(overview->transform()) == cell);
  const int voxels = world.GetVoxelCount();

  Click(0);
  EXPECT_EQ(world.GetVoxelData(*cell).materialIndex, world.currentMaterialIndex);
  EXPECT_EQ(world.GetVoxelCount(), voxels + 1);
  Click(1);  // the new voxel is the aimed one now
  EXPECT_FALSE(world.HasVoxel(*cell));
  EXPECT_EQ(world.GetVoxelCount(), voxels);

  // Escape frees the cursor: that click is the interface's, and the one holding the cursor again
  // edits nothing either.
  p.Tap(KeyCode::Escape);
  ASSERT_FALSE(PointerApp::CursorHeld());
  Click(0);
  EXPECT_TRUE(PointerApp::CursorHeld());
  EXPECT_EQ(world.GetVoxelCount(), voxels);
  Click(0);
  EXPECT_TRUE(world.HasVoxel(*cell));
  FP_WeaponController* weapons = FP_WeaponController::instance;
  ASSERT_TRUE(weapons && weapons->currentWeapon);
  EXPECT_EQ(weapons->currentWeapon->shotCount, 0) << "the clicks were edits, never shots";
  // The number keys pick materials here; the weapon in hand stays.
  const int tab = weapons->currentTabIndex;
  const int materialBefore = world.currentMaterialIndex;
  p.Tap(tab == 1 ? KeyCode::Alpha1 : KeyCode::Alpha2);
  p.app.StepSeconds(0.6);
  EXPECT_EQ(weapons->currentTabIndex, tab);
  EXPECT_NE(world.currentMaterialIndex, materialBefore);
  // Z takes the newest edit back; E picks the next material.
  p.Tap(KeyCode::Z);
  EXPECT_FALSE(world.HasVoxel(*cell));
  const int material = world.currentMaterialIndex;
  p.Tap(KeyCode::E);
  EXPECT_EQ(world.currentMaterialIndex, material + 1);
  for (const LogEntry& e : log.entries()) EXPECT_NE(e.type, LogType::Error) << e.message;
}

}  // namespace
}  // namespace app
