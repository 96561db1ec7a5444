// Where a soldier without a target goes: patrol destinations, the extraction patrol set-up, and
// the capture-point mode's zones.
#include "ai/soldier/ai.h"
#include "engine/anim/anim.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/nav/nav.h"
#include "match/capture_point.h"
#include "match/dmz_enemy_spawn_point.h"
#include "match/game.h"

using engine::Vector3;

namespace {

// Picks destinations for a soldier without a target and orders its agent there. StartNavigation()
// first offers the choice to the capture-point mode and starts the random routine only if no zone
// is taken. GetRandomNavigationTarget() then goes from the narrowest rule to the widest: the DMZ
// patrol, a flank point when defending, the navigation points, anywhere on the mesh. Some of these
// searches return kNone on failure and others their centre, so a caller must be ready for both. In
// capture mode currentTargetPoint holds the chosen zone until the soldier's team owns it or
// another is drawn.
constexpr Vector3 kNone{0, 0, 0};  // no destination found

bool Sample(const Vector3& at, float radius, Vector3& out) {
  engine::NavMeshHit hit;
  // On failure out keeps its old value, so callers must check the result before using it.
  if (!engine::NavMesh::SamplePosition(at, hit, radius, engine::NavMesh::AllAreas)) return false;
  out = hit.position;
  return true;
}

// A random direction of the ground plane.
Vector3 PlaneDirection() {
  const engine::Vector2 d = engine::Random::insideUnitCircle();
  const float len = glm::length(d);
  // Dividing by the length turns a point of the disc into a unit direction; a draw almost at the
  // centre has no usable direction and becomes +x.
  return len > 1e-5f ? Vector3(d.x / len, 0, d.y / len) : Vector3(1, 0, 0);
}

// One of the points still there, drawn uniformly; none when none is left.
engine::GameObject* RandomLive(const std::vector<engine::Ref<engine::GameObject>>& list) {
  // Dropping dead references before the draw gives each remaining point the same chance.
  std::vector<engine::GameObject*> live;
  for (const auto& r : list)
    if (engine::GameObject* g = r.get()) live.push_back(g);
  if (live.empty()) return nullptr;
  return live[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(live.size())))];
}

Game::GameMode Mode() { return Game::Instance ? Game::Instance->gameMode : Game::GameMode::Td; }

}  // namespace

void AI::StartNavigation() {
  if (isPaused) return;
  // True means a zone was chosen, and the random routine must not send the agent elsewhere.
  if (HandleCapturePointNavigation()) return;
  // Stops the earlier routine first, so that two of them never steer the same agent.
  if (navigationRoutine) StopRoutine(navigationRoutine);
  navigationRoutine = StartRoutine(RandomNavigationRoutine());
}

void AI::StopNavigation() {
  if (navigationRoutine) StopRoutine(navigationRoutine);
  navigationRoutine = {};
  if (engine::NavMeshAgent* a = UsableAgent()) a->ResetPath();
}

Vector3 AI::GetRandomNavigationTarget() {
  if (Mode() == Game::GameMode::DMZ && dmzSpawnConfig) return GetDMZNavigationTarget();
  engine::GameObject* post = isDefending ? RandomLive(flankPoints) : nullptr;
  if (post) {
    Vector3 at;
    // Off the mesh the flank point's own position is returned, so a defender with a live flank
    // point does not fall through to the rules below.
    return Sample(post->transform().position(), randomPointRadius, at) ? at : post->transform().position();
  }
  // Only asks whether one live point exists; the draw itself happens in the called method.
  for (const auto& r : navPoints)
    if (r.get()) return GetRandomNavPointPosition();
  return GetRandomNavMeshPosition();
}

Vector3 AI::GetRandomNavPointPosition() {
  engine::GameObject* point = RandomLive(navPoints);
  if (!point) return kNone;
  Vector3 at;
  // The offset and the search each reach up to randomPointRadius, so the result may lie up to
  // twice that far from the point.
  const Vector3 around = point->transform().position() + engine::Random::insideUnitSphere() * randomPointRadius;
  return Sample(around, randomPointRadius, at) ? at : kNone;
}

