// The local player's fighter: its damage receiver's owner (hits, death, revive), the match score,
// the chemical suit and medical kits on the HUD, the roguelike modifiers the skills write, the aim
// check of world containers and the trigger contacts ("tool", "Over").
//
// The object is named "Player": soldiers, zombies and the damage numbers recognise the player by
// that name. Player::instance and Player::damageableStatic are cleared when it is destroyed.
//
// Sections: statics and modifiers; HUD references; hits and death; revive; score and HUD.
#pragma once

#include <memory>
#include <string>

#include "economy/role_data.h"
#include "engine/audio/audio.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/render/components.h"
#include "engine/ui/text.h"
#include "player/player_settings.h"
#include "weapons/damage/idamageable.h"

namespace engine {
class Animator;
}
class containerItem;
class DamageScore;
class HealthBarManager;
class RagdollController;
class SimpleVoxelUI;
class shake;

class Player : public engine::Component, public IDamageOwner {
 public:
  static constexpr const char* kObjectName = "Player";
  static inline Player* instance = nullptr;
  static inline IDamageable* damageableStatic = nullptr;
  static inline int score = 0;      // the match score
  static inline int killCount = 0;
  static void ClearScores() { score = killCount = 0; }

  // Roguelike modifiers (fractions unless noted), read where they apply.
  float Attack = 0, CritChance = 0, BurningDamage = 0, DamageResistance = 0;
  float MaxHealth = 0, FireRate = 0, ReloadTime = 0, MoveSpeed = 0;
  float ExpMultiplier = 1, GoldMultiplier = 1, ReserveAmmo = 0;
  float HealAmount = 0;                 // health back per kill
  float BulletRecoveryProbability = 0;  // 0..1: a kill refills the current weapon
  int SplitBulletCount = 0;
  float defaultmaxHealth = 100;

  int respawnCount = player_settings::kStartRespawnCount;  // revives left
  int diamondNum = 0;
  bool isSecondKill = false;  // every hit the player deals does 10000
  int bulletproofVest = 0;    // chemical-suit charges
  int healthSize = 0;         // medical kits
  bool over = false;          // dead
  float pickupRange = player_settings::kPickupRange;
  std::shared_ptr<roleData> currentRole;

  engine::Ref<IDamageable> damageable;
  engine::Ref<DamageScore> damageScore;
  engine::Ref<RagdollController> ragdollController;
  engine::Ref<shake> cameraShake;
  engine::Ref<HealthBarManager> healthBarManager;
  engine::Ref<engine::Camera> fpsCamera;
  engine::Ref<engine::Animator> headAnimator;  // the kill banner plays "idles"

  // HUD objects.
  engine::Ref<engine::GameObject> diyButton, storePlan, health, nearAmmoSupplyUi;
  engine::Ref<engine::Text> scoreText, scoreAddText, vestText, healthSizeText;
  engine::Ref<engine::Text> flightCaption;  // the editor's flight button label
  engine::Ref<engine::GameObject> headShotBadge, lowHealthOverlay, revivePanel;
  engine::Ref<engine::GameObject> vestIcon;
  engine::Ref<engine::AudioSource> audioSource;
  engine::AudioClipPtr pickupSound, vestSound;

  engine::Event<> OnRespawn;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnTriggerEnter(engine::Collider& other) override;

  // The receiver's owner reaction, with the remaining health.
  void TakeDamage(const FP_WeaponData* weapon, float remainingHealth, IDamageable* enemy, engine::GameObject* source,
                  float damage, bool isHead) override;
  DamageOwnerKind Kind() const override { return DamageOwnerKind::Player; }
  bool RefusesHits() const override;
  void Stun(float duration) override;
  std::optional<PlayerFigures> Figures() const override;
  void BeAttackedSlowDown(float weight) override;
  void ExplosionShake(const engine::Vector3& from) override;

  // Once per life.
  void Die();
  // Back alive at `position` with full health; nothing while alive.
  void Respawn(const engine::Vector3& position);
  // The revive panel's buttons: watch an ad for a revive, or decline.
  void AcceptRevive();
  void CancelRevive();
  // The verified ad reward of death number `death`: revives once per death.
  void ReviveReward(int death);
  int deathCount() const { return deathCount_; }

  void AddScore(int scores, bool isHeadShot);
  void AddScore2(int scores);
  void UpdateHpUi() override;
  void UpdateBulletproofVest();
  void UseBulletproofVest() override;
  void AddHealthSize(int size);
  void PlayPickupSound();

  // The aimed container (the last check's).
  containerItem* aimedContainer() const { return aimedContainer_.get(); }
  const engine::Vector3& startPosition() const { return startPosition_; }

 private:
  void CheckContainer();
  void StartDeathRoad();
  void ListenForResurrection();
  void ResurrectAfterDeath();
  void ShowReviveAd();
  void FreeCursor();
  void PutBack();
  void SetText(const engine::Ref<engine::Text>& text, const std::string& value);

  engine::Ref<containerItem> aimedContainer_;
  engine::Vector3 startPosition_{0, 0, 0};
  int deathCount_ = 0;
  int overCount_ = 0;
  bool cursorFreed_ = false;  // a death screen freed the pointer
  engine::EventToken resurrectToken_;
};

// Hands the map editor the player's flight (the controller's observer mode and its speed): the
// editor sits below the player's room and reaches it only through these hooks.
void ConnectEditorFlight(SimpleVoxelUI& editor);
