// A small baked arena for the wave zombie tests: the soldiers' test field (a 30 m floor, top at
// y = 0), wall boxes on the "map" layer, pools of box zombies, the player's receiver named
// "Player", a seeded generator, recorded logs and purse.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/soldier/ai_nav_test_fixture.h"
#include "ai/zombies/zombie.h"
#include "ai/zombies/zombie_pool.h"
#include "ai/zombies/zombie_rewards.h"
#include "ai/zombies/zombie_templates.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/nav/nav.h"
#include "engine/physics/physics.h"
#include "engine/testing/headless_app.h"
#include "match/game.h"
#include "weapons/damage/idamageable.h"

namespace zombie_test {

constexpr int kMapLayer = 12;
constexpr double kFrame = 1.0 / 60;

// The owner of a receiver that counts as the local player.
struct PlayerOwner : IDamageOwner {
  void TakeDamage(const FP_WeaponData*, float, IDamageable*, engine::GameObject*, float, bool) override {}
  DamageOwnerKind Kind() const override { return DamageOwnerKind::Player; }
};

struct Arena : ::testing::Test {
  PlayerOwner playerOwner;  // outlives the scene
  ai_test::NavField field;
  engine::HeadlessApp& app = field.app;
  std::vector<engine::LogEntry> logs;
  engine::LogSubscription logSub;
  int coins = 0, diamonds = 0;
  IDamageable* player = nullptr;

  Arena() : logSub(engine::Log::Subscribe([this](const engine::LogEntry& e) { logs.push_back(e); })) {
    engine::Log::SetEcho(false);
    engine::Random::InitState(7);
    Game::Stop = false;
    ZombieRewards::addCoin = [this](int n) { coins += n; };
    ZombieRewards::addDiamond = [this](int n) { diamonds += n; };
    field.Ground(false);
  }
  ~Arena() override {
    ZombieRewards::Clear();
    Game::Stop = false;
    engine::Log::SetEcho(true);
  }

  engine::GameObject& Wall(const engine::Vector3& centre, const engine::Vector3& size) {
    return field.Block("Wall", centre, size, kMapLayer);
  }
  void Bake() { field.Bake(); }
  // The player's receiver (Blue) standing at `at`.
  IDamageable& Player(const engine::Vector3& at) {
    auto& go = app.scene().CreateObject("Player");
    go.transform().SetPosition(at);
    auto& r = go.AddComponent<IDamageable>();
    r.team = IDamageable::Team::Blue;
    r.health = r.maxHealth = 100;
    r.owner = &playerOwner;
    player = &r;
    return r;
  }
  ZombiePool& Pool(ZombieKind kind = ZombieKind::Ordinary, int size = 20, const char* name = "Pool") {
    auto& go = app.scene().CreateObject(name);
    go.SetActive(false);  // the settings come before its wake, as in a scene
    auto& pool = go.AddComponent<ZombiePool>();
    pool.zombiePrefabComponent = ZombieTemplate(kind);
    pool.initialPoolSize = size;
    go.SetActive(true);
    return pool;
  }
  void Run(double seconds) {
    const int frames = static_cast<int>(seconds / kFrame + 0.5);
    app.Step(frames, kFrame);
  }
  int LogCount(const std::string& text) const {
    int n = 0;
    for (const auto& e : logs) n += e.message == text;
    return n;
  }
  // A hit that kills, as the hit road delivers it.
  static void Kill(Zombie& z, IDamageable* attacker = nullptr) {
    z.receiver->TakeDamage(100000, nullptr, attacker, nullptr);
  }
};

}  // namespace zombie_test
