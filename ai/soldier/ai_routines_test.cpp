// The soldier's routines: observe, patrol with its two waits, look-around and cover; and how the
// agent walks again after the holds that stop it.
#include <gtest/gtest.h>

#include "ai/soldier/ai_test_fixture.h"

using engine::Vector3;
using soldier_test::Field;
using State = AI::AIState;

namespace {

// A soldier on a baked floor whose first patrol has not begun.
struct OnFloor : Field {
  // Each test starts its own routine through this pointer. It stays valid because the fixture
  // holds the scene.
  AI* ai = nullptr;
  // The floor is baked before the soldier is made, and one frame passes before the cancel. Without
  // the cancel the soldier's own delayed StartNavigation could start a patrol in the middle of a
  // test.
  explicit OnFloor(float half = 16) {
    Floor(half);
    Bake();
    ai = &Soldier({0, 0, 0});
    Step(1);
    ai->CancelInvoke(&AI::StartNavigation);
  }
};

}  // namespace

TEST(SoldierObserve, AZeroDirectionDoesNotTurnButStillLooksEveryFrame) {
  OnFloor f;
  AI& ai = *f.ai;
  ai.transform().SetRotation(engine::Quat::Euler(0, 30, 0));
  // A zero vector has a squared length of 0, so ObserveRoutine skips the rotation and the yaw set
  // above must still be 30 after three frames.
  ai.StartObserve({0, 0, 0});
  EXPECT_EQ(ai.observeDirection, Vector3(0, 0, 0));
  f.Step(3);
  EXPECT_NEAR(ai.transform().eulerAngles().y, 30, 1e-3f);
  EXPECT_EQ(ai.currentState, State::Observing);
  f.Enemy({0, 0, 6});
  f.Step(2);
  EXPECT_EQ(ai.currentState, State::Attacking) << "found by the next frame's look";
  // Leaving through a found target clears the handle, but unlike the time-out it does not call
  // StartNavigation. The two checks below guard that difference.
  EXPECT_FALSE(ai.observeRoutine);
  EXPECT_FALSE(ai.navigationRoutine) << "no navigation started";
  EXPECT_FALSE(ai.IsInvoking(&AI::StartNavigation));
}

TEST(SoldierObserve, TurnsTowardTheDirectionAndPatrolsWhenTimeIsOver) {
  OnFloor f;
  AI& ai = *f.ai;
  ai.StartObserve({1, 0, 0});
  EXPECT_TRUE(ai.agent->isStopped());
  const float end = ai.observeEndTime;
  f.Step(1);
  const float turned = ai.transform().eulerAngles().y;
  EXPECT_GT(turned, 1);
  // A started routine runs at once up to its first wait and again in the step, so two frames of
  // turning are allowed: at 360 degrees a second and 60 frames a second that is 12 degrees.
  EXPECT_LE(turned, 360 * engine::Time::deltaTime() * 2 + 0.01f);  // the agent's rate, not faster
  while (engine::Time::time() < end - 0.05f) f.Step(1);
  // The loop stops about 0.05 s before the end, so the turn is complete while the state is still
  // Observing. The next 0.1 s crosses the end time.
  EXPECT_NEAR(ai.transform().eulerAngles().y, 90, 1);
  EXPECT_EQ(ai.currentState, State::Observing);
  f.StepSeconds(0.1);
  EXPECT_EQ(ai.currentState, State::Patrolling);
  EXPECT_FALSE(ai.observeRoutine);
  EXPECT_TRUE(ai.navigationRoutine);
}

TEST(SoldierRoutines, APatrolWithoutDestinationAsksAgainEverySecond) {
  Field f;
  f.Floor();
  // This test uses Field and not OnFloor, because here the soldier's own delayed StartNavigation
  // has to run.
  AI& ai = f.Soldier({0, 0, 0});
  f.StepSeconds(1.2);  // patrolling, but there is no mesh yet: the patrol waits
  ASSERT_TRUE(ai.navigationRoutine);
  EXPECT_FALSE(ai.agent->hasPath());
  f.Bake();
  ai.agent->Warp({0, 0, 0});
  // A failed ask is followed by a wait of 1 s, so 1.05 s holds at least one ask made after the
  // bake.
  f.StepSeconds(1.05);
  EXPECT_TRUE(ai.agent->hasPath() || ai.agent->pathPending()) << "the next ask found a destination";
}