Vector3 AI::GetRandomNavMeshPosition() {
  const bool roguelike = Mode() == Game::GameMode::Roguelike;
  Vector3 centre = transform().position();
  if (roguelike)
    if (engine::GameObject* p = GetPlayer()) centre = p->transform().position();
  // Squared metres: a destination must be more than 2 m from the player in Roguelike, otherwise
  // more than 5 m from the soldier.
  const float min2 = roguelike ? 4 : 25;
  for (int i = 0; i < maxPathfindingAttempts; ++i) {
    const Vector3 direction = engine::Vec3::Normalized(engine::Random::insideUnitSphere());
    const float length = engine::Random::Range(10.0f, 30.0f);
    Vector3 at;
    // The search radius is as large as the longest offset, so the nearest mesh point can fall back
    // beside the centre; such a try is thrown away.
    if (Sample(centre + direction * length, 30, at) && engine::Vec3::SqrMagnitude(at - centre) > min2) return at;
  }
  return kNone;
}

Vector3 AI::GetRandomPositionAroundPoint(const Vector3& centerPoint, float radius) {
  if (maxPathfindingAttempts < 1) return centerPoint;
  for (int i = 0; i < maxPathfindingAttempts; ++i) {
    const Vector3 u = engine::Vec3::Normalized(engine::Random::insideUnitSphere());
    // Dropping the height after normalizing shortens steep directions, so the offset can be less
    // than 0.3 of the radius.
    const Vector3 offset = Vector3(u.x, 0, u.z) * engine::Random::Range(0.3f * radius, radius);
    Vector3 at;
    // A point must be more than 2 m from the centre. With a radius of 1 m or less, offset and
    // search together cannot get that far and the centre is always returned.
    if (Sample(centerPoint + offset, radius, at) && engine::Vec3::SqrMagnitude(at - centerPoint) > 4) return at;
  }
  return centerPoint;
}

Vector3 AI::GetDMZNavigationTarget() {
  using Type = DMZEnemySpawnPoint::EnemyPatrolType;
  // Cannot loop, because GetRandomNavigationTarget() calls back here only when a configuration is
  // set.
  if (!dmzSpawnConfig) return GetRandomNavigationTarget();  // the general rules
  switch (static_cast<Type>(dmzPatrolType)) {
    case Type::StationaryPatrol: return GetRandomPositionAroundPoint(dmzSpawnPosition, dmzPatrolRadius);
    case Type::PathPatrol: return GetRandomNavPointPosition();
    // Centred on where the soldier stands now, so it can drift across the map, while a stationary
    // patrol stays around its spawn position.
    case Type::FreeRoam: return GetRandomPositionAroundPoint(transform().position(), dmzPatrolRadius);
  }
  return kNone;
}

void AI::SetPatrolSpeed(const Vector3& target) {
  // Runs for more than 5 m and walks otherwise: 6 m gives 36 > 25, 4 m gives 16. The flag is set
  // even without a usable agent.
  isPatrolRunning = engine::Vec3::SqrMagnitude(target - transform().position()) > 25;
  if (engine::NavMeshAgent* a = UsableAgent()) a->SetSpeed(isPatrolRunning ? runSpeed : walkSpeed);
}

void AI::InitializeDMZConfig(DMZEnemySpawnPoint* spawnConfig) {
  const std::string& n = gameObject().name();
  // Without a configuration the earlier settings stay untouched.
  if (!spawnConfig) {
    engine::Log::Warning("[AI] " + n + ": DMZ配置为空！");
    return;
  }
  using Type = DMZEnemySpawnPoint::EnemyPatrolType;
  dmzSpawnConfig = spawnConfig;
  dmzSpawnPosition = spawnConfig->GetSpawnPosition();
  dmzPatrolType = static_cast<int>(spawnConfig->patrolType);
  // As the extraction spawner does: a radius to patrol within, or every destination is the centre.
  dmzPatrolRadius =
      spawnConfig->patrolType == Type::FreeRoam ? spawnConfig->freeRoamRadius : spawnConfig->stationaryPatrolRadius;
  ComputeSquaredRanges();
  engine::Log::Info(engine::Format("[AI] {0}: DMZ配置已应用 - 巡逻类型={1}, 保持距离攻击={2}, 攻击距离={3}-{4}", n,
                                   dmzPatrolType, dmzKeepDistanceAttack, minAttackDistance, optimalAttackDistance));
}

