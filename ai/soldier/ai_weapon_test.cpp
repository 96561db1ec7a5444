/*
 * Pins down how a soldier's gun behaves over simulated time: when the gate opens, how bursts and
 * pauses follow each other, how reloads end, where shots fly and what the projectile carries. The
 * cases build a Gun, a small scene, and drive it through CanShoot, Shoot and steps of the app.
 * Time moves only with those steps, so many shots can be fired at a single moment, and Shoot by
 * itself does not wait for the gate. The random generator is seeded anew in each Gun, so its draws
 * repeat from run to run.
 */
#include "ai/soldier/ai_weapon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <set>

#include "ai/soldier/ai.h"
#include "economy/fp_weapon_data.h"
#include "engine/anim/anim.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/testing/headless_app.h"
#include "match/game.h"
#include "weapons/damage/damage_templates.h"
#include "weapons/damage/idamageable.h"
#include "weapons/damage/projectile.h"
#include "weapons/damage/projectile_pool.h"

namespace {

using engine::Vector3;

// A soldier's gun on a stand: its muzzle at (0, 1.5, 0), a pool of real bullets, the owner's
// receiver and an animator with the two triggers; a match driver only when the case asks.
struct Gun {
  engine::HeadlessApp app;
  // The weapon points at this record and at bulletItem, so a case can change a number after the
  // build and the weapon sees it. A Gun must therefore stay where it was built and not be copied.
  FP_WeaponData data;
  game::GridItemData bulletItem;
  AiWeapon* weapon = nullptr;
  ProjectilePool* pool = nullptr;
  engine::Animator* animator = nullptr;
  IDamageable* shooter = nullptr;
  engine::GameObject* muzzle = nullptr;

