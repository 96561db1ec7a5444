// The movement states on the baked test field: the transitions and the steering as tables, and the
// arc's geometry.
#include "ai/vehicles/movement_state_machine.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ai/vehicles/vehicle_test_fixture.h"

namespace vehicle_test {
namespace {

using Motorcade::MovementStateMachine;
using State = MovementStateMachine::State;

// Records what the state machine asks of the vehicle; the turning radius is set by the test.
class RecordingVehicle : public Motorcade::VehicleController {
 public:
  // BeginDrive derives the radius from two axles, and this vehicle has none, so the test writes
  // the protected field directly.
  void SetRadius(float r) { _turnRadius = r; }
  void SetThrottle(float t) override { throttle = t; }
  void UpdateVehicle() override {}
  // Kept apart from the direct angle so that a test can tell which of the two steering calls a
  // state used.
  void SetSteeringAngle(float input) override { smoothed = input; }
  void ApplyLocalPositionToVisuals(engine::WheelCollider&) override {}
  void SetDirectSteeringAngle(float angle) override { direct = angle; }
  // -99 marks a call that never came: it lies outside the throttle range of -1 to 1 and the
  // steering range of -30 to 30 that the tables expect.
  float throttle = -99, smoothed = -99, direct = -99;
};

constexpr float kRadius = 10;  // 2R = 20: "near" is 15, "far" 40
// The steering limit in degrees, which is also the angle at which the transition table separates
// 29.9 from 30.
constexpr float kMax = 30;

// Holds at most one vehicle at a time. Vehicle() replaces the previous one, so each table row
// starts with fresh recorded values and no second body stands on the field.
class States : public FieldSuite {
 protected:
  // The last vehicle of a test stays alive for its assertions and is removed here; the pointer is
  // null when the test made none.
  void TearDown() override {
    if (vehicle_) scene().DestroyImmediate(vehicle_->gameObject());
  }
  RecordingVehicle& Vehicle(const Vector3& at, float heading) {
    if (vehicle_) scene().DestroyImmediate(vehicle_->gameObject());
    auto& go = scene().CreateObject("Vehicle");
    go.transform().SetPosition(at);
    go.transform().SetRotation(engine::Quat::Euler(0, heading, 0));
    vehicle_ = &go.AddComponent<RecordingVehicle>();
    vehicle_->SetRadius(kRadius);
    // Each controller makes its own Properties by default, so this write reaches no other vehicle.
    vehicle_->Properties->MaxSteeringAngle = kMax;
    return *vehicle_;
  }
  // The corner `distance` away at `angle` right of the vehicle's heading.
  static Vector3 CornerAt(const RecordingVehicle& v, float angle, float distance) {
    // Turning about the world's up is enough because the test vehicles only ever have a heading.
    // With heading 0, angle 40 and distance 40 the corner lies about 25.7 to the right and 30.6
    // ahead.
    const Vector3 dir = engine::Quat::AngleAxis(angle, engine::Vec3::up) * v.transform().forward();
    return v.transform().position() + dir * distance;
  }

