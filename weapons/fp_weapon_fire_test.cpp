// Firing: the schedule across frame rates and modes, pellets from the weapon's pool, the armed
// projectile, the ammunition a shot spends, and the spread.
#include <gtest/gtest.h>

#include <cmath>

#include "economy/fp_weapon_data.h"
#include "engine/core/random.h"
#include "player/player.h"
#include "player/player_test_fixture.h"
#include "weapons/damage/damage_templates.h"
#include "weapons/damage/projectile.h"
#include "weapons/damage/projectile_pool.h"
#include "weapons/fp_weapon.h"
#include "weapons/fp_weapon_controller.h"

using playertest::PlayerFixture;

namespace {

// Feeds trigger states and direct shots to one weapon and compares shot counts, ammunition and
// launched projectiles with hand-worked numbers. SetUp builds a rifle with a definition, a muzzle
// child and its own bullet pool, and tests then alter the shared definition to select a fire mode.
// Trigger plays frames of a chosen length, updating the trigger before each step, and ends with a
// release. The spread test stands apart, needing only a seeded random generator and the static
// Spread function.
class WeaponFireTest : public PlayerFixture {
 protected:
  void SetUp() override {
    Floor();
    rig = Spawn();
    set = &rig.body->AddComponent<FP_WeaponController>();
    data = std::make_shared<FP_WeaponData>();
    data->weaponName = "HK-416";
    data->fireRate = 0.1f;
    data->maxAmmo = 30;
    data->totalAmmo = 90;
    data->isAutomatic = true;
    data->projectileSpeed = 320;
    data->projectileLifeTime = 0.05f;  // bullets go back to the pool within a few frames
    data->damage = 33;
    data->maxDistance = 150;
    data->impactForce = 4;
    data->maxPenetration = 3;
    auto& go = scene().CreateObject("Rifle");
    go.transform().SetPosition({0, 1.5f, 0});
    weapon = &go.AddComponent<FP_Weapon>();
    weapon->weaponData = data;
    auto& muzzle = scene().CreateObject("Muzzle");
    muzzle.transform().SetParent(&go.transform(), false);
    muzzle.transform().SetLocalPosition({0, 0, 0.6f});
    weapon->muzzle = muzzle;
    auto& pool = go.AddComponent<ProjectilePool>();
    pool.projectilePrefab = BulletTemplate();
    weapon->projectilePool = pool;
    // The magazine and reserve sizes are set in the definition above before this call, and later
    // tests count down from 30 and 90.
    weapon->InitAmmo();
    app.Step();
  }
  // Holds (or taps) the trigger for `seconds` of frames of `dt`; answers the shots fired.
  int Trigger(double seconds, double dt, bool tapEveryOtherFrame = false) {
    const int before = weapon->shotCount;
    // Rounding matters because the quotient may land just below a whole number, and truncation
    // would lose a frame.
    const int frames = static_cast<int>(std::lround(seconds / dt));
    for (int i = 0; i < frames; ++i) {
      // Tapping holds on even frames and releases on odd ones, so 60 frames make 30 separate
      // presses.
      const bool held = !tapEveryOtherFrame || i % 2 == 0;
      weapon->UpdateTrigger(held, {0, 1.6f, 0}, {0, 0, 1});
      app.Step(1, dt);
    }
    // The final release lets the next call begin with a fresh press. It comes before the count is
    // read, so a shot fired on release would be included.
    weapon->UpdateTrigger(false, {0, 1.6f, 0}, {0, 0, 1});
    return weapon->shotCount - before;
  }
  PlayerRig rig;
  FP_WeaponController* set = nullptr;
  std::shared_ptr<FP_WeaponData> data;
  FP_Weapon* weapon = nullptr;
};

TEST_F(WeaponFireTest, HeldAutomaticFireKeepsItsRateAtEveryFrameRate) {
  // The first shot falls at time zero, so a 0.1 s interval gives shots at 0 to 0.9 s, ten in all.
  // At 0.08 s the last falls at 0.96 s, which makes thirteen.
  struct Case {
    double fps;
    bool fast;
    float bonus;
    int shots;
  } cases[] = {
      {30, false, 0, 10}, {60, false, 0, 10}, {90, false, 0, 10}, {144, false, 0, 10},
      {30, true, 0, 30},     // fast shooting: one shot every frame, never two
      {144, false, 0.25f, 13},  // interval 0.08 s
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fps << " fps fast " << c.fast << " bonus " << c.bonus);
    set->fastShoot = c.fast;
    rig.player->FireRate = c.bonus;
    weapon->InitAmmo();
    // A magazine of 500 keeps any case from running dry, so the schedule alone limits the count.
    weapon->maxAmmo = weapon->currentAmmo = 500;
    app.Step(1, 1.0);  // the trigger rests
    EXPECT_EQ(Trigger(1.0, 1.0 / c.fps), c.shots);
    EXPECT_EQ(weapon->currentAmmo, 500 - c.shots);
  }
  rig.player->FireRate = 0.25f;
  set->fastShoot = false;
  // A bonus of 0.25 divides the interval: 0.1 / 1.25 = 0.08 s.
  EXPECT_NEAR(weapon->FireInterval(), 0.08f, 1e-6);
}

