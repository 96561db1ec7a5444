// The player's weapon set, one per scene. The least version holds the four tabs filled from the
// equipped weapon names, the weapon in hand and the scope magnification the look reads, and
// consumes the player's fire, aim, reload and lean requests in its per-frame step (so the control
// lock stops them). Switching, firing and the lean rules of long-press peeking and auto-aim come
// with the weapon in hand.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "economy/fp_weapon_data.h"
#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/core/prefab.h"
#include "engine/core/event.h"
#include "engine/core/routine.h"
#include "engine/render/components.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "match/game.h"
#include "player/fp_input.h"
#include "weapons/fp_weapon.h"

class FP_Input;
class FP_CameraLook;

class FP_WeaponController : public engine::Component {
 public:
  static inline FP_WeaponController* instance = nullptr;

  // Tabs: 0 primary, 1 secondary, 2 special or throwable, 3 melee; the stored names that fill them.
  static constexpr int kTabCount = 4;
  static constexpr std::array<const char*, kTabCount> kTabKeys = {"MainWeaponName", "SubWeaponName",
                                                                  "ThirdWeaponName", "MeleeWeaponName"};
  // What a fresh installation carries (the refund gives exactly these two guns and the knife).
  static constexpr std::array<const char*, kTabCount> kTabDefaults = {"M3A1冲锋枪", "M1911", "", "军用匕首"};
  // The first filled tab of this order is in hand at set-up.
  static constexpr std::array<int, kTabCount> kInitialOrder = {0, 1, 3, 2};
  struct WeaponTab {
    std::string weaponName;  // empty: no weapon in this tab
    engine::Ref<FP_Weapon> weapon;
    // The tab's place on the weapon bar; missing widgets are skipped.
    engine::Ref<engine::RawImage> weaponIcon;
    engine::Ref<engine::Text> ammoText, totalAmmoText;
    engine::Ref<engine::GameObject> selectIndicator;

    // Magazine and reserve counts; the magazine red when nearly empty, the reserve red for a
    // weapon without a magazine.
    void UpdateUI(const FP_Weapon* weapon, const FP_WeaponData* weaponData);
    void ShowUI();
    void HideUI();
    // Unselected icons stay at 0.3 opacity whatever alpha is asked.
    void SetSelected(bool selected, float alpha = 1);
    // Empty again; the widgets stay (the HUD owns them).
    void Clear() {
      weaponName.clear();
      weapon = {};
    }
  };
  std::array<WeaponTab, kTabCount> weaponTabs;
  int currentTabIndex = 0;
  std::string currentWeaponName;
  std::vector<engine::Ref<FP_Weapon>> weapons;  // the instantiated weapons, in tab order
  // Raised with each weapon instance the set makes, before it is first shown.
  engine::Event<FP_Weapon&> onWeaponMade;
  ::weapons weaponsData;  // the authored list; loaded from assets when left empty

  engine::Ref<FP_Weapon> currentWeapon;
  // Set by the HUD: shotguns and sniper rifles fire on the release.
  bool autoFireToggle = false, sniperToggle = false;
  float switchTime = 0.5f;  // seconds a switch locks further switches and the fire, aim and reload input
  bool isSwitching = false;
  float aimDof = 1;  // the scope magnification while aiming
  bool isFiring = false;

  // Developer switches of the hit road: "慢速子弹" sets the bullet time factor to 0.01, "子弹穿墙"
  // lets bullets through walls.
  float bulletSpeed = 1;
  bool bulletThroughWall = false;
  // "无限子弹" keeps the magazine, "快速射击" fires every 0.01 s, "无后坐力" kicks nothing. All off
  // in every match, never stored.
  bool infiniteAmmo = false, fastShoot = false, noRecoil = false;
  bool infinitePower = false;  // "无限剑气": the sword skill never runs out (its reader comes with the heroes)
  // The effects a bullet uses where its own are empty.
  engine::Prefab hitRole, hitHeadEffect, hitArmorEffect, impactEffect;
  engine::Ref<FP_Input> input;
  engine::Ref<FP_CameraLook> cameraLook;

