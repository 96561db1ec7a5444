/*
 * Runs a gun's ammunition, reload timer, trigger and shots. Each frame `Update` counts a running
 * reload down, while `UpdateTrigger` turns the held state into a shot or, on an empty magazine, a
 * reload. A shot spends a cartridge, books the next firing time, aims from the muzzle at what the
 * view ray meets and launches pooled bullets. The follow-up spread is stored as its value at the
 * last shot plus that shot's time, and its fade is worked out on reading. Reloads move cartridges
 * only at their end, so cancelling one needs nothing undone.
 */
#include "weapons/fp_weapon.h"

#include <algorithm>

#include "economy/achievement_condition.h"
#include "economy/achievement_manager.h"
#include "economy/fp_weapon_data.h"
#include "engine/anim/anim.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "player/player.h"
#include "weapons/damage/au.h"
#include "weapons/damage/projectile.h"
#include "weapons/damage/projectile_pool.h"
#include "weapons/fp_weapon_controller.h"
#include "weapons/modification/weapon_modification_system.h"
#include "weapons/weapon_ik_controller.h"
#include "weapons/weapon_settings.h"

namespace ws = weapon_settings;

void FP_Weapon::Start() {
  engine::GameObject* drum = drumMagazine.get();
  if (!drum) return;
  if (WeaponIKController* ik = GetComponentInChildren<WeaponIKController>(true)) {
    ik->drumMagazinePosition = *drum;
    ik->SetUseDrumMagazine(true);
  }
}

void FP_Weapon::Update() {
  UpdateHandsClock();
  EaseKick(engine::Time::deltaTime());
  if (!isReloading) return;
  reloadLeft_ -= engine::Time::deltaTime();
  if (reloadLeft_ <= 0) FinishReload();
}

// Without a record `maxAmmo` keeps its present value and the reserve is left alone. A running
// reload is dropped, as it would otherwise end later and draw on the fresh reserve.
void FP_Weapon::InitAmmo() {
  if (weaponData) {
    const Stats st = CurrentStats();
    maxAmmo = st.magazineSize;
    totalAmmo = st.magazineTotal;
  }
  currentAmmo = maxAmmo;
  CancelReload();
}

void FP_Weapon::FillAmmo() {
  InitAmmo();
  const Player* p = Player::instance;
  // `InitAmmo` has just reset the reserve from the record, so with one set repeated calls don't
  // multiply the bonus: 90 with a bonus of 1 gives 180 each time. Fractions are cut off.
  if (p && p->ReserveAmmo > 0) totalAmmo = static_cast<int>(static_cast<float>(totalAmmo) * (p->ReserveAmmo + 1));
}

// The larger value wins, so a magazine holding more than its size loses nothing.
void FP_Weapon::AddAmmo() { currentAmmo = std::max(currentAmmo, maxAmmo); }

const engine::AnimationClipPtr& FP_Weapon::ReloadClip() const {
  return currentAmmo <= 0 && reloadRmptyAnimation ? reloadRmptyAnimation : reloadAnimation;
}

float FP_Weapon::ReloadDuration() const {
  const float speed = std::max(weaponData ? CurrentStats().reloadSpeed : 1.0f, ws::kMinReloadSpeed);
  const float bonus = Player::instance ? Player::instance->ReloadTime : 0.0f;
  const engine::AnimationClipPtr& clip = ReloadClip();
  const float length = clip && clip->length() > 0 ? clip->length() : ws::kReloadSeconds;
  return length / speed * std::max(ws::kMinReloadFactor, 1 - bonus);
}

bool FP_Weapon::Reload() {
  if (isReloading || currentAmmo >= maxAmmo || totalAmmo <= 0) return false;
  isReloading = true;
  reloadLeft_ = ReloadDuration();
  if (au* sound = audio.get()) sound->PlayMagOutSound();
  // The clip keeps pace with the reload, bonuses included.
  const engine::AnimationClipPtr& clip = ReloadClip();
  if (engine::ClipPlayer* c = clips.get(); clip && c && c->HasClip(clip->name()) && reloadLeft_ > 0) {
    // A 2 s clip for a 1.28 s reload plays at 1.5625, so both end together.
    c->SetSpeed(clip->name(), clip->length() / reloadLeft_);
    PlayClipThenIdle(clip->name().c_str());
    reloadClip_ = clip->name();
  }
  return true;
}