  explicit Gun(std::optional<Game::GameMode> mode = std::nullopt, int poolSize = 20) {
    engine::Random::InitState(7);
    if (mode) app.scene().CreateObject("Game").AddComponent<Game>().gameMode = *mode;
    // The numbers differ from one another, so a value copied into the wrong field shows up; the
    // bullet item's 41 likewise stands apart from the weapon's damage of 33.
    data.fireRate = 0.1f;
    data.maxAmmo = 12;
    data.damage = 33;
    data.projectileSpeed = 80;
    data.projectileLifeTime = 0.5f;
    data.maxDistance = 70;
    data.impactForce = 4;
    bulletItem.bulletData = game::GridItemData::BulletData{"5.56", 2, 41};

    auto& owner = app.scene().CreateObject("Owner");
    shooter = &owner.AddComponent<IDamageable>();
    animator = &owner.AddComponent<engine::Animator>();
    // The controller gets parameters but no states or transitions that could use up a trigger, so
    // one that was set stays set until Triggered reads and clears it.
    auto ctrl = std::make_shared<engine::AnimatorController>();
    ctrl->AddParameter(AiWeapon::kShootTrigger, engine::AnimatorParameterType::Trigger);
    ctrl->AddParameter(AiWeapon::kReloadTrigger, engine::AnimatorParameterType::Trigger);
    animator->SetController(ctrl);

    auto& gun = app.scene().CreateObject("Gun");
    muzzle = &app.scene().CreateObject("FirePoint", &gun.transform());
    muzzle->transform().SetPosition({0, 1.5f, 0});
    pool = &gun.AddComponent<ProjectilePool>();
    pool->projectilePrefab = BulletTemplate();
    pool->initialSize = std::min(poolSize, ProjectilePool::kInitialSize);
    pool->maxPoolSize = poolSize;
    weapon = &gun.AddComponent<AiWeapon>();
    weapon->weaponData = &data;
    weapon->firePoint = muzzle;
    weapon->projectilePool = pool;
    weapon->ownerAnimator = animator;
    weapon->damageable = shooter;
    weapon->bulletData = &bulletItem;
    weapon->currentAmmo = data.maxAmmo;
  }
  float now() const { return engine::Time::time(); }
  // Fires whenever the gate opens until `shots` were fired; false when that took over `seconds`.
  bool FireShots(int shots, double seconds = 5) {
    // Counts 60 frames to a second, so 5 seconds allow 300 tries with at most one shot each. After
    // the last shot no step follows, and the caller sees the state at the very moment of that
    // shot.
    for (int frame = 0; shots > 0 && frame < seconds * 60; ++frame) {
      if (weapon->CanShoot()) {
        weapon->Shoot({0, 1.5f, 20});
        --shots;
      }
      if (shots > 0) app.Step();
    }
    return shots == 0;
  }
  bool Triggered(const char* trigger) {
    const bool set = animator->GetBool(trigger);
    animator->ResetTrigger(trigger);
    return set;
  }
  Projectile* LastBullet() const { return pool->active().empty() ? nullptr : pool->active().back().get(); }
};

TEST(AiWeaponGate, ANewWeaponDrawsABurstOfThreeToTenAndWaitsForItsNextShotTime) {
  Gun g;
  std::set<int> lengths;
  for (int i = 0; i < 200; ++i) {
    // These weapons have no record, muzzle or pool, and the gate has to answer without them.
    auto& go = g.app.scene().CreateObject("Fresh");
    auto& w = go.AddComponent<AiWeapon>();
    EXPECT_EQ(w.shotsInCurrentBurst, 0);
    EXPECT_TRUE(w.CanShoot());  // nextAttackTime 0 has passed
    lengths.insert(w.shotsInCurrentBurst);
    w.nextAttackTime = g.now() + 1;
    EXPECT_FALSE(w.CanShoot());
  }
  EXPECT_EQ(*lengths.begin(), 3);
  EXPECT_EQ(*lengths.rbegin(), 10);
  // All eight lengths from 3 to 10 turn up; with 200 even draws a missing one is next to
  // impossible.
  EXPECT_EQ(lengths.size(), 8u);
}

TEST(AiWeaponGate, ShotsAreFireRateApartAndABurstEndsInAPauseBeforeTheNextBurst) {
  Gun g;
  // Six bursts take up to 60 shots, more than the magazine of 12, and a reload would break the
  // timing.
  g.weapon->currentAmmo = 1000;
  // The first question to the gate draws the burst, so the length read in the loop is already set.
  ASSERT_TRUE(g.weapon->CanShoot());
  std::set<int> lengths;
  for (int burst = 0; burst < 6; ++burst) {
    const int length = g.weapon->shotsInCurrentBurst;
    EXPECT_EQ(g.weapon->shotsFiredInBurst, 0) << "a new burst starts at its first shot";
    lengths.insert(length);
    float lastShot = -1;
    for (int shot = 0; shot < length; ++shot) {
      while (!g.weapon->CanShoot()) g.app.Step();
      // Shots fall on frames, so the gap may overshoot by a frame; the tolerance of 1.5 frames is
      // 0.025 s around the 0.1.
      if (lastShot >= 0) EXPECT_NEAR(g.now() - lastShot, g.data.fireRate, 1.5 / 60) << "shots are fireRate apart";
      lastShot = g.now();
      g.weapon->Shoot({0, 1.5f, 20});
      EXPECT_NEAR(g.weapon->nextAttackTime, g.now() + g.data.fireRate, 1e-5);
    }
    EXPECT_EQ(g.weapon->shotsFiredInBurst, length);
    // The last shot of the burst sets the pause itself; the gate has not been asked since.
    const float pauseEnd = g.weapon->burstPauseEndTime;
    EXPECT_GE(pauseEnd - lastShot, 0.1f - 1e-5f);
    EXPECT_LE(pauseEnd - lastShot, 2.0f + 1e-5f);
    while (g.now() < pauseEnd) {
      EXPECT_FALSE(g.weapon->CanShoot()) << "in the pause after burst " << burst;
      g.app.Step();
    }
    while (!g.weapon->CanShoot()) g.app.Step();
  }
  EXPECT_GT(lengths.size(), 1u) << "each burst draws its own length";
}

TEST(AiWeaponGate, ThePauseAfterABurstFollowsTheModeOrTheCustomRange) {
  struct Case {
    const char* name;
    std::optional<Game::GameMode> mode;
    bool custom;
    float lo, hi;
  };
  // The custom range lies clear of Biohazard's 0.05 to 0.2, so the last case shows that the custom
  // setting wins over the mode.
  const Case cases[] = {
      {"no driver", std::nullopt, false, 0.1f, 2.0f},
      {"Td", Game::GameMode::Td, false, 0.1f, 2.0f},
      {"DMZ", Game::GameMode::DMZ, false, 0.1f, 2.0f},
      {"Biohazard", Game::GameMode::Biohazard, false, 0.05f, 0.2f},
      {"custom, no driver", std::nullopt, true, 0.7f, 0.9f},
      {"custom, Biohazard", Game::GameMode::Biohazard, true, 0.7f, 0.9f},
  };
  for (const Case& c : cases) {
    Gun g(c.mode);
    g.data.fireRate = 0;  // every gate opens: the bursts follow each other at once
    g.weapon->currentAmmo = 100000;
    g.weapon->useCustomBurstPauseTime = c.custom;
    g.weapon->customBurstPauseTimeRange = {0.7f, 0.9f};
    float lo = 1e9f, hi = -1;
    for (int burst = 0; burst < 60; ++burst) {
      while (g.weapon->CanShoot()) g.weapon->Shoot({0, 1.5f, 20});
      // No step is taken in this loop, so time stands still and the whole pause is still ahead
      // when it is measured.
      const float pause = g.weapon->burstPauseEndTime - g.now();
      lo = std::min(lo, pause);
      hi = std::max(hi, pause);
      g.weapon->burstPauseEndTime = g.now();  // no need to wait it out
    }
    EXPECT_GE(lo, c.lo - 1e-5f) << c.name;
    EXPECT_LE(hi, c.hi + 1e-5f) << c.name;
    // A fixed pause could pass the bounds alone; the draws must cover over half the range, 0.95 s
    // of the default 1.9.
    EXPECT_GT(hi - lo, (c.hi - c.lo) * 0.5f) << c.name << ": drawn over the range";
  }
}

TEST(AiWeaponMagazine, AnEmptyMagazineStartsOneReloadThatChangeBulletEnds) {
  Gun g;
  // Two shots cannot finish a burst of at least 3, so the counters show whether the reload
  // disturbs a burst under way.
  g.weapon->currentAmmo = 2;
  ASSERT_TRUE(g.FireShots(2));
  const int fired = g.weapon->shotsFiredInBurst, length = g.weapon->shotsInCurrentBurst;
  g.Triggered(AiWeapon::kShootTrigger);
  g.weapon->Shoot({0, 1.5f, 20});
  EXPECT_TRUE(g.weapon->_isReload);
  EXPECT_TRUE(g.Triggered(AiWeapon::kReloadTrigger));
  EXPECT_FALSE(g.Triggered(AiWeapon::kShootTrigger));
  const float next = g.weapon->nextAttackTime;
  for (int i = 0; i < 3; ++i) {
    // Three passes take 0.3 s, past the 0.1 s between shots but far short of the 3 s fallback, so
    // the reload alone holds the gate shut.
    g.app.Step(6);
    EXPECT_FALSE(g.weapon->CanShoot());
    g.weapon->Shoot({0, 1.5f, 20});
  }
  EXPECT_FALSE(g.Triggered(AiWeapon::kReloadTrigger)) << "one reload, one trigger";
  EXPECT_EQ(g.weapon->currentAmmo, 0);
  EXPECT_EQ(g.weapon->nextAttackTime, next);
  EXPECT_EQ(g.weapon->shotsFiredInBurst, fired);

  g.weapon->ChangeBullet();
  EXPECT_FALSE(g.weapon->_isReload);
  EXPECT_EQ(g.weapon->currentAmmo, g.data.maxAmmo);
  EXPECT_EQ(g.weapon->shotsFiredInBurst, fired) << "the burst goes on";
  EXPECT_EQ(g.weapon->shotsInCurrentBurst, length);

  g.weapon->burstPauseEndTime = g.now() + 5;
  g.weapon->currentAmmo = 1;
  g.weapon->ResetWeapon();
  EXPECT_EQ(g.weapon->currentAmmo, g.data.maxAmmo);
  EXPECT_EQ(g.weapon->shotsFiredInBurst, 0);
  EXPECT_EQ(g.weapon->shotsInCurrentBurst, 0);
  EXPECT_EQ(g.weapon->burstPauseEndTime, 0);
  EXPECT_EQ(g.weapon->nextAttackTime, next) << "kept";
}

// Nothing but the weapon ends a reload that no animation event ends; an earlier ChangeBullet
// leaves no fallback behind to cut a later reload short.
TEST(AiWeaponMagazine, AReloadNothingEndsIsEndedByTheFallback) {
  Gun g;
  g.weapon->currentAmmo = 0;
  g.weapon->Shoot({0, 1.5f, 20});
  ASSERT_TRUE(g.weapon->_isReload);
  // Checks just before and just after the 3 s mark: still reloading at 2.9, full at 3.1.
  g.app.StepSeconds(g.weapon->reloadFallbackTime - 0.1);
  EXPECT_TRUE(g.weapon->_isReload);
  g.app.StepSeconds(0.2);
  EXPECT_FALSE(g.weapon->_isReload);
  EXPECT_EQ(g.weapon->currentAmmo, g.data.maxAmmo);

  // Counting from the next shot: that reload is ended at 1 s and a new one starts at 2 s. A
  // leftover fallback would strike at 3 s, yet at 3.5 s the gun still reloads; the new reload's
  // own fallback comes at 5 s, before the last check at 5.1 s.
  g.weapon->currentAmmo = 0;
  g.weapon->Shoot({0, 1.5f, 20});
  g.app.StepSeconds(1);
  g.weapon->ChangeBullet();  // the clip's event
  g.weapon->currentAmmo = 0;
  g.app.StepSeconds(1);
  g.weapon->Shoot({0, 1.5f, 20});
  g.app.StepSeconds(g.weapon->reloadFallbackTime - 1.5);
  EXPECT_TRUE(g.weapon->_isReload) << "the first reload's fallback is gone";
  g.app.StepSeconds(1.6);
  EXPECT_FALSE(g.weapon->_isReload);
}

TEST(AiWeaponAim, TheShotFliesAtTheScatteredAimPoint) {
  Gun g;
  g.weapon->currentAmmo = 1000;
  const Vector3 aim{3, 2, 15};
  g.weapon->boltSpread = 0;
  g.weapon->Shoot(aim);
  EXPECT_EQ(g.weapon->targetPosition, aim);
  const Vector3 expected = glm::normalize(aim - Vector3(0, 1.5f, 0));
  Projectile* p = g.LastBullet();
  ASSERT_NE(p, nullptr);
  EXPECT_NEAR(glm::length(p->direction - expected), 0, 1e-5f);
  EXPECT_NEAR(glm::length(p->transform().forward() - expected), 0, 1e-4f) << "placed looking along the shot";
  EXPECT_EQ(p->transform().position(), Vector3(0, 1.5f, 0));

  const float s = 0.4f;
  g.weapon->boltSpread = s;
  Vector3 lo(1e9f), hi(-1e9f);
  for (int i = 0; i < 300; ++i) {
    g.weapon->Shoot(aim);
    // targetPosition holds the scattered point, so the difference is the scatter itself: within
    // 0.4 on each axis, and past 0.32 both ways over 300 shots.
    const Vector3 off = g.weapon->targetPosition - aim;
    lo = glm::min(lo, off);
    hi = glm::max(hi, off);
  }
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_GE(lo[axis], -s - 1e-5f) << axis;
    EXPECT_LE(hi[axis], s + 1e-5f) << axis;
    EXPECT_LT(lo[axis], -s * 0.8f) << axis << ": every axis scatters";
    EXPECT_GT(hi[axis], s * 0.8f) << axis;
  }
}