  RecordingVehicle* vehicle_ = nullptr;
};

// Far enough from the rims that the 10 m turn to the right stays on the mesh, in contrast to the
// start below.
const Vector3 kOpenStart{0, kGround + 0.5f, -30};
// On the floor 0.2 m from its eroded east rim, facing it: an arc to the right leaves the mesh.
const Vector3 kAtCliff{39.3f, kGround + 0.5f, -30};

// The result depends on the state the vehicle is already in as well as on the geometry: a far
// corner at 40 degrees keeps a forward vehicle going forward on free ground, but keeps a vehicle
// that is backing and turning in that state.
TEST_F(States, TransitionsFollowAngleDistanceAndTheArc) {
  struct Case {
    const char* name;
    Vector3 at;
    float heading;
    State from;
    float angle, distance;
    State to;
  };
  // Some rows sit right at a limit. Leaving ReverseAndTurn needs an angle below 30, so 29.9 goes
  // Forward and 30 stays. For a corner behind, 15 gives Reverse while 20, exactly 2R, already
  // counts as far and gives ReverseAndTurn.
  const Case cases[] = {
      {"ahead, near, from forward", kOpenStart, 0, State::Forward, 20, 15, State::Forward},
      {"ahead, far, from reverse", kOpenStart, 0, State::Reverse, 20, 40, State::Forward},
      {"ahead, near, from reverse and turn", kOpenStart, 0, State::ReverseAndTurn, -20, 15, State::Forward},
      {"40 right, far, free arc", kOpenStart, 0, State::Forward, 40, 40, State::Forward},
      {"40 right, far, arc over the cliff", kAtCliff, 90, State::Forward, 40, 40, State::ReverseAndTurn},
      {"40 while reversing and turning, far", kOpenStart, 0, State::ReverseAndTurn, 40, 40, State::ReverseAndTurn},
      {"29.9 while reversing and turning", kOpenStart, 0, State::ReverseAndTurn, 29.9f, 40, State::Forward},
      {"30 while reversing and turning", kOpenStart, 0, State::ReverseAndTurn, 30, 40, State::ReverseAndTurn},
      {"behind, near, from forward", kOpenStart, 0, State::Forward, 170, 15, State::Reverse},
      {"behind, near, from reverse and turn", kOpenStart, 0, State::ReverseAndTurn, -170, 15, State::Reverse},
      {"behind, far, from reverse", kOpenStart, 0, State::Reverse, 170, 40, State::ReverseAndTurn},
      {"behind, at 2R, from reverse", kOpenStart, 0, State::Reverse, 170, 2 * kRadius, State::ReverseAndTurn},
      {"100, near", kOpenStart, 0, State::Forward, 100, 15, State::ReverseAndTurn},
      {"-100, near, from reverse", kOpenStart, 0, State::Reverse, -100, 15, State::ReverseAndTurn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingVehicle& v = Vehicle(c.at, c.heading);
    v.MovementState = c.from;
    // The corner is built from the same angle and distance that are passed on, so the three
    // arguments agree and an arc toward it is tried against the real mesh at that start.
    const Vector3 corner = CornerAt(v, c.angle, c.distance);
    EXPECT_EQ(MovementStateMachine::CheckTransitions(v, c.angle, c.distance, corner), c.to);
  }
}

// Forward and ReverseAndTurn set the wheel angle directly, while Reverse goes through the smoothed
// input. The -99 in the other column proves that the second path stayed unused.
TEST_F(States, EachStateSteersAndThrottlesItsOwnWay) {
  const float m = kMax;
  struct Case {
    const char* name;
    State state;
    float angle, distance;
    float direct, smoothed, throttle;  // -99: not called
  };
  // Steering grows in proportion to the angle and is full from 3 degrees on: 1.5 / 3 * 30 = 15.
  // ReverseAndTurn flips the sign, because backing up swings the nose the other way. Forward and
  // Reverse drop the throttle close to the corner (10 coasts, 10.01 drives), whereas
  // ReverseAndTurn keeps -1 even at 3.
  const Case cases[] = {
      {"forward 1.5", State::Forward, 1.5f, 40, m / 2, -99, 1},
      {"forward -1.5", State::Forward, -1.5f, 40, -m / 2, -99, 1},
      {"forward 3", State::Forward, 3, 40, m, -99, 1},
      {"forward 3.01", State::Forward, 3.01f, 40, m, -99, 1},
      {"forward -40", State::Forward, -40, 40, -m, -99, 1},
      {"forward at 10 coasts", State::Forward, 0, 10, 0, -99, 0},
      {"forward beyond 10", State::Forward, 0, 10.01f, 0, -99, 1},
      {"reverse through the smoothed steering", State::Reverse, 170, 15, -99, m, -1},
      {"reverse nearer than 10", State::Reverse, -1.5f, 9.9f, -99, -m / 2, 0},
      {"reverse and turn 1.5", State::ReverseAndTurn, 1.5f, 40, -m / 2, -99, -1},
      {"reverse and turn -10", State::ReverseAndTurn, -10, 40, m, -99, -1},
      {"reverse and turn 10", State::ReverseAndTurn, 10, 3, -m, -99, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingVehicle& v = Vehicle(kOpenStart, 0);
    v.MovementState = c.state;
    MovementStateMachine::ComputeState(v, c.angle, c.distance);
    // The steering values are computed and get a tolerance; the throttle is exactly -1, 0 or 1.
    EXPECT_NEAR(v.direct, c.direct, 1e-4f);
    EXPECT_NEAR(v.smoothed, c.smoothed, 1e-4f);
    EXPECT_EQ(v.throttle, c.throttle);
  }
  RecordingVehicle& v = Vehicle(kOpenStart, 0);
  // 7 matches none of the states, so this reaches the fallback; the untouched -99 below shows that
  // it does not steer.
  v.MovementState = static_cast<State>(7);
  MovementStateMachine::ComputeState(v, 40, 40);
  EXPECT_EQ(v.throttle, 0) << "an unknown state only lifts the throttle";
  EXPECT_EQ(v.direct, -99);
}

// With the full steering from a forward start the vehicle drives the 40 degree turn: free ground
// keeps it forward and steers right, the cliff makes it back up steering left.
TEST_F(States, AFarCornerToTheRightIsDrivenOrBackedIntoByTheArc) {
  for (bool cliff : {false, true}) {
    SCOPED_TRACE(cliff ? "over the cliff" : "free");
    RecordingVehicle& v = Vehicle(cliff ? kAtCliff : kOpenStart, cliff ? 90.0f : 0.0f);
    const Vector3 corner = CornerAt(v, 40, 40);
    // Set up before the transition check, since the arc message is expected from that call.
    LogRecorder log;
    v.MovementState = MovementStateMachine::CheckTransitions(v, 40, 40, corner);
    // Reads the state stored just before, in the same order as VehicleController::FollowPath.
    MovementStateMachine::ComputeState(v, 40, 40);
    EXPECT_EQ(v.MovementState, cliff ? State::ReverseAndTurn : State::Forward);
    // 40 degrees is well past the 3 at which steering saturates, so the angle is the whole limit
    // and can be compared exactly.
    EXPECT_EQ(v.direct, cliff ? -kMax : kMax);
    EXPECT_EQ(v.throttle, cliff ? -1 : 1);
    EXPECT_EQ(log.HasType("弧线不可通过", engine::LogType::Info), cliff);
  }
}

TEST_F(States, ArcGeometry) {
  // Tangent points lie on the circle, the radius to each square to the line to the destination.
  struct Circle {
    Vector3 centre, destination;
    float radius;
  };
  const Circle circles[] = {
      {{0, 1, 0}, {20, 1, 5}, 6}, {{-3, 2, 4}, {-3, -5, -30}, 10}, {{5, 0, 5}, {5.5f, 0, 12}, 3}};
  for (const Circle& c : circles) {
    auto t = MovementStateMachine::GetTangentPoint(c.centre, c.destination, c.radius);
    // An ASSERT, because the loop below dereferences the optional.
    ASSERT_TRUE(t.has_value());
    for (const Vector3& p : {t->first, t->second}) {
      // Tangency holds in plan, so the destination is brought to the height of the tangent point
      // first. The second circle needs this: its destination lies 7 below its centre.
      const Vector3 r = p - c.centre, toDest = Vector3(c.destination.x, p.y, c.destination.z) - p;
      EXPECT_NEAR(glm::length(r), c.radius, 1e-3f);
      // Tangent points keep the height of the centre, not that of the destination.
      EXPECT_NEAR(r.y, 0, 1e-6f);
      EXPECT_NEAR(glm::dot(r, glm::normalize(toDest)), 0, 1e-3f);
    }
    EXPECT_GT(glm::distance(t->first, t->second), 1e-2f) << "two distinct points";
  }
  // A destination inside the circle seen from above, however high: no tangent, no NaN.
  EXPECT_FALSE(MovementStateMachine::GetTangentPoint({0, 0, 0}, {1, 50, 1}, 6).has_value());
  // Straight above the centre the plan distance is 0, where dividing by it would yield NaN.
  EXPECT_FALSE(MovementStateMachine::GetTangentPoint({0, 0, 0}, {0, 50, 0}, 6).has_value());
  RecordingVehicle& v = Vehicle(kOpenStart, 0);
  v.MovementState = State::Forward;
  // The corner hangs right over the centre of the right-hand turning circle, so no tangent exists.
  // The transition must treat that as an arc it cannot drive and back up, although the angle and a
  // distance beyond 2R would call for one.
  const Vector3 overhead = v.transform().position() + v.transform().right() * kRadius + Vector3(0, 30, 0);
  EXPECT_EQ(MovementStateMachine::CheckTransitions(v, 90, 30, overhead), State::ReverseAndTurn);

  // The first sample is the vehicle on its circle, whatever its heading and the side of the turn.
  for (float heading : {0.0f, 90.0f, 200.0f}) {
    for (int sign : {1, -1}) {
      SCOPED_TRACE(testing::Message() << heading << " " << sign);
      RecordingVehicle& u = Vehicle(kOpenStart, heading);
      // Sign 1 puts the centre on the right and -1 on the left, one radius away, which places the
      // vehicle itself on the circle.
      const Vector3 centre = u.transform().position() + u.transform().right() * (sign * kRadius);
      auto points = MovementStateMachine::GenerateArcSamplePoints(centre, kRadius, 90, u.transform(), sign);
      // Stops here on a wrong count, as the lines below index the first two samples.
      ASSERT_EQ(points.size(), 6u);
      EXPECT_LT(glm::distance(points[0], u.transform().position()), 1e-3f);
      // The second sample lies ahead of the vehicle and on the turn's side.
      const Vector3 step = points[1] - points[0];
      EXPECT_GT(glm::dot(step, u.transform().forward()), 0);
      // Multiplying by the sign lets one check serve both sides: a left turn moves against the
      // right vector, and the product is positive again.
      EXPECT_GT(glm::dot(step, u.transform().right()) * sign, 0);
    }
  }
  struct Count {
    float angle;
    size_t samples;
  };
  // The counts fit one sample per whole 15 degrees: 29 gives 1, 30 gives 2, 90 gives 6 and a full
  // circle 24.
  for (const Count& c : {Count{29, 1}, Count{30, 2}, Count{90, 6}, Count{360, 24}}) {
    EXPECT_EQ(MovementStateMachine::GenerateArcSamplePoints(kOpenStart, kRadius, c.angle, v.transform(), 1).size(),
              c.samples)
        << c.angle;
  }
  LogRecorder log;
  // With no point or a single one there is no step between points that could leave the mesh, so
  // both count as passable.
  EXPECT_TRUE(MovementStateMachine::IsArcPassable({}));
  EXPECT_TRUE(MovementStateMachine::IsArcPassable({kOpenStart}));
  // The eroded rim lies at x = 39.5, so the second point is 3.5 m past it and the step toward it
  // leaves the mesh.
  EXPECT_FALSE(MovementStateMachine::IsArcPassable({kOpenStart, {43, kGround, -30}}));
  EXPECT_TRUE(log.HasType("弧线不可通过", engine::LogType::Info));
}

}  // namespace
}  // namespace vehicle_test