void FP_Weapon::CancelReload() {
  // Idle is started only if the reload clip is still the one playing; a draw or another clip begun
  // since is left to run.
  if (engine::ClipPlayer* c = clips.get(); c && !reloadClip_.empty() && c->IsPlaying(reloadClip_)) PlayIdle();
  reloadClip_.clear();
  isReloading = false;
  reloadLeft_ = 0;
}

void FP_Weapon::FinishReload() {
  // Takes what is missing or what the reserve has, whichever is less: 10 of 30 loaded with 15 in
  // reserve ends at 25 and 0. An overfull magazine takes 0.
  const int take = std::clamp(maxAmmo - currentAmmo, 0, std::max(0, totalAmmo));
  currentAmmo += take;
  totalAmmo -= take;
  CancelReload();
  if (au* sound = audio.get()) sound->PlayMagInSound();
  ReloadDone();
}

// Reached from a completed reload only; a cancelled one leaves achievement progress as it was.
void FP_Weapon::ReloadDone() {
  const AchievementManager* registry = AchievementManager::Instance;
  if (!registry) return;
  for (const auto& c : registry->reloadResetConditions)
    if (c && c->IsWeaponMatch(weaponData.get())) c->ResetProgressOnReload();
}

// ---------------------------------------------------------------------------------------------
// Firing

namespace {

const FP_WeaponController* Switches() { return FP_WeaponController::instance; }

}  // namespace

float FP_Weapon::FireInterval() const {
  if (const auto* set = Switches(); set && set->fastShoot) return ws::kFastShootInterval;
  const float rate = weaponData ? weaponData->fireRate : 0.1f;
  const float bonus = Player::instance ? Player::instance->FireRate : 0.0f;
  // A bonus of 0.25 turns 0.1 s into 0.08 s.
  return rate / (1 + bonus);
}

float FP_Weapon::FollowupSpread() const {
  const float fade = weaponData ? weaponData->followupSpreadDissipateTime : 1.0f;
  const double since = engine::Time::timeAsDouble() - lastShotTime_;
  if (fade <= 0 || since >= fade) return 0;
  // Linear fade: 0.4 at the last shot with a fade time of 1 s leaves 0.3 after 0.25 s.
  return followupAtLastShot_ * static_cast<float>(1 - since / fade);
}

void FP_Weapon::ResetFirstShot() {
  followupAtLastShot_ = 0;
  // A time far in the past, so the next shot counts as fully faded.
  lastShotTime_ = -1e9;
}

engine::Vector3 FP_Weapon::Spread(const engine::Vector3& aim, float spread) {
  if (spread <= 0) return aim;
  return glm::normalize(aim + engine::Random::insideUnitSphere() * spread);
}

void FP_Weapon::PlayIdle() {
  if (engine::ClipPlayer* c = clips.get(); c && c->HasClip("idle")) c->Play("idle");
}

bool FP_Weapon::PlayAnimation(std::string_view clip, std::function<void()> onEnd, bool autoPlayIdle) {
  engine::ClipPlayer* c = clips.get();
  if (!c || !c->HasClip(clip)) return false;
  // The clip may end after the weapon is gone, so the callback holds a reference. It is looked up
  // only after `onEnd`, which could itself destroy the weapon.
  engine::Ref<FP_Weapon> self = *this;
  return c->Play(clip, 0, [self, onEnd = std::move(onEnd), autoPlayIdle] {
    if (onEnd) onEnd();
    if (FP_Weapon* w = self.get(); w && autoPlayIdle) w->PlayIdle();
  });
}

void FP_Weapon::PlayClipThenIdle(const char* clip) { PlayAnimation(clip, {}, true); }

bool FP_Weapon::Inspect() {
  if (!viewAnimationClip || isReloading || isAim) return false;
  return PlayAnimation(viewAnimationClip->name(), {}, true);
}

void FP_Weapon::PlayShotEffects() {
  if (au* sound = audio.get()) {
    const WeaponModificationSystem* m = modificationSystem.get();
    sound->PlayFireSound(m ? m->CurrentShootSound : nullptr);
    sound->PlayFx();
  }
  PlayClipThenIdle("fire");
}

void FP_Weapon::PlayDraw() {
  if (au* sound = audio.get()) sound->PlayDrawSound();
  PlayClipThenIdle("draw");
}

