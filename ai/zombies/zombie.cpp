/*
 * Runs a zombie through repeated lives. Update works in short ticks: it handles pause and slow,
 * refreshes the target, then either chases through the navigation agent or stops and strikes.
 * Damage enters through TakeDamage and Hit, and Hit calls Over once health is gone. Over sets the
 * over flag, which silences Update, Hit and Knockback until ResetZombie clears it, and starts the
 * delayed return to the pool. A push switches the agent off while a routine moves the transform,
 * so agent calls are mostly guarded by IsAgentActive.
 */
#include "ai/zombies/zombie.h"

#include <algorithm>
#include <cmath>

#include "ai/bodies/ragdoll_controller.h"
#include "ai/zombies/unpaused_wait.h"
#include "ai/zombies/zombie_pool.h"
#include "ai/zombies/zombie_rewards.h"
#include "economy/fp_weapon_data.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/nav/nav.h"
#include "engine/physics/physics.h"
#include "match/game.h"

using engine::Vector3;
namespace Vec3 = engine::Vec3;

namespace {
// Height counts too. Callers compare the result with squared ranges, which saves the square root.
float DistanceSq(const Vector3& a, const Vector3& b) {
  const Vector3 d = a - b;
  return d.x * d.x + d.y * d.y + d.z * d.z;
}
}  // namespace

void Zombie::Awake() {
  agent = GetComponent<engine::NavMeshAgent>();
  receiver = GetComponent<IDamageable>();
  if (auto* r = receiver.get()) {
    r->owner = this;
    r->team = IDamageable::Team::Red;
    r->health = r->maxHealth = health;
  }
  // A pool assigned beforehand is kept; the parents are searched only without one.
  if (!zombiePool.get()) zombiePool = GetComponentInParent<ZombiePool>();
  currentSpeed = speed;
  if (auto* a = agent.get()) {
    a->SetAutoBraking(false);
    a->SetSpeed(speed);
  }
}

void Zombie::OnDestroy() {
  // Clears the back pointer only while it still names this zombie, so an owner set later is left
  // alone.
  if (auto* r = receiver.get(); r && r->owner == this) r->owner = nullptr;
}

bool Zombie::IsAgentActive() const {
  auto* a = agent.get();
  // False during a push, when Knockback has disabled the agent, and for an enabled agent standing
  // off the mesh.
  return a && a->isActiveAndEnabled() && a->isOnNavMesh();
}

void Zombie::ResetZombie() {
  // A return still counting down from the last death would otherwise take the new life away.
  StopRoutine(returnRoutine_);
  returnRoutine_ = {};
  if (auto* rc = GetComponent<RagdollController>()) rc->DisableRagdoll();
  if (auto* look = lowHpRenderer.get()) look->SetActive(false);
  aiAttackVector = {0, 0, 0};
  weaponData = nullptr;
  if (!isSlowed) currentSpeed = speed;  // a running slow is kept
  over = false;
  isPaused = false;
  isTargetLockedType = engine::Random::value() < lockOnTargetProbability;
  target = nullptr;
  lockedTarget = nullptr;
  failedPathCount = 0;
  nextPathRetryTime = 0;
  destinationAsked_ = destinationRefused_ = false;
  currentState = ZombieState::Chase;
  // Further than kRepathDistance from any real goal, so the next path check asks for a destination
  // even if the target has not moved.
  lastNavDestination_ = {1e30f, 1e30f, 1e30f};
  nextTargetTime_ = nextPathTime_ = 0;
  // Negative marks the first tick, which runs without waiting for the interval and with a zero
  // time step.
  lastTick_ = -1;
  if (auto* r = receiver.get()) {
    // A new life carries nothing of the last one's hits.
    r->enemy = nullptr;
    r->weapon = nullptr;
    r->source = nullptr;
    r->isHead = false;
    // In Biohazard the receiver's own maxHealth stands; in other modes the health field overwrites
    // both values.
    if (Game::Instance && Game::Instance->gameMode == MatchGameMode::Biohazard) {
      r->health = r->maxHealth;
    } else {
      r->health = r->maxHealth = health;
    }
  }
  if (auto* a = agent.get()) {
    // While a push is running the agent stays off; KnockbackMove enables it at its end.
    if (!a->enabled() && !knockback_.IsRunning()) a->SetEnabled(true);
    a->Warp(transform().position());  // never from where the last life ended
    a->SetSpeed(isSlowed ? a->speed() : speed);
    a->SetIsStopped(false);
  }
  OnZombieReset.Invoke();
}

