/*
 * Builds the hit road's objects in code: each template is a function that creates a fresh node
 * under the given parent and returns it with its components attached. Both grenades go through one
 * helper, so they share blast, fuse and throw angle and differ in their box and the stun flag. A
 * grenade made here is not yet armed: Initialize gives it its thrower and weapon data, and its
 * fuse starts in Start. RegisterDamageEffects must run before the flame is looked up by name.
 */
#include "weapons/damage/damage_templates.h"

#include "engine/render/components.h"
#include "engine/render/render.h"
#include "weapons/damage/grenade_projectile.h"
#include "weapons/damage/humanoid_body.h"
#include "weapons/damage/projectile.h"

namespace {

constexpr float kGrenadeUpwardAngle = -15;  // a throw some 15 degrees above the view (negative is up about the right axis)
constexpr float kGrenadeFuse = 1.8f;

// Needs a MeshRenderer on `g` already, so call it after CreateBox.
GrenadeProjectile& Grenade(engine::GameObject& g) {
  // The blast: the grenade plays its own particles when it explodes.
  auto& blast = g.AddComponent<engine::ParticleSystem>();
  // Explode plays this system; playing on awake would show the blast at the throw.
  blast.main.playOnAwake = false;
  blast.main.loop = false;
  blast.main.duration = 1;
  blast.main.startLifetime = {0.3f, 0.7f};
  blast.main.startSpeed = {3, 7};
  blast.main.startSize = {0.5f, 1.1f};
  blast.main.startColor = {1, 0.55f, 0.1f, 1};
  // No steady flow: one burst of 70 at time 0 makes the whole blast.
  blast.emission.rateOverTime = 0;
  blast.emission.bursts = {{0, 70}};
  blast.shape.shape = engine::ParticleSystem::ShapeModule::Shape::Sphere;
  blast.shape.radius = 0.3f;
  blast.colorOverLifetime.enabled = true;
  blast.colorOverLifetime.start = {1, 0.85f, 0.4f, 1};
  blast.colorOverLifetime.end = {0.4f, 0.1f, 0, 0};
  auto& nade = g.AddComponent<GrenadeProjectile>();
  nade.useGravity = true;
  // The blast counts once per body, however many of its colliders are in reach.
  nade.isOnce = true;
  nade.upwardAngle = kGrenadeUpwardAngle;
  nade.lifeTime = kGrenadeFuse;
  // Listed so that Explode can hide the box while the object lives on for its particles.
  nade.renderers.emplace_back(*g.GetComponent<engine::MeshRenderer>());
  return nade;
}

}  // namespace

void RegisterDamageEffects() {
  engine::Prefabs::Register(kCombustionFxName, [](engine::Scene& s, engine::Transform* parent) -> engine::GameObject& {
    auto& g = s.CreateObject("combustionFx", parent);
    g.transform().SetLocalEulerAngles({-90, 0, 0});  // flames rise
    auto& fire = g.AddComponent<engine::ParticleSystem>();
    // Stays unlit until something calls Play.
    fire.main.playOnAwake = false;
    fire.main.startLifetime = {0.4f, 0.8f};
    fire.main.startSpeed = {1, 2};
    fire.main.startSize = {0.15f, 0.3f};
    fire.main.startColor = {1, 0.55f, 0.1f, 1};
    fire.emission.rateOverTime = 30;
    fire.shape.radius = 0.25f;
    fire.colorOverLifetime.enabled = true;
    fire.colorOverLifetime.start = {1, 0.7f, 0.2f, 1};
    fire.colorOverLifetime.end = {0.6f, 0.1f, 0, 0};
    return g;
  });
}

engine::Prefab BulletTemplate() {
  return [](engine::Scene& s, engine::Transform* parent) -> engine::GameObject& {
    auto& g = CreateBox(s, "Bullet", parent, {}, {0.05f, 0.05f, 1.2f}, {1, 0.9f, 0.35f, 1}, false);  // a glowing tracer
    g.AddComponent<Projectile>();
    return g;
  };
}

engine::Prefab HandGrenadeTemplate() {
  return [](engine::Scene& s, engine::Transform* parent) -> engine::GameObject& {
    auto& g = CreateBox(s, "HandGrenade", parent, {}, {0.15f, 0.15f, 0.15f}, {0.2f, 0.35f, 0.2f, 1});
    Grenade(g);
    return g;
  };
}

engine::Prefab StunGrenadeTemplate() {
  return [](engine::Scene& s, engine::Transform* parent) -> engine::GameObject& {
    auto& g = CreateBox(s, "StunGrenade", parent, {}, {0.12f, 0.18f, 0.12f}, {0.75f, 0.75f, 0.8f, 1});
    // The stun comes on top of the blast's damage, not instead of it.
    Grenade(g).isStunGrenade = true;
    return g;
  };
}
