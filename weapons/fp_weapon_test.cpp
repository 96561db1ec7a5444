// The ammunition of the weapon in hand: the timed reload, refills and the kill reward.
#include "weapons/fp_weapon.h"

#include <gtest/gtest.h>

#include "economy/achievement_condition.h"
#include "economy/achievement_manager.h"
#include "economy/fp_weapon_data.h"
#include "engine/anim/anim.h"
#include "player/player.h"
#include "player/player_test_fixture.h"

using playertest::PlayerFixture;

namespace {

// The fixture puts a player on a floor and builds a rifle with a magazine of 30 and a reserve of
// 90. The tests read those two numbers back as literals, so changing them here changes the
// expected results below.
class WeaponAmmoTest : public PlayerFixture {
 protected:
  void SetUp() override {
    Floor();
    rig = Spawn();
    data = std::make_shared<FP_WeaponData>();
    data->weaponName = "HK-416";
    data->weaponType = WeaponType::Primary;
    data->maxAmmo = 30;
    data->totalAmmo = 90;
    weapon = &scene().CreateObject("Rifle").AddComponent<FP_Weapon>();
    weapon->weaponData = data;
    // Has to follow the assignment of weaponData: the starting rounds come from that record, and
    // CancelledReloadMovesNothing counts on a reserve of 90 it never sets itself.
    weapon->InitAmmo();
  }
  // Steps until the running reload ends, with a bound.
  void FinishReload() {
    // The bound turns a reload that never ends into a failed expectation instead of a hanging
    // test. It must still cover the 20-second cases of the timing test, so a step may not be
    // shorter than 0.01 s.
    for (int i = 0; i < 2000 && weapon->isReloading; ++i) app.Step();
  }
  PlayerRig rig;
  std::shared_ptr<FP_WeaponData> data;
  FP_Weapon* weapon = nullptr;
};

// The amount moved is the smaller of the free room and the reserve. With 18 loaded and 90 in
// reserve, 30 - 18 = 12 rounds move, giving 30 and 78; with 0 and 5 only 5 can move, giving 5 and
// 0.
TEST_F(WeaponAmmoTest, ReloadMovesWhatTheMagazineLacksWhenItsTimeIsUp) {
  struct Case {
    int loaded, reserve;
    bool starts;
    int afterLoaded, afterReserve;
  } cases[] = {
      {0, 90, true, 30, 60}, {18, 90, true, 30, 78}, {12, 60, true, 30, 42}, {0, 5, true, 5, 0},
      {30, 90, false, 30, 90},  // full magazine
      {3, 0, false, 3, 0},      // empty reserve
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.loaded << "/" << c.reserve);
    weapon->currentAmmo = c.loaded;
    weapon->totalAmmo = c.reserve;
    EXPECT_EQ(weapon->Reload(), c.starts);
    if (c.starts) {
      EXPECT_FALSE(weapon->Reload()) << "one reload at a time";
      app.StepSeconds(weapon->ReloadDuration() * 0.5);
      EXPECT_EQ(weapon->currentAmmo, c.loaded) << "nothing moves before the end";
    }
    // Returns at once for the two refused cases, so the checks after it also prove that a refused
    // reload leaves both counts alone.
    FinishReload();
    EXPECT_EQ(weapon->currentAmmo, c.afterLoaded);
    EXPECT_EQ(weapon->totalAmmo, c.afterReserve);
  }
}

// The plain rows fit 2 s / speed * (1 - bonus): speed 2 gives 1 s, and bonus 0.5 gives 1 s as
// well. The extreme rows show the limits: a bonus of 5 ends at 0.2 s instead of below zero, and a
// speed of 0 or -3 at 20 s instead of never.
TEST_F(WeaponAmmoTest, ReloadTimeFollowsSpeedAndBonusAndAlwaysEnds) {
  struct Case {
    float speed, bonus, seconds;
  } cases[] = {{1, 0, 2}, {2, 0, 1}, {1, 0.5f, 1}, {1, 5, 0.2f}, {0, 0, 20}, {-3, 0, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << " " << c.bonus);
    data->reloadSpeed = c.speed;
    rig.player->ReloadTime = c.bonus;
    EXPECT_NEAR(weapon->ReloadDuration(), c.seconds, 1e-4);
    weapon->currentAmmo = 0;
    weapon->totalAmmo = 90;
    ASSERT_TRUE(weapon->Reload());
    FinishReload();
    EXPECT_FALSE(weapon->isReloading);
    EXPECT_EQ(weapon->currentAmmo, 30);
  }
}

