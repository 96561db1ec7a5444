// The knife fight on a baked floor with the knife template in the soldier's hand: strike and
// side-step rates by hero, the knife animations, target switches, the blow and the post-attack move.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "ai/soldier/ai_test_fixture.h"
#include "ai/soldier/ai_weapon_templates.h"
#include "economy/fp_weapon_data.h"
#include "engine/anim/anim.h"
#include "engine/nav/nav.h"

using engine::Vector3;
using soldier_test::Field;
using State = AI::AIState;

namespace {

// A knife soldier at the origin facing +z, holding `enemyAt` as its target, past its reaction.
struct Knife {
  Field f;
  AI* ai = nullptr;
  IDamageable* target = nullptr;

  explicit Knife(const Vector3& enemyAt, bool hero = false, bool bake = true) {
    f.Floor();
    Game& game = f.Driver(Game::GameMode::Td);
    game.aiPerFrame = 0;
    SetSoldierWeaponTemplates(game);
    game.knife = true;
    game.aiWeapons = {AiKnifeTemplate()};
    if (bake) f.Bake();
    ai = &f.Soldier({0, 0, 0});
    ai->damageable()->isHero = hero;
    target = &f.Enemy(enemyAt);
    f.Step(2);
    ai->SetKnifeModeStatus(true);
    ai->currentTarget = *target;
    ai->currentState = State::KnifeAttacking;
    if (ai->humanBehavior) ai->humanBehavior->IsReacting = false;
    ai->knifePostAttackMoveProbability = 0;
  }
  // Runs `step` once a frame for `seconds`, holding the soldier still (no side-step or attack
  // move comes due); answers the times a strike was made.
  std::vector<float> Strikes(double seconds, const std::function<void()>& step) {
    std::vector<float> at;
    for (double t = 0; t < seconds; t += soldier_test::kFrame) {
      ai->lastKnifeMoveTime = 1e6f;
      const float lock = ai->knifeTargetLockEndTime;
      step();
      if (ai->knifeTargetLockEndTime != lock) at.push_back(engine::Time::time());
      f.Step(1);
    }
    return at;
  }
};

}  // namespace

