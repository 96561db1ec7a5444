// The weapon in hand at close range: melee blows with their hit pause and zoom punch, the cuts
// they leave, and throwing.
#include <algorithm>
#include <cmath>
#include <map>

#include "economy/fp_weapon_data.h"
#include "engine/anim/anim.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/platform/prefs.h"
#include "engine/render/components.h"
#include "player/player.h"
#include "player/player_settings.h"
#include "ui/hit_feedback.h"
#include "weapons/damage/au.h"
#include "weapons/damage/grenade_projectile.h"
#include "weapons/damage/idamageable.h"
#include "weapons/damage/knifet_hole_pool.h"
#include "weapons/fp_weapon.h"
#include "weapons/fp_weapon_controller.h"
#include "weapons/weapon_settings.h"
#include "world/simple_voxel_chunk.h"

namespace ws = weapon_settings;

// Handles the two weapon types that do not shoot, melee and throwing, from trigger to effect.
// UpdateHands holds input back until nextFireTime_, then calls Throw or MeleeAttack, each of which
// sets the next allowed time. A blow damages receivers, may mark a wall and starts a hit pause.
// UpdateHandsClock must keep being called afterwards, because it alone ends the pause here and
// brings the next throwable from the reserve to hand. Pauses run on real time, blows and throws on
// game time.
bool FP_Weapon::IsMelee() const { return weaponData && weaponData->weaponType == WeaponType::Melee; }

bool FP_Weapon::IsThrowing() const { return weaponData && weaponData->weaponType == WeaponType::Special; }

void FP_Weapon::UpdateHands(bool fire, bool aim, const engine::Vector3& viewOrigin, const engine::Vector3& viewForward) {
  const bool pressed = fire && !triggerWasHeld_;
  // The state is stored before the interval check, so a press made too early is used up: a throw
  // then needs a new press, while a held melee button strikes once the interval ends.
  triggerWasHeld_ = fire;
  isAim = false;  // neither kind aims
  if (engine::Time::timeAsDouble() + ws::kScheduleSlack < nextFireTime_) return;
  if (IsThrowing()) {
    if (pressed) Throw(viewOrigin, viewForward);
    return;
  }
  // Fire gives the light blow and aim the heavy one; with both held, fire wins.
  if (fire || aim) MeleeAttack(!fire, viewOrigin, viewForward);
}

namespace {

bool TakesMarks(const engine::GameObject& g) { return g.CompareTag("map") || g.CompareTag("Untagged"); }

}  // namespace

int FP_Weapon::MeleeAttack(bool heavy, const engine::Vector3& viewOrigin, const engine::Vector3& viewForward) {
  const FP_WeaponData* d = weaponData.get();
  const float factor = heavy ? ws::kHeavyBlowFactor : 1.0f;
  // The factor stretches the wait as well as the damage, and the interval is spent even if the
  // blow hits nothing.
  nextFireTime_ = engine::Time::timeAsDouble() + FireInterval() * factor;
  ++shotCount;
  if (au* sound = audio.get()) heavy ? sound->PlayAttackSound2() : sound->PlayAttackSound();

  const engine::Vector3 forward = engine::Vec3::Normalized(viewForward);
  IDamageable* attacker = Player::damageableStatic;
  const IDamageable* self = attacker ? &attacker->Root() : nullptr;
  // Half the cone's angle is taken because the comparison measures from the center line; a larger
  // dot product means closer to it.
  const float cosHalf = std::cos(ws::kMeleeConeDegrees * 0.5f * engine::Mathf::Deg2Rad);
  // The nearest part collider of each root receiver in the cone.
  struct Target {
    IDamageable* part;
    float distance;
    engine::Vector3 point;
  };
  std::map<IDamageable*, Target> nearest;
  // The voxel chunks carry no receiver, and walking their triangles is most of a blow's cost.
  constexpr int kReceiverLayers = engine::Physics::AllLayers & ~(1 << SimpleVoxelChunk::kChunkLayer);
  for (engine::Collider* c : engine::Physics::OverlapSphere(viewOrigin, ws::kMeleeReach, kReceiverLayers)) {
    IDamageable* part = IDamageable::Of(c);
    if (!part) continue;
    IDamageable& root = part->Root();
    // The attacker and its non-enemies are left out. Without a known attacker there is nobody to
    // compare with, and every receiver counts.
    if (&root == self || (attacker && !IDamageable::IsEnemy(*attacker, root))) continue;
    const engine::Bounds b = c->bounds();
    // Clamping the eye position to the collider's box gives the box's nearest point, which serves
    // for distance, cone and hit point alike.
    const engine::Vector3 point = glm::clamp(viewOrigin, b.min(), b.max());
    const engine::Vector3 to = point - viewOrigin;
    const float distance = glm::length(to);
    if (distance > ws::kMeleeReach) continue;
    // When the eye is inside the box the distance is zero and has no direction; such a target
    // counts as in the cone and the division is avoided.
    if (distance > 1e-4f && glm::dot(to / distance, forward) < cosHalf) continue;
    // One body is hit once per blow, however many colliders it has: with an arm at 0.8 and a chest
    // at 0.6, the chest replaces the arm.
    auto [it, fresh] = nearest.try_emplace(&root, Target{part, distance, point});
    if (!fresh && distance < it->second.distance) it->second = {part, distance, point};
  }
  // The definition's damage, not the current one: a part receiver in the extraction mode tells the
  // light blow from the heavy by comparing the damage with the definition's.
  const float damage = (d ? d->damage : 0.0f) * factor;
  for (auto& [root, t] : nearest) {
    // The hit point is set before the damage, so it is already in place when TakeDamage runs.
    t.part->SetHitPoint(t.point, viewOrigin, d ? d->impactForce : 0.0f);
    t.part->TakeDamage(damage, d, attacker, &gameObject(), t.part->damageMultiplier >= ws::kHeadMultiplier);
  }
  bool struck = !nearest.empty();
  // The marker is triggered once per blow, not once per target, and not for a wall.
  if (struck)
    if (FP_WeaponController* set = FP_WeaponController::instance) set->Hit();

  engine::RaycastHit hit;
  if (engine::Physics::Raycast(viewOrigin, forward, hit, ws::kMeleeReach) && hit.collider) {
    const engine::GameObject& wall = hit.collider->gameObject();
    // A wall is marked only if the first thing straight ahead is no receiver and its tag allows
    // marks, so a body in front keeps the wall behind it clean.
    if (!IDamageable::Of(hit.collider) && TakesMarks(wall)) {
      CreateMeleeMark(hit.point, hit.normal, heavy ? heavyBlowAngle : lightBlowAngle, hit.transform());
      struck = true;
    }
  }
  if (struck) HitPause(ws::kHitPauseSeconds);
  // Counts the bodies struck; a blow that only marks a wall returns 0 although it still causes the
  // pause.
  return static_cast<int>(nearest.size());
}

