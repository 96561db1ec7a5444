// One weapon in hand: its description, aiming and ammunition, the timed reload.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/prefab.h"

class FP_WeaponData;
struct FP_WeaponRecoil;
class ProjectilePool;
class au;
namespace engine {
class AnimationClip;
using AnimationClipPtr = std::shared_ptr<AnimationClip>;
class Animator;
class ClipPlayer;
class Renderer;
}  // namespace engine
class ScopeController;
class WeaponModificationSystem;
namespace game { class WeaponSlot; }

class FP_Weapon : public engine::Component {
 public:
  std::shared_ptr<FP_WeaponData> weaponData;
  bool isAim = false;
  int currentAmmo = 0;  // in the magazine
  int totalAmmo = 0;    // in reserve
  int maxAmmo = 30;     // magazine size
  // Extraction mode: the reserve last read from the inventory (-1 before any); the write-back takes
  // only what was spent since, so rounds the backpack gained meanwhile are kept.
  int syncedReserve = -1;
  int shotCount = 0;    // shots fired in this match (bullet-counting achievements read it)
  bool isReloading = false;
  // The model's reload clips (in `clips`): the one from a loaded magazine and the one from an
  // empty magazine (the first when none). Their length at speed 1 sets the reload's; with
  // neither it takes the settings' default.
  engine::AnimationClipPtr reloadAnimation, reloadRmptyAnimation;

  // Firing: bullets come from the weapon's own pool and leave at the muzzle (this object when none).
  engine::Ref<ProjectilePool> projectilePool;
  engine::Ref<engine::GameObject> muzzle;
  bool fireOnRelease = false;  // the release fires (shotguns and sniper rifles by setting)

  // Hands the drum magazine to the model's hand IK.
  void Start() override;
  void Update() override;

  // One frame of the trigger with the view ray (origin, forward) the shot aims along.
  void UpdateTrigger(bool held, const engine::Vector3& viewOrigin, const engine::Vector3& viewForward);
  // One shot now: a cartridge, one projectile per pellet, the follow-up spread grows.
  void Shoot(const engine::Vector3& viewOrigin, const engine::Vector3& viewForward);
  // Seconds between shots, with the developer's fast shooting and the player's fire-rate bonus.
  float FireInterval() const;
  // The follow-up spread the next shot adds, faded since the last shot.
  float FollowupSpread() const;
  void ResetFirstShot();
  // The shot direction for one pellet: `aim` widened by a random point in the unit sphere × spread.
  static engine::Vector3 Spread(const engine::Vector3& aim, float spread);

  // Magazine size and reserve from the record, magazine filled.
  void InitAmmo();
  // Loaded and reserve from the record again; the player's reserve bonus multiplies the reserve.
  void FillAmmo();
  // The kill reward: the magazine filled to its size.
  void AddAmmo();
  // Starts the timed reload; refused with a full magazine, an empty reserve or one running.
  bool Reload();
  // Drops a running reload with nothing moved (switching away).
  void CancelReload();
  // The clip a reload from the current magazine plays; none without clips.
  const engine::AnimationClipPtr& ReloadClip() const;
  // Seconds that reload takes, from its clip, the record's speed and the player's reload bonus.
  float ReloadDuration() const;
  float reloadRemaining() const { return reloadLeft_; }

  // Melee and throwing (fp_weapon_melee.cpp). A melee weapon's fire is the light blow and its aim
  // the heavy one; a special weapon throws the grenade it holds loaded.
  engine::Ref<au> audio;                   // the weapon's sounds and shot effects
  engine::Ref<engine::ClipPlayer> clips;   // the model's clips (the hit pause freezes the current one)
  engine::Ref<engine::GameObject> hand;    // where a throw leaves (this object when none)
  engine::Prefab grenadePrefab;            // one new object per throw
  int markType = 0;                        // the cut a blow leaves on walls
  float lightBlowAngle = 35, heavyBlowAngle = -60;  // the cut's turn on the surface
  std::vector<engine::Prefab> killEffects;  // shown where a kill of this weapon falls
  // The extraction mode's inventory slot this weapon stands for (tab 0 the main, tab 1 the vice slot).
  engine::Ref<game::WeaponSlot> boundSlot;

  // The model's parts a skin of the look replaces: where a gun body and a magazine mount, and
  // the stock model's renderers.
  engine::Ref<engine::GameObject> bodyMount, magazineMount;
  std::vector<engine::Ref<engine::Renderer>> modelRenderers;
  // The model's drum magazine, which the right hand follows; none: a straight magazine.
  engine::Ref<engine::GameObject> drumMagazine;

