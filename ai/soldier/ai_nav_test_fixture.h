// A small field on the engine's own navigation and physics for the soldier module tests: a 30 m x
// 30 m floor centred on the origin (top at y = 0), wall boxes on the cover layer, a raised island
// out of reach beyond the floor's +x edge, baked in the test; soldiers are objects with an agent.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/nav/nav.h"
#include "engine/physics/physics.h"
#include "engine/testing/headless_app.h"

namespace ai_test {

constexpr int kCoverLayer = 8;
constexpr int kCoverMask = 1 << kCoverLayer;
constexpr float kHalfFloor = 15;
// The island: x 20..26, z -3..3, its top 3 m up, with no way onto it.
inline const engine::Vector3 kIslandCentre{23, 3, 0};

struct NavField {
  engine::HeadlessApp app;
  engine::PhysicsWorld physics;
  engine::NavMeshWorld nav;

  NavField() {
    engine::Random::InitState(3);
    engine::PhysicsWorld::SetCurrent(&physics);
    engine::NavMeshWorld::SetCurrent(&nav);
    engine::PhysicsWorld::Install(app.engine());
    engine::NavMeshWorld::Install(app.engine());
  }
  ~NavField() {
    app.engine().Shutdown();
    engine::NavMeshWorld::SetCurrent(nullptr);
    engine::PhysicsWorld::SetCurrent(nullptr);
  }
  NavField(const NavField&) = delete;
  NavField& operator=(const NavField&) = delete;

  engine::GameObject& Block(const char* name, const engine::Vector3& centre, const engine::Vector3& size,
                            int layer = 0) {
    auto& go = app.scene().CreateObject(name);
    go.transform().SetPosition(centre);
    go.AddComponent<engine::BoxCollider>().SetSize(size);
    go.isStatic = true;
    go.SetLayer(layer);
    return go;
  }
  // The floor and the island; walls come before the bake.
  void Ground(bool island = true) {
    Block("Floor", {0, -0.5f, 0}, {2 * kHalfFloor, 1, 2 * kHalfFloor});
    if (island) Block("Island", kIslandCentre - engine::Vector3(0, 0.5f, 0), {6, 1, 6});
  }
  engine::GameObject& Wall(const engine::Vector3& centre, const engine::Vector3& size) {
    return Block("Wall", centre, size, kCoverLayer);
  }
  void Bake() {
    engine::NavMeshBuildSettings s;
    s.tileSize = 32;
    s.threads = 2;
    ASSERT_TRUE(engine::NavMeshBuilder::BuildNavMesh(s, &app.scene()));
  }
  // A soldier standing at `at`, with an agent when asked (after the bake).
  engine::GameObject& Soldier(const engine::Vector3& at, bool withAgent = true) {
    auto& go = app.scene().CreateObject("Soldier");
    go.transform().SetPosition(at);
    if (withAgent) go.AddComponent<engine::NavMeshAgent>().Warp(at);
    return go;
  }
};

}  // namespace ai_test