TEST_F(WeaponFireTest, SingleShotFiresOncePerPressNeverFasterThanItsRate) {
  data->isSingleShot = true;  // wins over isAutomatic
  EXPECT_EQ(Trigger(1.0, 1.0 / 60), 1) << "held";
  app.Step(1, 1.0);
  // Presses come every second frame and 0.1 s is six frames at 60 fps, so shots land on frames 0,
  // 6, 12 up to 54.
  EXPECT_EQ(Trigger(1.0, 1.0 / 60, true), 10) << "30 presses in a second at a 0.1 s rate";
  data->isSingleShot = false;
  data->isAutomatic = false;
  data->isBolt = true;
  data->fireRate = 1.0f;
  app.Step(1, 1.0);
  // The 27 presses all fall within 0.9 s, short of the 1 s interval, so only the first one fires.
  EXPECT_EQ(Trigger(0.9, 1.0 / 60, true), 1) << "the bolt re-chambers for the interval";
}

TEST_F(WeaponFireTest, AShotgunShotLaunchesEveryPelletForOneCartridgeOnRelease) {
  data->weaponDataType = WeaponDataType::霰弹枪;
  data->bulletCount = 8;
  data->isAutomatic = false;
  weapon->fireOnRelease = true;
  auto* pool = weapon->projectilePool.get();
  weapon->UpdateTrigger(true, {0, 1.6f, 0}, {0, 0, 1});
  EXPECT_EQ(weapon->shotCount, 0) << "the press fires nothing";
  weapon->UpdateTrigger(false, {0, 1.6f, 0}, {0, 0, 1});
  EXPECT_EQ(weapon->shotCount, 1);
  // Eight pellets cost one cartridge: 30 becomes 29.
  EXPECT_EQ(weapon->currentAmmo, 29);
  ASSERT_EQ(pool->active().size(), 8u);
  for (const auto& p : pool->active()) {
    const Projectile* b = p.get();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->owner, weapon);
    EXPECT_EQ(b->weaponData, data.get());
    EXPECT_FLOAT_EQ(b->speed, 320) << "unscaled: the bullet applies the slow factor itself";
    EXPECT_FLOAT_EQ(b->damage, 33);
    EXPECT_FLOAT_EQ(b->maxDistance, 150);
    EXPECT_FLOAT_EQ(b->impactForce, 4);
    EXPECT_EQ(b->maxPenetration, 3);
    EXPECT_EQ(b->currentDamageable.get(), rig.damageable);
    EXPECT_NEAR(glm::distance(b->transform().position(), engine::Vector3(0, 1.5f, 0.6f)), 0, 1e-4) << "at the muzzle";
  }
}