void Zombie::CheckPauseState() {
  if (Game::Stop && !isPaused) {
    isPaused = true;
    if (IsAgentActive()) {
      // Remembered so that a zombie standing to attack does not start walking when the pause ends.
      wasStopped_ = agent->isStopped();
      agent->SetIsStopped(true);
    }
  } else if (!Game::Stop && isPaused) {
    isPaused = false;
    if (IsAgentActive()) agent->SetIsStopped(wasStopped_);
  }
}

void Zombie::Update() {
  if (over) return;
  const double now = engine::Time::timeAsDouble();
  if (lastTick_ >= 0 && now - lastTick_ < kTickInterval) return;
  // The step only feeds UpdateSlow. The cap means that a 2 s hitch takes just 0.1 s off a running
  // slow.
  const float dt = lastTick_ < 0 ? 0 : std::min(static_cast<float>(now - lastTick_), kMaxStep);
  // Stored before the pause check, so time spent paused is not charged to the slow on resuming.
  lastTick_ = now;
  CheckPauseState();
  if (isPaused) return;
  UpdateSlow(dt);
  if (now >= nextTargetTime_) {
    nextTargetTime_ = now + kTargetInterval;
    ChooseTarget();
  }
  IDamageable* t = target.get();
  if (!t) return;
  const float d2 = DistanceSq(t->transform().position(), transform().position());
  // The factor applies to the square: attackRange 2 gives 4.8, a reach of about 2.19 m.
  const float reach2 = 1.2f * attackRange * attackRange;
  if (d2 > kLoseTargetRange * kLoseTargetRange || d2 > reach2) {
    currentState = ZombieState::Chase;
    Chase(d2);
    return;
  }
  currentState = ZombieState::Attack;
  if (IsAgentActive()) agent->SetIsStopped(true);
  FaceTarget();
  AttackFun();
}

void Zombie::ChooseTarget() {
  if (!enemyList || enemyList->empty()) {
    target = lockedTarget = nullptr;
    return;
  }
  // The list is walked from its back, so an erase shifts only entries already checked.
  auto& list = *enemyList;
  // Clear the shared list of gone and dead entries; the player's stays at any health.
  for (size_t i = list.size(); i-- > 0;) {
    IDamageable* e = list[i].get();
    if (!e || !e->gameObject().activeInHierarchy() || (e->health <= 0 && e->name() != "Player"))
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
  }
  const Vector3 here = transform().position();
  const IDamageable* self = receiver.get();
  if (IDamageable* locked = lockedTarget.get(); isTargetLockedType && locked) {
    if (locked->health > 0 && locked->gameObject().activeInHierarchy() && !(self && locked->team == self->team)) {
      if (DistanceSq(locked->transform().position(), here) < kLockRange * kLockRange) {
        target = locked;
        return;
      }
      // Too far to keep chasing, not lost: the nearest is taken meanwhile.
    } else {
      lockedTarget = nullptr;
    }
  }
  target = nullptr;
  float best = 1e30f;
  for (auto& ref : list) {
    IDamageable* e = ref.get();
    // Health is tested again because the clean-up above leaves a dead player in the list.
    if (!e || e->health <= 0 || (self && e->team == self->team)) continue;
    const float d2 = DistanceSq(e->transform().position(), here);
    if (d2 < best) {  // strictly nearer: equal distances keep the earlier entry
      best = d2;
      target = e;
    }
  }
  // With nobody to attack the lock goes too. Otherwise a locking zombie without a lock takes the
  // nearest, while a lock held beyond kLockRange is not replaced.
  if (!target.get()) lockedTarget = nullptr;
  else if (isTargetLockedType && !lockedTarget.get()) lockedTarget = target;
}