void FP_Weapon::CreateMeleeMark(const engine::Vector3& point, const engine::Vector3& normal, float angle,
                                engine::Transform* parent) {
  if (KnifetHolePool* pool = KnifetHolePool::Instance) pool->CreateMeleeMark(point, normal, angle, parent, markType);
}

void FP_Weapon::HitPause(float seconds) {
  PlayHitAnim();
  engine::ClipPlayer* player = clips.get();
  // The zoom punch has already run by here; without a playing clip there is just no speed to
  // freeze.
  if (!player || player->currentClip().empty()) return;
  const double end = engine::Time::realtimeAsDouble() + seconds;
  // A pause during a pause extends it; the speed the first one found is the one restored.
  if (pauseEnd_ < 0) {
    pausedClip_ = player->currentClip();
    pausedSpeed_ = player->GetSpeed(pausedClip_);
    player->SetSpeed(pausedClip_, 0);
  }
  // The later end wins: a pause until 10.10 s met by one until 10.15 s lasts until 10.15 s.
  pauseEnd_ = std::max(pauseEnd_, end);
}

void FP_Weapon::PlayHitAnim() {
  const double now = engine::Time::realtimeAsDouble();
  if (now - lastPunch_ < ws::kPunchSpacing) return;
  engine::Camera* camera = engine::Camera::main();
  if (!camera) return;
  lastPunch_ = now;
  // The zoom starts from the stored setting, not the camera's current value, which may be halfway
  // through an earlier punch and would make the view drift.
  const float fov = engine::Prefs::GetFloat(ws::kFovKey, player_settings::kDefaultFov);
  engine::Ref<engine::Camera> cam = *camera;
  // The accessors hold a reference that can be tested, so a camera destroyed during the tween is
  // neither read nor written.
  auto get = [cam] { return cam ? cam->fieldOfView : 0.0f; };
  auto set = [cam](float v) {
    if (cam) cam->fieldOfView = v;
  };
  // Earlier tweens on this camera are stopped first, or two would write the field of view at once.
  engine::Tweens::Kill(camera);
  engine::Tween::To(get, set, fov * ws::kPunchFovFactor, ws::kPunchInSeconds)
      .SetUpdate(true)
      .SetTarget(camera)
      .OnComplete([get, set, fov, camera] {
        engine::Tween::To(get, set, fov, ws::kPunchOutSeconds).SetUpdate(true).SetTarget(camera);
      });
}

// Returns false and changes nothing when no round is in hand or there is no grenade template.
bool FP_Weapon::Throw(const engine::Vector3& viewOrigin, const engine::Vector3& viewForward) {
  if (currentAmmo <= 0 || !grenadePrefab) return false;
  const FP_WeaponController* set = FP_WeaponController::instance;
  if (!(set && set->infiniteAmmo)) --currentAmmo;
  ++shotCount;
  if (au* sound = audio.get()) sound->PlayAttackSound();
  const engine::Vector3 forward = engine::Vec3::Normalized(viewForward);
  const engine::Vector3 from = hand ? hand->transform().position() : viewOrigin;
  engine::GameObject& g = engine::Instantiate(grenadePrefab, from, engine::Quat::LookRotation(forward));
  if (auto* grenade = g.GetComponent<GrenadeProjectile>())
    grenade->Initialize(weaponData.get(), this, forward, 0, Player::damageableStatic);
  if (BmobUi* marker = BmobUi::Instance) marker->Show(g);
  nextFireTime_ = engine::Time::timeAsDouble() + FireInterval();
  // The next one is not in hand until the throw interval is over. With infinite ammunition the
  // count does not fall, so no loading is scheduled.
  if (currentAmmo <= 0) loadAt_ = nextFireTime_;
  return true;
}

// A negative pauseEnd_ or loadAt_ means nothing is pending, and each is reset to -1 once handled
// so that it acts once.
void FP_Weapon::UpdateHandsClock() {
  if (pauseEnd_ >= 0 && engine::Time::realtimeAsDouble() >= pauseEnd_) {
    if (engine::ClipPlayer* player = clips.get()) player->SetSpeed(pausedClip_, pausedSpeed_);
    pauseEnd_ = -1;
  }
  if (loadAt_ >= 0 && engine::Time::timeAsDouble() + ws::kScheduleSlack >= loadAt_) {
    loadAt_ = -1;
    // The counts are checked again at the due time, as they may have changed since the throw. With
    // 0 in hand and 3 in reserve, this leaves 1 and 2.
    if (currentAmmo <= 0 && totalAmmo > 0) {
      currentAmmo = 1;
      --totalAmmo;
    }
  }
}