TEST_F(WeaponFireTest, TheMagazineEmptiesThenThePressReloadsAndInfiniteAmmoKeepsIt) {
  // At 0.05 s the schedule would allow some 60 shots in 3 s, so the magazine of 30 is what stops
  // the fire.
  data->fireRate = 0.05f;
  EXPECT_EQ(Trigger(3.0, 1.0 / 60), 30);
  EXPECT_EQ(weapon->currentAmmo, 0);
  EXPECT_FALSE(weapon->isReloading) << "holding on does not reload";
  // A single frame is enough, since the release that ended the previous call makes this a new
  // press.
  EXPECT_EQ(Trigger(1.0 / 60, 1.0 / 60), 0);
  EXPECT_TRUE(weapon->isReloading) << "the next press with a reserve reloads";
  // The bound of 600 frames makes a reload that never ends fail the checks below instead of
  // hanging the test.
  for (int i = 0; i < 600 && weapon->isReloading; ++i) app.Step();
  EXPECT_EQ(weapon->currentAmmo, 30);
  EXPECT_EQ(weapon->totalAmmo, 60);
  set->infiniteAmmo = true;
  EXPECT_GT(Trigger(1.0, 1.0 / 60), 0);
  EXPECT_EQ(weapon->currentAmmo, 30);
}

TEST_F(WeaponFireTest, FollowUpSpreadGrowsToItsCapAndFades) {
  data->followupSpreadGain = 0.05f;
  data->followupMaxSpread = 0.5f;
  data->followupSpreadDissipateTime = 1;
  weapon->maxAmmo = weapon->currentAmmo = 100;
  weapon->ResetFirstShot();
  EXPECT_FLOAT_EQ(weapon->FollowupSpread(), 0);
  for (int shot = 1; shot <= 12; ++shot) {
    // Shots are fired directly with no steps between them, so nothing fades: spread climbs by 0.05
    // a shot, reaches 0.5 at the tenth and stays there for the last two.
    weapon->Shoot({0, 1.6f, 0}, {0, 0, 1});
    EXPECT_NEAR(weapon->FollowupSpread(), std::min(0.05f * shot, 0.5f), 1e-4) << shot;
  }
  app.Step(30, 1.0 / 60);
  EXPECT_NEAR(weapon->FollowupSpread(), 0.25f, 0.01f) << "half gone after 0.5 s";
  // Together with the 30 frames before, this makes 61 frames, just over the 1 s fade time.
  app.Step(31, 1.0 / 60);
  EXPECT_FLOAT_EQ(weapon->FollowupSpread(), 0);
  data->followupMaxSpread = -1;  // read as 0
  weapon->Shoot({0, 1.6f, 0}, {0, 0, 1});
  EXPECT_FLOAT_EQ(weapon->FollowupSpread(), 0);
}

TEST(WeaponSpread, SeededShotsStayInsideTheConeAndZeroIsExact) {
  engine::Random::InitState(19);
  const engine::Vector3 aim = glm::normalize(engine::Vector3(0.3f, -0.1f, 1));
  for (float s : {0.05f, 0.2f, 0.5f}) {
    // The widest allowed angle is the arcsine of the spread, for example about 0.524 rad for 0.5,
    // plus a little for rounding.
    const float limit = std::asin(s) + 1e-4f;
    float widest = 0;
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos would give
    // NaN, hence the clamp.
    for (int i = 0; i < 2000; ++i) widest = std::max(widest, std::acos(std::clamp(glm::dot(FP_Weapon::Spread(aim, s), aim), -1.0f, 1.0f)));
    EXPECT_LE(widest, limit) << s;
    EXPECT_GT(widest, limit * 0.5f) << "the cone is used, not a point";
  }
  EXPECT_EQ(FP_Weapon::Spread(aim, 0), aim);
}

}  // namespace
