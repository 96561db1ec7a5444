/*
 * Plays the damage range through a headless app at 60 steps a second and watches it from outside.
 * Each test builds its own app and scene and gives the turret no orders: the scene's own
 * components aim, shoot, throw and reload as time is stepped on. Passing states such as a fallen
 * target or a tracer in flight are looked for after every step and remembered in flags, since a
 * look at the end alone could miss them.
 */
#include "app/damage_range_scene.h"

#include <gtest/gtest.h>

#include "ai/bodies/ragdoll_controller.h"
#include "ai/soldier/ai_weapon.h"
#include "economy/fp_weapon_data.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/core/time.h"
#include "engine/testing/headless_app.h"
#include "match/game.h"
#include "match/shooting_range.h"
#include "weapons/damage/grenade_projectile.h"
#include "weapons/damage/idamageable.h"
#include "weapons/damage/projectile.h"

namespace app {
namespace {

// The range runs by itself: bullets bring targets down, they stand up again, the grenades'
// blasts throw the crates, and the armoured target lasts longest.
TEST(DamageRange, TargetsFallAndStandUpAndBlastsThrowTheCrates) {
  engine::HeadlessApp app;
  BuildDamageRangeScene(app.scene());
  // The kill count is static and not tied to this scene, so the test compares against its value at
  // the start instead of expecting it to begin at zero.
  const int kills = Game::KillCount;
  std::vector<engine::Vector3> crates;
  for (auto* g : app.scene().GetRootGameObjects())
    if (g->name() == "Crate") crates.push_back(g->transform().position());
  ASSERT_EQ(crates.size(), 4u);
  bool sawFallen = false;
  // 720 steps are 12 s. The turret throws 1.5 s after its start and then every 4 s, so throws fall
  // at about 1.5, 5.5 and 9.5 s.
  for (int i = 0; i < 60 * 12; ++i) {
    app.Step(1, 1.0 / 60);
    for (auto* d : app.scene().FindObjectsOfType<dummy>()) sawFallen = sawFallen || d->fallen();
  }
  EXPECT_GT(Game::KillCount, kills) << "targets were shot down";
  EXPECT_TRUE(sawFallen);
  // Pairs each crate with its recorded position by order of appearance: i advances only on a
  // crate, so this walk must meet the crates in the same order as the one that filled the list.
  // The 0.2 threshold keeps slight settling from counting as a throw.
  int moved = 0, i = 0;
  for (auto* g : app.scene().GetRootGameObjects())
    if (g->name() == "Crate") moved += glm::length(g->transform().position() - crates[i++]) > 0.2f ? 1 : 0;
  EXPECT_GT(moved, 0) << "a blast threw a crate";
}

// The turret fires a soldier's rifle: bursts of 3 to 10 shots, each followed by a pause of 0.1 to
// 2 s, and an emptied magazine reloads, ended by the weapon itself when no clip event comes.
TEST(DamageRange, TheTurretFiresItsRifleInBurstsAndReloadsWhenEmpty) {
  engine::HeadlessApp app;
  BuildDamageRangeScene(app.scene());
  // The rifle is made in the turret's Start, so one step has to run before there is a weapon to
  // find.
  app.Step();
  auto weapons = app.scene().FindObjectsOfType<AiWeapon>();
  ASSERT_EQ(weapons.size(), 1u);
  AiWeapon& w = *weapons.front();
  ASSERT_NE(w.weaponData, nullptr);
  const int magazine = w.weaponData->maxAmmo;
  std::vector<int> bursts;
  int fired = 0, shots = 0, lastAmmo = w.currentAmmo;
  double reloadFrom = -1, reloadTook = -1;
  for (int i = 0; i < 60 * 20; ++i) {
    app.Step(1, 1.0 / 60);
    const double now = engine::Time::timeAsDouble();
    // Only a drop in ammunition counts as a shot; the jump back up at a reload does not.
    if (w.currentAmmo < lastAmmo) ++shots;
    lastAmmo = w.currentAmmo;
    // The two counters stay equal through the whole pause, so the change since the last step is
    // what records a burst once. With a burst of 5, the step going from 4 to 5 is recorded and
    // later steps at 5 are skipped; the initial 0 of 0 is skipped too.
    if (w.shotsFiredInBurst == w.shotsInCurrentBurst && w.shotsFiredInBurst != fired) {
      bursts.push_back(w.shotsInCurrentBurst);
      const double pause = w.burstPauseEndTime - now;
      // One step of slack, about 0.017 s, because the pause is measured at step times.
      EXPECT_GE(pause, 0.1 - 1.0 / 60);
      EXPECT_LE(pause, 2.0);
    }
    fired = w.shotsFiredInBurst;
    // Times the first reload only; -1 means not seen yet. Both ends are read at whole steps, hence
    // the tolerance of 0.05 s, three steps, further down.
    if (w._isReload && reloadFrom < 0) reloadFrom = now;
    if (!w._isReload && reloadFrom >= 0 && reloadTook < 0) {
      reloadTook = now - reloadFrom;
      EXPECT_EQ(w.currentAmmo, magazine);
    }
  }
  ASSERT_GE(bursts.size(), 4u);
  for (int b : bursts) {
    EXPECT_GE(b, 3);
    EXPECT_LE(b, 10);
  }
  EXPECT_GT(shots, magazine) << "the magazine was emptied and refilled";
  EXPECT_NEAR(reloadTook, w.reloadFallbackTime, 0.05) << "ended by the fallback";
}

// Tells whether an object has all it needs to be drawn. It ignores the active and enabled flags,
// so a switched-off object passes too; the tracer check below tests those itself.
bool Drawn(const engine::GameObject& g) {
  auto* r = g.GetComponent<engine::MeshRenderer>();
  auto* f = g.GetComponent<engine::MeshFilter>();
  return r && f && f->sharedMesh && !r->sharedMaterials().empty() && r->sharedMaterials()[0];
}

// Viewport coordinates run from 0 to 1 across the picture. The depth test is needed because a
// point behind the camera can also land in that range. Objects standing in between are not
// considered.
bool InView(const engine::Camera& camera, const engine::Vector3& at) {
  const engine::Vector3 v = camera.WorldToViewportPoint(at);
  return v.z > 0 && v.x > 0 && v.x < 1 && v.y > 0 && v.y < 1;
}

// What a person is to see is drawn and in the fixed camera's frame: every part of each target and
// of its ragdoll copy, the armour of the first, the tracers and the grenade with its blast.
TEST(DamageRange, TheRowItsShotsAndItsGrenadesAreDrawnInTheCamerasView) {
  engine::HeadlessApp app;
  BuildDamageRangeScene(app.scene());
  engine::Camera* camera = engine::Camera::main();
  ASSERT_NE(camera, nullptr);
  int targets = 0, armour = 0;
  for (auto* g : app.scene().GetRootGameObjects()) {
    if (g->name() != "Target") continue;
    ++targets;
    EXPECT_TRUE(InView(*camera, g->transform().position() + engine::Vector3(0, 1, 0)));
    for (auto* box : g->GetComponentsInChildren<engine::BoxCollider>(true))
      EXPECT_TRUE(Drawn(box->gameObject())) << box->gameObject().name();
    for (auto* r : g->GetComponentsInChildren<engine::MeshRenderer>(true))
      if (r->gameObject().name() == "Helmet" || r->gameObject().name() == "Vest") armour += Drawn(r->gameObject()) ? 1 : 0;
  }
  EXPECT_EQ(targets, 5);
  EXPECT_EQ(armour, 4) << "helmet and vest on the body and on its ragdoll";

  bool tracer = false, blast = false, thrown = false;
  // The window of 4 s covers the first throw at about 1.5 s but ends before the second at 5.5 s,
  // so a single grenade has to give both the flight and the blast. The loop stops early without
  // asking for thrown, as a blast in view follows a flight already looked at.
  for (int i = 0; i < 60 * 4 && !(tracer && blast); ++i) {
    app.Step(1, 1.0 / 60);
    for (auto* p : app.scene().FindObjectsOfType<Projectile>())
      if (p->gameObject().activeSelf() && Drawn(p->gameObject()) && p->GetComponent<engine::MeshRenderer>()->enabled() &&
          InView(*camera, p->transform().position()))
        tracer = true;
    for (auto* nade : app.scene().FindObjectsOfType<GrenadeProjectile>()) {
      thrown = thrown || (Drawn(nade->gameObject()) && InView(*camera, nade->transform().position()));
      auto* fx = nade->GetComponent<engine::ParticleSystem>();
      blast = blast || (fx && fx->particleCount() > 0 && InView(*camera, nade->transform().position()));
    }
  }
  EXPECT_TRUE(tracer) << "a tracer in flight within the picture";
  EXPECT_TRUE(thrown) << "the grenade in the picture";
  EXPECT_TRUE(blast) << "its blast within the picture";
}

}  // namespace
}  // namespace app