void Zombie::Chase(float distanceSq) {
  if (!IsAgentActive()) return;
  const double now = engine::Time::timeAsDouble();
  if (now < nextPathRetryTime) {
    agent->SetIsStopped(true);
    return;
  }
  if (now >= nextPathTime_) {
    const auto status = agent->pathStatus();
    // A refused destination counts as invalid at once. PathInvalid counts only after a destination
    // was asked for and its path is no longer pending.
    const bool invalid = destinationRefused_ || (destinationAsked_ && !agent->pathPending() &&
                                                 status == engine::NavMeshPathStatus::PathInvalid);
    // Within 4 m a failed path causes no back-off, and the zombie keeps trying.
    if (invalid && distanceSq > 16) {
      // No way there: back off 1, 2, then 3 s between tries.
      ++failedPathCount;
      // The counter has already risen, so the first failure gives 0.5 * 2 = 1 s and the third 0.5
      // * 8 = 4, cut to 3.
      nextPathRetryTime = now + std::min(0.5 * std::pow(2.0, failedPathCount), 3.0);
      lastNavDestination_ = {1e30f, 1e30f, 1e30f};
      destinationAsked_ = destinationRefused_ = false;
      agent->ResetPath();
      agent->SetIsStopped(true);
      return;
    }
    if (status == engine::NavMeshPathStatus::PathComplete) failedPathCount = 0;
  }
  agent->SetIsStopped(false);
  // Slows to 80% within twice the attack range: with range 2 and speed 3.5, 2.8 inside 4 m.
  agent->SetSpeed(distanceSq < 4 * attackRange * attackRange ? currentSpeed * 0.8f : currentSpeed);
  if (now < nextPathTime_) return;
  nextPathTime_ = now + kPathInterval;
  const Vector3 goal = target->transform().position();
  if (DistanceSq(goal, lastNavDestination_) <= kRepathDistance * kRepathDistance) return;
  destinationAsked_ = true;
  destinationRefused_ = !agent->SetDestination(goal);
  // A refused goal is not remembered, so the distance check above does not hold back another try
  // at the same place.
  if (!destinationRefused_) lastNavDestination_ = goal;
}

void Zombie::FaceTarget() {
  Vector3 d = target->transform().position() - transform().position();
  d.y = 0;
  // Straight above or below the target there is no level direction to look along, so the old
  // facing stays.
  if (d.x * d.x + d.z * d.z < 1e-6f) return;
  transform().SetRotation(engine::Quat::LookRotation(d));
}

bool Zombie::HasLineOfSight() const {
  IDamageable* t = target.get();
  if (!t) return false;
  const Vector3 eye = transform().position() + Vector3(0, 1.4f, 0);
  const Vector3 aim = t->GetHeadPosition();
  engine::RaycastHit hit;
  if (!engine::Physics::Linecast(eye, aim, hit, safeObstacleMask)) return true;
  auto* hitReceiver = IDamageable::Of(hit.collider);
  // Something on the mask was hit; it blocks the blow unless it belongs to the target itself.
  return hitReceiver && &hitReceiver->Root() == t;
}

void Zombie::AttackFun() {
  const double now = engine::Time::timeAsDouble();
  // The cooldown is tested first, which spares the linecast. A blocked view does not restart the
  // cooldown, so the blow lands on the first tick with a clear line.
  if (now - lastAttackTime_ < attackInterval || !HasLineOfSight()) return;
  lastAttackTime_ = now;
  IDamageable* t = target.get();
  t->SetHitPoint(t->transform().position(), transform().position(), 5);
  t->TakeDamage(attackDamage, weaponData, receiver.get(), &gameObject());
}

