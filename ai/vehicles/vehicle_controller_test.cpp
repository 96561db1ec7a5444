// Path planning on the baked test field: destinations as a table, the corner offsets, the probes
// around a point, the handbrake and the stop.
#include "ai/vehicles/vehicle_controller.h"

#include <gtest/gtest.h>

#include "ai/vehicles/vehicle_test_fixture.h"
#include "engine/core/format.h"

namespace vehicle_test {
namespace {

using Motorcade::VehicleController;
using State = Motorcade::MovementStateMachine::State;

class Planning : public FieldSuite {
 protected:
  // A controller that is never started: only its node and fields matter here.
  VehicleController& Planner(const Vector3& at) {
    auto& go = scene().CreateObject("Planner");
    go.transform().SetPosition(at);
    made_.push_back(&go);
    return go.AddComponent<Motorcade::WheeledVehicleController>();
  }
  void Post(const Vector3& centre, const Vector3& size) {
    auto& go = scene().CreateObject("Post");
    go.transform().SetPosition(centre);
    go.AddComponent<engine::BoxCollider>().SetSize(size);
    made_.push_back(&go);
  }
  static Vector3 OnMesh(const Vector3& p) {
    auto q = VehicleController::GetPointPositionOnNavMesh(p);
    EXPECT_TRUE(q.has_value()) << p.x << " " << p.z;
    return q.value_or(p);
  }
  static bool MeshRayReaches(const Vector3& from, const Vector3& to) {
    engine::NavMeshHit hit;
    return !engine::NavMesh::Raycast(from, to, hit, engine::NavMesh::AllAreas);
  }

};

// A destination is taken only when both ends lie on the mesh and the path is complete; a failed
// plan keeps the path held and the movement state.
TEST_F(Planning, SetDestinationRefusesWhatItCannotReachAndKeepsTheOldPath) {
  struct Case {
    const char* name;
    Vector3 vehicle, destination;
    std::string log;
    engine::LogType type;
    bool taken;
  };
  const Case cases[] = {
      {"vehicle off the mesh", {0, 20, -25}, {10, kGround, -25}, "车辆位置不在 NavMesh 上！", engine::LogType::Error, false},
      {"destination off the mesh", kOpen, {0, kGround, 100}, "目标位置不在 NavMesh 上！", engine::LogType::Error, false},
      {"destination on the island", kOpen, kIsland, "无法找到到达目标的路径 (PathPartial)", engine::LogType::Warning,
       false},
      {"round the block", {0, kGround, 5}, {0, kGround, 35}, "Path Edge Distance: 3", engine::LogType::Info, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& v = Planner(OnMesh({-30, kGround, 30}));
    v.SetDestination({-30, kGround, 10});  // the old path
    ASSERT_TRUE(v.HasDestination());
    const std::vector<Vector3> old = v.corners();
    v.transform().SetPosition(c.vehicle);
    v.MovementState = State::ReverseAndTurn;
    LogRecorder log;
    v.SetDestination(c.destination);
    EXPECT_TRUE(log.HasType(c.log, c.type));
    EXPECT_EQ(v.MovementState, State::ReverseAndTurn) << "a plan never resets the state";
    if (!c.taken) {
      EXPECT_EQ(v.corners(), old);
      continue;
    }
    engine::NavMeshPath path;
    engine::NavMesh::CalculatePath(OnMesh(c.vehicle), OnMesh(c.destination), engine::NavMesh::AllAreas, path);
    ASSERT_GT(path.corners.size(), 2u) << "the fixture's path bends round the block";
    EXPECT_EQ(v.corners().size(), path.corners.size());
    EXPECT_EQ(v.nextCorner(), 0);
    const std::string counted = engine::Format("路径优化: 原始路径点 {0} 个，偏移后 {0} 个",
                                               static_cast<int>(path.corners.size()));
    EXPECT_TRUE(log.HasType(counted, engine::LogType::Info));
  }
}

// Inner corners move away from what is near, only to places a mesh ray reaches; ends never move,
// and the count never changes.
TEST_F(Planning, CornersMoveAwayFromWallsOnlyWhereTheVehicleCanGo) {
  auto& v = Planner(OnMesh(kOpen));
  auto along = [&](const Vector3& p) { return v.OffsetPathFromEdges({p - Vector3(0, 0, 8), p, p + Vector3(0, 0, 8)}); };

  const std::vector<Vector3> two = {OnMesh(kOpen), OnMesh(kOpen + Vector3(0, 0, 8))};
  EXPECT_EQ(v.OffsetPathFromEdges(two), two) << "start and end stay";

  // Open ground: nudged 0.2 x clearance to the left of the travel direction (here diagonal).
  const Vector3 open = OnMesh(kOpen);
  const std::vector<Vector3> bend = {open - Vector3(5, 0, 5), open, open + Vector3(5, 0, 5)};
  const auto nudged = v.OffsetPathFromEdges(bend);
  ASSERT_EQ(nudged.size(), 3u);
  EXPECT_EQ(nudged[0], bend[0]);
  EXPECT_EQ(nudged[2], bend[2]);
  const Vector3 left = glm::normalize(Vector3(-1, 0, 1));
  EXPECT_NEAR(nudged[1].x - open.x, 0.6f * left.x, 0.02f);
  EXPECT_NEAR(nudged[1].z - open.z, 0.6f * left.z, 0.02f);

  // In the corridor as wide as the car, 0.6 from its right wall: the full move would leave through
  // the left wall, the half one stays inside, away from the nearer wall.
  const Vector3 inCorridor = OnMesh({kCorridorInnerRight - 0.6f, kGround, -20});
  ASSERT_TRUE(v.IsNearEdge(inCorridor));
  const auto corridor = along(inCorridor);
  ASSERT_EQ(corridor.size(), 3u);
  EXPECT_LT(corridor[1].x, inCorridor.x - 0.5f) << "away from the nearer wall";
  EXPECT_GT(corridor[1].x, kCorridorInnerLeft) << "never through the far wall";
  EXPECT_NEAR(glm::distance(corridor[1], inCorridor), 0.5f * v.PathEdgeDistance, 0.5f);
  EXPECT_TRUE(MeshRayReaches(inCorridor, corridor[1]));

  // Between the thin wall and the voxel wall 0.6 to the right, the best direction points across the
  // thin wall to open ground behind it; that place is on the mesh but cannot be reached.
  const Vector3 gap = OnMesh({21.4f, kGround, 0});
  ASSERT_TRUE(v.IsNearEdge(gap));
  const auto behind = along(gap);
  EXPECT_GT(behind[1].x, kThinWallX + 0.5f) << "moved behind the thin wall";
  EXPECT_EQ(behind[1], gap) << "neither move reaches a place on this side";
}

// The probes as a table of posts around an open point.
TEST_F(Planning, ProbesTellWhatIsNear) {
  struct PostAt {
    float dx, dz;  // the post face's offset from the point
  };
  struct Case {
    const char* name;
    std::vector<PostAt> posts;
    bool near;
    Vector3 avoidance;
  };
  const Case cases[] = {
      {"one side at 1.4", {{1.4f, 0}}, true, {-1, 0, 0}},
      {"two sides at 2", {{2, 0}, {-2, 0}}, true, {0, 0, 0}},
      {"one side at 2", {{2, 0}}, false, {-1, 0, 0}},
      {"one wall 1 m to the right", {{1, 0}}, true, {-1, 0, 0}},
      {"ahead at 2", {{0, 2}}, false, {0, 0, -1}},
      {"none, on the voxel floor", {}, false, {0, 0, 0}},
  };
  const Vector3 p = OnMesh(kOpen);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    made_.clear();
    auto& v = Planner(p);
    for (const PostAt& post : c.posts) {
      // 2 m wide posts, so that only the probe square to them hits.
      const bool sideways = post.dx != 0;
      const Vector3 face = p + Vector3(post.dx, 0, post.dz);
      const Vector3 out = sideways ? Vector3(engine::Mathf::Sign(post.dx) * 0.25f, 0, 0) : Vector3(0, 0, engine::Mathf::Sign(post.dz) * 0.25f);
      Post(face + out + Vector3(0, 1.5f, 0), sideways ? Vector3(0.5f, 3, 2) : Vector3(2, 3, 0.5f));
    }
    EXPECT_EQ(v.IsNearEdge(p), c.near);
    const Vector3 a = v.GetObstacleAvoidanceDirection(p);
    EXPECT_NEAR(a.x, c.avoidance.x, 1e-4f);
    EXPECT_NEAR(a.y, 0, 1e-4f);
    EXPECT_NEAR(a.z, c.avoidance.z, 1e-4f);
    EXPECT_EQ(v.IsPositionSafe(p), !c.near);
    if (c.posts.empty()) EXPECT_FLOAT_EQ(v.GetMinObstacleDistance(p), 9);
    for (engine::GameObject* go : made_) scene().DestroyImmediate(*go);
  }
  made_.clear();
}

TEST_F(Planning, OffsetCandidatesAreScoredByRoomMeshAndAlignment) {
  auto& v = Planner(OnMesh(kOpen));
  const Vector3 p = OnMesh(kOpen);
  struct Case {
    const char* name;
    Vector3 offset, direction;
    float score;
  };
  const Case cases[] = {
      {"off the mesh", {0, kGround, 100}, {1, 0, 0}, -1000},
      {"along the move", p + Vector3(3, 0, 0), {1, 0, 0}, 10 * 9 + 100 + 50 + 20},
      {"square to the move", p + Vector3(3, 0, 0), {0, 0, 1}, 10 * 9 + 100 + 50},
      {"against the move", p + Vector3(3, 0, 0), {-1, 0, 0}, 10 * 9 + 100 + 50 - 20},
      {"no move", p, {1, 0, 0}, 10 * 9 + 100 + 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(v.EvaluateOffsetPosition(c.offset, p, c.direction), c.score, 1e-3f);
  }
  // In open ground every candidate scores alike: the first (to the left of travel) wins the tie.
  const Vector3 best = v.FindBestOffsetDirection(p, {0, 0, 1});
  EXPECT_NEAR(best.x, -1, 1e-5f);
  EXPECT_NEAR(best.z, 0, 1e-5f);
  EXPECT_FALSE(v.IsPositionSafe({0, kGround, 100}));
}

TEST_F(Planning, HandbrakeAndStopActOnEveryWheel) {
  for (Kind kind : {Kind::Wheeled, Kind::Tracked}) {
    SCOPED_TRACE(kind == Kind::Wheeled ? "wheeled" : "tracked");
    Vehicle car = BuildVehicle(scene(), kind, OnMesh({-30, kGround, 30}) + Vector3(0, 1, 0));
    made_.push_back(car.root);
    VehicleController& c = *car.controller;
    c.SetHandbrake(true);
    for (auto* w : car.wheels) EXPECT_EQ(w->brakeTorque, c.Properties->BrakeTorque);
    c.SetHandbrake(false);
    for (auto* w : car.wheels) EXPECT_EQ(w->brakeTorque, 0);

    c.SetDestination(OnMesh({-30, kGround, 10}));
    ASSERT_TRUE(c.HasDestination());
    c.SetDirectSteeringAngle(12);
    LogRecorder log;
    c.StopPathfinding();
    EXPECT_FALSE(c.HasDestination());
    EXPECT_EQ(c.nextCorner(), 0);
    EXPECT_TRUE(log.HasType(car.root->name() + ": 已停止寻路", engine::LogType::Info));
    const bool wheeled = kind == Kind::Wheeled;
    EXPECT_EQ(log.HasType(car.root->name() + ": 轮式车辆已完全停止", engine::LogType::Info), wheeled);
    // Throttle 0 brakes either way; the wheeled stop also centres every steering wheel.
    for (auto* w : car.wheels) {
      EXPECT_EQ(w->motorTorque, 0);
      EXPECT_EQ(w->brakeTorque, c.Properties->BrakeTorque);
      EXPECT_EQ(w->steerAngle, 0);
    }
    EXPECT_EQ(c.steeringAngle(), 0);
  }
}

}  // namespace
}  // namespace vehicle_test