TEST(AiWeaponAim, AnAimAtTheMuzzleOrStraightUpLeavesNoBrokenRotation) {
  struct Case {
    const char* name;
    Vector3 aim;
    Vector3 direction;
  };
  // From the muzzle at height 1.5 the first aim gives a zero vector, which cannot be normalised,
  // and the others run along the world's vertical, where a look rotation has no sideways axis to
  // build on.
  for (const Case& c : {Case{"at the muzzle", {0, 1.5f, 0}, {0, 0, 0}}, Case{"straight up", {0, 9, 0}, {0, 1, 0}},
                        Case{"straight down", {0, -3, 0}, {0, -1, 0}}}) {
    Gun g;
    g.weapon->boltSpread = 0;
    g.weapon->Shoot(c.aim);
    EXPECT_NEAR(glm::length(g.weapon->shootDirection - c.direction), 0, 1e-5f) << c.name;
    Projectile* p = g.LastBullet();
    ASSERT_NE(p, nullptr) << c.name;
    const engine::Quaternion q = p->transform().rotation();
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(std::isnan(q[i])) << c.name;
    EXPECT_NEAR(glm::length(q), 1, 1e-4f) << c.name;
    if (glm::length(c.direction) > 0)
      EXPECT_NEAR(glm::length(p->transform().forward() - c.direction), 0, 1e-4f) << c.name;
  }
}

