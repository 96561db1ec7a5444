/*
 * Checks the movement choice by statistics and by counting random draws, then the starts, arrival
 * and facing against a real baked navigation mesh. The choice tests need only a transform, so they
 * run without an agent. The start tests call StartCombatMovement and compare TargetPosition, the
 * agent's speed and its flags with the ranges of each move. Since starts multiply the agent's
 * speed, tests that repeat a move and check the speed set it again before each round.
 */
#include "ai/soldier/ai_combat_movement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "ai/soldier/ai_nav_test_fixture.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/nav/nav.h"

namespace {

using ai_test::NavField;
using engine::Vector3;
using Type = AICombatMovement::CombatMovementType;

// Length on the ground plane, so the height at which a sampled point lies on the mesh does not
// affect distance checks.
float Flat(const Vector3& v) { return std::hypot(v.x, v.z); }
// Drops the height of both vectors first, for the same reason as Flat.
float FlatAngle(const Vector3& a, const Vector3& b) {
  return engine::Vec3::Angle(Vector3(a.x, 0, a.z), Vector3(b.x, 0, b.z));
}

// How many random draws `call` made: the value after it is found again in the seeded sequence.
template <class F>
int DrawsMade(uint32_t seed, F&& call) {
  engine::Random::InitState(seed);
  call();
  const float next = engine::Random::value();
  engine::Random::InitState(seed);
  // k counts the values that come before the match, so a call that draws nothing gives 0. The
  // search covers up to nine draws, and -1 means the value was not found among them.
  for (int k = 0; k < 10; ++k)
    if (engine::Random::value() == next) return k;
  return -1;
}

// Compares how often each type comes up with the product of the rules passed on the way to it.
TEST(AICombatMovementChoice, TheRulesOnSeededDraws) {
  engine::HeadlessApp app;
  auto& soldier = app.scene().CreateObject("Soldier");
  const std::vector<Vector3> covers{{1, 0, 1}}, none;
  struct Case {
    const char* name;
    float distance, panic;
    bool aggressive, low, waiting;
    const std::vector<Vector3>* covers;
    std::map<Type, float> shares;
  };
  // Shares multiply along the rules. Far and calm, a strafe needs the 0.8 gate and then 0.4, which
  // gives 0.32. At 4 m it must miss both retreats: 0.1 * 0.4 * 0.4 = 0.016. With an aggressive
  // player it is what flanking leaves: 0.6 * 0.4 = 0.24. A case may list only some of its types.
  const Case cases[] = {
      {"closer than 3 m, even while waiting", 2.9f, 0, false, false, true, nullptr, {{Type::Retreat, 1}}},
      {"waiting", 3, 0.4f, true, true, true, &covers, {{Type::None, 1}}},
      // Rule 3 cannot fail at panic 0.4: only rule 8's None is left.
      {"far, panic 0.4", 20, 0.4f, false, false, false, nullptr,
       {{Type::Strafe, 0.4f}, {Type::ZigZag, 0.3f}, {Type::None, 0.3f}}},
      {"far, calm", 20, 0, false, false, false, nullptr,
       {{Type::Strafe, 0.32f}, {Type::ZigZag, 0.24f}, {Type::None, 0.44f}}},
      {"4 m", 4, 0.4f, false, false, false, nullptr, {{Type::Retreat, 0.96f}, {Type::Strafe, 0.016f}}},
      {"5.5 m", 5.5f, 0.4f, false, false, false, nullptr, {{Type::Retreat, 0.6f}, {Type::Strafe, 0.16f}}},
      {"low with a cover", 20, 0.4f, false, true, false, &covers, {{Type::SeekCover, 0.7f}, {Type::Strafe, 0.12f}}},
      {"low, empty cover list", 20, 0.4f, false, true, false, &none, {{Type::SeekCover, 0}, {Type::Strafe, 0.4f}}},
      {"low, no cover list", 20, 0.4f, false, true, false, nullptr, {{Type::SeekCover, 0}}},
      {"healthy with a cover", 20, 0.4f, false, false, false, &covers, {{Type::SeekCover, 0}}},
      {"aggressive player", 20, 0.4f, true, false, false, nullptr,
       {{Type::Flanking, 0.4f}, {Type::Strafe, 0.24f}, {Type::None, 0.18f}}},
  };
  for (const Case& c : cases) {
    AICombatMovement m;
    m.Initialize(soldier.transform(), nullptr, ai_test::kCoverMask, 0.8f);
    m.UpdateMovementParameters(c.panic, c.aggressive);
    // Time stands still during the loop, so a waiting case waits for all its draws and the others
    // never do.
    m.nextMovementTime = engine::Time::time() + (c.waiting ? 10 : -1);
    engine::Random::InitState(21);
    std::map<Type, int> counts;
    const int n = 20000;
    // The choice changes nothing in the module, so one object can be asked again and again with
    // only the random sequence moving on.
    for (int i = 0; i < n; ++i) ++counts[m.ChooseCombatMovementType(c.distance * c.distance, c.low, c.covers)];
    // A type that was never chosen reads as 0 from the map, which is what the cases with share 0
    // expect. With 20000 draws the standard deviation is at most about 0.0035, so 0.012 leaves
    // more than three of them.
    for (const auto& [type, share] : c.shares)
      EXPECT_NEAR(static_cast<float>(counts[type]) / n, share, 0.012f) << c.name << " type " << static_cast<int>(type);
  }
}

// A rule draws only when it is reached: the gates before rule 3 draw nothing, and a far calm
// choice draws twice (rules 3 and 8), a third time only with a cover at low health.
TEST(AICombatMovementChoice, EachRuleDrawsOnlyWhenReached) {
  engine::HeadlessApp app;
  auto& soldier = app.scene().CreateObject("Soldier");
  AICombatMovement m;
  m.Initialize(soldier.transform(), nullptr, ai_test::kCoverMask, 0.8f);
  // Panic 0.4 lets the chance gate pass, so a draw count cannot be cut short there.
  m.UpdateMovementParameters(0.4f, false);
  const std::vector<Vector3> covers{{1, 0, 1}};
  // A squared distance of 4 is 2 m: the near retreat answers before the first draw, although a
  // cover and low health are given.
  EXPECT_EQ(DrawsMade(1, [&] { m.ChooseCombatMovementType(4, true, &covers); }), 0);
  m.nextMovementTime = engine::Time::time() + 5;
  EXPECT_EQ(DrawsMade(2, [&] { m.ChooseCombatMovementType(400, true, &covers); }), 0);
  // A time of zero is already over, so the choice now gets past the waiting gate.
  m.nextMovementTime = 0;
  for (uint32_t seed = 0; seed < 40; ++seed) {
    EXPECT_EQ(DrawsMade(seed, [&] { m.ChooseCombatMovementType(400, false, nullptr); }), 2);
    Type t = Type::None;
    const int draws = DrawsMade(seed, [&] { t = m.ChooseCombatMovementType(400, true, &covers); });
    // SeekCover returns on the second draw. Otherwise the third draw is the strafe or zig-zag
    // split, since 400 lies beyond the 6 m rule and the player is not aggressive.
    EXPECT_EQ(draws, t == Type::SeekCover ? 2 : 3) << seed;
  }
}

// A soldier on a baked floor with its movement module initialized. Without an agent the pointer
// stays null and the module works from the transform alone.
struct Field : NavField {
  AICombatMovement move;
  engine::GameObject* soldier = nullptr;
  engine::NavMeshAgent* agent = nullptr;

