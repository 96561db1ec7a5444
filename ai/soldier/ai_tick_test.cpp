// The soldier's set-up, its tick schedule and state machine, pause and resume, and the driver's
// batch with real soldiers.
#include <gtest/gtest.h>

#include "ai/soldier/ai_test_fixture.h"
#include "engine/anim/anim.h"

using engine::Vector3;
using soldier_test::Field;
using State = AI::AIState;

// The interval is drawn when a soldier is set up, so the configuration and the driver must be in
// the scene first. Sixteen soldiers are created per case, and their smallest and largest values
// are checked against the expected range.
TEST(SoldierSetUp, EnemyCheckIntervalFollowsModeAndDifficulty) {
  struct Case {
    const char* name;
    bool config;
    Game::GameMode mode;
    int difficulty;
    float lo, hi;
  } cases[] = {
      {"no configuration keeps the authored value", false, Game::GameMode::Td, 0, 0.2f, 0.2f},
      {"infection mode", true, Game::GameMode::Biohazard, 0, 0.3f, 0.6f},
      {"easy", true, Game::GameMode::Td, 0, 1, 1.5f},
      {"normal", true, Game::GameMode::Td, 1, 0.5f, 1},
      {"hard", true, Game::GameMode::CapturePoint, 2, 0.5f, 0.8f},
      {"above hard is hard", true, Game::GameMode::Td, 7, 0.5f, 0.8f},
      {"below easy is easy", true, Game::GameMode::Td, -3, 1, 1.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field f;
    if (c.config) f.Config(c.difficulty);
    f.Driver(c.mode);
    // Both start outside any expected range, so the first soldier replaces both.
    float lo = 100, hi = -100;
    for (int i = 0; i < 16; ++i) {
      const float v = f.Soldier({static_cast<float>(i), 0, 0}).targetUpdateInterval;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    EXPECT_GE(lo, c.lo);
    EXPECT_LE(hi, c.hi);
    // For "easy" the range is 1 to 1.5, so the draws must spread over more than 0.05 s; a fixed
    // value would give a spread of 0.
    if (c.hi > c.lo) EXPECT_GT(hi - lo, 0.1f * (c.hi - c.lo));  // drawn, not fixed
  }
}

TEST(SoldierSetUp, WithoutDriverHasNoWeaponAndNavigatesOneSecondAfterItsFirstFrame) {
  Field f;
  AI& ai = f.Soldier({0, 0, 0});
  EXPECT_EQ(ai.weapon, nullptr);
  EXPECT_EQ(ai._sqrKnifeAttackRange, 0);
  EXPECT_EQ(ai._sqrKnifePrepareRange, 0);
  // Ranges are held squared to be compared with squared distances: 100, 4 and 25 stand for 10, 2
  // and 5 m.
  EXPECT_FLOAT_EQ(ai._sqrAttackRange, 100);
  EXPECT_FLOAT_EQ(ai._sqrMinAttackDistance, 4);
  EXPECT_FLOAT_EQ(ai._sqrCloseCombatRange, 25);
  EXPECT_EQ(ai.hand.get(), &ai.transform().Find("Body/Spine_01/Hand_R")->gameObject());
  EXPECT_FALSE(ai.navigationRoutine);
  // The delay counts from the first frame, so that frame is stepped separately. After it, 0.9 s is
  // too early and 1.1 s is late enough.
  f.Step(1);
  f.StepSeconds(0.9);
  EXPECT_FALSE(ai.navigationRoutine);
  f.StepSeconds(0.2);
  EXPECT_TRUE(ai.navigationRoutine);  // no mesh: the patrol waits and asks again
}

// _nextAnimUpdateTime serves as the witness: a tick that does its work moves it forward, so an
// unchanged value shows that the tick returned early.
TEST(SoldierTick, DeadOrPausedDoesNothing) {
  Field f;
  AI& ai = f.Soldier({0, 0, 0});
  f.StepSeconds(2);
  const float due = ai._nextAnimUpdateTime;
  // The flag is set directly instead of calling Die(), so no death handling or respawn gets in the
  // way of the check.
  ai.over = true;
  ai.TickAI();
  EXPECT_EQ(ai._nextAnimUpdateTime, due);
  ai.over = false;
  ai.PauseAI();
  ai.TickAI();
  EXPECT_EQ(ai._nextAnimUpdateTime, due);
  ai.ResumeAI();
  f.StepSeconds(0.6);
  ai.TickAI();
  EXPECT_GT(ai._nextAnimUpdateTime, due);
}

// Distance picks the tick interval. 20 m and 30 m share the shortest one, and the steps to longer
// ones lie between 30 and 45, 45 and 80, and 80 and 120 m. A missing or inactive player gives the
// slowest rate, one tick in 2 s.
TEST(SoldierTick, ExtractionTicksByDistanceToThePlayer) {
  struct Case {
    const char* name;
    float distance;  // < 0: no player object
    bool active;
    float interval;
  } cases[] = {
      {"20 m", 20, true, 0.016f}, {"30 m", 30, true, 0.016f}, {"45 m", 45, true, 0.033f},
      {"80 m", 80, true, 0.066f}, {"120 m", 120, true, 0.133f}, {"no player", -1, true, 2},
      {"player object inactive", 20, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field f;
    Game& game = f.Driver(Game::GameMode::DMZ);
    game.aiPerFrame = 0;  // ticked by the test only
    if (c.distance >= 0) {
      auto& p = f.scene().CreateObject("Player");
      p.transform().SetPosition({c.distance, 0, 0});
      p.SetActive(c.active);
      game.playerObject = p;
    }
    AI& ai = f.Soldier({0, 0, 0});
    f.StepSeconds(0.5);
    ai.TickAI();
    EXPECT_FLOAT_EQ(ai._dmzUpdateInterval, c.interval);
    // The gate is set from the time of this tick, so at 45 m the next one that does work comes
    // 0.033 s later, about two frames of 1/60 s.
    EXPECT_FLOAT_EQ(ai._nextDMZUpdateTime, engine::Time::time() + c.interval);
  }
}

TEST(SoldierTick, ExtractionTierIsRecomputedAtEveryTickThatPassesTheGate) {
  Field f;
  Game& game = f.Driver(Game::GameMode::DMZ);
  game.aiPerFrame = 0;
  auto& p = f.scene().CreateObject("Player");
  p.transform().SetPosition({120, 0, 0});
  game.playerObject = p;
  AI& ai = f.Soldier({0, 0, 0});
  f.Step(1);
  ai.TickAI();
  const float gate = ai._nextDMZUpdateTime;
  // Coming closer does not shorten a wait that has already been set. At 120 m the gate is 0.133 s
  // away; one frame later, at about 0.017 s, it still holds. After a further 0.15 s it has passed,
  // and only then does the tick see the 10 m and choose 0.016 s.
  p.transform().SetPosition({10, 0, 0});
  f.Step(1);  // 1/60 s: still before the 0.133 s gate
  ai.TickAI();
  EXPECT_FLOAT_EQ(ai._dmzUpdateInterval, 0.133f);
  EXPECT_EQ(ai._nextDMZUpdateTime, gate);
  f.StepSeconds(0.15);
  ai.TickAI();
  EXPECT_FLOAT_EQ(ai._dmzUpdateInterval, 0.016f);
}

TEST(SoldierTick, AStunnedSoldierActsInTheTickThatReachesTheStunEnd) {
  Field f;
  // The agent needs a navigation mesh under it, or its stopped flag could not show whether the
  // stun halts and releases it.
  f.Floor();
  f.Bake();
  AI& ai = f.Soldier({0, 0, 0});
  f.StepSeconds(0.6);
  ai.ApplyStun(0.5f);
  EXPECT_TRUE(ai.agent->isStopped());
  const float due = ai._nextAnimUpdateTime;
  // The loop ticks before it steps, so each tick inside it runs before the stun ends. The tick
  // after the loop is the first at or past stunEndTime, and it must both clear the stun and do its
  // normal work, not wait for one more tick.
  while (engine::Time::time() < ai.stunEndTime) {
    ai.TickAI();
    EXPECT_TRUE(ai.isStunned);
    EXPECT_EQ(ai._nextAnimUpdateTime, due);
    f.Step(1);
  }
  ai.TickAI();
  EXPECT_FALSE(ai.isStunned);
  EXPECT_GT(ai._nextAnimUpdateTime, due);
  EXPECT_FALSE(ai.agent->isStopped());  // it walks on after the stun
}

TEST(SoldierTick, TheTargetIntervalMovesOnlyWithoutATargetWhilePatrollingOrObserving) {
  struct Case {
    const char* name;
    State state;
    bool target;
    bool moves;
  } cases[] = {
      {"patrolling without target", State::Patrolling, false, true},
      {"observing without target", State::Observing, false, true},
      {"searching without target", State::Searching, false, false},
      {"attacking with target", State::Attacking, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field f;
    AI& ai = f.Soldier({0, 0, 0});
    IDamageable& enemy = f.Enemy({0, 0, 30});
    f.StepSeconds(0.5);
    // Set right before the tick, so that nothing run by the earlier steps can change the state
    // under test.
    ai.currentState = c.state;
    if (c.target) ai.currentTarget = enemy;
    ai.TickAI();
    const float now = engine::Time::time();
    if (c.moves) EXPECT_FLOAT_EQ(ai._nextTargetUpdateTime, now + ai.targetUpdateInterval);
    else EXPECT_LE(ai._nextTargetUpdateTime, now);
  }
}

// The soldier faces along z with yaw 0, so world and local velocity are the same here. walkType
// encodes the direction as 0 forward, 0.33 backward, 0.66 right and 1 left; in the "right" case
// the sideways 3 outweighs the forward 0.5. The speed follows the state, not the motion: a
// standing chaser still gets 7.
TEST(SoldierTick, LocomotionFromTheAgentsLocalVelocityAndState) {
  struct Case {
    const char* name;
    Vector3 velocity;
    State state;
    bool patrolRun;
    float walkType;
    bool walk, run;
    float speed;  // < 0: left alone
  } cases[] = {
      {"forward walk while attacking", {0, 0, 3}, State::Attacking, false, 0, true, false, 4.5f},
      {"backward", {0, 0, -3}, State::Attacking, false, 0.33f, true, false, 4.5f},
      {"right", {3, 0, 0.5f}, State::Attacking, false, 0.66f, true, false, 4.5f},
      {"left", {-3, 0, 0}, State::Attacking, false, 1, true, false, 4.5f},
      {"chasing runs", {0, 0, 3}, State::Chasing, false, 0, false, true, 7},
      {"knife chasing runs", {0, 0, 3}, State::KnifeChasing, false, 0, false, true, 7},
      {"knife attacking walks", {0, 0, 3}, State::KnifeAttacking, false, 0, true, false, 4.5f},
      {"a run patrol leg", {0, 0, 3}, State::Patrolling, true, 0, false, true, -1},
      {"a walk patrol leg", {0, 0, 3}, State::Patrolling, false, 0, true, false, -1},
      {"searching walks", {0, 0, 3}, State::Searching, false, 0, true, false, -1},
      {"standing", {0, 0, 0}, State::Chasing, false, 0, false, false, 7},
      {"slower than 0.3 m/s stands", {0, 0, 0.29f}, State::Attacking, false, 0, false, false, 4.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field f;
    f.Floor();
    f.Bake();
    AI& ai = f.Soldier({0, 0, 0});
    f.Step(2);
    // A speed that no state in the table assigns, so finding 1 afterwards proves that patrolling
    // and searching left it alone.
    ai.agent->SetSpeed(1);
    ai.agent->SetDestination({0, 0, 20});
    f.Step(2);
    ai.currentState = c.state;
    ai.isPatrolRunning = c.patrolRun;
    // No frame may run between this and UpdateLocomotion(), as the agent's own steering would
    // replace the velocity.
    ai.agent->SetVelocity(c.velocity);
    ai.UpdateLocomotion();
    EXPECT_FLOAT_EQ(ai.animator->GetFloat("walkType"), c.walkType);
    EXPECT_EQ(ai.animator->GetBool("walk"), c.walk);
    EXPECT_EQ(ai.animator->GetBool("run"), c.run);
    EXPECT_FLOAT_EQ(ai.agent->speed(), c.speed < 0 ? 1 : c.speed);
  }
}

TEST(SoldierTick, AStoppedAgentCountsAsStanding) {
  Field f;
  f.Floor();
  f.Bake();
  AI& ai = f.Soldier({0, 0, 0});
  f.Step(2);
  ai.agent->SetDestination({0, 0, 20});
  f.Step(10);
  ai.agent->SetIsStopped(true);
  // 3 m/s is ten times the 0.3 m/s standing limit, so only the stopped flag can explain the
  // result.
  ai.agent->SetVelocity({0, 0, 3});
  ai.UpdateLocomotion();
  EXPECT_FALSE(ai.animator->GetBool("walk"));
  EXPECT_FALSE(ai.animator->GetBool("run"));
}

TEST(SoldierTick, ASoldierWhoseTargetDiesResetsAndPatrolsOneToThreeSecondsLater) {
  Field f;
  AI& ai = f.Soldier({0, 0, 0});
  IDamageable& enemy = f.Enemy({0, 0, 8});
  f.StepSeconds(1.5);
  // With the first patrol stopped, a navigationRoutine seen later can only come from the restart
  // that the reset schedules.
  ai.StopNavigation();
  ai.currentTarget = enemy;
  ai.currentState = State::Chasing;
  ai.lastKnownTargetPosition = {1, 2, 3};
  // Health is zeroed without calling Die(), so the soldier has to notice the death by itself in
  // its tick.
  enemy.health = 0;
  ai.TickAI();
  EXPECT_EQ(ai.currentTarget.get(), nullptr);
  EXPECT_EQ(ai.currentState, State::Patrolling);
  EXPECT_EQ(ai.lastKnownTargetPosition, Vector3(0, 0, 0));
  EXPECT_TRUE(ai.IsInvoking(&AI::StartNavigation));
  // The delay is random between 1 and 3 s. The checks at 0.95 s and 3.05 s lie just outside that
  // range, so they hold for whatever value is drawn.
  f.StepSeconds(0.95);
  EXPECT_FALSE(ai.navigationRoutine);
  f.StepSeconds(2.1);
  EXPECT_TRUE(ai.navigationRoutine);
}

// Turning the knife on needs a target to change the state, and range then decides between
// attacking and chasing. Turning it off converts only the knife states, back to attacking with a
// target or patrolling without one.
TEST(SoldierTick, KnifeSwitchTurnsStatesOverByTargetAndRange) {
  struct Case {
    const char* name;
    bool on;
    State from;
    bool target;
    float knifeRange;
    State to;
  } cases[] = {
      {"off in knife chasing without target", false, State::KnifeChasing, false, 0, State::Patrolling},
      {"off in knife chasing with target", false, State::KnifeChasing, true, 0, State::Attacking},
      {"off in knife attacking with target", false, State::KnifeAttacking, true, 0, State::Attacking},
      {"off leaves gun states", false, State::Chasing, true, 0, State::Chasing},
      {"on within strike range", true, State::Attacking, true, 3, State::KnifeAttacking},
      {"on beyond strike range", true, State::Attacking, true, 1, State::KnifeChasing},
      {"on without target stays", true, State::Patrolling, false, 3, State::Patrolling},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field f;
    AI& ai = f.Soldier({0, 0, 0});
    IDamageable& enemy = f.Enemy({0, 0, 2});
    // The enemy stands 2 m away, squared 4. A range of 3 gives 9 and reaches it; a range of 1
    // gives 1 and does not, so the soldier must chase.
    ai._sqrKnifeAttackRange = c.knifeRange * c.knifeRange;
    ai.currentState = c.from;
    if (c.target) ai.currentTarget = enemy;
    ai.lastKnifeMoveTime = ai._nextKnifeAttackTime = 5;
    ai.SetKnifeModeStatus(c.on);
    EXPECT_EQ(ai.currentState, c.to);
    EXPECT_EQ(ai.knifeMode(), c.on);
    // Both timers were set to 5, so a sum of 0 shows that both were reset and the knife can be
    // used at once.
    if (c.on) EXPECT_EQ(ai.lastKnifeMoveTime + ai._nextKnifeAttackTime, 0);
  }
}

namespace {

// A soldier whose tick first kills another one, as a hit-scan shot does.
class KillingAI : public AI {
 public:
  engine::Ref<IDamageable> victim;
  // The kill comes before the base tick, so the tick list shrinks while the driver is still
  // walking through it.
  void TickAI() override {
    if (IDamageable* v = victim.get()) v->Die();
    AI::TickAI();
  }
};

}  // namespace

// The soldiers join the list as shooter, victim, last. When the victim is removed, the last one
// moves into its slot, and a walk that simply went on to the next index would skip it.
TEST(SoldierBatch, ASoldierKilledInsideAnothersTickLeavesTheListAndTheNextIsStillTicked) {
  Field f;
  Game& game = f.Driver();
  game.aiPerFrame = 6;  // three ticks a frame
  HumanoidBody shooterBody = CreateHumanoidBody(f.scene(), "Shooter", {0, 0, 0});
  // The body is inactive while the component is added, so receiver can be assigned before the
  // soldier wakes up and needs it.
  shooterBody.object->SetActive(false);
  auto& shooter = shooterBody.object->AddComponent<KillingAI>();
  shooter.receiver = *shooterBody.receiver;
  shooterBody.object->SetActive(true);
  AI& victim = f.Soldier({3, 0, 0});
  AI& last = f.Soldier({6, 0, 0});
  shooter.victim = victim.receiver;
  ASSERT_EQ(game.allAIs.size(), 3u);
  // Soldier() stored (6, 0, 0) in _position, and moving the transform does not change that. Only a
  // tick copies the new place, which makes it proof that this soldier was ticked.
  last.transform().SetPosition({6, 0, 4});
  f.Step(1);
  EXPECT_TRUE(victim.dead());
  EXPECT_EQ(game.allAIs.size(), 2u);
  EXPECT_EQ(last._position, Vector3(6, 0, 4));  // ticked in the same frame
}

// Each case sets a state, pauses and resumes. States that resume cannot continue fall back to
// patrolling; searching stays as it is and has no log line of its own, hence the null suffix.
// Logged() compares whole lines, so the texts must match exactly.
TEST(SoldierPause, PauseKeepsASnapshotAndResumeLogsPerState) {
  struct Case {
    const char* name;
    State state;
    const char* suffix;
    State after;
  } cases[] = {
      {"patrolling", State::Patrolling, ": 恢复巡逻状态，启动导航", State::Patrolling},
      {"searching", State::Searching, nullptr, State::Searching},
      {"seeking cover", State::SeekingCover, ": 未知状态，切换到巡逻状态", State::Patrolling},
      {"flanking", State::Flanking, ": 未知状态，切换到巡逻状态", State::Patrolling},
      {"observing with no time left", State::Observing, ": 观察结束，切换到巡逻状态", State::Patrolling},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field f;
    AI& ai = f.Soldier({2, 0, 3}, 40);
    ai.gameObject().SetName("蓝0");
    f.StepSeconds(1.5);
    // The state is set without StartObserve(), so the observing case has no end time ahead of it
    // and counts as finished.
    ai.currentState = c.state;
    ai.PauseAI();
    EXPECT_TRUE(ai.paused());
    EXPECT_FALSE(ai.navigationRoutine);
    // Moved away while paused, so that ending at (2, 0, 3) shows the position came from the
    // snapshot.
    ai.transform().SetPosition({9, 0, 9});
    f.logs.clear();
    ai.ResumeAI();
    EXPECT_EQ(ai.transform().position(), Vector3(2, 0, 3));
    EXPECT_EQ(ai.currentState, c.after);
    EXPECT_TRUE(f.Logged(std::string("AI 蓝0: 开始恢复AI，当前状态: ") +
                         (c.state == State::Patrolling     ? "Patrolling"
                          : c.state == State::Searching    ? "Searching"
                          : c.state == State::SeekingCover ? "SeekingCover"
                          : c.state == State::Flanking     ? "Flanking"
                                                           : "Observing")));
    EXPECT_TRUE(f.Logged("AI 蓝0: AI恢复完成，暂停恢复由Game统一管理"));
    if (c.suffix) EXPECT_TRUE(f.Logged(std::string("AI 蓝0") + c.suffix));
    EXPECT_TRUE(f.Logged("AI 蓝0: AI恢复完成"));
    // Patrol is not restarted inside ResumeAI() but through a delayed call, so a pending Invoke is
    // what to look for.
    EXPECT_EQ(ai.IsInvoking(&AI::StartNavigation), c.after == State::Patrolling);
  }
}

TEST(SoldierPause, APausedObservationContinuesForTheTimeItHadLeft) {
  Field f;
  AI& ai = f.Soldier({0, 0, 0});
  f.StepSeconds(1.5);
  ai.StartObserve({1, 0, 0});
  // Replaces the end time chosen by StartObserve() with a known one. With 1.2 s left the soldier
  // still observes after 1.1 s and is done after 1.3 s.
  ai.observeEndTime = engine::Time::time() + 1.2f;
  ai.PauseAI();
  EXPECT_FALSE(ai.observeRoutine);
  f.logs.clear();
  ai.ResumeAI();
  EXPECT_TRUE(ai.observeRoutine);
  ASSERT_FALSE(f.logs.empty());
  bool logged = false;
  // rfind with position 0 is a prefix test, which leaves open how many digits the log prints after
  // 1.2.
  for (const auto& l : f.logs) logged = logged || l.rfind("AI AI: 恢复观察状态，剩余时间: 1.2", 0) == 0;
  EXPECT_TRUE(logged);
  f.StepSeconds(1.1);
  EXPECT_EQ(ai.currentState, State::Observing);
  f.StepSeconds(0.2);
  EXPECT_EQ(ai.currentState, State::Patrolling);
}

TEST(SoldierPause, AnObservationThatRanOutWhilePausedResumesPatrolHalfASecondLater) {
  Field f;
  AI& ai = f.Soldier({0, 0, 0});
  f.StepSeconds(1.5);
  ai.StartObserve({1, 0, 0});
  ai.PauseAI();
  // The end of an observation is a point in time, so it can pass during the pause; nothing is then
  // left to continue.
  f.StepSeconds(2.5);
  ai.ResumeAI();
  EXPECT_EQ(ai.currentState, State::Patrolling);
  EXPECT_FALSE(ai.navigationRoutine);
  // Brackets the half second before patrol starts: not yet at 0.45 s, running at 0.55 s.
  f.StepSeconds(0.45);
  EXPECT_FALSE(ai.navigationRoutine);
  f.StepSeconds(0.1);
  EXPECT_TRUE(ai.navigationRoutine);
}

TEST(SoldierPause, ResumeInCombatRunsToTheTarget) {
  Field f;
  f.Floor();
  f.Bake();
  AI& ai = f.Soldier({0, 0, 0});
  // At 12 m the enemy is beyond the 10 m attack range, so the soldier has to run to it.
  IDamageable& enemy = f.Enemy({0, 0, 12});
  f.StepSeconds(1.5);
  ai.currentTarget = enemy;
  ai.currentState = State::Chasing;
  ai.PauseAI();
  EXPECT_TRUE(ai.agent->isStopped());
  ai.ResumeAI();
  EXPECT_FALSE(ai.agent->isStopped());
  EXPECT_NEAR(ai.agent->destination().z, 12, 0.3f);
  EXPECT_TRUE(f.Logged("AI AI: 恢复战斗状态，继续追击目标"));
}

// Disabling the component alone must be enough, without deactivating the object, or the driver
// would go on ticking a disabled soldier.
TEST(SoldierPause, DisableLeavesTheTickList) {
  Field f;
  Game& game = f.Driver();
  AI& ai = f.Soldier({0, 0, 0});
  ASSERT_EQ(game.allAIs.size(), 1u);
  ai.SetEnabled(false);
  EXPECT_TRUE(game.allAIs.empty());
}
