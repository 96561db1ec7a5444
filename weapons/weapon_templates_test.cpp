// The weapon models of the shipped table: every entry has one under its name, and each kind comes
// with what it needs to work in hand (a gun its muzzle, pool and shot sound; a knife its blow
// sounds; a throwable its grenade).
#include "weapons/weapon_templates.h"

#include <gtest/gtest.h>

#include "economy/fp_weapon_data.h"
#include "engine/anim/anim.h"
#include "engine/testing/headless_app.h"
#include "weapons/damage/au.h"
#include "weapons/damage/grenade_projectile.h"
#include "weapons/damage/projectile.h"
#include "weapons/damage/projectile_pool.h"
#include "weapons/fp_weapon.h"

namespace {

// Instantiates the bound prefab of each table entry and checks the parts its weaponType calls for;
// the trace names the failing entry.
TEST(WeaponTemplates, EveryShippedEntryMakesAWorkingWeaponOfItsKind) {
  engine::HeadlessApp app;
  auto loaded = LoadWeapons();
  ASSERT_TRUE(loaded) << loaded.error();
  BindWeaponTemplates(*loaded);
  for (const auto& d : loaded->weaponDatas) {
    ASSERT_TRUE(d);
    SCOPED_TRACE(d->weaponName);
    ASSERT_NE(engine::Prefabs::Find(d->weaponName), nullptr) << "registered under its name";
    ASSERT_TRUE(d->weaponPrefab) << "bound when the table is loaded";
    engine::GameObject& go = engine::Instantiate(d->weaponPrefab);
    FP_Weapon* w = go.GetComponent<FP_Weapon>();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->audio);
    ASSERT_TRUE(w->clips);
    EXPECT_TRUE(w->clips->HasClip("idle"));
    switch (d->weaponType) {
      case WeaponType::Primary:
      case WeaponType::Secondary:
        EXPECT_TRUE(w->muzzle);
        EXPECT_TRUE(w->audio->fireClip);
        EXPECT_FALSE(w->audio->fxs.empty()) << "the muzzle flash";
        ASSERT_TRUE(w->projectilePool);
        EXPECT_TRUE(w->projectilePool->projectilePrefab);
        break;
      case WeaponType::Melee:
        EXPECT_TRUE(w->audio->attackClip);
        EXPECT_TRUE(w->audio->attackClip2);
        break;
      case WeaponType::Special: {
        ASSERT_TRUE(w->grenadePrefab);
        engine::GameObject& g = engine::Instantiate(w->grenadePrefab);
        auto* nade = g.GetComponent<GrenadeProjectile>();
        ASSERT_NE(nade, nullptr);
        EXPECT_TRUE(nade->isOnce);
        // Compared both ways: the entry named 震撼弹 must have the flag and every other Special entry
        // must lack it.
        EXPECT_EQ(nade->isStunGrenade, d->weaponName == "震撼弹");
        break;
      }
    }
    engine::Destroy(go);
  }
  app.Step();
}

TEST(WeaponTemplates, AGunFromItsTemplateShootsFromItsMuzzleWithItsSound) {
  engine::HeadlessApp app;
  auto loaded = LoadWeapons();
  ASSERT_TRUE(loaded);
  BindWeaponTemplates(*loaded);
  std::shared_ptr<FP_WeaponData> rifle;
  for (const auto& d : loaded->weaponDatas)
    if (d && d->weaponName == "HK-416") rifle = d;
  // Still null when the table has no such entry, so the test stops here instead of dereferencing
  // it below.
  ASSERT_TRUE(rifle);
  engine::GameObject& go = engine::Instantiate(rifle->weaponPrefab);
  FP_Weapon& w = *go.GetComponent<FP_Weapon>();
  // BindWeaponTemplates fills only the record's prefab, so the instance is handed its record here,
  // before the ammo is set up and the shot fired.
  w.weaponData = rifle;
  w.InitAmmo();
  app.Step();
  // Read before the shot, so the bullet is compared with where the muzzle stood when it fired.
  // Shoot is given (0, 0, 0), yet the bullet must start within 1e-4 of the muzzle.
  const engine::Vector3 muzzle = w.muzzle->transform().position();
  w.Shoot({0, 0, 0}, {0, 0, 1});
  ASSERT_EQ(w.projectilePool->active().size(), 1u);
  EXPECT_NEAR(glm::length(w.projectilePool->active().front()->transform().position() - muzzle), 0, 1e-4f);
  EXPECT_EQ(app.audio().CountPlaying("weapon_fire"), 1);
  EXPECT_EQ(w.clips->currentClip(), "fire");
  // No step runs between Shoot and the checks above, so they see its immediate effects; 0.2 s must
  // then outlast the fire clip.
  app.StepSeconds(0.2);
  EXPECT_EQ(w.clips->currentClip(), "idle") << "back to idle after the shot";

  // A reload sounds the magazine going out, then coming in at its end.
  ASSERT_TRUE(w.Reload());
  EXPECT_EQ(app.audio().CountPlaying("weapon_mag_out"), 1);
  EXPECT_EQ(app.audio().CountPlaying("weapon_mag_in"), 0);
  // Bounded at 600 steps, so a reload that never ends fails the next assertion rather than hanging
  // the test. Stopping at the step that clears isReloading lets the mag-in sound be counted while
  // it still plays.
  for (int i = 0; i < 600 && w.isReloading; ++i) app.Step();
  ASSERT_FALSE(w.isReloading);
  EXPECT_EQ(app.audio().CountPlaying("weapon_mag_in"), 1);
  w.PlayDraw();
  EXPECT_EQ(app.audio().CountPlaying("weapon_draw"), 1);
  EXPECT_EQ(w.clips->currentClip(), "draw");
}

}  // namespace

namespace {

TEST(WeaponTemplates, AClipsEndRunsItsCallbackThenIdleWhenAsked) {
  engine::HeadlessApp app;
  RegisterWeaponTemplates();
  engine::GameObject& go = engine::Instantiate(*engine::Prefabs::Find("M1911"));
  FP_Weapon& w = *go.GetComponent<FP_Weapon>();
  app.Step();
  struct Case {
    bool autoIdle;
    const char* after;
  } cases[] = {{true, "idle"}, {false, "fire"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.autoIdle);
    int ended = 0;
    // The 0.3 s wait must cover the whole clip, so a count of 1 shows that the callback ran and
    // did not repeat. With autoIdle false the ended clip stays the current one.
    ASSERT_TRUE(w.PlayAnimation("fire", [&] { ++ended; }, c.autoIdle));
    app.StepSeconds(0.3);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(w.clips->currentClip(), c.after);
  }
  EXPECT_FALSE(w.PlayAnimation("nope", {}, true));
}

}  // namespace
