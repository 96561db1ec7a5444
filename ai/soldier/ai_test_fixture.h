// A small field for the soldier tests: the engine's own physics and navigation on a flat floor
// (walls and islands on demand), an optional match driver in a chosen mode, soldiers from the
// real template and enemies on the humanoid body, the random source seeded.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/soldier/ai.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/nav/nav.h"
#include "engine/physics/physics.h"
#include "engine/testing/headless_app.h"
#include "match/game.h"
#include "match/session/configuration.h"
#include "weapons/damage/humanoid_body.h"

namespace soldier_test {

constexpr double kFrame = 1.0 / 60;

struct Field {
  engine::HeadlessApp app{kFrame};
  engine::PhysicsWorld physics;
  engine::NavMeshWorld nav;
  Game* game = nullptr;
  configuration* config = nullptr;
  DamageableListPtr enemies = std::make_shared<DamageableList>();
  std::vector<std::string> logs;
  engine::LogSubscription logToken;

  Field() {
    engine::PhysicsWorld::SetCurrent(&physics);
    engine::NavMeshWorld::SetCurrent(&nav);
    engine::PhysicsWorld::Install(app.engine());
    engine::NavMeshWorld::Install(app.engine());
    engine::Random::InitState(11);
    Game::Stop = false;
    logToken = engine::Log::Subscribe([this](const engine::LogEntry& e) { logs.push_back(e.message); });
  }
  ~Field() {
    app.engine().Shutdown();
    engine::NavMeshWorld::SetCurrent(nullptr);
    engine::PhysicsWorld::SetCurrent(nullptr);
  }
  engine::Scene& scene() { return app.scene(); }

  Game& Driver(Game::GameMode mode = Game::GameMode::Td) {
    game = &scene().CreateObject("Game").AddComponent<Game>();
    game->gameMode = mode;
    return *game;
  }
  configuration& Config(int difficulty) {
    config = &scene().CreateObject("configuration").AddComponent<configuration>();
    config->difficulty = difficulty;
    return *config;
  }
  engine::GameObject& Block(const char* name, const engine::Vector3& center, const engine::Vector3& size) {
    auto& go = scene().CreateObject(name);
    go.transform().SetPosition(center);
    go.AddComponent<engine::BoxCollider>().SetSize(size);
    go.isStatic = true;
    return go;
  }
  // A floor whose top is at y = 0, and its navigation mesh.
  void Floor(float half = 16) {
    Block("Floor", {0, -0.5f, 0}, {2 * half, 1, 2 * half});
  }
  void Bake() {
    engine::NavMeshBuildSettings s;
    s.agentRadius = 0.35f;
    s.tileSize = 48;
    s.threads = 1;
    ASSERT_TRUE(engine::NavMeshBuilder::BuildNavMesh(s, &scene()));
  }
  AI& Soldier(const engine::Vector3& at, float yaw = 0, IDamageable::Team team = IDamageable::Team::Blue) {
    engine::GameObject& go = CreateSoldier(scene(), nullptr);
    go.transform().SetPositionAndRotation(at, engine::Quat::Euler(0, yaw, 0));
    AI* ai = go.GetComponent<AI>();
    ai->damageable()->team = team;
    ai->enemyList = enemies;
    go.SetActive(true);
    ai->_position = at;
    return *ai;
  }
  // An enemy on the humanoid body (its parts on the "AI" layer, which no sight ray stops at).
  IDamageable& Enemy(const engine::Vector3& at, const char* name = "Enemy") {
    HumanoidBody b = CreateHumanoidBody(scene(), name, at);
    b.receiver->team = IDamageable::Team::Red;
    enemies->emplace_back(*b.receiver);
    return *b.receiver;
  }
  void Step(int frames = 1) { app.Step(frames); }
  void StepSeconds(double s) { app.StepSeconds(s); }
  bool Logged(const std::string& line) const {
    for (const auto& l : logs)
      if (l == line) return true;
    return false;
  }
};

}  // namespace soldier_test
