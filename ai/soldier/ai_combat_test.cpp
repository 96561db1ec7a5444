// The gun fight: the combat step's gates, retreats, cover and flanking, suppression, search, and
// the grenade throw, on a baked floor with the rifle template in the soldier's hand.
#include <gtest/gtest.h>

#include <functional>

#include "ai/soldier/ai_test_fixture.h"
#include "ai/soldier/ai_weapon_templates.h"
#include "economy/fp_weapon_data.h"
#include "engine/physics/physics.h"
#include "weapons/damage/grenade_projectile.h"

using engine::Vector3;
using soldier_test::Field;
using State = AI::AIState;

namespace {

// Prepares the game for a fight with the rifle as the single entry in aiWeapons. Fight calls it
// before it makes its soldier.
Game& Armed(Field& f) {
  Game& game = f.Driver(Game::GameMode::Td);
  game.aiPerFrame = 0;
  SetSoldierWeaponTemplates(game);
  game.aiWeapons = {AiRifleTemplate()};
  return game;
}

// A soldier at the origin facing +z, armed, attacking `target`, past its reaction delay.
struct Fight {
  Field f;
  AI* ai = nullptr;
  IDamageable* target = nullptr;

  // Builds the floor and bakes it before placing the soldier and the enemy, then forces the state
  // each test starts from.
  explicit Fight(const Vector3& enemyAt, float yaw = 0) {
    f.Floor();
    Armed(f);
    f.Bake();
    ai = &f.Soldier({0, 0, 0}, yaw);
    target = &f.Enemy(enemyAt);
    // These frames run first and the fields are written afterwards, so whatever the soldier
    // decided by itself in the meantime is replaced.
    f.Step(2);
    ai->currentTarget = *target;
    ai->currentState = State::Attacking;
    ai->_reactionEndTime = 0;
    if (ai->humanBehavior) {
      ai->humanBehavior->IsReacting = false;
      // Keeps random mistakes out of the tests that count shots.
      ai->humanBehavior->MistakeProbability = 0;
    }
    // Brings the colliders up to date with the transforms, so that a sight or shot ray in the
    // first step meets the bodies where they stand.
    engine::Physics::SyncTransforms();
  }
  // Runs the combat step once a frame for `frames` frames; answers the shots fired.
  int Steps(int frames) {
    // Shots are counted as lost ammunition, so the count holds as long as no reload falls within
    // these frames.
    const int before = ai->weapon->currentAmmo;
    for (int i = 0; i < frames; ++i) {
      // The tests call the combat step directly, so they refresh the position and the target's
      // head before each call.
      ai->_position = ai->transform().position();
      ai->_headTransform = target->GetHeadPosition();
      ai->HandleCombatBehavior(target->GetPosition());
      f.Step(1);
    }
    return before - ai->weapon->currentAmmo;
  }
};

}  // namespace