// With clips the time comes from the clip's length divided by reloadSpeed: 2 s / 2 = 1 s for
// "reload", 3 s / 2 = 1.5 s for "reload_empty". An empty magazine without a clip of its own falls
// back to "reload".
TEST_F(WeaponAmmoTest, TheReloadPlaysTheClipOfTheMagazineAtTheReloadsPace) {
  auto& clips = weapon->gameObject().AddComponent<engine::ClipPlayer>();
  clips.AddClip(std::make_shared<engine::AnimationClip>("idle", 1.0f, true));
  auto full = std::make_shared<engine::AnimationClip>("reload", 2.0f);
  auto empty = std::make_shared<engine::AnimationClip>("reload_empty", 3.0f);
  clips.AddClip(full);
  clips.AddClip(empty);
  weapon->clips = clips;
  data->reloadSpeed = 2;
  struct Case {
    int loaded;
    bool emptyClip;
    const char* clip;
    float seconds;
  } cases[] = {{12, true, "reload", 1}, {0, true, "reload_empty", 1.5f}, {0, false, "reload", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.loaded << " loaded, empty clip " << c.emptyClip);
    weapon->reloadAnimation = full;
    weapon->reloadRmptyAnimation = c.emptyClip ? empty : nullptr;
    weapon->currentAmmo = c.loaded;
    weapon->totalAmmo = 90;
    EXPECT_NEAR(weapon->ReloadDuration(), c.seconds, 1e-4);
    ASSERT_TRUE(weapon->Reload());
    EXPECT_EQ(clips.currentClip(), c.clip);
    // Looks 0.05 s before the end and then 0.05 s after it, so clip and reload must both finish
    // inside that 0.1 s window.
    app.StepSeconds(c.seconds - 0.05);
    EXPECT_TRUE(weapon->isReloading);
    EXPECT_TRUE(clips.IsPlaying(c.clip)) << "the clip lasts as long as the reload";
    app.StepSeconds(0.1);
    EXPECT_FALSE(weapon->isReloading);
    EXPECT_EQ(clips.currentClip(), "idle");
  }
  // The last case left 30 loaded and 60 in reserve. Taking the magazine down to 3 makes a reload
  // possible again; it lasts 1 s, so 0.3 s is well inside it.
  weapon->currentAmmo = 3;
  ASSERT_TRUE(weapon->Reload());
  app.StepSeconds(0.3);
  weapon->CancelReload();
  EXPECT_EQ(clips.currentClip(), "idle") << "a dropped reload stops its clip";
}

TEST_F(WeaponAmmoTest, CancelledReloadMovesNothing) {
  weapon->currentAmmo = 4;
  ASSERT_TRUE(weapon->Reload());
  app.StepSeconds(0.5);
  weapon->CancelReload();
  // Runs on after the cancel so that a timer still counting would get the chance to move rounds
  // and be noticed.
  app.StepSeconds(3);
  EXPECT_EQ(weapon->currentAmmo, 4);
  EXPECT_EQ(weapon->totalAmmo, 90);
}

TEST_F(WeaponAmmoTest, RefillsAndTheKillReward) {
  weapon->currentAmmo = 2;
  weapon->totalAmmo = 7;
  weapon->FillAmmo();
  EXPECT_EQ(weapon->currentAmmo, 30);
  EXPECT_EQ(weapon->totalAmmo, 90);
  rig.player->ReserveAmmo = 0.5f;  // the roguelike reserve bonus
  // The bonus raises the reserve's ceiling by its fraction: 90 * (1 + 0.5) = 135.
  weapon->FillAmmo();
  EXPECT_EQ(weapon->totalAmmo, 135);
  weapon->currentAmmo = 1;
  weapon->AddAmmo();
  EXPECT_EQ(weapon->currentAmmo, 30);
  EXPECT_EQ(weapon->totalAmmo, 135) << "the reward comes from nowhere, not the reserve";
}

TEST_F(WeaponAmmoTest, ReloadRestartsOnlyTheMatchingStreaks) {
  auto& registry = scene().CreateObject("Achievements").AddComponent<AchievementManager>();
  auto mine = std::make_shared<KillWithWeaponCondition>();
  mine->weaponId = "HK-416";
  auto other = std::make_shared<KillWithWeaponCondition>();
  other->weaponId = "AWM";
  mine->currentKillCount = other->currentKillCount = 4;
  // The null entry sits between the two conditions, so the walk has to step over it and still go
  // on to the last one.
  registry.reloadResetConditions = {mine, nullptr, other};
  weapon->currentAmmo = 0;
  ASSERT_TRUE(weapon->Reload());
  FinishReload();
  EXPECT_EQ(mine->currentKillCount, 0);
  EXPECT_EQ(other->currentKillCount, 4);
}

}  // namespace
