// Routines and delayed calls: waits in scaled and real time, nesting, stopping, ownership.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "engine/core/engine.h"
#include "engine/core/scheduler.h"
#include "engine/core/time.h"

using namespace engine;

namespace {

// Satisfies Pollable; a test sets done by hand to play the part of a worker finishing.
struct Op {
  bool done = false;
  int value = 0;
  bool IsDone() const { return done; }
  int Take() { return value; }
};

struct Runner : Component {
  int steps = 0;
  int got = -1;
  bool finished = false;
  float resumedAt = -1;

  Routine WaitScaled(float s) {
    co_await Wait(s);
    resumedAt = Time::time();
    finished = true;
  }
  Routine WaitReal(float s) {
    co_await WaitRealtime(s);
    finished = true;
  }
  // Never returns, so it ends only when something stops it; steps is one for the start plus one
  // per resume.
  Routine Counter() {
    for (;;) {
      ++steps;
      co_await NextFrame();
    }
  }
  // Adds one before its wait and one after, so an odd total means that a child is suspended
  // halfway.
  Routine Child() {
    ++steps;
    co_await NextFrame();
    ++steps;
  }
  Routine Parent() {
    co_await Child();
    co_await Child();
    finished = true;
  }
  Routine AwaitOp(std::shared_ptr<Op> op) {
    got = co_await op;
    finished = true;
  }
  // A wait on a condition, then a nested routine that waits itself: the shape of a login road.
  Routine WaitThenNested(std::shared_ptr<std::optional<int>> answer) {
    // The capture holds a shared_ptr, so WaitUntil accepts this condition only by name; the later
    // one captures just this and may be a temporary.
    auto answered = [answer] { return answer->has_value(); };
    co_await WaitUntil(answered);
    got = **answer;
    co_await Child();
    co_await WaitUntil([this] { return steps >= 2; });
    co_await Child();
    finished = true;
  }
  Routine Throws() {
    co_await NextFrame();
    throw std::runtime_error("boom");
  }

