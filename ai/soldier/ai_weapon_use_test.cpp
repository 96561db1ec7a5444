// The soldier with the gun the driver puts in its hand: scatter by difficulty and mode, knife
// ranges, the weapon's owner links, the tactical reload and the refill in cover; and its modules.
#include <gtest/gtest.h>

#include "ai/soldier/ai_test_fixture.h"
#include "ai/soldier/ai_weapon_templates.h"
#include "economy/fp_weapon_data.h"

using engine::Vector3;
using soldier_test::Field;
using State = AI::AIState;

namespace {

// A driver in `mode` whose every weapon list holds the rifle template.
Game& Armed(Field& f, Game::GameMode mode) {
  Game& game = f.Driver(mode);
  game.aiPerFrame = 0;
  SetSoldierWeaponTemplates(game);
  // Set after SetSoldierWeaponTemplates, so whatever that call leaves in the lists, they end up
  // holding the rifle alone. With one entry in each of the four, the tests need not care which
  // list a mode uses.
  game.aiWeapons = {AiRifleTemplate()};
  game.aiWeaponsNew = game.nanoAiWeapons = game.dmzAiWeapons = game.aiWeapons;
  return game;
}

}  // namespace

// Difficulties 0, 1 and 2 expect boltSpread1, 2 and 3, and 9 is held to the top one. Roguelike,
// Biohazard and DMZ expect boltSpread3 even at difficulty 0 or 1, so there the mode outranks the
// difficulty.
TEST(SoldierWeapon, ScatterFollowsDifficultyAndTheWidestModes) {
  struct Case {
    const char* name;
    bool config;
    int difficulty;
    Game::GameMode mode;
    int spread;  // 1..3; 0: the authored value
  } cases[] = {
      {"no configuration", false, 0, Game::GameMode::Td, 0},   {"easy", true, 0, Game::GameMode::Td, 1},
      {"normal", true, 1, Game::GameMode::Td, 2},              {"hard", true, 2, Game::GameMode::CapturePoint, 3},
      {"clamped", true, 9, Game::GameMode::Td, 3},             {"roguelike", true, 0, Game::GameMode::Roguelike, 3},
      {"infection", true, 0, Game::GameMode::Biohazard, 3},    {"extraction", true, 1, Game::GameMode::DMZ, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field f;
    if (c.config) f.Config(c.difficulty);
    Armed(f, c.mode);
    AI& ai = f.Soldier({0, 0, 0});
    ASSERT_NE(ai.weapon, nullptr);
    const AiWeapon& w = *ai.weapon;
    const float expected[] = {w.boltSpread2, w.boltSpread1, w.boltSpread2, w.boltSpread3};  // authored: as the template
    EXPECT_FLOAT_EQ(w.boltSpread, expected[c.spread]);
  }
}

TEST(SoldierWeapon, TheWeaponKnowsItsOwnerAndGivesItsKnifeRanges) {
  Field f;
  Armed(f, Game::GameMode::Td);
  AI& ai = f.Soldier({0, 0, 0});
  ASSERT_NE(ai.weapon, nullptr);
  EXPECT_EQ(ai.weapon->ai.get(), &ai);
  EXPECT_EQ(ai.weapon->ownerAnimator.get(), ai.animator.get());
  EXPECT_EQ(ai.weapon->damageable.get(), ai.damageable());
  EXPECT_TRUE(ai.weapon->transform().IsChildOf(ai.hand->transform()));
  EXPECT_FLOAT_EQ(ai._sqrKnifeAttackRange, ai.weapon->knifeAttackRange * ai.weapon->knifeAttackRange);
  EXPECT_FLOAT_EQ(ai._sqrKnifePrepareRange, ai.weapon->knifePrepareRange * ai.weapon->knifePrepareRange);
  ai.weapon->knifeAttackRange = 9;  // a later change of the weapon leaves the squares
  // 81 is 9 * 9, what a square worked out anew on reading would give.
  EXPECT_NE(ai._sqrKnifeAttackRange, 81);
}

// The limit is a share of the magazine: 11 of 30 is 36.7 %, below 40 %, while 12 of 30 is exactly
// 40 % and no longer counts as low. The counts fit only a magazine of 30, hence the assertion on
// maxAmmo.
TEST(SoldierWeapon, TacticalReloadByStateCartridgesAndDraw) {
  struct Case {
    const char* name;
    State state;
    int cartridges;
    float lo, hi;  // the share of checks that reload
  } cases[] = {
      {"in cover below 40 % always", State::SeekingCover, 11, 1, 1},
      {"in cover at 40 % never", State::SeekingCover, 12, 0, 0},
      {"patrolling with a 30 % draw", State::Patrolling, 11, 0.2f, 0.4f},
      {"observing with a 30 % draw", State::Observing, 11, 0.2f, 0.4f},
      {"patrolling at 40 % never", State::Patrolling, 12, 0, 0},
      {"attacking never", State::Attacking, 5, 0, 0},
      {"chasing never", State::Chasing, 5, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field f;
    Armed(f, Game::GameMode::Td);
    AI& ai = f.Soldier({0, 0, 0});
    ASSERT_NE(ai.weapon, nullptr);
    ASSERT_EQ(ai.weapon->weaponData->maxAmmo, 30);
    constexpr int kChecks = 200;
    int reloads = 0;
    for (int i = 0; i < kChecks; ++i) {
      // State, cartridges and check time are set afresh on every pass, because the one before may
      // have refilled the magazine, changed the state or put off the next check.
      ai.currentState = c.state;
      ai.weapon->currentAmmo = c.cartridges;
      ai._nextReloadCheckTime = 0;
      // The least cover step turns the state to Attacking before the tick's check: there the
      // check itself is asked.
      if (c.state == State::SeekingCover) ai.TacticalReloadCheck();
      else ai.TickAI();
      if (ai.weapon->currentAmmo == 30) ++reloads;
      f.Step(1);
    }
    const float share = static_cast<float>(reloads) / kChecks;
    // Of 200 checks a 30 % draw gives about 60 reloads, and the bounds of 0.2 and 0.4 allow 40 to
    // 80. Equal bounds of 1 or 0 demand a reload on every pass or on none.
    EXPECT_GE(share, c.lo);
    EXPECT_LE(share, c.hi);
  }
}

TEST(SoldierWeapon, NoReloadWhileOneRuns) {
  Field f;
  Armed(f, Game::GameMode::Td);
  AI& ai = f.Soldier({0, 0, 0});
  ai.currentState = State::SeekingCover;
  ai.weapon->currentAmmo = 3;
  // In cover with 3 of 30 cartridges a reload would otherwise be certain, so the unchanged count
  // shows that the running one holds it back.
  ai.weapon->_isReload = true;
  ai.TacticalReloadCheck();
  EXPECT_EQ(ai.weapon->currentAmmo, 3);
}

TEST(SoldierWeapon, StayingInCoverRefillsALowMagazineAndStaysTwoSecondsLonger) {
  float stayed[2] = {0, 0};
  for (int cartridges : {11, 12}) {
    SCOPED_TRACE(cartridges);
    Field f;  // the same seed and set-up: the same stay drawn
    f.Floor();
    f.Bake();
    Armed(f, Game::GameMode::Td);
    AI& ai = f.Soldier({0, 0, 0});
    f.Step(1);
    // Withdraws a pending StartNavigation call, so that it cannot fire in the middle of the stay
    // being timed.
    ai.CancelInvoke(&AI::StartNavigation);
    ai.weapon->currentAmmo = cartridges;
    ai.SetUsingCover(true);
    const float start = engine::Time::time();
    const engine::RoutineHandle stay = ai.StartRoutine(ai.StayInCover());
    // No frame has been stepped since StartRoutine, so the refill must happen in the part of the
    // routine that runs before its first wait.
    EXPECT_EQ(ai.weapon->currentAmmo, cartridges == 11 ? 30 : 12) << "at once";
    while (stay) f.Step(1);
    stayed[cartridges - 11] = engine::Time::time() - start;
  }
  // Both runs draw the same base stay, so the difference is the bonus alone: a base of 3 s gives 5
  // s against 3 s. Two frames at 60 per second, about 0.033 s, are allowed for stepping.
  EXPECT_NEAR(stayed[0] - stayed[1], 2, 2.0f / 60);
  EXPECT_GE(stayed[1], 2);
  EXPECT_LE(stayed[1], 5 + 2.0f / 60);
}

TEST(SoldierModules, CreatedAtSetUpReleasedOnDisableAndGivenANewDifficulty) {
  Field f;
  Game& game = Armed(f, Game::GameMode::Td);
  (void)game;
  // CreateSoldier hands the object back inactive, which leaves room to set the difficulty before
  // set-up creates the modules and passes it on.
  engine::GameObject& go = CreateSoldier(f.scene(), nullptr);
  AI& ai = *go.GetComponent<AI>();
  ai.difficulty = 2;  // as the driver sets it before activation
  go.SetActive(true);
  ASSERT_TRUE(ai.humanBehavior && ai.searchBehavior && ai.combatMovement && ai.coverSystem);
  EXPECT_EQ(ai.humanBehavior->difficulty, 2);
  ai.SetDifficulty(0);
  EXPECT_EQ(ai.humanBehavior->difficulty, 0);
  ai.SetEnabled(false);
  EXPECT_FALSE(ai.humanBehavior || ai.searchBehavior || ai.combatMovement || ai.coverSystem);
}