bool FP_Weapon::ReadyToFire() const {
  return !isReloading && engine::Time::timeAsDouble() + ws::kScheduleSlack >= nextFireTime_;
}

void FP_Weapon::UpdateTrigger(bool held, const engine::Vector3& viewOrigin, const engine::Vector3& viewForward) {
  const bool pressed = held && !triggerWasHeld_;
  const bool released = !held && triggerWasHeld_;
  // Stored before any early return, or a press made during a reload would look new again on the
  // next frame.
  triggerWasHeld_ = held;
  const bool automatic = weaponData && weaponData->isAutomatic && !weaponData->isSingleShot;
  // An automatic weapon held until it runs dry just stops; the reload below needs a fresh press.
  bool wants = fireOnRelease ? released : (automatic ? held : pressed);
  if (!wants || !ReadyToFire()) return;
  if (currentAmmo <= 0) {
    // An empty magazine: the press starts a reload when there is a reserve.
    if (pressed || released) Reload();
    return;
  }
  Shoot(viewOrigin, viewForward);
}

void FP_Weapon::Shoot(const engine::Vector3& viewOrigin, const engine::Vector3& viewForward) {
  const double now = engine::Time::timeAsDouble();
  // Shots keep to their schedule (no drift from frame rounding); only the lateness of this one
  // frame is carried, so a rested trigger starts a fresh schedule.
  const double interval = FireInterval();
  const double late = now - nextFireTime_;
  // With an interval of 0.1 s and frames of 0.016 s, a shot due at 1.000 and fired at 1.010 sets
  // the next to 1.100. Fired at 1.050, it is later than one frame and the next is 1.150.
  nextFireTime_ = late >= 0 && late < std::min<double>(interval, engine::Time::deltaTime()) ? nextFireTime_ + interval
                                                                                              : now + interval;
  const FP_WeaponController* set = Switches();
  if (!(set && set->infiniteAmmo)) --currentAmmo;
  ++shotCount;
  PlayShotEffects();

  const FP_WeaponData* d = weaponData.get();
  const Stats st = CurrentStats();
  const engine::Vector3 from = (muzzle ? muzzle->transform() : transform()).position();
  const float range = d ? d->maxDistance : 100.0f;
  engine::RaycastHit hit;
  const engine::Vector3 forward = glm::normalize(viewForward);
  const engine::Vector3 target = engine::Physics::Raycast(viewOrigin, forward, hit, range, engine::Physics::DefaultRaycastLayers)
                                     ? hit.point
                                     : viewOrigin + forward * range;
  // The muzzle sits beside the view, so bullets are turned towards the point the view meets. If
  // that point coincides with the muzzle there is no direction to normalize, and the view's own is
  // used.
  engine::Vector3 aim = target - from;
  aim = glm::length(aim) > 1e-5f ? glm::normalize(aim) : forward;

  // Read before `lastShotTime_` moves on, as the fade is measured from the previous shot.
  const float followup = FollowupSpread();
  const float spread = (d ? d->spread : 0.0f) + followup;
  const bool shotgun = d && d->weaponDataType == WeaponDataType::霰弹枪;
  const int pellets = shotgun ? std::max(1, d->bulletCount) : 1;
  for (int i = 0; i < pellets; ++i) {
    Projectile* p = projectilePool ? projectilePool->GetProjectile() : nullptr;
    // A pool with nothing to give ends the volley; the cartridge is already spent and the spread
    // still grows.
    if (!p) break;
    p->transform().SetPosition(from);
    if (d) {
      p->speed = d->projectileSpeed;
      p->lifeTime = d->projectileLifeTime;
      p->damage = st.damage;
      p->maxDistance = d->maxDistance;
      p->impactForce = d->impactForce;
    }
    p->Initialize(d, this, Spread(aim, spread + (shotgun ? d->boltSpread : 0.0f)), 0, Player::damageableStatic);
  }
  const float cap = std::max(d ? st.followupMaxSpread : 0.0f, 0.0f);
  // Growth starts from the faded value, not the stored one, so slow fire builds up less. Without a
  // record the cap is 0 and no spread gathers.
  followupAtLastShot_ = std::min(followup + (d ? d->followupSpreadGain : 0.0f), cap);
  lastShotTime_ = now;
  Kick();
}