// ---------------------------------------------------------------------------------------------
// Capture points

bool AI::HandleCapturePointNavigation() {
  Game* game = Game::Instance;
  if (!game || game->gameMode != Game::GameMode::CapturePoint || game->capturePoints.empty()) return false;
  const IDamageable* self = receiver.get();
  std::vector<CapturePoint*> candidates;
  // Zones the soldier's own team holds are left out; without a receiver there is no team to
  // compare, and every live zone counts.
  for (const auto& ref : game->capturePoints)
    if (CapturePoint* p = ref.get(); p && (!self || p->owner != self->team)) candidates.push_back(p);
  if (candidates.empty()) return false;
  CapturePoint* zone = candidates[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(candidates.size())))];
  currentTargetPoint = zone;
  // Aims at a random spot on a ring at 70% of the radius, so soldiers spread out yet stop well
  // inside: a radius of 10 m puts the goal 7 m from the centre.
  const Vector3 goal = zone->transform().position() + PlaneDirection() * (0.7f * zone->radius);
  engine::NavMeshAgent* a = UsableAgent();
  // The zone is already chosen, so this counts as handled even though there is no agent to send.
  if (!a) return true;
  a->SetIsStopped(false);
  SetPatrolSpeed(goal);
  a->SetDestination(goal);
  return true;
}

void AI::HandleCapturePointLogic() {
  Game* game = Game::Instance;
  CapturePoint* zone = currentTargetPoint.get();
  // A soldier with a target is left to its fight.
  if (currentTarget.get() || !game || game->gameMode != Game::GameMode::CapturePoint || !zone) return;
  const float r = zone->radius > 0 ? zone->radius : 5;
  const IDamageable* self = receiver.get();
  if (self && zone->owner == self->team) {
    // The zone is won: forget it, then let StartNavigation() draw another one or fall back to the
    // random routine.
    currentTargetPoint = nullptr;
    StartNavigation();
    return;
  }
  // Measured across the ground, as the zone counts its fighters.
  const Vector3 offset = transform().position() - zone->transform().position();
  // Inside the zone the soldier only wanders or waits; the check on a stopped agent below is for
  // one still outside.
  if (offset.x * offset.x + offset.z * offset.z <= r * r) {
    HandleCapturePointBehavior();
    return;
  }
  const engine::NavMeshAgent* a = UsableAgent();
  // An agent that arrived short of the zone (its goal unreachable) counts as stopped.
  if (!a || a->isStopped() || AgentArrived()) StartNavigation();
}

void AI::HandleCapturePointBehavior() {
  CapturePoint* zone = currentTargetPoint.get();
  const float now = engine::Time::time();
  // Until the time drawn at the end of the last decision has passed, the soldier keeps walking or
  // standing as it was.
  if (!zone || now <= nextCaptureWanderTime) return;
  const bool contested = zone->state == CapturePoint::State::Contesting;
  // A contested zone makes soldiers livelier: they move in 50% of decisions instead of 30%, and
  // decide again after 1.5..3.5 s instead of 2..4 s.
  if (engine::Random::value() < (contested ? 0.5f : 0.3f)) {
    captureWanderTarget = zone->transform().position() + PlaneDirection() * (0.7f * zone->radius);
    if (engine::NavMeshAgent* a = UsableAgent()) {
      // Lifts the stop left by an earlier decision to stand, or the new destination would not be
      // walked to.
      a->SetIsStopped(false);
      a->SetSpeed(walkSpeed);
      a->SetDestination(captureWanderTarget);
    }
  } else {
    StopAgent(true);
    SetWalkRun(false, false);
  }
  nextCaptureWanderTime = now + (contested ? engine::Random::Range(1.5f, 3.5f) : engine::Random::Range(2.0f, 4.0f));
}
