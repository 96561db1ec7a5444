// Shared by the player tests: a headless app with a physics world of its own, the class-level
// flags of the HUD, the match and the look put back, a floor, boxes, and a player made by the
// builder. Frames are stepped by the test (60 per second unless a test asks otherwise).
#pragma once

#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_components.h"
#include "engine/testing/headless_app.h"
#include "match/game.h"
#include "player/fp_camera_look.h"
#include "player/fp_controller.h"
#include "player/fp_input.h"
#include "player/observer_controller.h"
#include "player/player.h"
#include "player/player_builder.h"
#include "ui/ui_control.h"

namespace playertest {

// A silent clip long enough that every voice it starts is still playing when a test counts them.
inline engine::AudioClipPtr LongClip(const char* name) {
  return engine::AudioClip::FromSamples(name, std::vector<int16_t>(8000 * 10), 1, 8000);
}

// Resets the class-level state every test relies on; first member of a fixture.
struct CleanStatics {
  CleanStatics() {
    UiControl::Stop = false;
    UiControl::xReverse = UiControl::yReverse = false;
    UiControl::peekEnabled = true;
    UiControl::autoLook = false;
    UiControl::cameraShake = true;
    Game::Stop = Game::toolStop = false;
    FP_CameraLook::gyroType = 0;
    FP_CameraLook::gyroEnabled = false;
    FP_Input::UseMobileInputStatic = FP_Input::isObserverMode = false;
    ObserverController::isObserving = false;
    Player::ClearScores();
    engine::Input::ResetInputAxes();
    engine::Cursor::SetLockState(engine::CursorLockMode::None);
  }
};

class PlayerFixture : public ::testing::Test {
 protected:
  explicit PlayerFixture(double frameSeconds = 1.0 / 60.0) : app(frameSeconds) {
    engine::PhysicsWorld::SetCurrent(&world);
    engine::PhysicsWorld::Install(app.engine());
    app.input().SetGyro(false, engine::Quat::identity);
  }
  ~PlayerFixture() override {
    app.engine().Shutdown();
    engine::PhysicsWorld::SetCurrent(nullptr);
  }

  engine::Scene& scene() { return app.scene(); }
  engine::ScriptedInput& input() { return app.input(); }

  engine::GameObject& Box(const char* name, engine::Vector3 center, engine::Vector3 size) {
    auto& go = scene().CreateObject(name);
    go.transform().SetPosition(center);
    go.AddComponent<engine::BoxCollider>().SetSize(size);
    return go;
  }
  engine::GameObject& Floor() { return Box("Floor", {0, -0.5f, 0}, {80, 1, 80}); }

  // A player standing on the floor at `feet`, facing +Z, settled for a few frames.
  PlayerRig Spawn(engine::Vector3 feet = {0, 0.02f, 0}) {
    PlayerRig rig = CreatePlayer(scene(), feet);
    app.Step(5);
    return rig;
  }

  engine::Vector3 Feet(const PlayerRig& rig) const { return rig.body->transform().position(); }
  static float Flat(engine::Vector3 v) { return glm::length(engine::Vector3(v.x, 0, v.z)); }

  // Horizontal speed measured over `seconds` of frames after `settle` seconds.
  float MeasureSpeed(const PlayerRig& rig, double settle, double seconds) {
    app.StepSeconds(settle);
    const engine::Vector3 a = Feet(rig);
    app.StepSeconds(seconds);
    return Flat(Feet(rig) - a) / static_cast<float>(seconds);
  }

  CleanStatics clean;
  engine::PhysicsWorld world;  // outlives the app's engine
  engine::HeadlessApp app;
};

}  // namespace playertest