TEST(SoldierRoutines, AStateChangeEndsThePatrolAndBothWaitsWithinAFrame) {
  for (bool atDestination : {false, true}) {
    SCOPED_TRACE(atDestination ? "waiting at the destination" : "walking");
    OnFloor f;
    AI& ai = *f.ai;
    ai.navPoints.emplace_back(f.scene().CreateObject("NavPoint"));  // at the origin: a short leg
    // The small radius keeps the target next to the soldier, so after 2 s it is in
    // WaitAtDestination. With 8 m and only 0.1 s it is still in WaitForNavigation.
    ai.randomPointRadius = atDestination ? 0.1f : 8;
    // A wait of 30 s cannot run out during the test, so only the state change can end the routine.
    ai.minWaitTime = ai.maxWaitTime = 30;
    ai.StartNavigation();
    f.StepSeconds(atDestination ? 2 : 0.1);
    ASSERT_TRUE(ai.navigationRoutine);
    ai.currentState = State::Searching;
    // One frame is enough even while walking: WaitForNavigation returns, WaitAtDestination finds
    // its condition false before it waits, and then the patrol loop ends.
    f.Step(1);
    EXPECT_FALSE(ai.navigationRoutine);
  }
}

TEST(SoldierRoutines, ThePauseAtADestinationLastsBetweenTheWaitBounds) {
  OnFloor f;
  AI& ai = *f.ai;
  ai.minWaitTime = 1.5f;
  ai.maxWaitTime = 2.5f;
  float lo = 10, hi = 0;
  for (int i = 0; i < 12; ++i) {
    const float start = engine::Time::time();
    // The wait is run by itself, without a patrol around it. It lasts only while the state is
    // Patrolling, so an early exit would show up as a value below the lower bound.
    const engine::RoutineHandle wait = ai.StartRoutine(ai.WaitAtDestination());
    while (wait) f.Step(1);
    const float waited = engine::Time::time() - start;
    lo = std::min(lo, waited);
    hi = std::max(hi, waited);
  }
  EXPECT_GE(lo, 1.5f);
  // The wait can end only on a frame, so it may overrun its draw by up to one frame. One and a
  // half frames of 1/60 s are allowed, 2.525 s in all.
  EXPECT_LE(hi, 2.5f + 1.5f / 60);
  EXPECT_GT(hi - lo, 0.2f) << "drawn between the bounds";
}

TEST(SoldierRoutines, LookAroundTurnsTheSoldierAndLetsTheAgentGoAtTheEnd) {
  OnFloor f;
  AI& ai = *f.ai;
  ai.currentState = State::Searching;
  const engine::Quaternion before = ai.transform().rotation();
  const engine::RoutineHandle look = ai.StartRoutine(ai.SearchAtPoint());
  EXPECT_TRUE(ai.agent->isStopped());
  f.Step(1);
  EXPECT_GT(engine::Quat::Angle(before, ai.transform().rotation()), 1) << "a look turns it without a target";
  // With the frame before it this makes about 0.87 s, still under the shortest look of 1 s.
  f.StepSeconds(0.85);
  EXPECT_TRUE(look) << "at least 1 s";
  EXPECT_TRUE(ai.agent->isStopped());
  // The duration is tested only after each 0.5 s wait: a draw of 2.6 s still passes at 2.5 s and
  // ends at about 3 s. By now some 3.17 s have gone by.
  f.StepSeconds(2.3);
  EXPECT_FALSE(look) << "at most 3 s and a last look";
  EXPECT_FALSE(ai.agent->isStopped());
}

TEST(SoldierRoutines, LookAroundLeavesOnAFoundTarget) {
  OnFloor f;
  AI& ai = *f.ai;
  ai.currentState = State::Searching;
  f.Enemy({0, 0, 6});
  const engine::RoutineHandle look = ai.StartRoutine(ai.SearchAtPoint());
  // The first look comes before the first wait, so the routine is already over when StartRoutine
  // returns. Its break still reaches the line that releases the agent.
  EXPECT_FALSE(look);
  EXPECT_NE(ai.currentTarget.get(), nullptr);
  EXPECT_FALSE(ai.agent->isStopped());
}

