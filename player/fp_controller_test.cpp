// The movement controller: the speed model, control and its locks, the movement state machine on
// a small course (flat floor, 0.25 m step, 1 m block, slope, 1.2 m tunnel) and observer flight.
#include "player/fp_controller.h"

#include <functional>

#include "economy/log_capture.h"
#include "economy/role_data.h"
#include "player/player_test_fixture.h"
#include "ui/sound_bank.h"

using engine::KeyCode;
using engine::Vector3;
using playertest::PlayerFixture;
namespace ps = player_settings;

namespace {

constexpr float kSkin = 0.1f;  // the capsule rests its skin width above what it stands on

class ControllerTest : public PlayerFixture {
 protected:
  void SetUp() override {
    Floor();
    rig = Spawn();
    c = rig.controller;
  }
  // Compares with the authored start speeds, not with earlier results, so a factor that was
  // applied twice or not taken back shows.
  void ExpectSpeeds(float factor, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(c->walkSpeed, c->walk * factor, 1e-4f);
    EXPECT_NEAR(c->runSpeed, c->run * factor, 1e-4f);
    EXPECT_NEAR(c->crouchSpeed, c->crouch * factor, 1e-4f);
  }
  PlayerRig rig;
  FP_Controller* c = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Speed model

TEST_F(ControllerTest, SpeedFactorsCompose) {
  const float ow = ps::kOverweightFactor;
  struct Case {
    const char* name;
    std::function<void(FP_Controller&)> steps;
    float factor;
  };
  // The boost and the weapon compose to 1.1 x 0.9 = 0.99, where a switch that dropped the boost
  // would leave 0.9. Setting overweight twice must give the factor once, not its square.
  const Case cases[] = {
      {"weapon factor", [](FP_Controller& f) { f.SetSpeed(0.9f); }, 0.9f},
      {"boost survives a weapon switch",
       [](FP_Controller& f) { f.ApplyAdrenalineBoost(0.1f); f.SetSpeed(0.9f); }, 0.9f * 1.1f},
      {"overweight twice changes once",
       [](FP_Controller& f) { f.SetOverweightPenalty(true); f.SetOverweightPenalty(true); }, ow},
      {"adrenaline ignores overweight",
       [](FP_Controller& f) { f.SetOverweightPenalty(true); f.ApplyAdrenalineBoost(0.1f); }, 1.1f},
      {"removing the boost brings overweight back",
       [](FP_Controller& f) { f.SetOverweightPenalty(true); f.ApplyAdrenalineBoost(0.1f); f.RemoveAdrenalineBoost(); },
       ow},
      {"leaving overweight restores",
       [](FP_Controller& f) { f.SetOverweightPenalty(true); f.SetOverweightPenalty(false); }, 1},
  };
  for (const Case& k : cases) {
    c->SetSpeed(1);
    c->RemoveAdrenalineBoost();
    c->SetOverweightPenalty(false);
    k.steps(*c);
    ExpectSpeeds(k.factor, k.name);
  }
}

TEST_F(ControllerTest, HitSlowDownLastsFromTheLatestHit) {
  // Weight 0.5 counts once, although two hits follow: the second may lengthen the slow-down but
  // not deepen it.
  const float slow = 0.5f * ps::kHitSlowFactor;
  c->ApplyAdrenalineBoost(0.1f);
  c->BeAttackedSlowDown(0.5f);
  ExpectSpeeds(1.1f * slow, "during adrenaline");
  app.StepSeconds(0.1);
  c->BeAttackedSlowDown(0.5f);
  app.StepSeconds(0.15);  // 0.25 s after the first hit, 0.15 s after the second
  ExpectSpeeds(1.1f * slow, "the second hit extends it");
  // Now 0.35 s after the first hit, while the second one's effect ended at 0.1 + 0.2 = 0.3 s. No
  // setter is called, so the return relies on Update recomputing the speeds.
  app.StepSeconds(0.1);
  ExpectSpeeds(1.1f, "back after 0.2 s");
}

TEST_F(ControllerTest, RoleAndRunModifiersMultiply) {
  auto role = std::make_shared<roleData>();
  role->speedAdd = 0.1f;
  rig.player->currentRole = role;
  c->RecomputeSpeeds();
  ExpectSpeeds(1.1f, "role speedAdd");
  rig.player->MoveSpeed = 0.2f;
  c->SetSpeed(0.9f);
  // 1.1 x 1.2 x 0.9 = 1.188; adding the two bonuses instead would give 1.3 x 0.9 = 1.17 and fail.
  ExpectSpeeds(1.1f * 1.2f * 0.9f, "with the run's MoveSpeed and a weapon factor");
}

// ---------------------------------------------------------------------------------------------
// Control and its locks

TEST_F(ControllerTest, StunClearsInputUntilTheLatestEnd) {
  input().PressKey(KeyCode::W);
  app.StepSeconds(0.3);
  c->ApplyStun(2);
  EXPECT_FLOAT_EQ(Flat(c->velocity), 0);
  app.StepSeconds(1);
  c->ApplyStun(2);  // at 1 s: now stunned until 3 s
  const Vector3 before = Feet(rig);
  // Ends at 2.9 s, past the first stun's end at 2 s and just before the second's at 3 s, so
  // standing still here proves the extension.
  app.StepSeconds(1.9);
  EXPECT_NEAR(Flat(Feet(rig) - before), 0, 1e-3f);
  EXPECT_TRUE(c->stunned());
  app.StepSeconds(0.3);
  EXPECT_FALSE(c->stunned());
  EXPECT_GT(Flat(Feet(rig) - before), 0.2f);
}

TEST_F(ControllerTest, CanControlOffStopsInputNotGravity) {
  c->canControl = false;
  input().PressKey(KeyCode::W);
  // Lifted off the floor so that gravity has something to show: Move still runs on an empty input
  // frame, and 3 m within 1 s needs more than 6 m/s of fall speed gained per second.
  rig.body->transform().SetPosition({0, 3, 0});
  app.StepSeconds(1);
  EXPECT_NEAR(Feet(rig).y, 0, 0.1f);  // fell to the floor
  EXPECT_NEAR(Flat(Feet(rig)), 0, 1e-3f);
}

TEST_F(ControllerTest, PauseFlagsAndTheControlLock) {
  struct Case {
    const char* name;
    std::function<void()> set;
    bool moves;
  };
  // Game.Stop makes Update return unless toolStop is set too, UiControl.Stop holds back footsteps
  // but not Move, and a disabled component gets no Update. W stays down through the cases, so the
  // flag alone decides whether the player moves.
  const Case cases[] = {
      {"Game.Stop", [] { Game::Stop = true; }, false},
      {"Game.Stop with toolStop", [] { Game::Stop = Game::toolStop = true; }, true},
      {"UiControl.Stop leaves movement", [] { UiControl::Stop = true; }, true},
      {"control lock", [this] { c->SetEnabled(false); }, false},
  };
  input().PressKey(KeyCode::W);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    k.set();
    const Vector3 before = Feet(rig);
    app.StepSeconds(0.3);
    EXPECT_EQ(Flat(Feet(rig) - before) > 0.2f, k.moves);
    // These flags are static and would leak into the next case.
    Game::Stop = Game::toolStop = UiControl::Stop = false;
    c->SetEnabled(true);
  }
}

TEST_F(ControllerTest, FootstepsPlayWhileWalkingAndRestWhileTheHudHolds) {
  // The clip has to outlast the test: CountPlaying counts sounds still playing, so the number
  // grows with each step and stays put when none is added.
  c->footstepClips = {playertest::LongClip("step")};
  input().PressKey(KeyCode::W);
  app.StepSeconds(2);
  const int walking = app.audio().CountPlaying("step");
  EXPECT_GE(walking, 3);
  UiControl::Stop = true;
  app.StepSeconds(2);
  EXPECT_EQ(app.audio().CountPlaying("step"), walking);
  UiControl::Stop = false;
  input().ReleaseKey(KeyCode::W);
  app.StepSeconds(2);
  EXPECT_EQ(app.audio().CountPlaying("step"), walking) << "no steps standing still";
}

TEST_F(ControllerTest, ShotPassingNearTheHeadIsHeard) {
  auto& bankObject = scene().CreateObject("FlyBy");
  auto& source = bankObject.AddComponent<engine::AudioSource>();
  source.playOnAwake = false;
  auto& bank = bankObject.AddComponent<SoundBank>();
  bank.audioSource = source;
  bank.clips = {playertest::LongClip("whizz")};
  c->bulletPassSounds = bank;
  app.Step();
  const Vector3 head = Feet(rig) + Vector3(0, c->EyeHeight(), 0);
  // The nearest point is the middle of the segment, 3 m away and outside the 1.5 m radius. The
  // next shot passes at 1 m with both ends about 10 m off, so measuring to the end points alone
  // would miss it.
  c->NotifyShotSegment(head + Vector3(3, 0, -10), head + Vector3(3, 0, 10));  // 3 m aside
  EXPECT_EQ(app.audio().CountPlaying("whizz"), 0);
  c->NotifyShotSegment(head + Vector3(1, 0, -10), head + Vector3(1, 0, 10));
  EXPECT_EQ(app.audio().CountPlaying("whizz"), 1);
}

// ---------------------------------------------------------------------------------------------
// The movement state machine on a course

class CourseTest : public PlayerFixture {
 protected:
  // Box takes a centre and a size: the step's centre at y 0.125 and height 0.25 put its top at
  // 0.25, and z 9 with length 8 spans 5 to 13. No player is spawned here, since the tests start
  // from different places.
  void SetUp() override {
    Floor();
    Box("Step", {0, 0.125f, 9}, {4, 0.25f, 8});                // 0.25 m high, z 5..13
    Box("Block", {10, 0.5f, 9}, {4, 1, 8});                    // 1 m high, z 5..13
    Box("TunnelRoof", {-10, 1.2f + 0.25f, 0}, {3, 0.5f, 6});   // underside at 1.2 m, z -3..3
    auto& ramp = Box("Ramp", {20, 1, 8}, {4, 0.2f, 8});
    // With 20 degrees of tilt the ramp's low end lies at about 1 - 4 x sin 20 = -0.37, under the
    // floor, so its surface comes out of the floor near z 5 without a lip to step over.
    ramp.transform().SetRotation(engine::Quat::Euler(-20, 0, 0));  // rises towards +z
  }
};

TEST_F(CourseTest, WalkRunAndCrouchSpeedsAndStates) {
  PlayerRig rig = Spawn({0, 0.02f, -20});
  FP_Controller& c = *rig.controller;
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;
    float speed;
    FP_Controller::MoveState state;
  };
  const Case cases[] = {
      {"W", {KeyCode::W}, c.walk, FP_Controller::MoveState::Grounded},
      {"W + Left Shift", {KeyCode::W, KeyCode::LeftShift}, c.run, FP_Controller::MoveState::Run},
      {"W + Left Ctrl", {KeyCode::W, KeyCode::LeftControl}, c.crouch, FP_Controller::MoveState::Crouch},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    rig.controller->PlaceAt({-30, 0.02f, -20});
    app.StepSeconds(0.2);
    // Left Ctrl goes down from a standstill, so the last case crouches; a slide would need a frame
    // in Run before it.
    for (KeyCode key : k.keys) input().PressKey(key);
    EXPECT_NEAR(MeasureSpeed(rig, 0.2, 0.5), k.speed, 0.1f);
    EXPECT_EQ(c.state, k.state);
    for (KeyCode key : k.keys) input().ReleaseKey(key);
    app.StepSeconds(0.3);  // stand up again
  }
}