TEST(AiWeaponProjectile, TheShotCarriesTheWeaponsNumbersAndTheOwnersReceiver) {
  Gun g(Game::GameMode::Td);
  g.weapon->Shoot({0, 1.5f, 20});
  Projectile* p = g.LastBullet();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->speed, g.data.projectileSpeed);
  EXPECT_EQ(p->lifeTime, g.data.projectileLifeTime);
  EXPECT_EQ(p->damage, g.data.damage);
  EXPECT_EQ(p->maxDistance, g.data.maxDistance);
  EXPECT_EQ(p->impactForce, g.data.impactForce);
  EXPECT_EQ(p->weaponData, &g.data);
  EXPECT_EQ(p->owner, nullptr) << "no player weapon";
  EXPECT_EQ(p->currentSpread, 0);
  EXPECT_EQ(p->currentDamageable.get(), g.shooter);
  EXPECT_FALSE(p->bulletData.has_value()) << "outside the extraction mode the bullet item has no effect";
}

// One bullet in the pool: a shot in the extraction mode carries the item's record; once the mode
// has changed the same pooled bullet flies without it.
TEST(AiWeaponProjectile, TheBulletRecordRidesOnlyInTheExtractionMode) {
  Gun g(Game::GameMode::DMZ, 1);
  g.app.Step();  // the pool makes its one bullet
  g.weapon->Shoot({0, 1.5f, 20});
  Projectile* first = g.LastBullet();
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(first->bulletData.has_value());
  EXPECT_EQ(first->bulletData->name, "5.56");
  EXPECT_EQ(first->bulletData->damage, 41);

  Game::Instance->gameMode = Game::GameMode::Td;
  g.app.StepSeconds(1);  // back in its pool
  g.weapon->Shoot({0, 1.5f, 20});
  Projectile* second = g.LastBullet();
  // Only with the same object does the missing record prove that a shot clears what the last one
  // left.
  ASSERT_EQ(second, first) << "the same pooled bullet";
  EXPECT_FALSE(second->bulletData.has_value());
  EXPECT_EQ(second->damage, g.data.damage);
}