TEST(SoldierRoutines, StayInCoverHoldsTwoToFiveSecondsThenLeavesIt) {
  OnFloor f;
  AI& ai = *f.ai;
  ai.SetUsingCover(true);
  const engine::RoutineHandle stay = ai.StartRoutine(ai.StayInCover());
  EXPECT_TRUE(ai.agent->isStopped());
  // 1.95 s is just under the shortest stay of 2 s, and 3.1 s more makes 5.05 s, just over the
  // longest. This counts on no panic and no reload, which would both lengthen the stay.
  f.StepSeconds(1.95);
  EXPECT_TRUE(stay);
  EXPECT_TRUE(ai.UsingCover());
  f.StepSeconds(3.1);
  EXPECT_FALSE(stay);
  EXPECT_FALSE(ai.UsingCover());
  EXPECT_FALSE(ai.agent->isStopped());
}

TEST(SoldierRoutines, ARoutineThatResumesWhileThePausedFlagIsSetEndsWithoutEffect) {
  enum Kind { Observe, Patrol, LookAround, Cover };
  for (Kind kind : {Observe, Patrol, LookAround, Cover}) {
    SCOPED_TRACE(kind);
    OnFloor f;
    AI& ai = *f.ai;
    engine::RoutineHandle h;
    switch (kind) {
      case Observe:
        ai.StartObserve({1, 0, 0});
        h = ai.observeRoutine;
        break;
      case Patrol:
        ai.StartNavigation();
        h = ai.navigationRoutine;
        break;
      case LookAround:
        ai.currentState = State::Searching;
        h = ai.StartRoutine(ai.SearchAtPoint());
        break;
      case Cover:
        ai.SetUsingCover(true);
        h = ai.StartRoutine(ai.StayInCover());
        break;
    }
    ASSERT_TRUE(h);
    const State state = ai.currentState;
    const bool stopped = ai.agent->isStopped();
    const engine::Quaternion rotation = ai.transform().rotation();
    // Setting the flag directly leaves the routine alive, so it has to notice the pause itself
    // when it resumes.
    ai.isPaused = true;  // as a pause that has not stopped its routines
    // The look-around sleeps 0.5 s between looks and needs 0.6 s to resume. The others resume on
    // the next frame.
    f.StepSeconds(kind == LookAround ? 0.6 : 0.05);
    EXPECT_FALSE(h);
    EXPECT_EQ(ai.currentState, state);
    EXPECT_EQ(ai.agent->isStopped(), stopped);
    // The patrol is left out because its routine ends without stopping the agent, which may go on
    // turning the soldier as it walks.
    if (kind != Patrol) EXPECT_FLOAT_EQ(engine::Quat::Angle(rotation, ai.transform().rotation()), 0);
    if (kind == Cover) EXPECT_TRUE(ai.UsingCover());
    EXPECT_FALSE(ai.IsInvoking(&AI::StartNavigation));
  }
}

TEST(SoldierAgent, ASoldierThatObservedAfterAHitWalksItsNextPatrolLeg) {
  OnFloor f;
  AI& ai = *f.ai;
  IDamageable& attacker = f.Enemy({0, 0, -8});
  ai.Hit(nullptr, 60, &attacker, 40, false);
  ASSERT_EQ(ai.currentState, State::Observing);
  ASSERT_TRUE(ai.agent->isStopped());
  // With no health left the attacker should not become a target, so the observation has to end by
  // its time.
  attacker.health = 0;  // gone before the soldier turned to it
  f.StepSeconds(2.2);
  EXPECT_EQ(ai.currentState, State::Patrolling);
  // ObserveRoutine does not release the agent; the patrol does so before it sets a destination.
  EXPECT_FALSE(ai.agent->isStopped());
  const Vector3 from = ai.transform().position();
  f.StepSeconds(1);
  EXPECT_GT(glm::length(ai.transform().position() - from), 1);
}

TEST(SoldierAgent, ASoldierThatFoundATargetAfterAnObservationChasesIt) {
  OnFloor f(24);
  AI& ai = *f.ai;
  ai.StartObserve({0, 0, 1});
  f.Enemy({0, 0, 9});
  f.Step(1);
  ASSERT_EQ(ai.currentState, State::Attacking);
  // Finding a target ends the observation with the agent still stopped, so the attack has to
  // release it.
  ASSERT_TRUE(ai.agent->isStopped());
  const Vector3 from = ai.transform().position();
  for (int i = 0; i < 60; ++i) {
    f.Step(1);
    ai.TickAI();
  }
  EXPECT_FALSE(ai.agent->isStopped());
  EXPECT_GT(ai.transform().position().z - from.z, 2);
}
