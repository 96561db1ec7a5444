// A small shooting range on real physics queries for the bullet and grenade tests: the world, the
// match rules the test sets, recorded effects, boxes and bodies of one part collider each.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/testing/headless_app.h"
#include "weapons/damage/damage_hooks.h"
#include "weapons/damage/idamageable.h"

namespace damage_test {

constexpr double kFrame = 1.0 / 60;

// An owner of a given kind that records its stuns, shakes and knock-backs.
struct RecordingOwner : IDamageOwner {
  DamageOwnerKind kind = DamageOwnerKind::Soldier;
  PlayerFigures figures;
  float stunned = 0;
  int shakes = 0, knockbacks = 0;
  void TakeDamage(const FP_WeaponData*, float, IDamageable*, engine::GameObject*, float, bool) override {}
  DamageOwnerKind Kind() const override { return kind; }
  std::optional<PlayerFigures> Figures() const override {
    return kind == DamageOwnerKind::Player ? std::optional<PlayerFigures>(figures) : std::nullopt;
  }
  void Stun(float d) override { stunned += d; }
  void ExplosionShake(const engine::Vector3&) override { ++shakes; }
  void Knockback(float, const engine::Vector3&) override { ++knockbacks; }
};

class RangeFixture : public ::testing::Test {
 protected:
  RangeFixture() {
    engine::PhysicsWorld::SetCurrent(&world);
    engine::PhysicsWorld::Install(app.engine());
    damageMatchHooks.rules = [this] { return rules; };
    damageMatchHooks.rangeArmour = [] { return true; };
    damageMatchHooks.showEffect = [this](const engine::Prefab& p, const engine::Vector3&, const engine::Quaternion&,
                                         float) {
      effects.push_back(&p == &weaponSetHooks.hitArmorEffect ? "armour" : "other");
    };
  }
  ~RangeFixture() override {
    damageMatchHooks = {};
    weaponSetHooks = {};
    app.engine().Shutdown();
    engine::PhysicsWorld::SetCurrent(nullptr);
  }
  engine::GameObject& Box(const char* name, const engine::Vector3& at, const engine::Vector3& size) {
    auto& g = app.scene().CreateObject(name);
    g.transform().SetPosition(at);
    g.AddComponent<engine::BoxCollider>().SetSize(size);
    return g;
  }
  // A root receiver at (x, 0, z) with one body collider (a part receiver) on `layer`.
  IDamageable& Body(float z, IDamageable::Team team, float x = 0, int layer = 0) {
    auto& root = app.scene().CreateObject("Body");
    root.transform().SetPosition({x, 0, z});
    auto& r = root.AddComponent<IDamageable>();
    r.team = team;
    auto& spine = app.scene().CreateObject("Spine_01", &root.transform());
    spine.SetLayer(layer);
    spine.AddComponent<engine::BoxCollider>().SetSize({0.6f, 2, 0.4f});
    auto& part = spine.AddComponent<IDamageable>();
    part.root = r;
    part.part = IDamageable::bodyPart::身体;
    return r;
  }
  void Fly(double seconds) {
    for (double t = 0; t < seconds; t += kFrame) app.Step(1, kFrame);
  }

  engine::PhysicsWorld world;
  engine::HeadlessApp app;
  std::optional<DamageMatchRules> rules;
  std::vector<std::string> effects;
};

}  // namespace damage_test