void Zombie::TakeDamage(const FP_WeaponData* weapon, float remainingHealth, IDamageable* enemy, engine::GameObject*,
                        float damage, bool isHead) {
  Hit(weapon, remainingHealth, enemy, damage, isHead);
}

void Zombie::Hit(const FP_WeaponData* weapon, float remaining, IDamageable* enemy, float, bool) {
  if (over) return;
  // A hit without a weapon keeps the earlier one, whose damageForce Over uses for the ragdoll.
  if (weapon) weaponData = weapon;
  ActivateSlowEffect();
  // The receiver's health decides; the passed value serves only when there is no receiver. The
  // local name hides the health setting.
  const float health = receiver.get() ? receiver->health : remaining;
  if (auto* look = lowHpRenderer.get(); look && health > 0 && health <= kLowHealth) look->SetActive(true);
  if (health > 0) return;
  if (auto* look = lowHpRenderer.get()) look->SetActive(false);
  // Must be set before Over, which reads it for the ragdoll's force.
  if (enemy) aiAttackVector = enemy->transform().position() - transform().position();
  Over();
}

void Zombie::ActivateSlowEffect() {
  // Hits during a slow neither renew nor deepen it.
  if (!canBeSlowed || isSlowed || !IsAgentActive()) return;
  isSlowed = true;
  slowEffectTimer = kSlowDuration;
  // Modifier 0 leaves 0.2 of the speed, so 3.5 becomes 0.7; modifier 0.5 gives 2.45. From 0.8 up
  // there is no slowing.
  agent->SetSpeed(speed * std::clamp(onHitSlowFactorModifier + kSlowBase, 0.0f, 1.0f));
  // Chase sets the agent's speed from currentSpeed on its ticks, so without this the slow would be
  // lost at once.
  currentSpeed = agent->speed();
}

void Zombie::UpdateSlow(float dt) {
  if (!canBeSlowed || !isSlowed) return;
  slowEffectTimer -= dt;
  if (slowEffectTimer > 0) return;
  isSlowed = false;
  currentSpeed = speed;
  if (auto* a = agent.get()) a->SetSpeed(speed);
}

void Zombie::Knockback(float force, const Vector3& from) {
  if (over) return;
  const float f = std::max(force, 0.0f);
  if (f <= 0) return;
  const Vector3 here = transform().position();
  Vector3 u = here - from;
  u.y = 0;
  // A blast within 1 cm on the level gives no usable direction, so the zombie is pushed backwards.
  if (u.x * u.x + u.z * u.z < 0.0001f) u = -transform().forward();
  const float len = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
  u = len > 0.00001f ? u / len : Vector3(0, 0, 0);
  Vector3 end = here + u * f;
  float travel = f;
  const bool onMesh = IsAgentActive();
  if (onMesh) {
    engine::NavMeshHit hit;
    // The mesh raycast below needs a start on the mesh, so the position is snapped to it first.
    const Vector3 start = engine::NavMesh::SamplePosition(here, hit, 0.6f, engine::NavMesh::AllAreas) ? hit.position : here;
    if (engine::NavMesh::SamplePosition(end, hit, std::max(0.5f, f), engine::NavMesh::AllAreas)) end = hit.position;
    if (engine::NavMesh::Raycast(start, end, hit, engine::NavMesh::AllAreas)) end = hit.position - u * kWallMargin;
    travel = Vec3::Distance(here, end);
  }
  // The body itself must not pass into a wall the mesh leaves a gap to.
  const float r = onMesh ? agent->radius() : 0.35f;
  // These sizes stand in when the agent is off, as when a second blast lands during a push.
  const float h = onMesh ? agent->height() : 2.0f;
  engine::RaycastHit wall;
  if (travel > 0 && engine::Physics::CapsuleCast(here + Vector3(0, r, 0), here + Vector3(0, std::max(r, h - r), 0), r, u,
                                                 wall, travel, safeObstacleMask)) {
    travel = std::max(0.0f, wall.distance - kWallMargin);
    end = here + u * travel;
  }
  engine::NavMeshHit onFloor;
  if (engine::NavMesh::SamplePosition(end, onFloor, std::max(0.5f, travel), engine::NavMesh::AllAreas))
    end = onFloor.position;
  StopRoutine(knockback_);
  if (auto* a = agent.get(); a && a->enabled()) {
    if (IsAgentActive()) a->SetIsStopped(true);
    // The agent has to be off, or it would steer the same transform that KnockbackMove is writing.
    a->SetEnabled(false);
  }
  // A 1 m push takes 0.2 s; 0.2 m is raised from 0.04 to 0.08 s, and 3 m is cut from 0.6 to 0.32
  // s.
  knockback_ = StartRoutine(KnockbackMove(here, end, std::clamp(travel / 5, 0.08f, 0.32f)));
}