TEST_F(CourseTest, CrouchLowersCapsuleAndCameraAndStaysInTheTunnel) {
  PlayerRig rig = Spawn({-10, 0.02f, -6});
  input().PressKey(KeyCode::LeftControl);
  app.StepSeconds(0.5);
  EXPECT_FLOAT_EQ(rig.characterController->height(), ps::kCrouchHeight);
  const float crouchedEye = rig.look->transform().localPosition().y;
  EXPECT_NEAR(crouchedEye, ps::kCrouchEyeHeight, 0.01f);
  input().PressKey(KeyCode::W);
  // From z -6, the bounds of -2 and 2 below mean 4 to 8 m in 2.5 s, so a crouch speed under 1.6 or
  // over 3.2 m/s would break this set-up.
  app.StepSeconds(2.5);  // into the tunnel (z -3..3)
  input().ReleaseKey(KeyCode::W);
  ASSERT_GT(Feet(rig).z, -2);
  ASSERT_LT(Feet(rig).z, 2);
  // From here on the key stays up. The roof blocks RoomToStand, and UpdateCrouch keeps trying
  // until the player is out past z 3, which the last checks confirm.
  input().ReleaseKey(KeyCode::LeftControl);
  app.StepSeconds(0.5);
  EXPECT_TRUE(rig.controller->isCrouching()) << "no room to stand under 1.2 m";
  EXPECT_FLOAT_EQ(rig.characterController->height(), ps::kCrouchHeight);
  input().PressKey(KeyCode::W);
  app.StepSeconds(3);  // out at the far end
  EXPECT_GT(Feet(rig).z, 3.5f);
  EXPECT_FALSE(rig.controller->isCrouching());
  EXPECT_FLOAT_EQ(rig.characterController->height(), ps::kStandHeight);
  EXPECT_NEAR(rig.look->transform().localPosition().y, ps::kStandEyeHeight, 0.01f);
}