  bool IsMelee() const;
  bool IsThrowing() const;
  // One frame of the fire and aim input for a melee or special weapon.
  void UpdateHands(bool fire, bool aim, const engine::Vector3& viewOrigin, const engine::Vector3& viewForward);
  // A blow from the view: each enemy receiver in the cone once, a cut on the wall the view meets.
  // Answers the receivers struck.
  int MeleeAttack(bool heavy, const engine::Vector3& viewOrigin, const engine::Vector3& viewForward);
  // Throws the loaded grenade along the view; the next is loaded from the reserve after the
  // fire interval. False with none loaded.
  bool Throw(const engine::Vector3& viewOrigin, const engine::Vector3& viewForward);
  // The blow's freeze of the current clip for `seconds` of real time, with the zoom punch.
  void HitPause(float seconds);
  // The main camera's short narrowing of a landed blow; at most once per kPunchSpacing.
  void PlayHitAnim();
  void CreateMeleeMark(const engine::Vector3& point, const engine::Vector3& normal, float angle,
                       engine::Transform* parent);
  bool hitPaused() const { return pauseEnd_ >= 0; }
  // The draw sound and clip of a weapon taken in hand.
  void PlayDraw();
  void PlayIdle();
  // The inspect clip (in `clips`); none: the weapon has no inspect and hides the inspect button.
  engine::AnimationClipPtr viewAnimationClip;
  // Plays the inspect clip, then idle; refused while reloading or aiming and without one.
  bool Inspect();
  // Plays a clip of the model; at its end runs `onEnd`, then the idle clip when asked. False
  // without such a clip.
  bool PlayAnimation(std::string_view clip, std::function<void()> onEnd, bool autoPlayIdle);

 private:
  void UpdateHandsClock();
  void PlayShotEffects();  // the fire sound, the muzzle flash and the fire clip
  void PlayClipThenIdle(const char* clip);
  double pauseEnd_ = -1;     // real time the hit pause ends; -1: none
  std::string pausedClip_;
  float pausedSpeed_ = 1;
  double lastPunch_ = -1e9;  // real time
  double loadAt_ = -1;       // when the next grenade is loaded; -1: none pending

 public:
  // Current statistics, aim and recoil (fp_weapon_stats.cpp).
  // The attachment system on this object, when the model has one; its current values win.
  engine::Ref<WeaponModificationSystem> modificationSystem;
  engine::Ref<ScopeController> scopeController;  // a fixed scope of a model without an attachment system
  engine::Ref<engine::Animator> animator;        // the arms' animator ("walkType" blends the aim pose)
  engine::Ref<engine::GameObject> model;         // the node the model kick moves; none: no model kick
  int shakePreset = 0;                           // the camera shake preset of every shot
  struct Stats {
    float damage = 10, followupMaxSpread = 0.5f, moveSpeed = 0.9f, recoilVertical = 0.5f, recoilHorizontal = 0.2f,
          reloadSpeed = 1, aimTransitionTime = 0.2f, zoomLevel = 1;
    int magazineSize = 30, magazineTotal = 90;
    const FP_WeaponRecoil* aimRecoil = nullptr;  // none: the record's own aim recoil
    engine::Vector3 aimOffsetPosition{0, -0.1f, 0.2f}, aimOffsetRotation{-2, 0, 0};
  };
  // The modification system's current values, or the definition's without one.
  Stats CurrentStats() const;
  // Takes the definition; the modification system on this object starts from its values.
  void SetWeaponData(std::shared_ptr<FP_WeaponData> data);
  ScopeController* Scope() const;
  // (Re)activates the weapon and starts its scope when the zoom-toggle setting is on.
  void Open();
  // Looking through a scope: the model would fill the view from the sights, so its renderers go
  // off and the magnified main view shows alone; hiding the lens brings back those that were on.
  void ShowFakeLens();
  void HideFakeLens();
  bool fakeLensShown() const { return fakeLensShown_; }
  // Marks aiming and blends the arms' aim pose to 1 or 0 in 0.5 s.
  void SetAim(bool aim);
  // The model kick still on the model: pitch and yaw in degrees, back in millimetres.
  engine::Vector3 modelKick() const { return kick_; }

 private:
  void Kick();
  void EaseKick(float dt);
  // The aim recoil of the current values while aimed, else the hip recoil; needs weaponData.
  const FP_WeaponRecoil& RecoilInUse(const Stats& st) const;
  engine::Vector3 kick_{0, 0, 0};
  engine::Vector3 modelRestPosition_{0, 0, 0};
  engine::Quaternion modelRestRotation_{1, 0, 0, 0};
  bool modelRestTaken_ = false;
  bool fakeLensShown_ = false;
  std::vector<engine::Ref<engine::Renderer>> hiddenForLens_;

 private:
  void FinishReload();
  void ReloadDone();
  bool ReadyToFire() const;
  float reloadLeft_ = 0;
  std::string reloadClip_;  // the reload clip playing; empty: none
  bool triggerWasHeld_ = false;
  double nextFireTime_ = 0;
  float followupAtLastShot_ = 0;
  double lastShotTime_ = -1e9;
};