// Starts each case from the same ready fight and changes one condition, so that a failure points
// to the gate concerned.
TEST(SoldierGunFight, TheCombatStepsGatesDecideWhetherItFires) {
  struct Case {
    const char* name;
    Vector3 enemy;
    float yaw;
    std::function<void(Fight&)> setUp;
    bool fires;
    State state;
    bool retreating;
  } cases[] = {
      {"in range and facing", {0, 0, 6}, 0, nullptr, true, State::Attacking, false},
      {"still reacting: only the aimed facing", {0, 0, 6}, 0,
       [](Fight& x) { x.ai->_reactionEndTime = 1e6f; }, false, State::Attacking, false},
      {"a throw playing", {0, 0, 6}, 0, [](Fight& x) { x.ai->_isThrowingGrenade = true; }, false, State::Attacking,
       false},
      {"the module reacting", {0, 0, 6}, 0,
       [](Fight& x) {
         // The flag and a reaction time far in the future are set together, so the reaction does
         // not run out during the eight frames.
         x.ai->humanBehavior->IsReacting = true;
         x.ai->humanBehavior->NextReactionTime = 1e6f;
       },
       false, State::Attacking, false},
      {"12 m with range 10: kept, not fired at", {0, 0, 12}, 0, nullptr, false, State::Attacking, false},
      {"1.5 m: emergency retreat, restarted each step", {0, 0, 1.5f}, 0, nullptr, false, State::Attacking, true},
      {"behind: not facing", {0, 0, -6}, 0, nullptr, false, State::Attacking, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fight x(c.enemy, c.yaw);
    ASSERT_NE(x.ai->weapon, nullptr);
    if (c.setUp) c.setUp(x);
    const int shots = x.Steps(8);
    // Only firing or not firing is compared; the number of shots is printed on failure.
    EXPECT_EQ(shots > 0, c.fires) << shots;
    // No gate may drop the target, not even at 12 m where it is out of range.
    EXPECT_EQ(x.ai->currentTarget.get(), x.target);
    EXPECT_EQ(x.ai->isRetreating, c.retreating);
  }
}

TEST(SoldierGunFight, ANearerVisibleEnemySwitchesTheTargetAndNothingElseThatStep) {
  Fight x({0, 0, 9});
  // The second enemy is about 4.1 m away against 9 m for the current target.
  IDamageable& near = x.f.Enemy({1, 0, 4}, "Near");
  engine::Physics::SyncTransforms();
  const int before = x.ai->weapon->currentAmmo;
  x.ai->_position = x.ai->transform().position();
  // Called once and not through Steps, because a following step could already fire at the new
  // target.
  x.ai->HandleCombatBehavior(x.target->GetPosition());
  EXPECT_EQ(x.ai->currentTarget.get(), &near);
  EXPECT_EQ(x.ai->weapon->currentAmmo, before);
}

// Drives HandleRetreat by itself until the retreat ends, and checks the start, the shots on the
// way and the end.
TEST(SoldierGunFight, EmergencyRetreatRunsAwayFacingAndFiringUntilItsTime) {
  Fight x({0, 0, 1.5f});
  x.ai->_position = x.ai->transform().position();
  const float start = engine::Time::time();
  x.ai->StartEmergencyRetreat();
  ASSERT_TRUE(x.ai->isRetreating);
  EXPECT_GE(x.ai->retreatEndTime - start, 2);
  EXPECT_LE(x.ai->retreatEndTime - start, 4);
  EXPECT_FLOAT_EQ(x.ai->agent->speed(), x.ai->runSpeed);
  EXPECT_FALSE(x.ai->agent->updateRotation);
  const Vector3 dest = x.ai->agent->destination();
  const float away = dest.z;  // the target is at +z: the destination lies behind the soldier
  // The enemy stands at positive z, so running away means a negative z, here by more than 3 m.
  EXPECT_LT(away, -3);
  int shots = 0;
  const int ammo = x.ai->weapon->currentAmmo;
  // The retreat lasts at most 4 s, so the 5 s bound ends the loop if it never finishes and the
  // check below then fails.
  while (x.ai->isRetreating && engine::Time::time() < start + 5) {
    x.ai->_position = x.ai->transform().position();
    x.ai->HandleRetreat();
    x.f.Step(1);
  }
  shots = ammo - x.ai->weapon->currentAmmo;
  EXPECT_FALSE(x.ai->isRetreating);
  EXPECT_GE(engine::Time::time(), x.ai->retreatEndTime);
  // The retreat took turning away from the agent at its start and has to give it back at its end.
  EXPECT_TRUE(x.ai->agent->updateRotation);
  EXPECT_GT(shots, 0);
  EXPECT_LT(x.ai->transform().position().z, -1);  // it did move back
}

TEST(SoldierGunFight, TheRetreatStepEndsAtOnceWithoutATarget) {
  Fight x({0, 0, 1.5f});
  x.ai->StartEmergencyRetreat();
  // The end time still lies at least 2 s ahead, so it is the missing target that ends the retreat.
  x.ai->currentTarget = nullptr;
  x.ai->HandleRetreat();
  EXPECT_FALSE(x.ai->isRetreating);
}

TEST(SoldierGunFight, ModularRetreatReactsAndWalksAtTheModifiedSpeed) {
  Fight x({0, 0, 6});
  const float start = engine::Time::time();
  x.ai->StartModularRetreat();
  ASSERT_TRUE(x.ai->isRetreating);
  EXPECT_TRUE(x.ai->humanBehavior->IsReacting);
  const float len = x.ai->retreatEndTime - start;
  // Panic lengthens the retreat: at 0.4 the range would be 1.8 to 3.8 s instead of 1 to 3 s.
  EXPECT_GE(len, 1 + 2 * x.ai->Panic());
  EXPECT_LE(len, 3 + 2 * x.ai->Panic());
  EXPECT_FLOAT_EQ(x.ai->agent->speed(), x.ai->walkSpeed * x.ai->humanBehavior->GetMovementSpeedModifier());
  const float end = x.ai->retreatEndTime;
  x.ai->StartModularRetreat();  // already retreating: not restarted
  // A restart would draw a new length, so an unchanged end time shows that the second call did
  // nothing.
  EXPECT_EQ(x.ai->retreatEndTime, end);
}

// Both steps must leave their state when they lack what they need, or the soldier would be stuck
// in it.
TEST(SoldierGunFight, CoverAndFlankStepsFallBackToAttacking) {
  struct Case {
    const char* name;
    State state;
    bool target;
  } cases[] = {
      {"cover without covers", State::SeekingCover, true},
      {"flank without a target", State::Flanking, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fight x({0, 0, 6});
    x.ai->currentState = c.state;
    if (!c.target) x.ai->currentTarget = nullptr;
    if (c.state == State::SeekingCover) x.ai->HandleModularCoverSeeking();
    else x.ai->HandleModularFlanking();
    EXPECT_EQ(x.ai->currentState, State::Attacking);
  }
  Fight low({0, 0, 6});
  // Low health makes the soldier want cover, but the field has none to offer.
  low.ai->humanBehavior->IsLowHealth = true;
  EXPECT_FALSE(low.ai->TryModularSeekCover());  // no cover: it stays and fights on
  EXPECT_EQ(low.ai->currentState, State::Attacking);
}

// Fires without a target, aiming from the last known point alone.
TEST(SoldierGunFight, SuppressionFiresAboveTheLastKnownPointUntilItsEnd) {
  Fight x({0, 0, 6});
  x.ai->currentTarget = nullptr;
  x.ai->lastKnownTargetPosition = {0, 0, 8};
  x.ai->_isSuppressing = true;
  x.ai->_suppressionEndTime = engine::Time::time() + 1;
  const int ammo = x.ai->weapon->currentAmmo;
  // The suppression lasts 1 s; the limit of 3 on the clock stops the loop if the flag is never
  // cleared.
  while (x.ai->_isSuppressing && engine::Time::time() < 3) {
    x.ai->_position = x.ai->transform().position();
    x.ai->HandleSuppressionFire();
    x.f.Step(1);
  }
  EXPECT_FALSE(x.ai->_isSuppressing);
  EXPECT_GT(ammo - x.ai->weapon->currentAmmo, 0);
  const Vector3 aim = x.ai->weapon->targetPosition;
  // The last known point is at height 0, so the aim must be 1.5 m above it, give or take the
  // weapon's spread.
  EXPECT_NEAR(aim.y, 1.5f, x.ai->weapon->boltSpread + 1e-3f);
  EXPECT_LE(std::abs(aim.x), 0.5f + x.ai->weapon->boltSpread + 1e-3f);
}

TEST(SoldierGunFight, SearchNeedsALastKnownPointAndEndsIntoPatrol) {
  Fight x({0, 0, 6});
  x.ai->currentTarget = nullptr;
  x.ai->currentState = State::Searching;
  // A zero point means that no position is known, so the search must not start and the soldier
  // goes back to patrolling.
  x.ai->lastKnownTargetPosition = engine::Vec3::zero;
  x.ai->StartModularSearch();
  EXPECT_FALSE(x.ai->searchBehavior->IsSearching());
  x.ai->targetLostTime = -1;
  x.ai->HandleModularSearch();
  EXPECT_EQ(x.ai->currentState, State::Patrolling);

  x.ai->currentState = State::Searching;
  x.ai->lastKnownTargetPosition = {4, 0, 4};
  x.ai->StartModularSearch();
  ASSERT_TRUE(x.ai->searchBehavior->IsSearching());
  x.ai->HandleModularSearch();
  EXPECT_EQ(x.ai->currentState, State::Searching);
  // A path may still be in calculation right after it is requested, so a pending one counts too.
  EXPECT_TRUE(x.ai->agent->hasPath() || x.ai->agent->pathPending());
}

TEST(SoldierGunFight, AGrenadeNeedsDistanceCarriedOneAndTheCoolDowns) {
  struct Case {
    const char* name;
    Vector3 enemy;
    bool hasGrenade;
    float nextGrenadeTime;
    bool throws;
  } cases[] = {
      {"6 m, carried", {0, 0, 6}, true, 0, true},
      {"2 m is too near", {0, 0, 2}, true, 0, false},
      {"none carried", {0, 0, 6}, false, 0, false},
      {"cooling down", {0, 0, 6}, true, 1e6f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fight x(c.enemy);
    x.ai->_hasGrenade = c.hasGrenade;
    x.ai->_nextGrenadeTime = c.nextGrenadeTime;
    // Taken just before the throw with no frame in between, so both cool-downs can be compared
    // with exact sums.
    const float now = engine::Time::time();
    x.ai->ThrowGrenade();
    EXPECT_EQ(x.ai->_isThrowingGrenade, c.throws);
    if (c.throws) {
      // The grenade is used up when the throw begins, not when it leaves the hand.
      EXPECT_FALSE(x.ai->_hasGrenade);
      EXPECT_FLOAT_EQ(x.ai->_nextGrenadeTime, now + AI::GRENADE_COOLDOWN);
      EXPECT_FLOAT_EQ(x.ai->_nextGrenadeUseTime, now + AI::GRENADE_USE_COOLDOWN);
    }
  }
}

TEST(SoldierGunFight, TheReleaseThrowsAGrenadeThatExplodesAmongTheEnemyAndSparesAnAlly) {
  Fight x({0, 0, 11});  // where a throw from the hip comes down
  ASSERT_NE(x.ai->grenadeData, nullptr);
  // The ally stands about 1.8 m from the enemy, so its unchanged health has to come from its side
  // and not from its distance.
  AI& ally = x.f.Soldier({1.5f, 0, 12});
  x.f.Step(1);
  const float enemyHealth = x.target->health, allyHealth = ally.damageable()->health;
  x.ai->ThrowGrenade();
  ASSERT_TRUE(x.ai->_isThrowingGrenade);
  // Gives the throw time to reach its release, while the grenade is still there to be found.
  x.f.StepSeconds(1);
  GrenadeProjectile* nade = nullptr;
  for (auto* g : x.f.scene().FindObjectsOfType<GrenadeProjectile>()) nade = g;
  ASSERT_NE(nade, nullptr);
  // The projectile carries its thrower's damageable.
  EXPECT_EQ(nade->currentDamageable.get(), x.ai->damageable());
  x.f.StepSeconds(3);  // it flies, comes down and its fuse runs out
  EXPECT_FALSE(x.ai->_isThrowingGrenade);
  EXPECT_LT(x.target->health, enemyHealth);
  EXPECT_EQ(ally.damageable()->health, allyHealth);
}

// Calls the animation events by hand, so the release and the end are checked without playing a
// throw.
TEST(SoldierGunFight, WithoutItsRecordNothingIsThrownButTheGrenadeIsUsedUp) {
  Fight x({0, 0, 6});
  x.ai->grenadeData = nullptr;
  const size_t objects = x.f.scene().objectCount();
  x.ai->ThrowGrenade();
  x.ai->AnimEventThrowGrenade();
  // The object count shows that the release created no projectile.
  EXPECT_EQ(x.f.scene().objectCount(), objects);
  EXPECT_FALSE(x.ai->_hasGrenade);
  // The end event still has to clear the flag, or the soldier would stay in its throw and not fire
  // again.
  x.ai->AnimEventThrowGrenadeEnd();
  EXPECT_FALSE(x.ai->_isThrowingGrenade);
}

TEST(SoldierGunFight, GrenadeChanceAtRebirthFollowsDifficulty) {
  struct Case {
    int difficulty;
    float chance;
  } cases[] = {{0, 0.1f}, {1, 0.3f}, {2, 0.6f}, {5, 0.6f}};
  // Difficulty 5 expects the same chance as 2, so values above the highest step must stay at 0.6.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.difficulty);
    Field f;
    AI& ai = f.Soldier({0, 0, 0});
    ai.difficulty = c.difficulty;
    int carried = 0;
    constexpr int kDraws = 2000;
    for (int i = 0; i < kDraws; ++i) {
      ai.SetGrenadeProbability();
      // The flag adds 1 when a grenade is carried and 0 otherwise.
      carried += ai.handGrenade;
    }
    // With 2000 draws the standard deviation is about 0.011 at a chance of 0.6, so 0.04 allows
    // more than three of them.
    EXPECT_NEAR(static_cast<float>(carried) / kDraws, c.chance, 0.04f);
  }
}