TEST_F(CourseTest, SlideStartsFasterThanRunDecaysAndEndsInCrouch) {
  PlayerRig rig = Spawn({-30, 0.02f, -30});
  FP_Controller& c = *rig.controller;
  input().PressKey(KeyCode::W);
  input().PressKey(KeyCode::LeftShift);
  app.StepSeconds(0.5);
  ASSERT_EQ(c.state, FP_Controller::MoveState::Run);
  input().PressKey(KeyCode::LeftControl);
  app.Step();
  EXPECT_EQ(c.state, FP_Controller::MoveState::Slide);
  const float early = MeasureSpeed(rig, 0, 0.1);
  EXPECT_GT(early, c.run);
  const float late = MeasureSpeed(rig, 0.4, 0.1);
  EXPECT_LT(late, early);
  // Left Ctrl stays held, so the slide that has run out leaves the player crouched instead of
  // standing up.
  app.StepSeconds(0.4);
  EXPECT_EQ(c.state, FP_Controller::MoveState::Crouch);
  EXPECT_NEAR(MeasureSpeed(rig, 0, 0.3), c.crouch, 0.1f);
}

TEST_F(CourseTest, AJumpEndsASlideEarly) {
  PlayerRig rig = Spawn({-30, 0.02f, -30});
  FP_Controller& c = *rig.controller;
  int jumps = 0;
  auto token = c.OnJump.Subscribe([&] { ++jumps; });
  input().PressKey(KeyCode::W);
  input().PressKey(KeyCode::LeftShift);
  app.StepSeconds(0.5);
  input().TapKey(KeyCode::LeftControl);  // a tap starts the slide; it runs on by itself
  app.StepSeconds(0.2);
  ASSERT_EQ(c.state, FP_Controller::MoveState::Slide);
  // The tap left the crouch key up, which a jump out of a slide needs. One step then has to end
  // the slide, stand the capsule up and take off, because UpdateVertical refuses to jump while
  // crouched.
  input().TapKey(KeyCode::Space);
  app.Step();
  EXPECT_EQ(jumps, 1);
  EXPECT_FALSE(c.isCrouching());
  EXPECT_EQ(c.state, FP_Controller::MoveState::Air);
}

