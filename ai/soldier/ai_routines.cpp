// The soldier's time-sliced routines. Each ends by itself when its condition is over or when the
// soldier is paused, dead or in another state; pausing also stops them all at once.
#include "ai/soldier/ai.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/nav/nav.h"

using engine::Vector3;

engine::Routine AI::ObserveRoutine(float duration) {
  const float endTime = engine::Time::time() + duration;
  for (;;) {
    if (engine::Time::time() >= endTime) {
      currentState = AIState::Patrolling;
      observeRoutine = {};
      StartNavigation();
      co_return;
    }
    if (isPaused) co_return;  // the resume restarts it with the time left
    if (engine::Vec3::SqrMagnitude(observeDirection) > 0) {
      const engine::NavMeshAgent* a = agent.get();
      const float rate = a ? a->angularSpeed() : 360;
      transform().SetRotation(engine::Quat::RotateTowards(
          transform().rotation(), engine::Quat::LookRotation(observeDirection), rate * engine::Time::deltaTime()));
    }
    CheckForEnemies();
    if (currentTarget.get()) {
      currentState = AIState::Attacking;
      observeRoutine = {};
      co_return;
    }
    co_await engine::NextFrame();
  }
}

engine::Routine AI::RandomNavigationRoutine() {
  while (isActiveAndEnabled() && currentState == AIState::Patrolling && !over && !isPaused) {
    const Vector3 target = GetRandomNavigationTarget();
    engine::NavMeshAgent* a = UsableAgent();
    if (engine::Vec3::SqrMagnitude(target) == 0 || !a) {
      co_await engine::Wait(1);
      continue;
    }
    SetPatrolSpeed(target);
    // A hit's observation or a hold may have stopped the agent; a patrol leg walks.
    a->SetIsStopped(false);
    a->SetDestination(target);
    co_await WaitForNavigation();
    co_await WaitAtDestination();
  }
}

engine::Routine AI::WaitForNavigation() {
  for (;;) {
    if (!UsableAgent() || AgentArrived()) co_return;
    if (over || currentState != AIState::Patrolling || isPaused) co_return;
    co_await engine::NextFrame();
  }
}

engine::Routine AI::WaitAtDestination() {
  const float waitEnd = engine::Time::time() + engine::Random::Range(minWaitTime, maxWaitTime);
  while (engine::Time::time() < waitEnd && currentState == AIState::Patrolling && !over && !isPaused)
    co_await engine::NextFrame();
}

engine::Routine AI::SearchAtPoint() {
  if (engine::NavMeshAgent* a = UsableAgent()) a->SetIsStopped(true);
  const float lookDuration = engine::Random::Range(1.0f, 3.0f);
  const float start = engine::Time::time();
  while (engine::Time::time() - start < lookDuration) {
    if (isPaused) co_return;  // the agent stays stopped
    const Vector3 s = engine::Random::insideUnitSphere();
    const Vector3 d = engine::Vec3::Normalized(Vector3(s.x, 0, s.z));
    // The look-around turns the soldier although it holds no target.
    TurnToward(transform().position() + d * 5.0f, false);
    CheckForEnemies();
    if (currentTarget.get()) break;
    co_await engine::Wait(0.5f);
  }
  if (engine::NavMeshAgent* a = UsableAgent()) a->SetIsStopped(false);
}

engine::Routine AI::StayInCover() {
  float stayDuration = engine::Random::Range(2.0f, 5.0f) + Panic() * 3;
  if (engine::NavMeshAgent* a = UsableAgent()) a->SetIsStopped(true);
  const float start = engine::Time::time();
  for (;;) {
    if (engine::Time::time() - start >= stayDuration) {
      if (engine::NavMeshAgent* a = UsableAgent()) a->SetIsStopped(false);
      SetUsingCover(false);
      co_return;
    }
    if (isPaused) co_return;  // the agent stays stopped and the cover flag set
    if (MagazineBelowReloadLine()) {
      ChangeBullet();
      stayDuration += 2;
    }
    co_await engine::NextFrame();
  }
}
