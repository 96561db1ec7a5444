// The vehicles' test field on the engine's own physics and navigation: an 80 m x 80 m voxel floor
// (top at y = 1, its rim a cliff edge), a corridor exactly as wide as a car, a thin 0.5 m wall with
// walkable ground behind it, a block to drive round and a raised island joined to nothing, baked
// once per suite; and a four-wheel car and a tracked vehicle of two axles built on demand.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ai/vehicles/tracked_vehicle_controller.h"
#include "ai/vehicles/vehicle_input.h"
#include "ai/vehicles/wheeled_vehicle_controller.h"
#include "economy/log_capture.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/nav/nav.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/testing/headless_app.h"
#include "world/simple_voxel_system.h"

namespace vehicle_test {

using engine::Vector3;

constexpr float kGround = 1;  // the floor's top
constexpr int kHalf = 40;
// The corridor: walls of cells x = -22 and x = -19 (3 high), z -30 .. -11; inside x -21 .. -19.
constexpr float kCorridorInnerLeft = -21, kCorridorInnerRight = -19;
// The thin wall: x 20 .. 20.5, z -6 .. 6, open floor west of it; a voxel wall at x 22 .. 23 east
// of it leaves a gap of 1.5 m.
constexpr float kThinWallX = 20;
// The block to drive round: cells x -6 .. 5, z 14 .. 25.
inline const Vector3 kIsland{0, 6, 55};
// An open stretch: no wall within 12 m.
inline const Vector3 kOpen{0, kGround, -25};

using LogRecorder = LogCapture;

struct Field {
  engine::HeadlessApp app;
  engine::PhysicsWorld physics;
  engine::NavMeshWorld nav;
  SimpleVoxelSystem* world = nullptr;

  Field() {
    engine::Log::SetEcho(false);
    engine::PhysicsWorld::SetCurrent(&physics);
    engine::NavMeshWorld::SetCurrent(&nav);
    engine::PhysicsWorld::Install(app.engine());
    engine::NavMeshWorld::Install(app.engine());
    auto lib = std::make_shared<VoxelMaterialLibrary>();
    VoxelMaterialInfo stone;
    stone.displayName = "石头";
    stone.material.emplace().name = "Voxel_0";
    lib->materials.emplace_back(stone);
    world = &app.scene().CreateObject("VoxelWorld").AddComponent<SimpleVoxelSystem>();
    world->materialLibrary = lib;
    world->unpackMapsOnWorker = false;
    Fill({-kHalf, 0, -kHalf}, {kHalf - 1, 0, kHalf - 1});
    Fill({-22, 1, -30}, {-22, 3, -11});  // the corridor
    Fill({-19, 1, -30}, {-19, 3, -11});
    Fill({22, 1, -6}, {22, 3, 5});       // the wall east of the thin one
    Fill({-6, 1, 14}, {5, 3, 25});       // the block
    Fill({-4, 5, 52}, {3, 5, 59});       // the island
    world->RebuildAllChunks();
    world->SwitchToCreateMode(false);
    auto& thin = app.scene().CreateObject("ThinWall");
    thin.transform().SetPosition({kThinWallX + 0.25f, kGround + 1.5f, 0});
    thin.AddComponent<engine::BoxCollider>().SetSize({0.5f, 3, 12});
    thin.isStatic = true;
    engine::NavMeshBuildSettings s;
    s.voxelSize = 0.25f;
    s.threads = 2;
    EXPECT_TRUE(engine::NavMeshBuilder::BuildNavMesh(s, &app.scene()));
  }
  ~Field() {
    app.engine().Shutdown();
    engine::NavMeshWorld::SetCurrent(nullptr);
    engine::PhysicsWorld::SetCurrent(nullptr);
    engine::Log::SetEcho(true);
  }
  Field(const Field&) = delete;
  Field& operator=(const Field&) = delete;

  void Fill(engine::Vector3Int lo, engine::Vector3Int hi) {
    for (int x = lo.x; x <= hi.x; ++x)
      for (int y = lo.y; y <= hi.y; ++y)
        for (int z = lo.z; z <= hi.z; ++z) world->SetVoxelRaw({x, y, z}, 0);
  }
};

// A suite on one baked field (the bake is the slow part); tests remove what they add.
class FieldSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { field_ = new Field(); }
  static void TearDownTestSuite() {
    delete field_;
    field_ = nullptr;
  }
  void TearDown() override {
    for (engine::GameObject* go : made_) field_->app.scene().DestroyImmediate(*go);
    made_.clear();
  }
  engine::Scene& scene() { return field_->app.scene(); }
  engine::HeadlessApp& app() { return field_->app; }