TEST_F(CourseTest, JumpTappedOnceAndHeld) {
  PlayerRig rig = CreatePlayer(scene(), {-30, 0.02f, -30});
  int jumps = 0, lands = 0;
  auto j = rig.controller->OnJump.Subscribe([&] { ++jumps; });
  auto l = rig.controller->OnLand.Subscribe([&] { ++lands; });
  // Both handlers are in place before these first steps, so a false landing at the spawn would be
  // counted.
  app.Step(5);
  EXPECT_EQ(lands, 0) << "standing at the spawn is no landing";
  input().TapKey(KeyCode::Space);
  app.Step();
  EXPECT_EQ(jumps, 1);
  EXPECT_EQ(rig.controller->state, FP_Controller::MoveState::Air);
  app.StepSeconds(0.3);
  const float top = Feet(rig).y;
  EXPECT_GT(top, 0.8f);
  app.StepSeconds(1.5);
  EXPECT_EQ(jumps, 1);
  EXPECT_EQ(lands, 1);
  EXPECT_NEAR(Feet(rig).y, 0, kSkin);

  input().PressKey(KeyCode::Space);
  app.StepSeconds(2.5);  // each jump takes about 0.7 s
  // 2.5 s hold about three full jumps of 0.7 s, which with the tapped one makes 4. The last jump
  // may still be in the air, so landings can trail.
  EXPECT_GE(jumps, 4);
  EXPECT_GE(lands, jumps - 2);
}