  int invoked = 0;
  void Ping() { ++invoked; }
  void Pong() { invoked += 100; }
};

// Each test has its own Engine, but Time is static and outlives it, so the clock is reset before a
// test and the scale restored after it, even when an expectation fails.
class RoutineFixture : public ::testing::Test {
 protected:
  void SetUp() override { Time::Reset(); }
  void TearDown() override { Time::SetTimeScale(1); }
  Runner& Make() { return engine.scene().CreateObject("runner").AddComponent<Runner>(); }
  void Frames(int n, double dt = 0.1) { for (int i = 0; i < n; ++i) engine.StepFrame(dt); }
  Engine engine;
};

// Ten frames at scale zero pass 1.0 s of real time and no scaled time. Four more reach 0.4 s,
// short of the 0.5 s wait, and two more reach 0.6 s, past any rounding at the boundary.
TEST_F(RoutineFixture, ScaledWaitStandsStillAtTimeScaleZeroWhileRealtimeGoesOn) {
  auto& scaled = Make();
  auto& real = engine.scene().CreateObject("real").AddComponent<Runner>();
  scaled.StartRoutine(scaled.WaitScaled(0.5f));
  real.StartRoutine(real.WaitReal(0.5f));
  Time::SetTimeScale(0);
  Frames(10);
  EXPECT_FALSE(scaled.finished);
  EXPECT_TRUE(real.finished);
  Time::SetTimeScale(1);
  Frames(4);
  EXPECT_FALSE(scaled.finished);
  Frames(2);
  EXPECT_TRUE(scaled.finished);
  EXPECT_GE(scaled.resumedAt, 0.5f - 1e-4f);
}

TEST_F(RoutineFixture, RunsAtOnceUntilTheFirstWaitThenOncePerFrame) {
  auto& r = Make();
  r.StartRoutine(r.Counter());
  EXPECT_EQ(r.steps, 1);
  Frames(3);
  EXPECT_EQ(r.steps, 4);
}

TEST_F(RoutineFixture, StoppedByItsObjectsDestructionNeverResumes) {
  auto& r = Make();
  RoutineHandle h = r.StartRoutine(r.Counter());
  Frames(1);
  EXPECT_TRUE(h.IsRunning());
  Destroy(r.gameObject());
  Frames(3);
  EXPECT_FALSE(h.IsRunning());
  EXPECT_EQ(Scheduler::routineCount(), 0u);
}

TEST_F(RoutineFixture, DeactivationStopsForGoodAndStartingOnAnInactiveObjectFails) {
  auto& r = Make();
  RoutineHandle h = r.StartRoutine(r.Counter());
  // Both switches happen between frames, so a check made only during a routine pass would see an
  // active object; the stop has to come from the deactivation itself.
  r.gameObject().SetActive(false);
  r.gameObject().SetActive(true);
  int before = r.steps;
  Frames(3);
  EXPECT_EQ(r.steps, before);
  EXPECT_FALSE(h.IsRunning());
  r.gameObject().SetActive(false);
  // The refused routine is destroyed before its body starts, and the returned handle is empty.
  EXPECT_FALSE(r.StartRoutine(r.Counter()).IsRunning());
}

TEST_F(RoutineFixture, StopRoutineAndDisabledComponentBehaveLikeTheOriginal) {
  auto& r = Make();
  RoutineHandle h = r.StartRoutine(r.Counter());
  r.SetEnabled(false);  // a disabled component keeps its routines
  Frames(2);
  EXPECT_EQ(r.steps, 3);
  // The stop only sets a flag, so the next pass skips the routine and then frees its frame.
  r.StopRoutine(h);
  Frames(2);
  EXPECT_EQ(r.steps, 3);
}

// Starting runs the first child to its wait (1). Frame one finishes it (2) and goes straight on
// into the second child (3) without a frame between them. Frame two finishes that child (4) and
// the parent.
TEST_F(RoutineFixture, NestedRoutinesRunInSequence) {
  auto& r = Make();
  r.StartRoutine(r.Parent());
  EXPECT_EQ(r.steps, 1);
  Frames(1);
  EXPECT_EQ(r.steps, 3);
  EXPECT_FALSE(r.finished);
  Frames(1);
  EXPECT_EQ(r.steps, 4);
  EXPECT_TRUE(r.finished);
}

TEST_F(RoutineFixture, AConditionWaitThenANestedRoutineResumeInOrderAndDieWithTheirObject) {
  auto answer = std::make_shared<std::optional<int>>();
  auto& r = Make();
  r.StartRoutine(r.WaitThenNested(answer));
  Frames(2);
  EXPECT_EQ(r.got, -1);
  *answer = 7;
  Frames(1);
  EXPECT_EQ(r.got, 7);
  EXPECT_EQ(r.steps, 1);
  // The first frame ends the child (steps 2) and reaches a condition that already holds, yet
  // WaitUntil suspends regardless. The second frame passes it and starts the next child (3); the
  // third ends both (4).
  Frames(3);
  EXPECT_EQ(r.steps, 4);
  EXPECT_TRUE(r.finished);

  // The same road with the object destroyed while the nested routine waits.
  auto answer2 = std::make_shared<std::optional<int>>(3);
  auto& r2 = Make();
  r2.StartRoutine(r2.WaitThenNested(answer2));
  Frames(1);
  EXPECT_EQ(r2.steps, 1);
  // The parent's frame owns the suspended child, so destroying the root frame must release both.
  Destroy(r2.gameObject());
  Frames(3);
  EXPECT_EQ(Scheduler::routineCount(), 0u);
}

// The operation is polled once per frame, so the result is taken in the first frame after done is
// set.
TEST_F(RoutineFixture, AwaitsAnOperationAndTakesItsResult) {
  auto& r = Make();
  auto op = std::make_shared<Op>();
  r.StartRoutine(r.AwaitOp(op));
  Frames(3);
  EXPECT_FALSE(r.finished);
  op->value = 7;
  op->done = true;
  Frames(1);
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(r.got, 7);
}

// The throw comes in the first frame, inside the same pass that then resumes the counter.
TEST_F(RoutineFixture, AnExceptionEndsOnlyThatRoutine) {
  auto& r = Make();
  RoutineHandle bad = r.StartRoutine(r.Throws());
  RoutineHandle good = r.StartRoutine(r.Counter());
  Frames(2);
  EXPECT_FALSE(bad.IsRunning());
  EXPECT_TRUE(good.IsRunning());
}

TEST_F(RoutineFixture, DelayedCallsRunOnceCancelAndRepeat) {
  auto& r = Make();
  r.Invoke(&Runner::Ping, 0.25f);
  // Pong adds 100, so a call that slipped past the cancel would stand out from Ping's count.
  r.Invoke(&Runner::Pong, 0.25f);
  EXPECT_TRUE(r.IsInvoking(&Runner::Pong));
  r.CancelInvoke(&Runner::Pong);
  EXPECT_FALSE(r.IsInvoking(&Runner::Pong));
  EXPECT_TRUE(r.IsInvoking(&Runner::Ping));
  // Two frames reach 0.2 s, before the 0.25 s due time; the third reaches 0.3 s and makes the
  // call.
  Frames(2);
  EXPECT_EQ(r.invoked, 0);
  Frames(1);
  EXPECT_EQ(r.invoked, 1);
  Frames(5);
  EXPECT_EQ(r.invoked, 1);
  r.InvokeRepeating(&Runner::Ping, 0.0f, 0.2f);
  Frames(10);  // 1.0 s: at 0, 0.2, 0.4, 0.6, 0.8, 1.0
  // The count already stands at 1, so six calls give 7; rounding may push the last call past the
  // tenth frame, which gives 6.
  EXPECT_GE(r.invoked, 6);
  EXPECT_LE(r.invoked, 7);
  r.CancelInvoke();
  int n = r.invoked;
  Frames(5);
  EXPECT_EQ(r.invoked, n);
}

// Global because the component is gone by the time the count is checked.
int gPings = 0;
struct Pinger : Component {
  void Ping() { ++gPings; }
};

TEST_F(RoutineFixture, DelayedCallOfADestroyedOwnerNeverRuns) {
  gPings = 0;
  auto& p = engine.scene().CreateObject("p").AddComponent<Pinger>();
  p.Invoke(&Pinger::Ping, 0.15f);
  Destroy(p.gameObject());
  Frames(3);
  EXPECT_EQ(gPings, 0);
}

// The routine starts during Update of frame 2; a resume put off to the next frame would record 3.
TEST_F(RoutineFixture, EndOfFrameResumesInTheSameFrame) {
  struct Eof : Component {
    int64_t frame = -1;
    Routine Go() {
      co_await EndOfFrame();
      frame = Time::frameCount();
    }
    void Update() override {
      if (Time::frameCount() == 2) StartRoutine(Go());
    }
  };
  auto& e = engine.scene().CreateObject("e").AddComponent<Eof>();
  Frames(3);
  EXPECT_EQ(e.frame, 2);
}

}  // namespace