TEST(AiWeaponProjectile, AShotWithoutFirePointOrProjectileSpendsOnlyItsCartridge) {
  enum class Missing { FirePoint, Pool, EmptyPool };
  for (Missing m : {Missing::FirePoint, Missing::Pool, Missing::EmptyPool}) {
    Gun g(std::nullopt, m == Missing::EmptyPool ? 0 : 20);
    if (m == Missing::FirePoint) g.weapon->firePoint = nullptr;
    if (m == Missing::Pool) g.weapon->projectilePool = nullptr;
    ASSERT_TRUE(g.weapon->CanShoot());
    g.app.Step();
    const int ammo = g.weapon->currentAmmo;
    g.weapon->Shoot({0, 1.5f, 20});
    // The cartridge goes in any case, but burst count, next shot time and trigger stay as they
    // were, as if no shot had been fired.
    EXPECT_EQ(g.weapon->currentAmmo, ammo - 1) << static_cast<int>(m);
    EXPECT_EQ(g.weapon->shotsFiredInBurst, 0) << static_cast<int>(m);
    EXPECT_EQ(g.weapon->nextAttackTime, 0) << static_cast<int>(m);
    EXPECT_FALSE(g.Triggered(AiWeapon::kShootTrigger)) << static_cast<int>(m);
    EXPECT_TRUE(g.pool->active().empty()) << static_cast<int>(m);
  }
}

