// What a soldier sees and how it chooses, keeps and loses a target; its path to the target and
// its turns.
#include <gtest/gtest.h>

#include "ai/soldier/ai_test_fixture.h"

using engine::Vector3;
using soldier_test::Field;
using State = AI::AIState;

TEST(SoldierSight, EnemyCheckSeesByRangeViewAndWalls) {
  // The distances straddle the limits of a soldier with a 10 m attack range: 15 m while
  // patrolling, 10 m otherwise. The last case lies at exactly 90 degrees to the side, which still
  // counts as in view.
  struct Case {
    const char* name;
    State state;
    Vector3 enemy;
    Game::GameMode mode;
    bool wall;  // across the line between them
    bool seen;
  } cases[] = {
      {"patrolling sees half as far again", State::Patrolling, {0, 0, 14}, Game::GameMode::Td, false, true},
      {"observing sees only its range", State::Observing, {0, 0, 14}, Game::GameMode::Td, false, false},
      {"patrolling not beyond 15 m", State::Patrolling, {0, 0, 15.5f}, Game::GameMode::Td, false, false},
      {"5 m behind is unseen", State::Patrolling, {0, 0, -5}, Game::GameMode::Td, false, false},
      {"5 m behind in the infection mode", State::Patrolling, {0, 0, -5}, Game::GameMode::Biohazard, false, true},
      {"a wall hides", State::Patrolling, {0, 0, 8}, Game::GameMode::Td, true, false},
      {"at the side edge of the view", State::Patrolling, {6, 0, 0}, Game::GameMode::Td, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field f;
    Game& game = f.Driver(c.mode);
    game.aiPerFrame = 0;
    // The wall stands halfway to the enemy and is thin along z, so it blocks the line only for an
    // enemy ahead or behind.
    if (c.wall) f.Block("Wall", c.enemy * 0.5f + Vector3(0, 1, 0), {6, 4, 0.4f});
    AI& ai = f.Soldier({0, 0, 0});
    f.Enemy(c.enemy);
    f.Step(1);
    // Set after the frame has run and just before the check, because the state decides the range.
    ai.currentState = c.state;
    ai.CheckForEnemies();
    EXPECT_EQ(ai.currentTarget.get() != nullptr, c.seen);
  }
}

TEST(SoldierSight, LineOfSightRefusesTheUnseeableAndCountsTheTargetsOwnParts) {
  Field f;
  AI& ai = f.Soldier({0, 0, 0});
  IDamageable& enemy = f.Enemy({0, 0, 10});
  // Taken once, while the soldier stands still, and used again for the later checks.
  const Vector3 eye = ai.PerceptionEye();
  EXPECT_TRUE(ai.HasLineOfSight(eye, &enemy));
  // A ray that ends on the candidate's own body part is sight, even when its layer blocks.
  ai.safeObstacleMask = engine::Physics::AllLayers;
  f.Step(1);
  EXPECT_TRUE(ai.HasLineOfSight(eye, &enemy));
  // Bit 0 alone, so from here on only that one layer blocks.
  ai.safeObstacleMask = 1;
  const Vector3 head = enemy.HeadTransform->transform().position();
  // 0.05 m squared is 0.0025, under the 0.01 limit.
  EXPECT_FALSE(ai.HasLineOfSight(head + Vector3(0, 0, 0.05f), &enemy)) << "closer than 0.1 m";
  // 100.5 squared is 10100.25, just over the 10000 limit, while the 99 m of the next check gives
  // 9801.
  EXPECT_FALSE(ai.HasLineOfSight(head + Vector3(0, 0, -100.5f), &enemy)) << "farther than 100 m";
  EXPECT_TRUE(ai.HasLineOfSight(head + Vector3(0, 0, -99), &enemy));
  enemy.health = 0;
  EXPECT_FALSE(ai.HasLineOfSight(eye, &enemy)) << "dead";
  // Health is restored so that the missing head is the sole reason for the last refusal.
  enemy.health = 100;
  enemy.HeadTransform = nullptr;
  EXPECT_FALSE(ai.HasLineOfSight(eye, &enemy)) << "no head";
}

TEST(SoldierSight, ADeadCandidateIsNeverChosen) {
  Field f;
  AI& ai = f.Soldier({0, 0, 0});
  // At 5 m straight ahead a living enemy would be picked, so health is what decides here.
  f.Enemy({0, 0, 5}).health = 0;
  f.Step(1);
  ai.CheckForEnemies();
  EXPECT_EQ(ai.currentTarget.get(), nullptr);
}

TEST(SoldierTargets, ScoreFavoursThePlayerByDifficulty) {
  Field f;
  AI& ai = f.Soldier({0, 0, 0});
  IDamageable& player = f.Enemy({0, 0, 12}, "Player");
  IDamageable& bot = f.Enemy({0, 0, 3}, "Bot");
  ai.difficulty = 2;
  // (100 - 144) x 0.1 = -4.4, plus 100, plus 60 for the player at difficulty 2.
  EXPECT_NEAR(ai.CalculateTargetScore(player, 144), 155.6f, 1e-3f);
  // (100 - 9) x 0.1 = 9.1, plus 100, with no bonus and no missing health.
  EXPECT_NEAR(ai.CalculateTargetScore(bot, 9), 109.1f, 1e-3f);
  f.Step(1);
  ai.CheckForEnemies();
  // The bonus outweighs distance: the player wins at four times the bot's range. Its 12 m is in
  // reach only because the soldier is patrolling.
  EXPECT_EQ(ai.currentTarget.get(), &player);
  struct Case {
    int difficulty;
    bool knife;
    float bonus;
  } cases[] = {{0, false, 30}, {1, false, 40}, {2, false, 60}, {9, false, 60}, {-1, false, 30}, {2, true, 5}};
  bot.health = 40;  // (100 - 40) x 0.3 = 18
  for (const Case& c : cases) {
    ai.difficulty = c.difficulty;
    ai.isKnifeModeActive = c.knife;
    // At 15 m the distance term is (100 - 225) x 0.1 = -12.5.
    EXPECT_NEAR(ai.CalculateTargetScore(player, 225), -12.5f + 100 + c.bonus, 1e-3f);
    // At 10 m the distance term is 0, which leaves the base and the health part. The bot's score
    // must not move with difficulty or knife mode.
    EXPECT_NEAR(ai.CalculateTargetScore(bot, 100), 100 + 18, 1e-3f);
  }
}

TEST(SoldierTargets, EqualScoresKeepTheEarlierInTheList) {
  Field f;
  AI& ai = f.Soldier({0, 0, 0});
  // Both enemies are at a squared distance of 9 + 36 = 45 and at full health, so their scores are
  // the same and list order decides.
  IDamageable& first = f.Enemy({-3, 0, 6}, "A");
  f.Enemy({3, 0, 6}, "B");
  f.Step(1);
  ai.CheckForEnemies();
  EXPECT_EQ(ai.currentTarget.get(), &first);
}

TEST(SoldierTargets, SelectionTurnsIntoAStateByWeaponPostAndDistance) {
  // The two cases at 8 m differ only in defending: a free soldier closes in from there, while a
  // defender already attacks because 8 m is inside its attack range.
  struct Case {
    const char* name;
    bool knife, defending;
    float distance;
    State to;
    bool agentStopped;
  } cases[] = {
      {"gun beyond 5 m chases", false, false, 8, State::Chasing, false},
      {"gun within 5 m attacks", false, false, 4, State::Attacking, false},
      {"knife within strike range", true, false, 1.5f, State::KnifeAttacking, false},
      {"knife beyond strike range", true, false, 4, State::KnifeChasing, false},
      {"defending gun within attack range", false, true, 8, State::Attacking, true},
      {"defending gun beyond attack range observes", false, true, 12, State::Observing, true},
      {"defending knife in strike range", true, true, 1.5f, State::KnifeAttacking, true},
      {"defending knife out of strike range observes", true, true, 4, State::Observing, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field f;
    f.Floor();
    f.Bake();
    AI& ai = f.Soldier({0, 0, 0});
    IDamageable& enemy = f.Enemy({0, 0, c.distance});
    // Long enough for the first patrol leg to begin. Without a running patrol the later check that
    // it stops would prove nothing.
    f.StepSeconds(1.2);
    ASSERT_TRUE(ai.navigationRoutine);
    ai.isKnifeModeActive = c.knife;
    ai.isDefending = c.defending;
    // A strike range of 2 m, squared: 1.5 m gives 2.25 and is inside, 4 m gives 16 and is outside.
    ai._sqrKnifeAttackRange = 4;
    ai.HandleTargetSelection(&enemy);
    EXPECT_EQ(ai.currentState, c.to);
    EXPECT_EQ(ai.currentTarget.get(), &enemy);
    EXPECT_FALSE(ai.navigationRoutine) << "the patrol stops";
    // Only a defender has its agent stopped by the selection. The others must stay free to walk
    // for the next path update.
    EXPECT_EQ(ai.agent->isStopped(), c.agentStopped);
  }
}

TEST(SoldierTargets, ANewTargetWaitsAReactionTimeAndASwitchKeepsTheAim) {
  for (int difficulty : {0, 1, 2}) {
    SCOPED_TRACE(difficulty);
    Field f;
    AI& ai = f.Soldier({0, 0, 0});
    IDamageable& a = f.Enemy({0, 0, 6}, "A");
    IDamageable& b = f.Enemy({2, 0, 6}, "B");
    ai.difficulty = difficulty;
    // The fixed part of the delay. A random part of up to 0.2 s comes on top, so the range is 0.5
    // to 0.7 s at difficulty 0 and 0.2 to 0.4 s otherwise.
    const float base = difficulty == 0 ? 0.5f : 0.2f;
    float lo = 10, hi = -10;
    for (int i = 0; i < 20; ++i) {
      // Clearing the target makes the same enemy count as new each time round, so the delay is
      // drawn again.
      ai.currentTarget = nullptr;
      // A value other than 0, so that the reset is visible.
      ai._aimFocus = 0.7f;
      ai.HandleTargetSelection(&a);
      const float delay = ai._reactionEndTime - engine::Time::time();
      lo = std::min(lo, delay);
      hi = std::max(hi, delay);
      EXPECT_EQ(ai._aimFocus, 0);
    }
    EXPECT_GE(lo, base - 1e-4f);
    EXPECT_LE(hi, base + 0.2f + 1e-4f);
    // The same target again sets no new delay.
    const float end = ai._reactionEndTime;
    ai._aimFocus = 0.7f;
    ai.HandleTargetSelection(&a);
    EXPECT_EQ(ai._reactionEndTime, end);
    EXPECT_EQ(ai._aimFocus, 0.7f);
    // A switch in combat keeps the aim and the delay.
    ai.SwitchToTarget(&b);
    EXPECT_EQ(ai.currentTarget.get(), &b);
    EXPECT_EQ(ai._aimFocus, 0.7f);
    EXPECT_EQ(ai._reactionEndTime, end);
  }
}

TEST(SoldierTargets, SwitchChoosesByAttackRange) {
  // The gun cases lie on either side of the 10 m attack range. At 8 m a switch attacks, where a
  // fresh selection would chase.
  struct Case {
    bool knife;
    float distance;
    State to;
  } cases[] = {{false, 8, State::Attacking}, {false, 12, State::Chasing}, {true, 1.5f, State::KnifeAttacking},
               {true, 4, State::KnifeChasing}};
  for (const Case& c : cases) {
    Field f;
    AI& ai = f.Soldier({0, 0, 0});
    IDamageable& e = f.Enemy({0, 0, c.distance});
    ai.isKnifeModeActive = c.knife;
    ai._sqrKnifeAttackRange = 4;
    // A later time than the clock shows, so the return to 0 proves that a switch into knife combat
    // clears the wait for the next strike.
    ai._nextKnifeAttackTime = 3;
    ai.SwitchToTarget(&e);
    EXPECT_EQ(ai.currentState, c.to);
    if (c.knife) EXPECT_EQ(ai._nextKnifeAttackTime, 0);
  }
}

namespace {

// A soldier holding a target 8 m ahead; a wall can be raised between them.
struct Held : Field {
  AI* ai = nullptr;
  IDamageable* enemy = nullptr;
  // Leaves the soldier at the origin, facing the enemy along z, with the target held and the
  // requested state set.
  explicit Held(State state, float distance = 8) {
    Floor();
    Bake();
    ai = &Soldier({0, 0, 0});
    enemy = &Enemy({0, 0, distance});
    StepSeconds(1.5);
    ai->StopNavigation();  // its first patrol leg began at 1 s: back to the start
    ai->agent->Warp({0, 0, 0});
    ai->transform().SetRotation(engine::Quat::identity);
    Step(1);
    // Selection runs first for its side effects, such as the stamped sighting time. It also picks
    // a state by distance, so the wanted state has to be written afterwards.
    ai->HandleTargetSelection(enemy);
    ai->currentState = state;
  }
  void Wall() {
    // Centred 1.5 m up and 3 m high, it stands on the floor halfway to an enemy at 8 m and covers
    // the line to the head.
    Block("Wall", {0, 1.5f, 4}, {6, 3, 0.4f});
    Step(1);
  }
  // Ticks every frame for `seconds`, path updates included.
  void Run(double seconds) {
    const double end = engine::Time::timeAsDouble() + seconds;
    while (engine::Time::timeAsDouble() < end - 1e-6) {
      Step(1);
      ai->TickAI();
    }
  }
};

}  // namespace

TEST(SoldierTargets, ABlockedTargetIsKeptUnderASecondAndThenGivenUpWithABurst) {
  struct Case {
    const char* name;
    State state;
    double blocked;
    bool kept;
    bool burst;
  } cases[] = {
      {"0.9 s blocked keeps it", State::Attacking, 0.9, true, false},
      {"1.2 s blocked from attacking", State::Attacking, 1.2, false, true},
      {"1.2 s blocked from chasing", State::Chasing, 1.2, false, true},
      {"1.2 s blocked while observing: no burst", State::Observing, 1.2, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Held h(c.state);
    h.Wall();
    // This tick starts the sight timer, so the measured time has to begin here and not when the
    // wall went up.
    h.ai->TickAI();  // the first blocked path update
    const double start = engine::Time::timeAsDouble();
    // Stops at the frame in which the target is given up, so the checks below see the same clock
    // value as that update.
    while (engine::Time::timeAsDouble() - start < c.blocked && h.ai->currentTarget.get()) {
      h.Step(1);
      h.ai->TickAI();
    }
    EXPECT_EQ(h.ai->currentTarget.get() != nullptr, c.kept);
    if (c.kept) continue;
    // The loop may run up to 1.2 s, so this makes sure the target was not dropped early. The small
    // tolerance absorbs rounding in the frame times.
    EXPECT_GE(engine::Time::timeAsDouble() - start, 1 - 1e-3);
    EXPECT_EQ(h.ai->currentState, State::Searching);
    // No gun in this hand: the burst is set up, and its first step ends it for want of a weapon.
    EXPECT_EQ(h.ai->_suppressionEndTime > engine::Time::time(), c.burst);
    if (c.burst) {
      const float burst = h.ai->_suppressionEndTime - engine::Time::time();
      EXPECT_GE(burst, 0.5f);
      EXPECT_LE(burst, 1.5f);
    }
    // The position stored is where the target really was when given up, though the wall hid it.
    EXPECT_NEAR(h.ai->lastKnownTargetPosition.z, 8, 1e-4f);
    // Giving up only sets the state; it takes one more tick for the search itself to start.
    h.Step(1);
    h.ai->TickAI();
    EXPECT_EQ(h.ai->currentState, State::Searching);
    EXPECT_TRUE(h.ai->searchBehavior->IsSearching()) << "it searches around the last known point";
  }
}

TEST(SoldierTargets, AnEnemyCheckWithNobodyInViewDropsATargetUnseenForThreeSeconds) {
  for (float ago : {2.5f, 3.5f}) {
    Field f;
    AI& ai = f.Soldier({0, 0, 0});
    IDamageable& e = f.Enemy({0, 0, 30});
    // Lets the clock pass 3.5 s, so the backdated stamp below stays positive.
    f.StepSeconds(4);
    ai.HandleTargetSelection(&e);
    // Moves the last sighting into the past instead of waiting. 2.5 s is under the threshold and
    // 3.5 s over it.
    ai.targetLostTime = engine::Time::time() - ago;
    ai.CheckForEnemies();  // 30 m: nobody in range
    // The check finds nobody either way, so only the age of the last sighting decides whether the
    // target survives.
    EXPECT_EQ(ai.currentTarget.get() == nullptr, ago > 3) << ago;
    if (ago > 3) EXPECT_EQ(ai.currentState, State::Searching);
  }
}

TEST(SoldierPath, ANearTargetSendsTheSoldierToFiveMetresOnItsOwnSide) {
  // 3 m is closer than the optimal distance but not so close that the emergency retreat takes
  // over.
  Held h(State::Attacking, 3);
  h.ai->UpdatePathToTarget();
  const Vector3 dest = h.ai->agent->destination();
  EXPECT_NEAR(dest.x, 0, 0.2f);
  // The target is at z = 3 and the soldier at 0, so backing off to 5 m from the target leads to z
  // = -2.
  EXPECT_NEAR(dest.z, 3 - 5, 0.2f);
  EXPECT_FALSE(h.ai->agent->isStopped());
}

TEST(SoldierPath, ADestinationWithinThirtyCentimetresIsNotResent) {
  // At 12 m the soldier is beyond its optimal distance, so the destination is the target's own
  // position.
  Held h(State::Chasing, 12);
  h.ai->UpdatePathToTarget();
  const Vector3 first = h.ai->agent->destination();
  // A shift of 0.2 m gives 0.04, under the 0.09 limit. The comparison is with the destination last
  // sent, so small steps add up until they cross it.
  h.enemy->transform().SetPosition({0.2f, 0, 12});
  h.ai->UpdatePathToTarget();
  EXPECT_EQ(h.ai->agent->destination(), first);
  h.enemy->transform().SetPosition({1, 0, 12});
  h.ai->UpdatePathToTarget();
  // A move of 1 m exceeds the limit and the new position is sent.
  EXPECT_NEAR(h.ai->agent->destination().x, 1, 0.2f);
}

TEST(SoldierPath, ADefendingSoldierWalksTowardATargetOnlyWhenChasing) {
  struct Case {
    // The attacking states end at the first defending branch, while observing and searching get as
    // far as the sight check and stop after it. Only the two chasing states reach SetDestination.
    State state;
    bool walks;
  } cases[] = {{State::Attacking, false}, {State::Observing, false}, {State::Searching, false},
               {State::KnifeAttacking, false}, {State::Chasing, true}, {State::KnifeChasing, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    Held h(c.state, 8);
    // Set after the fixture's own selection, which would otherwise have stopped the agent as a
    // defender's.
    h.ai->isDefending = true;
    // Clears any earlier path, so what is found afterwards comes from this one update.
    h.ai->agent->ResetPath();
    h.ai->UpdatePathToTarget();
    // A path just requested may still be pending, and that counts as walking too.
    EXPECT_EQ(h.ai->agent->hasPath() || h.ai->agent->pathPending(), c.walks);
  }
}

TEST(SoldierPath, AStoppedAgentWalksAgainOnAPathUpdateUnlessInCover) {
  for (bool cover : {false, true}) {
    // The target at 12 m differs from the agent's present destination by far more than 0.3 m.
    // Without such a change the update would not reach the line that releases the agent.
    Held h(State::Chasing, 12);
    h.ai->agent->SetIsStopped(true);
    h.ai->SetUsingCover(cover);
    h.ai->UpdatePathToTarget();
    EXPECT_EQ(h.ai->agent->isStopped(), cover);
  }
}

TEST(SoldierFacing, FacingTestsAtThirtyDegrees) {
  Field f;
  AI& ai = f.Soldier({0, 0, 0});
  IDamageable& e = f.Enemy({0, 0, 10});
  EXPECT_FALSE(ai.IsFacingTarget()) << "no target";
  ai.currentTarget = e;
  struct Case {
    // The soldier turns while the target stays ahead on z. The cosine of 29 degrees is about 0.875
    // and of 31 degrees about 0.857, either side of 0.866.
    float yaw;
    bool facing;
  } cases[] = {{0, true}, {29, true}, {31, false}, {90, false}, {-29, true}};
  for (const Case& c : cases) {
    ai.transform().SetRotation(engine::Quat::Euler(0, c.yaw, 0));
    EXPECT_EQ(ai.IsFacingTarget(), c.facing) << c.yaw;
    EXPECT_EQ(ai.IsFacingDirection({0, 0, 1}), c.facing) << c.yaw;
  }
  // A zero vector has no direction, so it is never faced.
  EXPECT_FALSE(ai.IsFacingDirection({0, 0, 0}));
}

TEST(SoldierFacing, BodyTurnNeedsATargetAndIsLimitedByTheAgentsRate) {
  Field f;
  AI& ai = f.Soldier({0, 0, 0});
  IDamageable& e = f.Enemy({10, 0, 0});
  f.Step(1);
  ai.FaceToPosition({10, 0, 0});
  EXPECT_NEAR(ai.transform().eulerAngles().y, 0, 1e-3f) << "no target: no turn";
  ai.currentTarget = e;
  ai.FaceToPosition({10, 0, 0});
  // At 1/60 s a frame this is 18 degrees, well short of the 90 needed, so the rate limit is what
  // the check sees.
  const float step = 360 * 3 * engine::Time::deltaTime();  // the template's 360 deg/s x 3
  EXPECT_NEAR(ai.transform().eulerAngles().y, step, 0.05f);
  // Without the height the offset is 0.0001 m, far below the threshold, and the heading stays as
  // it was.
  ai.FaceToPosition({0, 5, 0.0001f});  // straight overhead: nothing to turn to
  EXPECT_NEAR(ai.transform().eulerAngles().y, step, 0.05f);
  // A rate of 0 means no turn at all; the 540 fallback applies only when there is no agent.
  ai.agent->SetAngularSpeed(0);
  ai.FaceToPosition({10, 0, 0});
  EXPECT_NEAR(ai.transform().eulerAngles().y, step, 0.05f);
}

TEST(SoldierFacing, TheAimedTurnSettlesItsFocusWithinHalfASecond) {
  Field f;
  AI& ai = f.Soldier({0, 0, 0});
  f.Step(1);
  int frames = 0;
  // The frame limit ends the loop even if the focus never reached 1.
  while (ai._aimFocus < 1 && frames < 100) {
    ai.FaceToPositionWithError({10, 0, 0});
    f.Step(1);
    ++frames;
  }
  // The focus grows by 2/60 per call, so it is full after 30 calls; one more allows for rounding.
  EXPECT_LE(frames, 31);  // 0.5 s of 1/60 s frames
  // Full focus only removes the aiming error. The smoothed yaw needs this further second to arrive
  // at 90 degrees.
  for (int i = 0; i < 60; ++i) {
    ai.FaceToPositionWithError({10, 0, 0});
    f.Step(1);
  }
  EXPECT_NEAR(ai.transform().eulerAngles().y, 90, 1);
  // The turn rebuilds the rotation from yaw alone, so no pitch may appear.
  EXPECT_NEAR(ai.transform().eulerAngles().x, 0, 1e-3f);
}

TEST(SoldierHits, AHitWithoutATargetObservesTheAttackerAndOneWithoutAttackerDoesNot) {
  Field f;
  AI& ai = f.Soldier({0, 0, 0});
  IDamageable& e = f.Enemy({0, 0, -6});  // behind: the observation does not see it at once
  f.StepSeconds(1.5);
  ai.Hit(nullptr, 50, nullptr, 10, false);
  EXPECT_EQ(ai.currentState, State::Patrolling);
  // A hit without an attacker returns before the vector is stored.
  EXPECT_EQ(ai.aiAttackVector, Vector3(0, 0, 0));
  ai.Hit(nullptr, 50, &e, 10, false);
  EXPECT_EQ(ai.currentState, State::Observing);
  // The direction is normalised: the attacker is 6 m behind, but z is -1, not -6.
  EXPECT_NEAR(ai.observeDirection.z, -1, 1e-4f);
  const float left = ai.observeEndTime - engine::Time::time();
  EXPECT_GE(left, 0.5f);
  EXPECT_LE(left, 2.0f);
  EXPECT_TRUE(ai.observeRoutine);
  // The patrol must end, or it would walk the soldier away while it looks around.
  EXPECT_FALSE(ai.navigationRoutine);
}

TEST(SoldierTargets, NearestEnemyByRangeViewAndMode) {
  struct Case {
    const char* name;
    Game::GameMode mode;
    bool knife, hero;
    float prepareRange;
    Vector3 near, far;  // the nearer candidate first checked second
    bool nearFound, farFound;
  } cases[] = {
      {"the nearer of two in view", Game::GameMode::Td, false, false, 0, {0, 0, 4}, {0, 0, 8}, true, false},
      {"beyond attack range: none", Game::GameMode::Td, false, false, 0, {0, 0, 11}, {0, 0, 12}, false, false},
      {"behind is skipped outside the infection mode", Game::GameMode::Td, false, false, 0, {0, 0, -3}, {0, 0, 8},
       false, true},
      {"behind counts in the infection mode", Game::GameMode::Biohazard, false, false, 0, {0, 0, -3}, {0, 0, 8}, true,
       false},
      {"a hero keeps its view there", Game::GameMode::Biohazard, false, true, 0, {0, 0, -3}, {0, 0, 8}, false, true},
      {"knife mode looks within its prepare range", Game::GameMode::Td, true, false, 5, {0, 0, 4}, {0, 0, 8}, true,
       false},
      {"knife mode: nothing beyond it", Game::GameMode::Td, true, false, 3, {0, 0, 4}, {0, 0, 8}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field f;
    f.Driver(c.mode).aiPerFrame = 0;
    AI& ai = f.Soldier({0, 0, 0});
    // Created before the nearer one, so the far candidate is met first and has to be replaced by
    // the second.
    IDamageable& far = f.Enemy(c.far, "Far");
    IDamageable& near = f.Enemy(c.near, "Near");
    // The hero flag matters only in the infection mode, where it brings back the view limit that
    // others lose.
    ai.damageable()->isHero = c.hero;
    ai.isKnifeModeActive = c.knife;
    // The method compares squared distances: a range of 5 m admits the enemy at 4 m (16 <= 25),
    // one of 3 m does not (16 > 9).
    ai._sqrKnifePrepareRange = c.prepareRange * c.prepareRange;
    f.Step(1);
    IDamageable* found = ai.FindNearestEnemyInRange();
    EXPECT_EQ(found == &near, c.nearFound);
    EXPECT_EQ(found == &far, c.farFound);
    // Killing the nearer one afterwards shows that health is read anew at each call.
    near.health = 0;
    if (c.nearFound) EXPECT_NE(ai.FindNearestEnemyInRange(), &near) << "the dead are skipped";
  }
}

TEST(SoldierTargets, CanAttackWhileInSightAndForUnderASecondAfter) {
  Field f;
  AI& ai = f.Soldier({0, 0, 0});
  IDamageable& e = f.Enemy({0, 0, 8});
  f.Step(1);
  // Asked before a target is set, so the refusal does not touch the sight timer.
  EXPECT_FALSE(ai.CanAttackTarget()) << "no target";
  ai.currentTarget = e;
  EXPECT_TRUE(ai.CanAttackTarget());
  ai._isThrowingGrenade = true;
  EXPECT_FALSE(ai.CanAttackTarget()) << "while a throw plays";
  ai._isThrowingGrenade = false;
  f.Block("Wall", {0, 1.5f, 4}, {6, 3, 0.4f});
  f.Step(1);
  // This first blocked call starts the timer itself, so the buffer counts from here and not from
  // the moment the wall appeared.
  EXPECT_TRUE(ai.CanAttackTarget()) << "just lost";
  f.StepSeconds(0.9);
  EXPECT_TRUE(ai.CanAttackTarget());
  // 0.9 + 0.15 = 1.05 s since the first blocked call, just past the buffer.
  f.StepSeconds(0.15);
  EXPECT_FALSE(ai.CanAttackTarget());
}