  // Aiming (fp_weapon_aim.cpp).
  enum class AimState { None = 0, AimingIn = 1, AimingOut = 2, Aimed = 3 };
  AimState currentAimState = AimState::None;
  float currentAimProgress = 0;  // 0 hip .. 1 aimed
  bool isAiming = false;
  bool isAnimationInterrupted = false;
  engine::Tween aimPositionTween;
  // Set by the HUD: aiming held rather than toggled (mouse; the touch button toggles itself),
  // leaning held rather than toggled (stored; the lean keys are held), a gun's fire also aims.
  bool longPress = false, peekLongPress = false;
  static inline bool IsAutoFire = false;
  engine::Ref<engine::Camera> mainCamera;   // the main camera when not set
  engine::Ref<engine::Camera> scopeCamera;  // draws the scope lens while the zoom toggle is on
  engine::Ref<engine::GameObject> crossHair, aimBtn, viewButton, aimTransform;
  engine::Vector3 defaultRotation{0, 0, 0};  // the aim node's hip rotation (Euler degrees)
  // The aim node's hip position for a definition without a custom one (`isCustomDefaultOffsetPosition`).
  engine::Vector3 defaultPosition{0, 0, 0};
  engine::Vector3 HipPosition(const FP_WeaponData* d) const {
    return d && d->isCustomDefaultOffsetPosition ? d->defaultOffsetPosition : defaultPosition;
  }

  void StartAimAnimation();
  void StopAimAnimation();
  void StopAiming() { StopAimAnimation(); }
  // The normal crosshair (hidden while aiming unless kept) and the aim-only gyroscope.
  void UpdateAimState(bool aiming);
  void KillExistingTweens();
  // The field of view the weapon aims at, from its zoom level, its scope and the custom zoom.
  float AimFov(const FP_Weapon& weapon) const;
  // The crosshair's zoom toggle; the scope camera runs exactly when it is on and the weapon has a scope.
  void SetZoomToggle(bool on);

  void Awake() override;
  void Start() override;
  void OnEnable() override { viewPresses_ = ViewPresses(); }  // presses while locked are not kept
  void OnDestroy() override;
  void Update() override;

  // Fills the tabs from the stored names and makes one weapon per filled tab under this object;
  // the first filled tab is in hand. Names the list does not know leave their tab empty.
  void InitializeWeapons();
  // Makes the weapons the tab names call for (a name that yields none empties its tab) and takes
  // the first filled tab of kInitialOrder as current.
  void SetInitialWeapon();
  // Ignored out of range, for the current tab or during a switch unless forced; an empty tab only logs.
  void SwitchToTab(int tabIndex, bool force = false);
  // Re-derives the weapon in hand's release-to-fire mode from its category and the two toggles.
  void UpdateAuto();
  // Tab 0 (force as given) and tab 1; nothing in a knife-only match or while the layout is edited.
  void Tab1(bool force = false);
  void Tab2();
  // Puts the named weapon into the tab of its type (destroying the tab's weapon; the one in hand
  // leaves aim first and leaves no weapon in hand); does not switch. False with a logged reason.
  bool ReplaceCurrentWeapon(const std::string& weaponName, bool fillAmmo, const std::vector<std::string>* attachments);
  // The first definition of that name; none (with a warning) for an empty or unknown name.
  std::shared_ptr<FP_WeaponData> GetWeaponData(std::string_view weaponName) const;
  // The tab a weapon type goes to: 0 primary, 1 secondary, 3 melee, 2 special; -1 for none.
  static int TabOfType(WeaponType type);
  // The instantiated weapon of that name, or none.
  FP_Weapon* GetWeaponDatas(std::string_view weaponName) const;
  // That weapon, else a new one from its definition's template under weaponHolder; none (with a
  // warning) for an empty or unknown name or a definition without a usable template.
  FP_Weapon* GetOrInstantiateWeapon(const std::string& weaponName, int tabIndex);
  // A new hidden weapon of the definition, listed in `weapons`, its ammunition initialised.
  FP_Weapon* InstantiateWeapon(const std::shared_ptr<FP_WeaponData>& data);
  engine::Ref<engine::GameObject> weaponHolder;  // weapons are made under it (this object when none)
  // In the extraction mode with the inventory hub: binds the weapon to the slot of its tab (0 the
  // main, 1 the vice weapon slot); weapons of other tabs are never bound.
  void BindToSlot(FP_Weapon& weapon, int tabIndex) const;
  // Extraction mode with the hub (else nothing): the weapon's magazine goes back to its bound
  // slot's item and the reserve it spent is taken from the backpack's matching ammunition.
  void UpdateInventoryAmmo(FP_Weapon& weapon);
  // Extraction mode with the hub (else nothing): magazine from the slot's item (slotTab 0 the main,
  // 1 the vice slot, otherwise the bound one), reserve from the backpack's matching ammunition.
  void SyncWeaponAmmo(FP_Weapon& weapon, int slotTab);
  // Every tab weapon's counts read again (tabs 0 and 1 from their slots) and the tabs redrawn.
  void RefreshAllWeaponAmmo();
  // Puts the weapon in hand away (an infected player's hands), then runs `done` when given.
  void UnEquipZombieWeaponWithCallback(const std::function<void()>& done);
  // The callback a throw-down hands out: it does nothing.
  static std::function<void()> OnThrowDown();
  // Shots per instantiated weapon, for the match's bullet-counting conditions.
  std::vector<Game::WeaponShots> CollectShots() const;