  explicit Field(const Vector3& at = {0, 0, 0}, bool withAgent = true) {
    Ground();
    Bake();
    soldier = &Soldier(at, withAgent);
    agent = soldier->GetComponent<engine::NavMeshAgent>();
    move.Initialize(soldier->transform(), agent, ai_test::kCoverMask, 0.8f);
  }
  Vector3 position() const { return soldier->transform().position(); }
};

// Repeats the random strafe and checks each result against the fan and the distance range, with 3
// degrees and 0.3 m of slack for the sampling.
TEST(AICombatMovementStart, StrafeLandsWithinSeventyDegreesAndFourToEightMetres) {
  Field f;
  const Vector3 enemy{0, 0, 10};
  float widest = 0;
  for (int i = 0; i < 40; ++i) {
    f.agent->SetSpeed(3);
    // Set back to true each round, so that the check below sees this start turn it off and not an
    // earlier one.
    f.agent->updateRotation = true;
    ASSERT_TRUE(f.move.StartCombatMovement(Type::Strafe, enemy));
    const Vector3 off = f.move.TargetPosition - f.position();
    const float angle = FlatAngle(off, enemy - f.position());
    widest = std::max(widest, angle);
    EXPECT_LE(angle, 70 + 3.0f);
    EXPECT_GE(Flat(off), 4 - 0.3f);
    EXPECT_LE(Flat(off), 8 + 0.3f);
    EXPECT_FLOAT_EQ(f.agent->speed(), 3 * 1.2f);
    EXPECT_FALSE(f.agent->updateRotation) << "the soldier faces the enemy itself";
    EXPECT_EQ(f.agent->destination(), f.move.TargetPosition);
    EXPECT_EQ(f.move.enemyPosition, enemy);
    const float gap = f.move.nextMovementTime - engine::Time::time();
    EXPECT_GE(gap, 2);
    EXPECT_LE(gap, 5);
  }
  // An angle drawn evenly from -70 to 70 stays within 50 with chance 5/7, so forty such draws in a
  // row are about one in a million.
  EXPECT_GT(widest, 50) << "drawn over the whole fan";
}

// With the enemy straight along +z the side vector lies on the x axis, so off.x shows the sidestep
// and off.z the forward part of -1 to 2 m.
TEST(AICombatMovementStart, TwoZigZagsInARowGoToOppositeSides) {
  Field f;
  const Vector3 enemy{0, 0, 10};
  float lastSide = 0;
  for (int i = 0; i < 6; ++i) {
    f.agent->SetSpeed(2);
    ASSERT_TRUE(f.move.StartCombatMovement(Type::ZigZag, enemy));
    const Vector3 off = f.move.TargetPosition - f.position();
    EXPECT_GE(std::abs(off.x), 3 - 0.3f);
    EXPECT_LE(std::abs(off.x), 6 + 0.3f);
    EXPECT_GE(off.z, -1 - 0.3f);
    EXPECT_LE(off.z, 2 + 0.3f);
    // Opposite signs give a negative product; the first round has nothing to compare with.
    if (i > 0) EXPECT_LT(off.x * lastSide, 0) << "zig-zag " << i;
    lastSide = off.x;
    EXPECT_FLOAT_EQ(f.agent->speed(), 2 * 1.1f);
  }
  f.move.Reset();
  EXPECT_EQ(f.move.zigzagDirection, 1);
  EXPECT_TRUE(f.agent->updateRotation);
}

// The enemy stands on a 4 m pillar and the soldier level with it (no agent), so the candidates lie
// on the floor below target ± 8, 10, 12, 14 m in x. Walls 3.3 m high at x = ±6.5 cut the eye-height
// rays of the two nearest (which rise less steeply) and let the third pass.
TEST(AICombatMovementStart, FlankingTakesTheFirstCandidateWithAClearLine) {
  struct Case {
    const char* name;
    float wallHeight;
    float enemyY;
    float expectedX;  // 0: none
  };
  const Case cases[] = {
      {"open floor", 0, 4, 8},
      {"the two nearest blocked", 3.3f, 4, 12},
      {"all blocked", 12, 4, 0},
      {"all off the mesh", 0, 30, 0},
  };
  for (const Case& c : cases) {
    NavField f;
    f.Ground(false);
    f.Block("Pillar", {0, 2, 0}, {1, 4, 1});
    // A ray from 8 m out climbs 4 m over 8 m and is near 1.7 + 0.75 = 2.45 m at the wall; from 10
    // m out it is at 1.7 + 1.4 = 3.1 m. Both are under 3.3 m. From 12 m out it is at 1.7 + 1.83 =
    // 3.53 m and clears the top.
    if (c.wallHeight > 0)
      for (float x : {-6.5f, 6.5f}) f.Wall({x, c.wallHeight / 2, 0}, {0.2f, c.wallHeight, 2});
    f.Bake();
    auto& soldier = f.Soldier({0, c.enemyY, -10}, false);
    AICombatMovement move;
    move.Initialize(soldier.transform(), nullptr, ai_test::kCoverMask, 0.8f);
    const Vector3 before{5, 5, 5};
    // A recognizable old destination, which shows that a failed flank does not write
    // TargetPosition.
    move.TargetPosition = before;
    const bool started = move.StartCombatMovement(Type::Flanking, {0, c.enemyY, 0});
    EXPECT_EQ(move.CurrentMovementType, Type::Flanking) << c.name;
    if (c.expectedX == 0) {
      EXPECT_FALSE(started) << c.name;
      EXPECT_EQ(move.TargetPosition, before) << c.name;
    } else {
      ASSERT_TRUE(started) << c.name;
      // The side is chosen by a coin toss, so only the size of x is fixed.
      EXPECT_NEAR(std::abs(move.TargetPosition.x), c.expectedX, 0.3f) << c.name;
      EXPECT_NEAR(move.TargetPosition.z, 0, 0.3f) << c.name;
      EXPECT_NEAR(move.TargetPosition.y, 0, 0.3f) << c.name;
    }
  }
}

// The distances fall on either side of the limits at 3, 4 and 5 m. The range and jitter change at
// 3 and 5 while the speed factor changes at 4, so 3.5 and 4.5 share a range but not a speed.
TEST(AICombatMovementStart, RetreatRangeJitterAndSpeedFollowTheDistance) {
  struct Case {
    float distance;
    float lo, hi, jitter, factor;
  };
  const float panic = 0.4f;
  for (const Case& c : {Case{2, 8, 12, 0.2f, 1.5f}, Case{3.5f, 6, 10, 0.3f, 1.5f}, Case{4.5f, 6, 10, 0.3f, 1.2f},
                        Case{8, 4, 8, 0.5f, 1.2f}}) {
    Field f;
    f.move.UpdateMovementParameters(panic, false);
    const Vector3 enemy{0, 0, c.distance};
    for (int i = 0; i < 30; ++i) {
      f.agent->SetSpeed(2);
      // Stopped on purpose, as the later check would otherwise pass without the retreat releasing
      // the agent.
      f.agent->SetIsStopped(true);
      ASSERT_TRUE(f.move.StartCombatMovement(Type::Retreat, enemy)) << c.distance;
      const Vector3 off = f.move.TargetPosition - f.position();
      EXPECT_GE(Flat(off), c.lo - 0.3f) << c.distance;
      EXPECT_LE(Flat(off), c.hi + 0.3f) << c.distance;
      // away = -dir plus a jitter of at most `jitter` across it
      EXPECT_LE(FlatAngle(off, -enemy), std::asin(c.jitter) * 57.3f + 2) << c.distance;
      // At 2 m the result is 2 * (1.5 + 0.4 * 0.5) = 3.4.
      EXPECT_NEAR(f.agent->speed(), 2 * (c.factor + panic * 0.5f), 1e-4f) << c.distance;
      EXPECT_FALSE(f.agent->isStopped()) << "un-stopped before its destination";
    }
  }
}

// A soldier far above the field finds no point at either range: the start fails and the old
// destination stays; so does a strafe or zig-zag whose sample fails.
TEST(AICombatMovementStart, AFailedSampleLeavesTheTargetAsItWas) {
  Field f;
  // 60 m up is beyond any sampling radius used here: 5 m for a strafe or zig-zag and at most 10 m
  // for a retreat from 4 m away.
  f.soldier->transform().SetPosition({0, 60, 0});
  const Vector3 before{1, 0, 1};
  for (Type t : {Type::Retreat, Type::Strafe, Type::ZigZag}) {
    f.move.TargetPosition = before;
    EXPECT_FALSE(f.move.StartCombatMovement(t, {0, 60, 4})) << static_cast<int>(t);
    EXPECT_EQ(f.move.TargetPosition, before);
    EXPECT_EQ(f.move.CurrentMovementType, t) << "the type is set also when the start fails";
  }
  // These two types have no start method, so they answer false wherever the soldier stands.
  for (Type t : {Type::None, Type::SeekCover}) EXPECT_FALSE(f.move.StartCombatMovement(t, {0, 0, 4}));
}

// An enemy straight above gives vertical directions (a strafe turned about up stays vertical, the
// zig-zag and flank sides vanish): whatever each start answers, no NaN reaches a point or the facing.
TEST(AICombatMovementStart, AnEnemyStraightAboveLeavesNoBrokenNumbers) {
  for (Type t : {Type::Strafe, Type::ZigZag, Type::Flanking, Type::Retreat}) {
    Field f;
    const Vector3 above = f.position() + Vector3(0, 3, 0);
    // The answer is left unchecked, since a start may succeed or fail here; only the numbers it
    // leaves behind matter.
    f.move.StartCombatMovement(t, above);
    f.app.Step();
    f.move.FaceEnemyDuringMovement();
    const engine::Quaternion q = f.soldier->transform().rotation();
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(std::isnan(f.move.TargetPosition[i])) << static_cast<int>(t);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(std::isnan(q[i])) << static_cast<int>(t);
    EXPECT_FALSE(std::isnan(f.agent->speed())) << static_cast<int>(t);
  }
}

TEST(AICombatMovementStart, SpeedFactorsCompoundWhenMovesStartBackToBack) {
  Field f;
  f.agent->SetSpeed(2);
  ASSERT_TRUE(f.move.StartCombatMovement(Type::Strafe, {0, 0, 10}));
  ASSERT_TRUE(f.move.StartCombatMovement(Type::ZigZag, {0, 0, 10}));
  ASSERT_TRUE(f.move.StartCombatMovement(Type::Retreat, {0, 0, 10}));
  // The speed grows from 2 to 2.4, 2.64 and then 3.168. The retreat adds only 1.2 because the
  // enemy is 10 m away and panic is 0.
  EXPECT_NEAR(f.agent->speed(), 2 * 1.2f * 1.1f * 1.2f, 1e-4f);
}

TEST(AICombatMovementArrival, ArrivedWithoutATargetOrWithinTwoMetres) {
  Field f;
  ASSERT_TRUE(f.move.StartCombatMovement(Type::Strafe, {0, 0, 10}));
  // Overwrites the sampled destination so that the distance sits just outside the 2 m limit.
  f.move.TargetPosition = f.position() + Vector3(0, 0, 2.1f);
  EXPECT_FALSE(f.move.HasReachedTarget());
  f.move.TargetPosition = f.position() + Vector3(1.2f, 1.2f, 1.0f);  // 1.98 m in 3D
  EXPECT_TRUE(f.move.HasReachedTarget());
  f.move.TargetPosition = f.position() + Vector3(1.2f, 1.2f, 1.2f);  // 2.08 m: height counts
  EXPECT_FALSE(f.move.HasReachedTarget());
  f.move.StopMovement();
  // Stopping sets the destination to zero, and no destination counts as arrived.
  EXPECT_TRUE(f.move.HasReachedTarget());
  EXPECT_FALSE(f.move.IsMoving());
}

// One frame turns by twice the angular speed times 1/60 s: 120 gives 4 degrees and 30 gives 1.
// Without an agent the fixed rate of 360 gives 6.
TEST(AICombatMovementArrival, FacingTurnsAtTwiceTheAgentsRateAndNotForANearlyVerticalOffset) {
  struct Case {
    bool agent;
    float angularSpeed;
    float degreesPerFrame;
  };
  const double frame = 1.0 / 60;
  for (const Case& c : {Case{true, 120, 4}, Case{true, 30, 1}, Case{false, 0, 6}}) {
    Field f({0, 0, 0}, c.agent);
    if (c.agent) f.agent->SetAngularSpeed(c.angularSpeed);
    f.soldier->transform().SetRotation(engine::Quat::identity);
    f.move.CurrentMovementType = Type::Strafe;
    f.move.enemyPosition = {10, 0, 0};  // 90 degrees to the right
    // The step sets deltaTime, which the turn is scaled by.
    f.app.Step(1, frame);
    f.move.FaceEnemyDuringMovement();
    EXPECT_NEAR(engine::Quat::Angle(f.soldier->transform().rotation(), engine::Quat::identity), c.degreesPerFrame, 0.05f)
        << c.agent << " " << c.angularSpeed;
  }
  Field f;
  f.soldier->transform().SetRotation(engine::Quat::identity);
  f.move.CurrentMovementType = Type::Strafe;
  f.app.Step(1, frame);
  // The first offset is just above the 0.001 limit and turns the soldier by one frame's 4 degrees;
  // the zero position means no enemy and turns nothing.
  for (const Vector3& enemy : {Vector3(0.03f, 5, 0.02f), Vector3(0, 0, 0)}) {
    f.move.enemyPosition = enemy;  // a flat offset of squared length 0.0013, then none
    f.move.FaceEnemyDuringMovement();
  }
  f.move.enemyPosition = {0.02f, 5, 0.02f};  // |h|^2 = 0.0008
  f.move.FaceEnemyDuringMovement();
  // Here the offset would be large enough, so it is the None type that must prevent the turn.
  f.move.CurrentMovementType = Type::None;
  f.move.enemyPosition = {10, 0, 0};
  f.move.FaceEnemyDuringMovement();
  const float turned = engine::Quat::Angle(f.soldier->transform().rotation(), engine::Quat::identity);
  EXPECT_NEAR(turned, 4, 0.05f) << "only the first offset (above 0.001) turned it";
}

}  // namespace
