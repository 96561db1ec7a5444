/*
 * Checks the behaviour module on a headless scene that holds one receiver for the soldier and one
 * for its target. The tests set the module's public fields, step the clock by hand and then call
 * UpdateBehavior or one of the answers, so time and state stay under their control. Random results
 * are checked by bounds over many draws or by the share of true answers.
 */
#include "ai/soldier/ai_human_behavior.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/testing/headless_app.h"
#include "weapons/damage/idamageable.h"

namespace {

using engine::Vector3;

// A soldier's receiver at the origin and a target it may see, the clock stepped by hand.
struct Mind {
  engine::HeadlessApp app;
  IDamageable* self = nullptr;
  IDamageable* target = nullptr;
  AIHumanBehavior b;

  explicit Mind(const char* targetName = "Player", int difficulty = 1) {
    // A fixed seed makes the drawn values, and so the random checks below, the same on each run.
    engine::Random::InitState(11);
    self = &app.scene().CreateObject("Soldier").AddComponent<IDamageable>();
    target = &app.scene().CreateObject(targetName).AddComponent<IDamageable>();
    target->transform().SetPosition({3, 0, 0});
    b.Initialize(self, difficulty);
  }
  float now() const { return engine::Time::time(); }
  // The share of `n` answers that are true.
  template <class F>
  static float Share(F&& answer, int n = 20000) {
    int yes = 0;
    for (int i = 0; i < n; ++i) yes += answer() ? 1 : 0;
    return static_cast<float>(yes) / static_cast<float>(n);
  }
};

TEST(AIHumanBehaviorSetUp, DifficultySetsTheReactionDelayRangeAndTheMistakeChanceClamped) {
  struct Case {
    int difficulty;
    float upper, mistake;
  };
  // -1 and 5 must give the results of 0 and 2.
  for (const Case& c : {Case{-1, 0.6f, 0.15f}, Case{0, 0.6f, 0.15f}, Case{1, 0.4f, 0.08f}, Case{2, 0.2f, 0.03f},
                        Case{5, 0.2f, 0.03f}}) {
    Mind m;
    float lo = 1, hi = 0, tlo = 100, thi = 0;
    for (int i = 0; i < 400; ++i) {
      m.b.Initialize(m.self, c.difficulty);
      lo = std::min(lo, m.b.ReactionDelay);
      hi = std::max(hi, m.b.ReactionDelay);
      tlo = std::min(tlo, m.b.healthThreshold);
      thi = std::max(thi, m.b.healthThreshold);
      EXPECT_FLOAT_EQ(m.b.MistakeProbability, c.mistake) << c.difficulty;
    }
    EXPECT_GE(lo, AIHumanBehavior::MIN_REACTION_TIME) << c.difficulty;
    // The widest range is 0.5 s, so its first 0.02 s is a twenty-fifth of it; the chance that 400
    // even draws all miss it is below one in a million.
    EXPECT_LT(lo, AIHumanBehavior::MIN_REACTION_TIME + 0.02f) << c.difficulty;
    EXPECT_LE(hi, c.upper) << c.difficulty;
    EXPECT_GT(hi, c.upper - 0.02f) << c.difficulty;
    EXPECT_GE(tlo, 25);
    EXPECT_LE(thi, 40);
    EXPECT_GT(thi - tlo, 12) << "drawn over 25..40";
  }
}

// A live module set up again (the difficulty assigned after activation) redraws and restarts its
// check times.
TEST(AIHumanBehaviorSetUp, ASecondInitializeRedrawsAndRestartsTheChecks) {
  Mind m("Player", 0);
  // Three seconds pass so that restarted check times differ from those of the first set-up.
  m.app.StepSeconds(3);
  const float delay = m.b.ReactionDelay, threshold = m.b.healthThreshold;
  m.b.Initialize(m.self, 2);
  EXPECT_FLOAT_EQ(m.b.MistakeProbability, 0.03f);
  EXPECT_LE(m.b.ReactionDelay, 0.2f);
  EXPECT_NE(m.b.ReactionDelay, delay);
  EXPECT_NE(m.b.healthThreshold, threshold);
  EXPECT_EQ(m.b.lastHealthCheck, m.now());
  EXPECT_EQ(m.b.lastPlayerBehaviorCheck, m.now());
  EXPECT_EQ(m.b.NextReactionTime, m.now());
}

TEST(AIHumanBehaviorHealth, LowHealthIsAbsolutePointsCheckedEverySecondAndStartsOneReaction) {
  // 30 points are 75, 30 and 3 percent of these maximums, so a threshold taken as a share of the
  // maximum could not pass all three.
  for (float maxHealth : {40.0f, 100.0f, 1000.0f}) {
    Mind m;
    m.self->maxHealth = maxHealth;
    m.self->health = 30;
    // Set by hand, since the drawn value of 25 to 40 could fall on either side of 30.
    m.b.healthThreshold = 35;
    m.app.StepSeconds(0.5);
    m.b.UpdateBehavior(nullptr);
    EXPECT_FALSE(m.b.IsLowHealth) << "checked 1 s apart";
    // Now 1.05 s after the set-up; the early call at 0.5 s must not have restarted the interval.
    m.app.StepSeconds(0.55);
    m.b.UpdateBehavior(nullptr);
    EXPECT_TRUE(m.b.IsLowHealth) << maxHealth;
    EXPECT_TRUE(m.b.IsReacting);
    const float reaction = m.b.NextReactionTime - m.now();
    EXPECT_GE(reaction, 0.5f - 1e-4f);
    EXPECT_LE(reaction, 1.5f + 1e-4f);
    const float next = m.b.NextReactionTime;
    m.app.StepSeconds(1.05);
    m.b.UpdateBehavior(nullptr);
    EXPECT_EQ(m.b.NextReactionTime, next) << "still low: no second reaction";
    m.self->health = 35;
    m.app.StepSeconds(1.05);
    m.b.UpdateBehavior(nullptr);
    EXPECT_FALSE(m.b.IsLowHealth) << "35 is not below 35";
  }
}

TEST(AIHumanBehaviorPlayer, APlayerRushingNearIsAggressiveAfterTwoAnalyses) {
  struct Case {
    float x;
    bool aggressive;
  };
  // Both targets move at 4 m/s, above the limit of 3. At x 10 the distance is about 10.8 m, inside
  // the limit of 15; at x 20 it is about 20.4 m.
  for (const Case& c : {Case{10, true}, Case{20, false}}) {
    Mind m;
    m.target->transform().SetPosition({c.x, 0, -4});
    m.app.StepSeconds(2.05);
    m.b.UpdateBehavior(m.target);
    EXPECT_EQ(m.b.lastPlayerPosition, Vector3(c.x, 0, -4)) << "the first analysis records";
    EXPECT_EQ(m.b.playerMovementSpeed, 0);
    EXPECT_FALSE(m.b.PlayerIsAggressive);
    m.target->transform().SetPosition({c.x, 0, 4});  // 8 m in the next 2 s: 4 m/s
    m.app.StepSeconds(1.5);
    m.b.UpdateBehavior(m.target);
    EXPECT_EQ(m.b.playerMovementSpeed, 0) << "not yet 2 s";
    m.app.StepSeconds(0.55);
    m.b.UpdateBehavior(m.target);
    EXPECT_NEAR(m.b.playerMovementSpeed, 4, 1e-4f);
    EXPECT_EQ(m.b.PlayerIsAggressive, c.aggressive) << c.x;
  }
}

TEST(AIHumanBehaviorPlayer, ATargetNotNamedPlayerLeavesTheAnalysisAsItWas) {
  Mind m("Bot");
  // Marker values: an analysis run for this target would overwrite the speed of 7.
  m.b.PlayerIsAggressive = true;
  m.b.playerMovementSpeed = 7;
  for (int i = 0; i < 3; ++i) {
    m.target->transform().SetPosition({static_cast<float>(4 + 6 * i), 0, 0});
    m.app.StepSeconds(2.05);
    m.b.UpdateBehavior(m.target);
  }
  EXPECT_TRUE(m.b.PlayerIsAggressive);
  EXPECT_EQ(m.b.playerMovementSpeed, 7);
  EXPECT_EQ(m.b.lastPlayerPosition, Vector3(0));
}

TEST(AIHumanBehaviorPanic, PanicApproachesItsGoalByTwiceTheFrameTime) {
  struct Case {
    bool low, aggressive;
    const char* target;  // "near", "far" or none
    float goal;
  };
  const Case cases[] = {
      {false, false, nullptr, 0},     {true, false, nullptr, 0.4f},  {false, true, nullptr, 0.2f},
      {true, true, nullptr, 0.6f},    {false, false, "near", 0.3f},  {false, false, "far", 0},
      {true, true, "near", 0.9f},     {true, false, "far", 0.4f},
  };
  for (const Case& c : cases) {
    // With a target not named Player the analysis leaves the preset aggressive flag alone.
    Mind m("Bot");
    // Must agree with the flag set below: the health check runs again during the long loop and
    // would otherwise flip it.
    m.self->health = c.low ? 10 : 100;
    m.b.healthThreshold = 30;
    m.b.IsLowHealth = c.low;
    m.b.PlayerIsAggressive = c.aggressive;
    m.b.PanicLevel = 0.5f;
    // The first letter picks the side of the 5 m limit.
    if (c.target) m.target->transform().SetPosition({c.target[0] == 'n' ? 4.9f : 5.1f, 0, 0});
    IDamageable* target = c.target ? m.target : nullptr;
    m.app.Step(1, 0.1);
    m.b.UpdateBehavior(target);
    EXPECT_NEAR(m.b.PanicLevel, 0.5f + (c.goal - 0.5f) * 0.2f, 1e-5f) << "a fifth of the gap at 0.1 s";
    // Each step leaves 0.4 of the gap, so after 40 steps nothing measurable remains.
    for (int i = 0; i < 40; ++i) {
      m.app.Step(1, 0.3);  // 0.6 of the gap each
      m.b.UpdateBehavior(target);
    }
    EXPECT_NEAR(m.b.PanicLevel, c.goal, 1e-5f) << c.low << c.aggressive << (c.target ? c.target : "-");
    EXPECT_EQ(m.b.PlayerIsAggressive, c.aggressive) << "the flag keeps its value";
  }
}

TEST(AIHumanBehaviorShoot, NoShotWhileReactingAndTheChanceFollowsPanicHealthAndDistance) {
  Mind m("Bot");
  m.b.TriggerReaction(0.5f);
  EXPECT_TRUE(m.b.IsReacting);
  // Panic is still 0, so its share of the delay is missing from the sum.
  EXPECT_NEAR(m.b.NextReactionTime - m.now(), m.b.ReactionDelay + 0.5f, 1e-4f);
  for (int i = 0; i < 50; ++i) ASSERT_FALSE(m.b.ShouldShoot());

  struct Case {
    float panic;
    bool low;
    float targetX;  // 0: no target
    float mistake;
    float chance;
  };
  const Case cases[] = {
      {0.9f, false, 3, 0, 0.72f},   {0.9f, false, 3, 1, 0.36f},  {0.0f, false, 0, 0, 0.9f},
      {0.0f, true, 3, 0, 0.8f},     {0.0f, false, 8.5f, 0, 0.7f}, {0.5f, true, 12, 0, 0.5f},
      {0.5f, true, 12, 1, 0.25f},   {0.0f, false, 7.9f, 0, 0.9f},
  };
  for (const Case& c : cases) {
    Mind k("Bot");
    k.b.IsReacting = false;
    k.b.PanicLevel = c.panic;
    k.b.IsLowHealth = c.low;
    k.b.MistakeProbability = c.mistake;
    k.target->transform().SetPosition({c.targetX, 0, 0});
    // No target means no distance, so the far penalty of 0.2 can't apply.
    k.b.currentTarget = c.targetX > 0 ? k.target : nullptr;
    // With 20000 draws the standard deviation of the share is at most about 0.0035, so 0.015
    // leaves more than four of them.
    EXPECT_NEAR(Mind::Share([&] { return k.b.ShouldShoot(); }), c.chance, 0.015f)
        << c.panic << " " << c.low << " " << c.targetX << " " << c.mistake;
  }
  // A reaction that has run out no longer holds fire, even before the update clears the flag.
  Mind r("Bot");
  // Leaves a plain chance of 0.9, well above the 0.8 asked for below.
  r.b.MistakeProbability = 0;
  r.b.TriggerReaction(0);
  r.app.StepSeconds(r.b.ReactionDelay + 0.05);
  EXPECT_TRUE(r.b.IsReacting);
  EXPECT_GT(Mind::Share([&] { return r.b.ShouldShoot(); }, 2000), 0.8f);
  r.b.UpdateBehavior(nullptr);
  EXPECT_FALSE(r.b.IsReacting);
}

TEST(AIHumanBehaviorAnswers, AimingErrorSpeedAndGrenadeChanceOnATable) {
  struct Case {
    float panic;
    bool low, aggressive;
    float mistake;
    float aimError, speed, grenade;
  };
  const Case cases[] = {
      {0, false, false, 0, 0, 1, 0.05f},
      {0, false, false, 0.1f, 1, 1, 0.05f},
      {0.9f, false, false, 0.03f, 4.8f, 1.27f, 0.077f},
      {0.5f, true, false, 0.08f, 3.3f, 1.35f, 0.085f},
      {0.5f, true, true, 0.15f, 4, 1.35f, 0.115f},
      {0, false, true, 1, 10, 1, 0.08f},
  };
  for (const Case& c : cases) {
    Mind m("Bot");
    m.b.PanicLevel = c.panic;
    m.b.IsLowHealth = c.low;
    m.b.PlayerIsAggressive = c.aggressive;
    m.b.MistakeProbability = c.mistake;
    // Fifth row: 0.05 + 0.5 * 0.03 + 0.02 + 0.03 = 0.115.
    EXPECT_NEAR(m.b.GetGrenadeUseProbability(), c.grenade, 1e-5f);
    float widest = 0;
    int slowed = 0;
    const int n = 4000;
    for (int i = 0; i < n; ++i) {
      const Vector3 e = m.b.GetAimingError();
      EXPECT_EQ(e.y, 0);
      // Each axis of a point in the unit sphere lies within -1 to 1, so the radius bounds x and z.
      ASSERT_LE(std::max(std::abs(e.x), std::abs(e.z)), c.aimError + 1e-4f);
      widest = std::max({widest, std::abs(e.x), std::abs(e.z)});
      const float s = m.b.GetMovementSpeedModifier();
      // A slowed draw is 0.8 of the normal speed. With a mistake chance of 0 there is none, so
      // such a value falls through to the strict check.
      if (std::abs(s - c.speed * 0.8f) < 1e-5f && c.mistake > 0) {
        ++slowed;
      } else {
        ASSERT_NEAR(s, c.speed, 1e-5f);
      }
    }
    EXPECT_GT(widest, c.aimError * 0.9f - 1e-6f) << c.panic << " " << c.mistake;
    // The chance of slowing is half the mistake chance: 1 gives 0.5 of the draws, 0.08 gives 0.04.
    EXPECT_NEAR(static_cast<float>(slowed) / n, std::min(1.0f, c.mistake * 0.5f), 0.03f) << "slowed by a mistake draw";
  }
}

}  // namespace