TEST_F(CourseTest, StepIsClimbedBlockNeedsAJumpSlopeIsWalked) {
  PlayerRig rig = Spawn({0, 0.02f, 2});
  input().PressKey(KeyCode::W);
  app.StepSeconds(1.5);
  EXPECT_NEAR(Feet(rig).y, 0.25f, kSkin) << "on the step";
  EXPECT_GT(Feet(rig).z, 5.2f);
  input().ReleaseKey(KeyCode::W);

  rig.controller->PlaceAt({10, 0.02f, 2});
  app.StepSeconds(0.2);
  input().PressKey(KeyCode::W);
  app.StepSeconds(1.5);
  EXPECT_LT(Feet(rig).z, 5) << "stopped by the 1 m block";
  EXPECT_NEAR(Feet(rig).y, 0, kSkin);
  // W stays down, so the player pushes against the block while jumping and is carried onto it once
  // high enough.
  input().PressKey(KeyCode::Space);
  app.StepSeconds(1);
  input().ReleaseKey(KeyCode::Space);
  app.StepSeconds(1);
  EXPECT_NEAR(Feet(rig).y, 1, kSkin) << "on the block after a jump";
  input().ReleaseKey(KeyCode::W);

  rig.controller->PlaceAt({20, 0.02f, 0});
  app.StepSeconds(0.2);
  input().PressKey(KeyCode::W);
  app.StepSeconds(2);
  // The ramp leaves the floor near z 5 and rises 0.36 m per metre, so 0.7 m is reached about 1.9 m
  // along it.
  EXPECT_GT(Feet(rig).y, 0.7f) << "up the 20 degree ramp";
}

// ---------------------------------------------------------------------------------------------
// Observer flight

TEST_F(ControllerTest, ObserverModeNeedsTheSwitch) {
  LogCapture log;
  c->EnterObserverMode();
  EXPECT_FALSE(FP_Input::isObserverMode);
  EXPECT_FALSE(log.Has("进入观察者模式"));
}

TEST_F(ControllerTest, ObserverModeEnterFlyExit) {
  LogCapture log;
  int enters = 0, exits = 0;
  auto e1 = c->OnObserverModeEnter.Subscribe([&] { ++enters; });
  auto e2 = c->OnObserverModeExit.Subscribe([&] { ++exits; });
  c->enableObserverMode = true;
  c->observerSpeed = 8;
  input().PressKey(KeyCode::W);
  // Gets the player walking, so that the zero velocity checked after entering means something.
  app.StepSeconds(0.3);
  c->EnterObserverMode();
  c->EnterObserverMode();  // already on
  EXPECT_TRUE(FP_Input::isObserverMode);
  EXPECT_TRUE(ObserverController::isObserving);
  ASSERT_NE(ObserverController::Instance, nullptr);
  EXPECT_FALSE(rig.characterController->enabled());
  EXPECT_EQ(c->velocity, Vector3(0));
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(log.Count("进入观察者模式"), 1);

  const float hp = rig.damageable->health;
  rig.damageable->TakeDamage(30, nullptr, nullptr, nullptr);
  EXPECT_EQ(rig.damageable->health, hp) << "hits ignored while observing";

  input().PressKey(KeyCode::Space);  // forward and up
  // Forward and up together have length 1.41 and are capped to 1, which leaves 8 x 0.7071 = 5.66
  // m/s across and the same upwards.
  EXPECT_NEAR(MeasureSpeed(rig, 0.1, 0.5), 8 * 0.7071f, 0.2f);
  const Vector3 p = Feet(rig);
  EXPECT_GT(p.y, 1.5f);
  input().ReleaseKey(KeyCode::Space);
  input().ReleaseKey(KeyCode::W);

  c->ExitObserverMode();
  EXPECT_FALSE(FP_Input::isObserverMode);
  EXPECT_FALSE(ObserverController::isObserving);
  EXPECT_TRUE(rig.characterController->enabled());
  // 0 is Grounded. It is read before any step, since the next Update finds no floor below and
  // turns it into Air.
  EXPECT_EQ(static_cast<int>(c->state), 0);
  EXPECT_EQ(c->velocity, Vector3(0));
  EXPECT_EQ(c->observerVelocity, Vector3(0));
  EXPECT_EQ(exits, 1);
  EXPECT_TRUE(log.Has("退出观察者模式"));
  app.StepSeconds(1.5);
  EXPECT_NEAR(Feet(rig).y, 0, kSkin) << "falls again once walking";
}

// Built on PlayerFixture, because ControllerTest would have spawned its player before the flags
// were set. Spawn has to come after them: Awake does the clearing.
TEST_F(PlayerFixture, ANewControllerClearsAFlightLeftOn) {
  FP_Input::isObserverMode = true;
  ObserverController::isObserving = true;
  Floor();
  Spawn();
  EXPECT_FALSE(FP_Input::isObserverMode);
  EXPECT_FALSE(ObserverController::isObserving);
}

}  // namespace
