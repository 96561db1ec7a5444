// The wheeled and tracked drive on the baked test field: the start, throttle and steering as
// tables, the visuals, path following through the input component, and whole drives.
#include "ai/vehicles/tracked_vehicle_controller.h"
#include "ai/vehicles/wheeled_vehicle_controller.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ai/vehicles/vehicle_test_fixture.h"
#include "engine/core/format.h"
#include "engine/input/input.h"

namespace vehicle_test {
namespace {

using Motorcade::VehicleController;
using State = Motorcade::MovementStateMachine::State;

// One NaN or infinite component fails the whole vector. The drives check this each step before
// they query the mesh at that position.
bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Tests with several cases call TearDown themselves at the end of each case, and the test
// framework calls it once more after the body. It therefore has to cope with running several times
// in one test, also when nothing is left to remove.
class Drive : public FieldSuite {
 protected:
  Vehicle Make(Kind kind, const Vector3& at, float heading = 0,
               std::shared_ptr<Motorcade::VehicleProperties> p = CarProperties(), int axles = 2, bool body = true) {
    // Only the pointer is moved on. A test that keeps its own pointer to the same properties can
    // still change them after the vehicle is built, as the steering table does.
    Vehicle v = BuildVehicle(scene(), kind, at, heading, std::move(p), axles, body);
    made_.push_back(v.root);
    return v;
  }
  engine::GameObject& Target(const Vector3& at) {
    auto& target = scene().CreateObject("Target");
    made_.push_back(&target);
    target.transform().SetPosition(at);
    return target;
  }
  // Each round is one frame with a step of 0.02 s, and the tables count on that length. A rate of
  // 90 degrees a second becomes 1.8 degrees a step, and a move of 0.1 m between steps reads as 5
  // m/s.
  void FixedSteps(int n) {
    for (int i = 0; i < n; ++i) app().Step(1, 0.02);
  }
};

// The wheel node's turn about the vertical axis, in -180 .. 180.
float NodeTurn(const engine::WheelCollider& w) { return engine::Mathf::DeltaAngle(0, w.transform().localEulerAngles().y); }

const Vector3 kStart{0, kGround + 0.9f, -22};
// Facing along the floor's east rim 3.5 m from it: a forward turn to the right leaves the floor.
const Vector3 kNearCliff{36, kGround + 0.9f, -10};

// The first half checks what a sound vehicle has measured after one step. The second half builds
// vehicles that must be refused and checks that they stay braked.
TEST_F(Drive, StartMeasuresTheVehicleOrHoldsOneThatCannotDrive) {
  for (Kind kind : {Kind::Wheeled, Kind::Tracked}) {
    const bool tracked = kind == Kind::Tracked;
    SCOPED_TRACE(tracked ? "tracked" : "wheeled");
    LogRecorder log;
    Vehicle v = Make(kind, kStart);
    FixedSteps(1);
    EXPECT_FLOAT_EQ(v.controller->Wheelbase(), 3);
    // The figures match wheelbase / sin(30) for the car, 3 / 0.5 = 6, and half of that for the
    // tracked vehicle, whose rear axle steers against the front one.
    EXPECT_NEAR(v.controller->TurnRadius(), tracked ? 3 : 6, 1e-4f);
    EXPECT_TRUE(log.HasType(tracked ? "Tracked: turning radius = 3, wheelbase = 3" : "Car: 转弯半径 = 6, 轴距 = 3",
                            engine::LogType::Info));
    const Vector3 com = v.body->centerOfMass();
    EXPECT_NEAR(com.x, 0, 1e-5f);
    EXPECT_NEAR(com.y, v.controller->Properties->CenterOfGravityOffset, 1e-5f);
    EXPECT_NEAR(com.z, 0, 1e-5f);
    if (tracked) {
      auto* c = static_cast<Motorcade::TrackedVehicleController*>(v.controller);
      ASSERT_TRUE(v.trackLeft->sharedMaterial() && v.trackRight->sharedMaterial());
      EXPECT_NE(v.trackLeft->sharedMaterial(), c->TrackMaterial) << "each track scrolls its own copy";
      EXPECT_NE(v.trackLeft->sharedMaterial(), v.trackRight->sharedMaterial());
      EXPECT_EQ(c->currentMaxSteeringAngle(), 30);
    }
    // The next vehicle is built at the same place, so this one has to go first.
    TearDown();
  }

  struct Held {
    const char* name;
    Kind kind;
    int axles;
    float maxSteering, topSpeed;
    bool body;
  };
  // Each row spoils one thing and leaves the rest at values that can drive (two axles, 30 degrees,
  // top speed 10, a body), so a row that fails points to a single condition.
  const Held held[] = {
      {"one axle", Kind::Wheeled, 1, 30, 10, true},  {"no steering", Kind::Wheeled, 2, 0, 10, true},
      {"steering 90", Kind::Tracked, 2, 90, 10, true}, {"no top speed", Kind::Wheeled, 2, 30, 0, true},
      {"tracks without a body", Kind::Tracked, 2, 30, 10, false},
  };
  for (const Held& h : held) {
    SCOPED_TRACE(h.name);
    auto p = CarProperties();
    p->MaxSteeringAngle = h.maxSteering;
    p->TopSpeed = h.topSpeed;
    LogRecorder log;
    Vehicle v = Make(h.kind, kStart, 0, p, h.axles, h.body);
    // Set before the first step, because the input component reads its target in Start. Without a
    // target the check for no destination below would pass without a refusal.
    v.input->target = Target({0, kGround, 10});
    // Three steps with a count of one show that the error is logged once and not repeated on each
    // step.
    FixedSteps(3);
    EXPECT_FALSE(v.controller->CanDrive());
    EXPECT_EQ(log.Count(v.root->name() + ": cannot drive"), 1);
    // An empty log yields Info here, so the check fails cleanly instead of calling front() on an
    // empty list.
    EXPECT_EQ(log.entries().empty() ? engine::LogType::Info : log.entries().front().type, engine::LogType::Error);
    EXPECT_FALSE(v.controller->HasDestination()) << "no destination taken";
    for (auto* w : v.wheels) EXPECT_EQ(w->brakeTorque, p->BrakeTorque);
    TearDown();
  }
}

// Throttle as a table: (throttle, speed) -> each axle's motor and brake torque.
TEST_F(Drive, ThrottleDrivesBrakesOrCoastsEachAxle) {
  struct Torques {
    float motor, brake;
  };
  struct Case {
    const char* name;
    Kind kind;
    float throttle, speed;
    Torques front, rear;  // the car drives its rear axle; the tracked one here only its front
  };
  // TorqueCurve: 1 at rest falling to 0.2 at top speed 10; Torque 900, BrakeTorque 2500.
  auto factor = [](float speed) { return 1 - 0.8f * speed / 10; };
  // Put on every wheel's motor before the call under test, so a wheel that was not written to
  // shows it. The car sets its undriven axle to 0, while the tracked vehicle driving forward
  // leaves 123 there and clears only the brake.
  const float kept = 123;  // what the tracked rear axle had
  // At speed 8 the factor is 1 - 0.8 * 0.8 = 0.36, so full throttle gives 324. At 12 the same line
  // would fall to 0.04, but the curve stays at its last value 0.2, so half throttle gives 450 *
  // 0.2 = 90. The pairs at 4.9 and 5 pin the speed from which reverse throttle brakes instead of
  // driving: -547.2 on one side, full brake on the other.
  const Case cases[] = {
      {"car forward at rest", Kind::Wheeled, 1, 0, {0, 0}, {900, 0}},
      {"car forward at 8", Kind::Wheeled, 1, 8, {0, 0}, {900 * factor(8), 0}},
      {"car forward past top speed", Kind::Wheeled, 0.5f, 12, {0, 0}, {450 * 0.2f, 0}},
      {"car reverse at 4.9", Kind::Wheeled, -1, 4.9f, {0, 0}, {-900 * factor(4.9f), 0}},
      {"car reverse at 5 brakes", Kind::Wheeled, -1, 5, {0, 2500}, {0, 2500}},
      {"car no throttle brakes", Kind::Wheeled, 0, 3, {0, 2500}, {0, 2500}},
      {"tracked forward", Kind::Tracked, 1, 2, {900 * factor(2), 0}, {kept, 0}},
      {"tracked reverse at 4.9", Kind::Tracked, -1, 4.9f, {-900 * factor(4.9f), 0}, {kept, 0}},
      {"tracked reverse at 5 brakes", Kind::Tracked, -1, 5, {0, 2500}, {0, 2500}},
      {"tracked no throttle brakes", Kind::Tracked, 0, 0, {0, 2500}, {0, 2500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vehicle v = Make(c.kind, kStart);
    if (c.kind == Kind::Tracked) v.controller->Axles[1].Driven = false;
    FixedSteps(1);
    v.controller->SetThrottle(0);  // the speed reference here
    // Filled in only after the reference call above, since throttle 0 itself writes the motor and
    // brake torques.
    for (auto* w : v.wheels) {
      w->motorTorque = kept;
      w->brakeTorque = 77;
    }
    engine::Transform& t = v.root->transform();
    // Speed is read from the distance moved since the last SetThrottle call. No physics step runs
    // in between, so shifting the node by 8 * 0.02 = 0.16 m is read as speed 8.
    t.SetPosition(t.position() + Vector3(c.speed * engine::Time::fixedDeltaTime(), 0, 0));
    v.controller->SetThrottle(c.throttle);
    EXPECT_NEAR(v.controller->speed(), c.speed, 1e-3f);
    for (int i = 0; i < 4; ++i) {
      const Torques& want = i < 2 ? c.front : c.rear;
      EXPECT_NEAR(v.wheels[i]->motorTorque, want.motor, 0.05f) << "wheel " << i;
      EXPECT_NEAR(v.wheels[i]->brakeTorque, want.brake, 1e-3f) << "wheel " << i;
    }
    TearDown();
  }

  // The speed reference starts where the vehicle starts: its first reading is its own motion, so
  // reverse drives on the first step far from the origin.
  for (Kind kind : {Kind::Wheeled, Kind::Tracked}) {
    Vehicle v = Make(kind, kStart);
    FixedSteps(1);
    v.controller->SetThrottle(-1);
    // The start lies 22 m from the origin along z. A reference left at the origin would read at
    // least 22 / 0.02 = 1100, and reverse throttle would then brake instead of drive.
    EXPECT_LT(v.controller->speed(), 1);
    EXPECT_LT(v.wheels[kind == Kind::Wheeled ? 3 : 0]->motorTorque, 0);
    TearDown();
  }
}

TEST_F(Drive, SteeringTurnsTheWheelsAndTheirNodes) {
  {
    SCOPED_TRACE("wheeled");
    auto p = CarProperties();
    Vehicle v = Make(Kind::Wheeled, kStart, 0, p);
    FixedSteps(1);
    VehicleController& c = *v.controller;
    struct Step {
      float input, returnSpeed;
      int times;
      float steering;
    };
    // The rows run in order on one car, each starting from the angle the last one left. Full input
    // adds 90 * 0.02 = 1.8 a step: 1.8, then 9 after four more, then 30, where the limit cuts off
    // what would be 45. With no input a return speed of 0 centres at once, while 45 takes back 0.9
    // a step and stops at 0 without overshooting. Half input to the left twice gives -1.8.
    const Step steps[] = {
        {1, 45, 1, 1.8f},  {1, 45, 4, 9},   {1, 45, 20, 30},   {-1, 45, 1, 28.2f},
        {0, 0, 1, 0},      {1, 45, 1, 1.8f}, {0, 45, 1, 0.9f}, {0, 45, 1, 0},
        {0, 45, 1, 0},     {-0.5f, 45, 2, -1.8f},
    };
    for (const Step& s : steps) {
      p->SteeringReturnSpeed = s.returnSpeed;
      for (int i = 0; i < s.times; ++i) c.SetSteeringAngle(s.input);
      EXPECT_NEAR(c.steeringAngle(), s.steering, 1e-4f) << s.input << " x" << s.times;
      for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(v.wheels[i]->steerAngle, s.steering, 1e-4f);
        EXPECT_NEAR(NodeTurn(*v.wheels[i]), s.steering, 1e-3f);
        EXPECT_EQ(v.wheels[i + 2]->steerAngle, 0) << "the rear axle does not steer";
      }
    }
    // The direct call skips the steering rate: the angle goes from -1.8 to -12 in one call, where
    // SetSteeringAngle would move it by 1.8 at most.
    c.SetDirectSteeringAngle(-12);
    EXPECT_EQ(c.steeringAngle(), -12);
    EXPECT_NEAR(NodeTurn(*v.wheels[1]), -12, 1e-3f);
    EXPECT_EQ(v.wheels[0]->steerAngle, -12);
    TearDown();
  }
  {
    SCOPED_TRACE("tracked");
    Vehicle v = Make(Kind::Tracked, kStart);
    FixedSteps(1);
    auto& c = static_cast<Motorcade::TrackedVehicleController&>(*v.controller);
    // The rear axle takes the same angle with the opposite sign, on the collider as well as on its
    // node.
    auto expectAxles = [&](float steering) {
      for (int i = 0; i < 4; ++i) {
        const float want = i < 2 ? steering : -steering;
        EXPECT_NEAR(v.wheels[i]->steerAngle, want, 1e-4f) << i;
        EXPECT_NEAR(NodeTurn(*v.wheels[i]), want, 1e-3f) << i;
      }
    };
    for (int i = 0; i < 5; ++i) c.SetSteeringAngle(1);
    EXPECT_NEAR(c.steeringAngle(), 9, 1e-4f) << "SteeringSpeed 90 at 0.02 s a step";
    expectAxles(9);
    c.SetSteeringAngle(0);
    EXPECT_EQ(c.steeringAngle(), 0) << "released: centred at once";
    expectAxles(0);
    // At top speed the limit is 10 degrees.
    c.SetThrottle(0);
    engine::Transform& t = v.root->transform();
    // A move of 0.2 m in one step reads as 10, the top speed. The SetThrottle call that follows is
    // needed, as it takes the reading that lowers the limit from 30 to 10.
    t.SetPosition(t.position() + Vector3(0, 0, 10 * 0.02f));
    c.SetThrottle(1);
    // Twenty steps would add up to 36 degrees, more than either limit, so stopping at 10 shows
    // that the lowered one applies.
    for (int i = 0; i < 20; ++i) c.SetSteeringAngle(-1);
    EXPECT_NEAR(c.currentMaxSteeringAngle(), 10, 1e-3f);
    EXPECT_NEAR(c.steeringAngle(), -10, 1e-3f);
    expectAxles(-10);
    c.SetDirectSteeringAngle(7);
    EXPECT_EQ(c.steeringAngle(), 7);
    expectAxles(7);
    TearDown();
  }
}

TEST_F(Drive, WheelModelsFollowTheWheelsAndTracksScrollBySteering) {
  Vehicle car = Make(Kind::Wheeled, kStart);
  FixedSteps(30);
  car.controller->SetDirectSteeringAngle(20);
  car.controller->SetThrottle(1);
  // No physics step runs after the two calls above, so the calls themselves must have brought the
  // models, each the first child of its wheel's node, to the new pose.
  for (auto* w : car.wheels) {
    Vector3 position;
    engine::Quaternion rotation;
    w->GetWorldPose(position, rotation);
    const engine::Transform& model = *w->transform().GetChild(0);
    EXPECT_LT(glm::distance(model.position(), position), 1e-4f);
    EXPECT_LT(engine::Quat::Angle(model.rotation(), rotation), 0.05f);
  }

  // Built 10 m to the side because the car is still in the scene.
  Vehicle tank = Make(Kind::Tracked, kStart + Vector3(10, 0, 0));
  FixedSteps(1);
  tank.controller->SetThrottle(0);
  tank.controller->SetDirectSteeringAngle(6);  // a fifth of the limit of 30
  engine::Transform& t = tank.root->transform();
  t.SetPosition(t.position() + Vector3(0, 0, 5 * 0.02f));
  const float left0 = tank.trackLeft->sharedMaterial()->GetTextureOffset("_MainTex").x;
  const float right0 = tank.trackRight->sharedMaterial()->GetTextureOffset("_MainTex").x;
  tank.controller->SetThrottle(1);
  // The node moved 0.1 m, so the speed is 5 and k is -0.01. Steering at 6 of 30 is a share of 0.2,
  // which speeds the left track up to 1.2 and slows the right one to 0.8. Each of the four wheels
  // adds its part, so the offsets change by -0.048 and -0.032.
  const float k = 0.02f * 5 * -0.1f;  // per wheel
  EXPECT_NEAR(tank.trackLeft->sharedMaterial()->GetTextureOffset("_MainTex").x - left0, 4 * k * 1.2f, 1e-4f);
  EXPECT_NEAR(tank.trackRight->sharedMaterial()->GetTextureOffset("_MainTex").x - right0, 4 * k * 0.8f, 1e-4f);
  EXPECT_EQ(tank.trackLeft->sharedMaterial()->GetTextureOffset("_MainTex").y, 0);
}

// The input component: manual driving, the path, the handbrake; selection gates destinations.
TEST_F(Drive, InputRunsManualDrivingThePathOrTheHandbrake) {
  {
    SCOPED_TRACE("a path of two corners 8 m apart");
    Vehicle v = Make(Kind::Wheeled, kStart);
    FixedSteps(10);
    v.input->SetDestination(v.root->transform().position() + Vector3(0, 0, 8));
    ASSERT_EQ(v.controller->corners().size(), 2u);
    LogRecorder log;
    FixedSteps(1);
    EXPECT_EQ(v.controller->nextCorner(), 1) << "one corner a step, though both lie within 10";
    EXPECT_TRUE(v.controller->HasDestination());
    FixedSteps(1);
    EXPECT_FALSE(v.controller->HasDestination());
    EXPECT_TRUE(log.HasType("到达目的地", engine::LogType::Info));
    // Cleared by hand, so the torque found after the next step must come from that step and not
    // from the arrival.
    for (auto* w : v.wheels) w->brakeTorque = 0;
    FixedSteps(1);
    for (auto* w : v.wheels) EXPECT_EQ(w->brakeTorque, 2500) << "held from the next step";
    TearDown();
  }
  {
    SCOPED_TRACE("manual");
    Vehicle v = Make(Kind::Wheeled, kStart);
    FixedSteps(10);
    v.input->SetDestination({0, kGround, 30});
    ASSERT_TRUE(v.controller->HasDestination());
    // Switched on after the destination is set, because a destination that is taken switches it
    // off again.
    v.input->ManualInput = true;
    app().input().PressKey(engine::KeyCode::W);
    app().input().PressKey(engine::KeyCode::D);
    FixedSteps(1);
    EXPECT_EQ(v.input->throttle(), 1);
    EXPECT_EQ(v.input->steering(), 1);
    EXPECT_GT(v.wheels[3]->motorTorque, 0) << "driven by hand";
    EXPECT_NEAR(v.controller->steeringAngle(), 1.8f, 1e-4f);
    EXPECT_EQ(v.controller->nextCorner(), 0) << "the path waits";
    // ManualInput stays on and the keys stay down. Losing the selection alone is enough to hand
    // the vehicle back to its path.
    v.controller->IsSelected = false;
    FixedSteps(1);
    EXPECT_EQ(v.controller->nextCorner(), 1) << "an unselected vehicle follows its path";
    app().input().ReleaseKey(engine::KeyCode::W);
    app().input().ReleaseKey(engine::KeyCode::D);
    // Has to come before the next SetDestination, which an unselected vehicle ignores, leaving
    // ManualInput on.
    v.controller->IsSelected = true;
    v.input->SetDestination({0, kGround, 30});
    EXPECT_FALSE(v.input->ManualInput) << "a destination ends manual driving";
    FixedSteps(1);
    TearDown();
  }
  {
    SCOPED_TRACE("unselected, or without a target");
    for (bool selected : {false, true}) {
      Vehicle v = Make(Kind::Tracked, kStart);
      v.controller->IsSelected = selected;
      if (!selected) {
        // Only the unselected vehicle gets a target, so its missing destination comes from the
        // selection. The selected one has none simply because there was nothing to send it to.
        v.input->target = Target({0, kGround, 10});
      }
      FixedSteps(2);
      EXPECT_FALSE(v.controller->HasDestination());
      v.input->SetDestination({0, kGround, 10});
      EXPECT_EQ(v.controller->HasDestination(), selected);
      TearDown();
    }
  }
}

TEST_F(Drive, WholeDrivesArriveOnTheMeshUprightAndFinite) {
  struct Trip {
    const char* name;
    Kind kind;
    Vector3 destination;
    Vector3 start = kStart;
  };
  const Trip trips[] = {
      {"car round the block", Kind::Wheeled, {4, kGround, 36}},
      {"tracked round the block", Kind::Tracked, {4, kGround, 36}},
      {"car to a point behind it", Kind::Wheeled, {38, kGround, -34}, kNearCliff},
      {"tracked to a point behind it", Kind::Tracked, {38, kGround, -34}, kNearCliff},
  };
  for (const Trip& t : trips) {
    SCOPED_TRACE(t.name);
    Vehicle v = Make(t.kind, t.start);
    v.input->target = Target(t.destination);
    LogRecorder log;
    bool reversed = false;
    int steps = 0;
    // 3000 steps of 0.02 s make 60 s.
    for (; steps < 60 * 50; ++steps) {
      FixedSteps(1);
      const engine::Transform& tr = v.root->transform();
      ASSERT_TRUE(Finite(tr.position()) && Finite(tr.forward())) << steps;
      engine::NavMeshHit hit;
      ASSERT_TRUE(engine::NavMesh::SamplePosition(tr.position(), hit, 3, engine::NavMesh::AllAreas)) << steps;
      // Only the horizontal distance counts, since the root rides above the floor.
      ASSERT_LT(std::hypot(hit.position.x - tr.position().x, hit.position.z - tr.position().z), 1.0f)
          << "off the mesh at step " << steps;
      ASSERT_LT(engine::Vec3::Angle(tr.up(), engine::Vec3::up), 30.0f) << steps;
      // Once set it stays set, so a single step in another state is enough.
      reversed = reversed || v.controller->MovementState != State::Forward;
      // The first step is not judged, because the destination is only sent in Start.
      if (steps > 0 && !v.controller->HasDestination()) break;
    }
    EXPECT_FALSE(v.controller->HasDestination()) << "still driving after 60 s";
    EXPECT_TRUE(log.HasType(t.kind == Kind::Wheeled ? "到达目的地" : "Destination reached", engine::LogType::Info));
    EXPECT_LT(std::hypot(v.root->transform().position().x - t.destination.x,
                         v.root->transform().position().z - t.destination.z),
              12.0f);
    // Both vehicles at the rim start at z -10 facing +z and go to z -34, so they have to back up.
    // The trips round the block may do so but need not.
    if (t.destination.z < t.start.z) EXPECT_TRUE(reversed) << "a point behind is reached by backing round";
    TearDown();
  }
}

}  // namespace
}  // namespace vehicle_test
