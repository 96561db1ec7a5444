// The damage receiver every fighter carries (the player, soldiers, zombies, range targets). A root
// receiver sits on the fighter's main object; part receivers on the body-part colliders forward
// their hits to it. `TakeDamage` is the entry of every hit: it applies the infection-mode rules
// and the part's multiplier; `RootTakeDamage` applies the match and team rules, the player's
// bonuses, shields, resistance and armour, lowers health and tells the owner. Death, scores and
// loot are the owner's business. The match and weapon-set sides come through damage_hooks.h.
//
//   receiver.owner = this;                         // the owner reaction (Player, AI, Zombie ...)
//   target.SetHitPoint(hit.point, shooterPos, 5);  // before the hit, when it has a position
//   target.TakeDamage(5, &weaponData, &attacker, &sourceObject);
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/components.h"
#include "inventory/grid_item_data.h"
#include "match/session/game_mode.h"

class FP_WeaponData;
class IDamageable;
class RagdollController;

enum class DamageOwnerKind { None, RangeTarget, Player, Soldier, ExtractionSoldier, Zombie };

// The player's figures as the hit road reads them (its roguelike modifiers and chemical suits).
struct PlayerFigures {
  float Attack = 0, CritChance = 0, BurningDamage = 0, DamageResistance = 0;
  bool isSecondKill = false;
  int SplitBulletCount = 0;
  int bulletproofVest = 0;  // chemical suits
  bool over = false;
};

// What a receiver's owner offers. Defaults answer none.
class IDamageOwner {
 public:
  virtual ~IDamageOwner() = default;
  // The reaction to a hit: the remaining health, the damage after the attacker's bonuses and
  // before any reduction, and whether it counted as a head hit.
  virtual void TakeDamage(const FP_WeaponData* weapon, float remainingHealth, IDamageable* enemy,
                          engine::GameObject* source, float damage, bool isHead) = 0;
  virtual DamageOwnerKind Kind() const { return DamageOwnerKind::None; }
  // While true every hit is ignored (the player's observer view).
  virtual bool RefusesHits() const { return false; }
  virtual void Stun(float /*duration*/) {}
  bool IsLocalPlayer() const { return Kind() == DamageOwnerKind::Player; }

  // The player.
  virtual std::optional<PlayerFigures> Figures() const { return std::nullopt; }
  virtual void UseBulletproofVest() {}
  virtual void UpdateHpUi() {}
  virtual void BeAttackedSlowDown(float /*weight*/) {}
  virtual void ExplosionShake(const engine::Vector3& /*from*/) {}
  // A zombie: the fraction its active shield skill takes off, and the push of a blast.
  virtual float ShieldFraction() const { return 0; }
  virtual void Knockback(float /*force*/, const engine::Vector3& /*from*/) {}
  // A range target: the health to show.
  virtual void Hit(float /*health*/) {}
};

class IDamageable : public engine::Component {
 public:
  enum class Team { Red = 0, Blue = 1, Neutral = 2, None = 3 };
  enum class bodyPart { 头 = 0, 身体 = 1, 大腿 = 2, 四肢 = 3 };
  using ArmorData = game::GridItemData::ArmorData;
  using BulletData = game::GridItemData::BulletData;

  static constexpr float kDebugKillDamage = 20000;
  static constexpr float kInstantKillDamage = 10000;
  static constexpr float kPlayerBurnSeconds = 3;

  bool debug = false;  // a hit is computed and shown, health kept
  std::optional<ArmorData> armorData, vestData;  // helmet and vest
  engine::Ref<engine::GameObject> HeadTransform;  // the head node's object
  Team team = Team::Blue;
  int teamIndex = 0;
  std::string id;  // the fighter's statistics record is found by it
  float health = 100;
  float maxHealth = 100;
  bool needUpdate = false;      // regeneration runs while set
  bool toolInvincible = false;  // the developer tool: every hit ignored
  bool invincible = false;      // hits are recorded but lower nothing
  bool isHero = false, isDemon = false, isWatched = false;
  int bioLevel = 0;
  int bioType = 0;
  bool isBioInfected = false;
  bodyPart part = bodyPart::头;
  float damageMultiplier = 1;
  float healAmount = 10, healDelay = 5;
  bool isHealing = false;
  bool shield = false;  // the player's own shield in the infection mode
  float damageReductionPercent = 0;
  float decelerationWeight = 1;

  // Burning.
  bool isBurning = false;
  float burningTime = 0, burningDamage = 0, burningTickInterval = 0.5f;
  double lastBurningTickTime = 0, burningStartTime = 0;
  engine::Ref<engine::GameObject> combustionFx;  // the flame, made at the first burn
  const FP_WeaponData* _weapon = nullptr;
  engine::Ref<IDamageable> _target;
  engine::Ref<engine::GameObject> _source;
  // The player's stun stars, shown until the last stun ends.
  engine::Ref<engine::GameObject> stunnedCirclingStarsFx;
  // The flash and the thermal look: every renderer below the receiver (the player's and a
  // zombie's keep the list they are given), and the colours of those whose material has "_Color".
  std::vector<engine::Ref<engine::Renderer>> renderers;
  std::vector<engine::Color> originalColors;
  bool thermalEnabled = false;