engine::Routine Zombie::KnockbackMove(Vector3 from, Vector3 to, float seconds) {
  float t = 0;
  while (t < seconds) {
    co_await engine::NextFrame();
    t += engine::Time::deltaTime();
    const float k = std::min(1.0f, t / seconds);
    // Fast at first: half the time covers 0.75 of the way. With k capped at 1 the move ends
    // exactly on its goal.
    const float eased = 1 - (1 - k) * (1 - k);  // quadratic ease-out
    transform().SetPosition(from + (to - from) * eased);
  }
  if (over) co_return;  // a corpse never walks on
  if (auto* a = agent.get()) {
    a->SetEnabled(true);
    a->Warp(transform().position());
    a->SetIsStopped(false);
    if (IDamageable* t2 = target.get()) {
      // Remembered as the last destination, so Chase does not ask again until the target has moved
      // over kRepathDistance.
      lastNavDestination_ = t2->transform().position();
      a->SetDestination(lastNavDestination_);
    }
  }
}

void Zombie::Over() {
  if (over) return;
  // Set before the rewards and events, so a hit or a second Over raised from them does nothing.
  over = true;
  StopRoutine(knockback_);  // the push stops where it is
  if (auto* r = receiver.get()) {
    if (IDamageable* killer = r->enemy.get()) {
      // Integer halving: 10 coins become 5, and 1 becomes 0, which pays nothing.
      const int coins = killer->Root().IsPlayers() ? coinNum : coinNum / 2;
      if (coins > 0 && ZombieRewards::addCoin) ZombieRewards::addCoin(coins);
    }
  }
  if (expNum > 0 && ZombieRewards::spawnOrbs) ZombieRewards::spawnOrbs(transform().position(), expNum);
  if (IsAgentActive()) {
    agent->SetIsStopped(true);
    agent->ResetPath();
  }
  if (auto* rc = GetComponent<RagdollController>()) {
    const float push = weaponData ? weaponData->damageForce : 1;
    // The vector points at the attacker, so the minus sends the body away. It is not normalised:
    // an attacker 4 m off with damageForce 2 gives a force of 8.
    const Vector3 force = -aiAttackVector * push;
    rc->EnableRagdoll(force);
    rc->ApplyForce(force, "");
  }
  OnZombieDeath.Invoke(*this);
  // Checked after the death event, since a subscriber may have deactivated the object.
  if (gameObject().activeInHierarchy()) returnRoutine_ = StartRoutine(ReturnAfterDeath());
}

engine::Routine Zombie::ReturnAfterDeath() {
  co_await WaitUnpaused(kReturnDelay);
  if (auto* pool = zombiePool.get()) {
    pool->ReturnZombie(*this);
  } else {
    gameObject().scene().Destroy(gameObject());
  }
}