  // Hit feedback (fp_weapon_feedback.cpp): the HUD's hit marker (states "hit" and "kill"), the
  // sounds a little after the hit, and the weapon in hand's kill effects from a pool.
  static constexpr float kHitSoundDelay = 0.15f, kArmorSoundDelay = 0.1f, kHeadshotSoundDelay = 0.05f;
  static constexpr float kKillEffectSeconds = 1;
  static constexpr size_t kKillEffectsKept = 10;  // per template; more are destroyed on return
  static inline engine::Ref<engine::Animator> hitAnimator;
  engine::Ref<engine::AudioSource> feedbackSource;  // this object's own when none
  engine::AudioClipPtr hitSound, armorSound, headshotSound, killSound;
  void Hit();
  void PlayArmorSound();
  void PlayHeadshotSound();
  // A kill by the player: counted, the marker's "kill", the kill sound and the kill effects at the node.
  void Kill(engine::Transform* node);
  void PlayerKillSound();
  size_t pooledKillEffects(const engine::Prefab& effect) const;

 private:
  void InstallHitHooks();
  void LoadWeaponsData();  // the shipped table with its templates when none was given
  engine::Camera* MainCamera() const;
  const FP_CameraLook* Look() const;  // cameraLook, else the scene's
  float DefaultFov() const;
  void LeaveAim();  // at once, for a switch or a weapon that goes
  // The new weapon's tab display, the move speed it allows, the aim and inspect buttons, the aim node.
  void ShowWeaponInHand(FP_Weapon& weapon);
  void ShowWeaponButtons(const FP_Weapon& weapon);  // the aim and inspect buttons it allows
  // A replaced weapon with an attachment system tries the given attachments on 0.4 s later, or
  // its default set 0.1 s later.
  void TryOnAttachments(FP_Weapon& weapon, const std::vector<std::string>* attachments);
  // Filled tabs show their display with their counts, empty ones hide it.
  void ShowTabs();
  // The tab of the weapon in hand shows its counts again when they changed.
  void RefreshAmmoDisplay();
  int shownAmmo_ = -1, shownTotal_ = -1;
  void TweenAim(bool in, float duration);
  void AimInput(const FP_Input::Frame& f, bool touch);
  void SlotKeys();
  float aimStartProgress_ = 0, aimBlend_ = 0;
  engine::Tween aimFovTween_;
  bool aimInputWas_ = false, fireInputWas_ = false, aimFromFire_ = false, aimFromLean_ = false;
  int leanWas_ = 0;
  void SwitchWeapon(const std::string& weaponName);
  double switchEnd_ = -1;
  int ViewPresses() const;  // the inspect button's presses so far
  int viewPresses_ = 0;
  void PlayFeedback(const engine::AudioClipPtr& clip);
  void PlayHitSoundNow() { PlayFeedback(hitSound); }
  void PlayArmorSoundNow() { PlayFeedback(armorSound); }
  void PlayHeadshotSoundNow() { PlayFeedback(headshotSound); }
  engine::Routine DelayedSyncAmmoAfterInit();  // the hub's slots are read one frame after set-up
  engine::Routine ReturnKillEffectAfterDelay(engine::Ref<engine::GameObject> effect, float delay);
  void ReturnKillEffectToPool(engine::GameObject& effect);
  std::map<const engine::Prefab*, std::deque<engine::Ref<engine::GameObject>>> killEffectPool_;
  std::map<const engine::GameObject*, const engine::Prefab*> killEffectTemplate_;
  std::map<const engine::GameObject*, engine::RoutineHandle> killEffectRoutines_;
};