TEST(SoldierKnifeFight, StrikeAndSideStepRatesByHero) {
  struct Case {
    const char* name;
    bool hero;
    bool strikeStep;  // else the knife combat step
    float gap;        // between strikes, seconds
  } cases[] = {
      {"an ordinary soldier from the combat step", false, false, 1.5f},
      {"a hero from the combat step", true, false, 0.15f},
      {"an ordinary soldier from the strike step", false, true, 1.5f},
      {"a hero from the strike step", true, true, 0.3f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Knife k({0, 0, 1.5f}, c.hero);
    ASSERT_NE(k.ai->weapon, nullptr);
    k.ai->weapon->knifeAttackCooldown = 1.5f;
    const std::vector<float> at = k.Strikes(3.2, [&] {
      if (c.strikeStep) k.ai->HandleKnifeAttack();
      else k.ai->HandleKnifeCombatBehavior(k.target->GetPosition(), engine::Time::time());
    });
    ASSERT_GE(at.size(), 2u);
    for (size_t i = 1; i < at.size(); ++i) {
      EXPECT_GE(at[i] - at[i - 1], c.gap - 1e-4f);
      EXPECT_LE(at[i] - at[i - 1], c.gap + 1.5f * soldier_test::kFrame);
    }
  }
  // Side-steps at 0.8 a second: never nearer than 1.25 s apart (1.04 s for a hero).
  for (bool hero : {false, true}) {
    SCOPED_TRACE(hero ? "hero side-steps" : "ordinary side-steps");
    Knife k({0, 0, 3.5f}, hero);
    std::vector<float> steps;
    for (double t = 0; t < 6; t += soldier_test::kFrame) {
      const float before = k.ai->lastKnifeMoveTime;
      k.ai->HandleKnifeCombatBehavior(k.target->GetPosition(), engine::Time::time());
      if (k.ai->lastKnifeMoveTime != before) steps.push_back(k.ai->lastKnifeMoveTime);
      k.f.Step(1);
    }
    const float gap = 1 / (0.8f * (hero ? 1.2f : 1));
    ASSERT_GE(steps.size(), 3u);
    for (size_t i = 1; i < steps.size(); ++i) {
      EXPECT_GT(steps[i] - steps[i - 1], gap);
      EXPECT_LE(steps[i] - steps[i - 1], gap + 1.5f * soldier_test::kFrame);
    }
  }
}

TEST(SoldierKnifeFight, KnifeAnimationsSetTheBlowsDamageOnlyFromTheUpperBodyAtRest) {
  Knife k({0, 0, 1.5f});
  const float damage = k.ai->weapon->weaponData->damage;
  ASSERT_GT(damage, 0);
  std::set<std::string> seen;
  for (int i = 0; i < 40; ++i) {
    engine::Animator& a = *k.ai->animator;
    a.Play("Rifle_Idle", 1, 0);
    k.f.Step(1);
    k.ai->_knifeDamage = -1;
    k.ai->_playKnifeAnim();
    k.f.Step(10);  // past the blend into the swing
    const auto& state = a.GetCurrentAnimatorStateInfo(1);
    const std::string clip = state.IsName("Knife3") ? "knife3" : state.IsName("Knife2") ? "knife2"
                             : state.IsName("Knife")  ? "knife"
                                                      : "";
    ASSERT_FALSE(clip.empty()) << "a knife clip plays";
    EXPECT_EQ(k.ai->_knifeDamage, clip == "knife3" ? 2 * damage : damage) << clip;
    seen.insert(clip);
    // Mid-swing the upper body is not at rest: nothing starts, the damage stays.
    k.ai->_knifeDamage = -1;
    k.ai->_playKnifeAnim();
    EXPECT_EQ(k.ai->_knifeDamage, -1);
  }
  EXPECT_EQ(seen, (std::set<std::string>{"knife", "knife2", "knife3"}));
}

TEST(SoldierKnifeFight, WhichCandidateReplacesTheTarget) {
  struct Case {
    const char* name;
    Vector3 target, candidate;
    bool hero;
    bool struckJustNow;  // inside the hero's lock
    bool switches;
  } cases[] = {
      {"a candidate behind never replaces it", {0, 0, 3.9f}, {0, 0, -1}, false, false, false},
      {"the target behind, a candidate in view", {0, 0, -3}, {0.5f, 0, 1}, false, false, true},
      {"both in view, the target within the preparation range", {0, 0, 3.5f}, {0.5f, 0, 1}, false, false, false},
      {"the target beyond the preparation range", {0, 0, 6}, {0.5f, 0, 1}, false, false, true},
      {"a hero keeps its target after a strike", {0, 0, -3}, {0.5f, 0, 1}, true, true, false},
      {"a hero's lock runs out", {0, 0, -3}, {0.5f, 0, 1}, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Knife k(c.target, c.hero);
    IDamageable& candidate = k.f.Enemy(c.candidate, "Candidate");
    engine::Physics::SyncTransforms();
    const float now = engine::Time::time();
    k.ai->knifeTargetLockEndTime = c.struckJustNow ? now + 0.6f : now - 0.01f;
    k.ai->HandleKnifeCombatBehavior(k.target->GetPosition(), now);
    EXPECT_EQ(k.ai->currentTarget.get(), c.switches ? &candidate : k.target);
  }
}

TEST(SoldierKnifeFight, TheBlowHitsEveryLivingEnemyInTheStrikeRangeAndCone) {
  Knife k({0, 0, 1.5f});
  IDamageable& side = k.f.Enemy({1, 0, 1.2f}, "InCone");
  IDamageable& behind = k.f.Enemy({0, 0, -1.5f}, "Behind");
  IDamageable& far = k.f.Enemy({0, 0, 3.5f}, "Far");
  IDamageable& wide = k.f.Enemy({2, 0, 0.2f}, "OutsideTheCone");  // 84 degrees off, the cone is 120 wide
  IDamageable& dead = k.f.Enemy({-0.5f, 0, 1.5f}, "Dead");
  dead.health = 0;
  k.ai->_knifeDamage = 35;
  k.ai->KnifeAttack();
  EXPECT_FLOAT_EQ(k.target->health, 65);
  EXPECT_FLOAT_EQ(side.health, 65);
  for (IDamageable* spared : {&behind, &far, &wide}) EXPECT_FLOAT_EQ(spared->health, 100) << spared->name();
  EXPECT_FLOAT_EQ(dead.health, 0);
  EXPECT_GT(k.ai->aiAttackVector.z, 0) << "toward the last one hit";
  EXPECT_EQ(k.target->enemy.get(), k.ai->damageable()) << "credited to the soldier";
}

TEST(SoldierKnifeFight, PostAttackMoves) {
  {
    SCOPED_TRACE("no mesh to land on: no move");
    Knife k({0, 0, 1.5f}, false, /*bake=*/false);
    k.ai->StartKnifePostAttackMove();
    EXPECT_FALSE(k.ai->isKnifePostAttackMoving);
  }
  // A move started in a knife state ends there too, so the next attack move and jump can come.
  for (State state : {State::KnifeAttacking, State::KnifeChasing}) {
    SCOPED_TRACE(state == State::KnifeAttacking ? "in KnifeAttacking" : "in KnifeChasing");
    Knife k({0, 0, 1.5f});
    k.ai->currentState = state;
    k.ai->minAttackDistance = 0;  // a target this near would start an emergency retreat first
    k.ai->StartKnifePostAttackMove();
    ASSERT_TRUE(k.ai->isKnifePostAttackMoving);
    EXPECT_FALSE(k.ai->agent->updateRotation) << "it faces the target itself";
    const float end = k.ai->knifePostAttackMoveEndTime - engine::Time::time();
    EXPECT_GE(end, 0.8f);
    EXPECT_LE(end, 1.5f);
    for (int i = 0; i < 100 && k.ai->isKnifePostAttackMoving; ++i) {
      k.ai->lastKnifeMoveTime = 1e6f;
      k.ai->TickAI();
      k.f.Step(1);
    }
    EXPECT_FALSE(k.ai->isKnifePostAttackMoving) << "ended by its time or arrival";
    EXPECT_TRUE(k.ai->agent->updateRotation);
    EXPECT_TRUE(k.ai->currentState == State::KnifeAttacking || k.ai->currentState == State::KnifeChasing);
  }
}

// Several knife steps each ask for the body turn; within one frame the body still turns only at its rate.
TEST(SoldierKnifeFight, TheBodyTurnsAtItsRateOnceAFrame) {
  struct Case {
    const char* name;
    State state;
    Vector3 target;  // a quarter turn to the right, so no frame completes the turn
    std::function<void(Knife&)> frame;
  } cases[] = {
      {"the chase step with an approach move due", State::KnifeChasing, {5, 0, 0},
       [](Knife& k) { k.ai->HandleKnifeChasing(); }},
      {"the strike step with an attack move due", State::KnifeAttacking, {1.5f, 0, 0},
       [](Knife& k) { k.ai->HandleKnifeAttack(); }},
      {"the combat step with a side-step due in strike range", State::KnifeAttacking, {1.5f, 0, 0},
       [](Knife& k) { k.ai->HandleKnifeCombatBehavior(k.target->GetPosition(), engine::Time::time()); }},
      {"the combat step, then the strike step", State::KnifeAttacking, {1.5f, 0, 0},
       [](Knife& k) {
         k.ai->HandleKnifeCombatBehavior(k.target->GetPosition(), engine::Time::time());
         k.ai->HandleKnifeAttack();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Knife k(c.target);
    k.ai->currentState = c.state;
    const float step = 360 * 3 * engine::Time::deltaTime();  // the template's 360 deg/s x 3
    for (int i = 0; i < 3; ++i) {
      k.ai->lastKnifeMoveTime = -1e6f;  // every move comes due
      const float before = k.ai->transform().eulerAngles().y;
      c.frame(k);
      EXPECT_NEAR(k.ai->transform().eulerAngles().y - before, step, 0.05f) << "frame " << i;
      k.f.Step(1);
    }
  }
}