  // A body part forwards to its root receiver; empty on the root itself.
  engine::Ref<IDamageable> root;
  IDamageOwner* owner = nullptr;  // set by the owner component, cleared when it goes
  engine::Ref<RagdollController> ragdollController;

  // The last hit.
  engine::Ref<IDamageable> enemy;
  const FP_WeaponData* weapon = nullptr;
  engine::Ref<engine::GameObject> source;
  bool isHead = false;
  double lastDamageTime = -1;
  float lastActualDamage = 0;
  engine::Ref<IDamageable> lastHitPart;  // on the root: the part the last hit landed on
  std::optional<BulletData> lastBulletData;  // the record of the last armour check

  // An attacker's enemy: the target's root is of another team, or the attacker is Neutral.
  static bool IsEnemy(const IDamageable& attacker, IDamageable& target) {
    const IDamageable& t = target.Root();
    return attacker.team == Team::Neutral || attacker.team != t.team;
  }
  // The receiver a hit collider belongs to, if any.
  static IDamageable* Of(const engine::Collider* c);
  IDamageable& Root() { return root.get() ? *root.get() : *this; }
  const IDamageable& Root() const { return root.get() ? *root.get() : *this; }
  bool IsPlayers() const { return owner && owner->IsLocalPlayer(); }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnEnable() override;
  void OnDestroy() override;

  // The entry of every hit. `attacker` is the attacker's root receiver (may be none). False when
  // refused before the root (owner dead, or the infection mode's melee-only rule).
  bool TakeDamage(float damage, const FP_WeaponData* weaponData, IDamageable* attacker, engine::GameObject* sourceObject,
                  bool head = false, const BulletData* bulletData = nullptr);
  // A hit of this receiver as a whole. type 0 a blow, 1 a burning tick; `partNode` carries the
  // damage number.
  void RootTakeDamage(int type, const FP_WeaponData* weaponData, engine::Transform* partNode, IDamageable* attacker,
                      engine::GameObject* sourceObject, bool head, const BulletData* bulletData, float damage,
                      bodyPart hitArea);
  // Lets the armour of the area absorb part of the damage; answers the rest.
  float ConsumeArmor(float damage, const BulletData* bulletData, bodyPart hitArea);
  void ApplySpecificDamageResponse(float damage);
  // A kill of 20000, credited to the player's weapon in hand when there is one.
  void Die();

  // Burning: `perTick` every `burningTickInterval` for `duration`, credited to the attacker. A
  // running burn is replaced; a burn by oneself is ignored.
  void StartBurning(float perTick, float duration, const FP_WeaponData* weaponData, IDamageable* attacker,
                    engine::GameObject* sourceObject);
  void StopBurning();
  // Health back after `healDelay` without hits (run each frame while `needUpdate`).
  void ProcessHealthRegeneration();

  void SetHitPoint(const engine::Vector3& hitPoint, const engine::Vector3& enemyPosition, float impactForce);
  void Stun(float duration);
  void StunEnd();
  // The orange spawn flash, restored 1.5 s later; heroes and the player keep their colours.
  void StartFlash();
  int flashCount() const { return flashCount_; }
  void SetAllMaterialsColor(const engine::Color& color);
  void CacheOriginalColors();
  void RestoreOriginalColors();
  // Follows the thermal view: enemies glow while it is open.
  void SelectThermal();
  void ToggleThermalEmission(bool enable);
  // The ragdoll push of a soldier's hit part, along the shot (a part receiver only).
  void ApplyImpactForce();
  // The same for the player's ragdoll; on the root it pushes through the part hit last.
  void ApplyImpactForcePlayer();

  // Health.
  void Heal(float amount);
  void RestoreFullHealth();
  void SetMaxHealthAndHeal(float newMaxHealth);
  void UpdateAllHealthUIs();

  // Armour.
  static ArmorData& CreateOrUpdateArmorData(std::optional<ArmorData>& data, int level, float maxValue);
  static void RestoreArmor(std::optional<ArmorData>& data);
  void SetHelmetArmor(int level, float maxValue) { CreateOrUpdateArmorData(armorData, level, maxValue); }
  void SetVestArmor(int level, float maxValue) { CreateOrUpdateArmorData(vestData, level, maxValue); }
  void RestoreArmorDurability();

  // Infection level: one level up, the maximum health of the new level (health kept).
  void InfectEnemy(IDamageable* infected);
  // Enemy health bar (the wave modes only).
  void ShowHealthBarOnDamage(const engine::Vector3& worldPosition);
  void HideHealthBarOnDeath();
  void UpdateHealthBar();

  // Positions and identity.
  engine::Vector3 GetPosition() const;
  engine::Vector3 GetHeadPosition() const;
  engine::Vector3 GetHeadPosition2() const;
  engine::Vector3 GetHealthBarPosition() const;
  const std::string& GetId() const { return id; }
  // Takes the first descendant named "Head", inactive ones included.
  void addHead();

 private:
  engine::Vector3 hitPoint_{0, 0, 0}, enemyPosition_{0, 0, 0};
  float impactForce_ = 0;
  int flashCount_ = 0;
  void ProcessBurningDamage();
  void PushRagdoll();
  void ShowCombustionFx(bool show);
};