// The triggers go to the animator the owner handed with its reference; without one the reload is
// only the flag.
TEST(AiWeaponProjectile, TheTriggersGoToTheOwnersAnimator) {
  Gun g;
  engine::GameObject& soldier = CreateSoldier(g.app.scene(), nullptr);
  AI* ai = soldier.GetComponent<AI>();
  // The soldier's own animator is replaced by the stand's, whose triggers the case can read.
  ai->animator = g.animator;
  g.weapon->ai = ai;
  g.weapon->ownerAnimator = ai->animator;
  g.weapon->Shoot({0, 1.5f, 20});
  EXPECT_TRUE(g.Triggered(AiWeapon::kShootTrigger));
  g.weapon->currentAmmo = 0;
  g.weapon->Shoot({0, 1.5f, 20});
  EXPECT_TRUE(g.Triggered(AiWeapon::kReloadTrigger));

  // Ends the running reload, or the next empty shot would be ignored. The soldier still has its
  // animator, so the missing trigger shows that the weapon goes by ownerAnimator alone.
  g.weapon->ChangeBullet();
  g.weapon->ownerAnimator = nullptr;
  g.weapon->currentAmmo = 0;
  g.weapon->Shoot({0, 1.5f, 20});
  EXPECT_TRUE(g.weapon->_isReload);
  EXPECT_FALSE(g.Triggered(AiWeapon::kReloadTrigger));
}

TEST(AiWeaponChase, ChasesBeyondTheRangeAndHoldsInsideTheMinimumDistance) {
  struct Case {
    float d2, r2;
    bool chase;
  };
  Gun g;  // minAttackDistance 5
  // Distances are squared, so the minimum of 5 counts as 25: 24.9 holds and 25 chases. A range
  // that is exceeded wins over the minimum, as 4 against 1 shows, and 100 against 100 chases
  // although the range is not exceeded.
  for (const Case& c : {Case{101, 100, true}, Case{100, 100, true}, Case{24.9f, 100, false}, Case{25, 100, true},
                        Case{60, 100, true}, Case{4, 1, true}}) {
    EXPECT_EQ(g.weapon->ShouldChase(c.d2, c.r2), c.chase) << c.d2 << " " << c.r2;
  }
}

}  // namespace