  static inline Field* field_ = nullptr;
  std::vector<engine::GameObject*> made_;
};

enum class Kind { Wheeled, Tracked };

struct Vehicle {
  engine::GameObject* root = nullptr;
  Motorcade::VehicleController* controller = nullptr;
  Motorcade::VehicleInput* input = nullptr;
  engine::Rigidbody* body = nullptr;
  std::vector<engine::WheelCollider*> wheels;  // front left, front right, rear left, rear right
  engine::MeshRenderer* trackLeft = nullptr;
  engine::MeshRenderer* trackRight = nullptr;
};

inline std::shared_ptr<Motorcade::VehicleProperties> CarProperties() {
  auto p = std::make_shared<Motorcade::VehicleProperties>();
  p->Torque = 900;
  p->BrakeTorque = 2500;
  p->TorqueCurve = engine::AnimationCurve::Linear(0, 1, 1, 0.2f);
  p->TopSpeed = 10;
  p->MaxSteeringAngle = 30;
  p->SteeringSpeed = 90;
  p->SteeringReturnSpeed = 45;
  p->CenterOfGravityOffset = -0.4f;
  return p;
}

// A car 2 m wide (tracked 2.4 m) with wheels 3 m apart front to back: wheelbase 3. The controller
// and input are added only when `withControllers`, so a test may set fields before they wake.
inline Vehicle BuildVehicle(engine::Scene& scene, Kind kind, const Vector3& at, float headingDegrees = 0,
                            std::shared_ptr<Motorcade::VehicleProperties> properties = CarProperties(),
                            int axles = 2, bool withBody = true) {
  Vehicle v;
  const bool tracked = kind == Kind::Tracked;
  v.root = &scene.CreateObject(tracked ? "Tracked" : "Car");
  v.root->transform().SetPosition(at);
  v.root->transform().SetRotation(engine::Quat::Euler(0, headingDegrees, 0));
  const float halfWidth = tracked ? 1.2f : 1.0f;
  v.root->AddComponent<engine::BoxCollider>().SetSize({2 * halfWidth, 0.6f, 4});
  if (withBody) {
    v.body = &v.root->AddComponent<engine::Rigidbody>();
    v.body->SetMass(1200);
  }
  std::vector<Motorcade::Axle> list;
  const float zs[2] = {1.5f, -1.5f};
  for (int a = 0; a < axles; ++a) {
    Motorcade::Axle axle;
    for (int side = 0; side < 2; ++side) {
      auto& w = scene.CreateObject(side == 0 ? "WheelL" : "WheelR", &v.root->transform());
      w.transform().SetLocalPosition({side == 0 ? -halfWidth + 0.2f : halfWidth - 0.2f, -0.2f, zs[a % 2]});
      auto& wheel = w.AddComponent<engine::WheelCollider>();
      wheel.radius = 0.4f;
      scene.CreateObject("Model", &w.transform());
      v.wheels.push_back(&wheel);
      (side == 0 ? axle.LeftWheel : axle.RightWheel) = wheel;
    }
    axle.Steering = a == 0 || tracked;
    axle.Driven = tracked || a == 1;
    list.push_back(axle);
  }
  if (tracked) {
    auto* c = &v.root->AddComponent<Motorcade::TrackedVehicleController>();
    for (int side = 0; side < 2; ++side) {
      auto& t = scene.CreateObject(side == 0 ? "TrackL" : "TrackR", &v.root->transform());
      (side == 0 ? v.trackLeft : v.trackRight) = &t.AddComponent<engine::MeshRenderer>();
    }
    c->TrackLeft = *v.trackLeft;
    c->TrackRight = *v.trackRight;
    c->TrackMaterial = std::make_shared<engine::Material>();
    v.controller = c;
  } else {
    v.controller = &v.root->AddComponent<Motorcade::WheeledVehicleController>();
  }
  v.controller->Axles = list;
  v.controller->Properties = std::move(properties);
  v.controller->IsSelected = true;
  v.input = &v.root->AddComponent<Motorcade::VehicleInput>();
  return v;
}

}  // namespace vehicle_test
