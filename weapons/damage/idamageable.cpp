/*
 * Takes hits on a body and turns them into lost health, worn armour and reactions of the owner. A
 * part receiver scales the damage by its multiplier and hands it to its root, which holds the
 * health that counts, applies the refusals, bonuses and reductions in a fixed order, and then
 * tells the owner. Burning and regeneration run from the root's Update, and burn ticks go through
 * the same root step as direct hits, marked with type 1. Match rules, interface and effects are
 * reached through optional hooks, so a missing hook means that the step is skipped or a default is
 * used. Ragdoll pushes use the hit point stored on the part, which has to be set beforehand.
 */
#include "weapons/damage/idamageable.h"

#include <algorithm>
#include <cmath>

#include "ai/bodies/ragdoll_controller.h"
#include "economy/damage_score.h"
#include "economy/fp_weapon_data.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/prefab.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "inventory/inventory_controller.h"
#include "weapons/damage/damage_hooks.h"
#include "weapons/damage/damage_templates.h"

using engine::Log;

namespace {
constexpr float kImpactScale = 10;         // push = direction x impact force x this
constexpr float kShortestDirection = 1e-5f;
constexpr float kHeadMultiplier = 2;
constexpr float kInfectionHealAmount = 50;
constexpr float kDmzKnifeBlow = 58, kDmzHeavyKnifeBlow = 85;
constexpr float kArmourSoundShare = 0.05f;  // less than this of the damage passed: the armour took it
// Health changes up to this size do not refresh the displays that test for it.
constexpr float kDisplayedChange = 0.01f;
constexpr float kResistanceFloor = 10;      // resistance stops working at this health or less
constexpr const char* kPlayerObjectName = "Player";

// Without a hook there are no rules, and InMode then answers false for every mode.
std::optional<DamageMatchRules> Rules() {
  return damageMatchHooks.rules ? damageMatchHooks.rules() : std::nullopt;
}

bool InMode(const std::optional<DamageMatchRules>& rules, MatchGameMode mode) { return rules && rules->gameMode == mode; }

bool IsMelee(const FP_WeaponData* weapon) { return weapon && weapon->weaponType == WeaponType::Melee; }

// DMZ counts armour in any case; freeCam does so only when the range hook says yes.
bool ArmourCounts(const std::optional<DamageMatchRules>& rules) {
  return InMode(rules, MatchGameMode::DMZ) ||
         (InMode(rules, MatchGameMode::freeCam) && damageMatchHooks.rangeArmour && damageMatchHooks.rangeArmour());
}

// The attacker's figures when it is the player.
std::optional<PlayerFigures> PlayerAttacker(const IDamageable* attacker) {
  if (!attacker) return std::nullopt;
  // Goes to the root first, since the attacker may be given as a body part. The owner is used
  // without a null check after IsPlayers, here and elsewhere, so IsPlayers may only be true with
  // an owner set.
  const IDamageable& r = attacker->Root();
  return r.IsPlayers() ? r.owner->Figures() : std::nullopt;
}

float RoundHalfToEven(float v) { return std::nearbyint(v); }  // the default rounding mode rounds halves to even
}  // namespace

IDamageable* IDamageable::Of(const engine::Collider* c) { return c ? c->GetComponent<IDamageable>() : nullptr; }

// Runs once on waking and overwrites whatever multiplier the head part had. HeadTransform
// therefore has to be set while the object is still inactive; a head assigned later keeps its own
// value.
void IDamageable::Awake() {
  if (auto* head = HeadTransform.get())
    if (auto* part = head->GetComponent<IDamageable>()) part->damageMultiplier = kHeadMultiplier;
}

void IDamageable::Start() {
  const auto rules = Rules();
  if (InMode(rules, MatchGameMode::Biohazard)) healAmount = kInfectionHealAmount;
  // Decides only for the player whether health comes back over time; other receivers keep the
  // `needUpdate` they were given.
  if (IsPlayers())
    needUpdate = !(InMode(rules, MatchGameMode::Zombie) || InMode(rules, MatchGameMode::freeCam) ||
                   InMode(rules, MatchGameMode::Roguelike));
  // Owners are wired after the component is added, so the colours are taken here.
  const DamageOwnerKind kind = owner ? owner->Kind() : DamageOwnerKind::None;
  // Players and zombies keep the renderer list they came with; for all others it is collected
  // anew, inactive children included.
  if (kind != DamageOwnerKind::Player && kind != DamageOwnerKind::Zombie) {
    renderers.clear();
    for (auto* r : gameObject().GetComponentsInChildren<engine::Renderer>(true)) renderers.push_back(*r);
  }
  // Has to come before StartFlash, otherwise the flash colour would be stored as the original and
  // stay on the body.
  CacheOriginalColors();
  if (kind == DamageOwnerKind::Player || kind == DamageOwnerKind::Soldier || kind == DamageOwnerKind::ExtractionSoldier)
    StartFlash();
  SelectThermal();
}

void IDamageable::Update() {
  // Parts do nothing per frame. A burn or a regeneration therefore only advances on a receiver
  // without a root.
  if (root.get()) return;
  ProcessBurningDamage();
  if (needUpdate) ProcessHealthRegeneration();
}

void IDamageable::OnEnable() { ShowCombustionFx(false); }

// Drops pending timers, such as the end of a flash or a stun, before the object goes.
void IDamageable::OnDestroy() { CancelInvoke(); }

// ---------------------------------------------------------------------------------------------
// Burning and regeneration

void IDamageable::StartBurning(float perTick, float duration, const FP_WeaponData* weaponData, IDamageable* attacker,
                               engine::GameObject* sourceObject) {
  if (attacker == this) return;
  // A new burn replaces the running one; damage and time do not add up.
  if (isBurning) StopBurning();
  isBurning = true;
  burningDamage = perTick;
  burningTime = duration;
  _weapon = weaponData;
  _target = attacker;
  _source = sourceObject;
  // Both clocks start now, so the first tick comes one interval later, not at once.
  burningStartTime = lastBurningTickTime = engine::Time::timeAsDouble();
  ShowCombustionFx(true);
}

void IDamageable::ProcessBurningDamage() {
  if (!isBurning) return;
  const double now = engine::Time::timeAsDouble();
  // The end is tested before the tick, so a tick due at the very end is not dealt. With an
  // interval of 1 and a duration of 3, ticks fall at about 1 and 2, but not at 3.
  if (health <= 0 || now - burningStartTime >= burningTime) {
    StopBurning();
    return;
  }
  if (now - lastBurningTickTime < burningTickInterval) return;
  IDamageable* attacker = _target.get();
  // Type 1 leaves out armour and the attacker's bonuses. It also keeps a tick from lighting the
  // burn again.
  RootTakeDamage(1, _weapon, &transform(), attacker, _source.get(), damageMultiplier > 1, nullptr, burningDamage,
                 bodyPart::身体);
  // Only a burn the player lit marks a hit on the player's sight.
  if (attacker && attacker->Root().IsPlayers() && weaponSetHooks.hit) weaponSetHooks.hit();
  lastBurningTickTime = now;
}

void IDamageable::StopBurning() {
  isBurning = false;
  burningDamage = burningTime = 0;
  lastBurningTickTime = burningStartTime = 0;
  _weapon = nullptr;
  _target = nullptr;
  _source = nullptr;
  ShowCombustionFx(false);
}

void IDamageable::ShowCombustionFx(bool show) {
  if (!combustionFx.get()) {
    if (!show) return;  // every receiver hides it on enable: make it only for a first burn
    const engine::Prefab* prefab = engine::Prefabs::Find(kCombustionFxName);
    if (!prefab) return;
    engine::GameObject& made = engine::Instantiate(*prefab, &transform());
    // A prefab without a particle system is of no use here. The copy is removed and `combustionFx`
    // stays empty, so the code below can rely on finding a flame.
    if (!made.GetComponentInChildren<engine::ParticleSystem>(true)) {
      gameObject().scene().Destroy(made);
      return;
    }
    combustionFx = made;
  }
  engine::GameObject* fx = combustionFx.get();
  auto* flame = fx->GetComponentInChildren<engine::ParticleSystem>(true);
  if (show) {
    if (!fx->activeSelf()) fx->SetActive(true);
    flame->Play();
  } else {
    // Only the flame is stopped; the object stays active, and the next burn uses it again.
    flame->Stop();
  }
}

void IDamageable::ProcessHealthRegeneration() {
  const auto rules = Rules();
  if (InMode(rules, MatchGameMode::DMZ)) return;
  // The delay counts from the last hit that got past the refusals, so every new hit starts the
  // wait again.
  if (health >= maxHealth || engine::Time::timeAsDouble() - lastDamageTime < healDelay) return;
  if (IsPlayers()) {
    const auto figures = owner->Figures();
    if ((figures && figures->over) || (rules && rules->bioHumanKnifeActivated)) return;
  }
  isHealing = true;
  const float before = health;
  // `healAmount` is health per second: 50 with a frame of 0.02 s gives 1 point, cut off at the
  // maximum.
  health = std::min(maxHealth, health + healAmount * engine::Time::deltaTime());
  if (health >= maxHealth) isHealing = false;
  if (IsPlayers())
    owner->UpdateHpUi();
  else if (std::abs(health - before) > kDisplayedChange)
    UpdateHealthBar();
}

// Stored on this receiver only. PushRagdoll reads the values from the same object, so call this on
// the part that was hit and before the impact push.
void IDamageable::SetHitPoint(const engine::Vector3& hitPoint, const engine::Vector3& enemyPosition, float impactForce) {
  hitPoint_ = hitPoint;
  enemyPosition_ = enemyPosition;
  impactForce_ = impactForce;
}

// Entry for direct hits, on a part or on the root. False means that the target was already dead
// or, in Biohazard, that an uninfected target was hit by something other than melee. True only
// says that the hit was passed on; the root step may still refuse it.
bool IDamageable::TakeDamage(float damage, const FP_WeaponData* weaponData, IDamageable* attacker,
                             engine::GameObject* sourceObject, bool head, const BulletData* bulletData) {
  IDamageable& r = Root();
  if (r.health <= 0) return false;
  const auto rules = Rules();
  const bool infection = InMode(rules, MatchGameMode::Biohazard);
  // An infected target takes the extra share, unless a hero strikes it with a melee weapon. With a
  // share of 0.2, 100 becomes 120. `rules` is set here because `infection` can only be true with
  // rules.
  if (infection && r.isBioInfected && !(attacker && attacker->isHero && IsMelee(weaponData)))
    damage += damage * rules->humanAttackPowerAdd;
  if (infection && !r.isBioInfected && !IsMelee(weaponData)) return false;
  // Kept before the multiplier so that the knife test below can compare it with the weapon's own
  // damage.
  const float blow = damage;
  damage *= damageMultiplier;
  if (&r != this) {
    // A heavy knife blow passes more than the knife's damage; the part's multiplier has no say.
    if (InMode(rules, MatchGameMode::DMZ) && IsMelee(weaponData))
      damage = blow == weaponData->damage ? kDmzKnifeBlow : kDmzHeavyKnifeBlow;
    // Remembered on the root so that ApplyImpactForcePlayer can later push the bone that was hit.
    r.lastHitPart = this;
    // On a part the multiplier decides whether this is a head hit; the caller's `head` is used
    // only when the root itself is hit.
    const bool partHead = damageMultiplier > 1;
    const bodyPart area = part == bodyPart::身体 && partHead ? bodyPart::头 : part;
    // The damage is already scaled by the part. The root applies no multiplier of its own, so
    // nothing is counted twice.
    r.RootTakeDamage(0, weaponData, &transform(), attacker, sourceObject, partHead, bulletData, damage, area);
  } else {
    const bodyPart area = part == bodyPart::身体 && head ? bodyPart::头 : part;
    RootTakeDamage(0, weaponData, &transform(), attacker, sourceObject, head, bulletData, damage, area);
  }
  return true;
}

void IDamageable::RootTakeDamage(int type, const FP_WeaponData* weaponData, engine::Transform* partNode,
                                 IDamageable* attacker, engine::GameObject* sourceObject, bool head,
                                 const BulletData* bulletData, float damage, bodyPart hitArea) {
  const auto rules = Rules();
  // These refusals leave no trace: no stored attacker, no regeneration delay and no call to the
  // owner.
  if ((rules && rules->peaceMode) || health <= 0 || attacker == this || toolInvincible) return;
  const bool players = IsPlayers();
  const bool infection = InMode(rules, MatchGameMode::Biohazard);
  if (players) {
    // Asked before the vest, so a hit the owner refuses does not use one up.
    if (owner->RefusesHits()) return;
    if (infection) {
      const auto figures = owner->Figures();
      // One vest swallows one whole hit, whatever its damage.
      if (figures && figures->bulletproofVest >= 1) {
        owner->UseBulletproofVest();
        return;
      }
    }
  }
  // Team mates are spared in every mode except Dm and Biohazard. Without rules there is no team
  // check.
  if (rules && rules->gameMode != MatchGameMode::Dm && !infection && attacker && attacker->team == team) return;
  if (!infection && attacker && attacker->isBioInfected && isBioInfected) return;

  // Burn ticks get no attacker figures. Otherwise each tick would reach StartBurning below, reset
  // the clocks, and the fire would never run out.
  const auto attackerFigures = type != 1 ? PlayerAttacker(attacker) : std::nullopt;
  if (attackerFigures) {
    // The bonuses build on each other: 100 with an Attack of 0.2 becomes 120, and a head hit with
    // a CritChance of 0.5 makes it 180.
    if (attackerFigures->Attack > 0) damage += damage * attackerFigures->Attack;
    if (head && attackerFigures->CritChance > 0) damage += damage * attackerFigures->CritChance;
    if (attackerFigures->BurningDamage > 0)
      StartBurning(attackerFigures->BurningDamage, kPlayerBurnSeconds, weaponData, attacker, sourceObject);
  }
  // These four fields are what ApplySpecificDamageResponse hands to the owner, so they have to be
  // set before it is called.
  enemy = attacker;
  weapon = weaponData;
  source = sourceObject;
  isHead = head;

  // An invincible receiver loses neither health nor armour, but the hit still delays healing and
  // reaches the owner. `toolInvincible`, in contrast, ends the hit at the top.
  if (!invincible) {
    float reduced = damage;
    if (owner && owner->Kind() == DamageOwnerKind::Zombie) reduced = damage * (1 - owner->ShieldFraction());
    if (players && shield) reduced = damage * (1 - damageReductionPercent);
    if (players) {
      const auto own = owner->Figures();
      // Works on what the shield left: 100 with a shield of 0.5 and a resistance of 0.2 comes down
      // to 50 and then to 40.
      if (own && own->DamageResistance > 0 && health > kResistanceFloor) reduced *= 1 - own->DamageResistance;
    }
    // Comes after shield and resistance because it replaces their result.
    if (attackerFigures && attackerFigures->isSecondKill) reduced = kInstantKillDamage;
    float actual = reduced;
    if (type == 0 && ArmourCounts(rules)) {
      bodyPart area = hitArea;
      // A body hit flagged as a head hit has to wear the helmet, not the vest.
      if (hitArea == bodyPart::身体) area = head || damageMultiplier > 1 ? bodyPart::头 : bodyPart::身体;
      actual = ConsumeArmor(reduced, bulletData, area);
    }
    lastActualDamage = actual;
    if (head && attackerFigures && weaponSetHooks.present()) {
      // Compares what passed with what arrived. Armour one level above the bullet absorbs 0.9, so
      // 10 of 100 pass and the headshot sound plays. Two levels above it absorbs 0.97, only 3
      // pass, and the armour sound plays.
      const auto& sound = actual < reduced * kArmourSoundShare ? weaponSetHooks.playArmorSound : weaponSetHooks.playHeadshotSound;
      if (sound) sound();
    }
    // Limits the loss to the health that is left: 100 damage at 30 health takes 30, shows 30 and
    // leaves exactly 0.
    const float applied = std::clamp(actual, 0.0f, health);
    if (!debug) health -= applied;
    // The attacker is recognised by its object's name here, so renaming the player object would
    // silence damage numbers and score.
    if (attacker && attacker->gameObject().name() == kPlayerObjectName) {
      if (damageMatchHooks.damageNumber)
        damageMatchHooks.damageNumber(partNode ? partNode->position() : GetPosition(), applied);
      if (isBioInfected)
        if (auto* score = attacker->gameObject().GetComponent<DamageScore>()) score->AddDamage(applied);
    }
  }
  // Set even when no health was lost, so hits on an invincible receiver hold back regeneration
  // too.
  lastDamageTime = engine::Time::timeAsDouble();
  isHealing = false;

  if ((InMode(rules, MatchGameMode::Zombie) || InMode(rules, MatchGameMode::Roguelike)) && !players && !invincible) {
    if (health > 0)
      ShowHealthBarOnDamage(GetHealthBarPosition());
    else
      HideHealthBarOnDeath();
  }
  // The owner gets the damage with the attacker's bonuses but before shield, resistance and
  // armour; the health passed along already shows the real loss.
  ApplySpecificDamageResponse(damage);
  if (infection && players && team == Team::Red) owner->BeAttackedSlowDown(decelerationWeight);
}

// Answers the damage that gets through and wears down the armour covering the area. Lower limbs
// have no armour and pass everything.
float IDamageable::ConsumeArmor(float damage, const BulletData* bulletData, bodyPart hitArea) {
  if (damage <= 0) return damage;
  lastBulletData = bulletData ? std::optional<BulletData>(*bulletData) : std::nullopt;
  const bool vest = hitArea != bodyPart::头;
  // Points at the member itself, so that the wear is written back to it. Null means that no armour
  // covers the area; an empty optional means that none is worn.
  std::optional<ArmorData>* record = nullptr;
  if (hitArea == bodyPart::头) record = &armorData;
  else if (hitArea == bodyPart::身体) record = &vestData;
  else if (hitArea == bodyPart::大腿 && vestData && RoundHalfToEven(vestData->armorLevel) >= 3) record = &vestData;
  const bool playerHead = IsPlayers() && hitArea == bodyPart::头;
  if (playerHead) {
    const ArmorData* a = armorData ? &*armorData : nullptr;
    Log::Info(engine::Format("[ConsumeArmor] 玩家头部受击 - armorData为:{0}, 等级:{1}, 护甲值:{2}", a ? "存在" : "null",
                             a ? engine::ToText(a->armorLevel) : "N/A", a ? engine::ToText(a->armorValue) : "N/A"));
  }
  if (!record || !*record) return damage;
  ArmorData& armour = **record;
  // Armour worn down to zero stays on record but stops nothing until it is restored.
  if (armour.maxArmorValue <= 0 || armour.armorValue <= 0) {
    if (playerHead) Log::Warning("[ConsumeArmor] 玩家头部受击但无有效头盔保护，全额扣血！");
    return damage;
  }
  // Armour level minus bullet level; a hit without bullet data counts as level 1.
  const float diff = RoundHalfToEven(armour.armorLevel) - static_cast<float>(bulletData ? bulletData->level : 1);
  // At equal levels 0.75 is absorbed: of 40 damage, 30 stays in the armour and 10 passes. Three
  // levels below the bullet gives 0.75 - 0.45 = 0.3, which is also the least.
  const float absorbRatio = std::clamp(0.75f + 0.15f * diff, 0.3f, 0.97f);
  const float wearRatio = std::clamp(0.7f - 0.07f * diff, 0.2f, 0.7f);
  float absorbed = absorbRatio * damage;
  // Wear is a share of what was absorbed, not of the damage: 30 absorbed at equal levels costs 0.7
  // x 30 = 21 durability.
  float wear = wearRatio * absorbed;
  if (wear > armour.armorValue) {
    // Armour that is nearly used up absorbs only in proportion. With 7 left and 21 needed, a third
    // of the 30 is absorbed, so 10 stay, 30 of the 40 pass, and the armour ends at 0.
    absorbed *= armour.armorValue / wear;
    wear = armour.armorValue;
  }
  armour.armorValue = std::max(0.0f, armour.armorValue - wear);
  // The player's armour also lies in an inventory slot, which has to show the same wear; `vest`
  // tells the slots apart.
  if (IsPlayers())
    if (auto* hub = game::InventoryController::instance) hub->SyncArmorDataToSlot(vest, armour);
  return damage - absorbed;
}

void IDamageable::ApplySpecificDamageResponse(float damage) {
  if (owner) owner->TakeDamage(weapon, health, enemy.get(), source.get(), damage, isHead);
}

void IDamageable::Die() {
  IDamageable& r = Root();
  // With a weapon in hand and a player known, the kill is dealt as a hit by that player; otherwise
  // it has no attacker. Both ways go through RootTakeDamage, so its refusals still apply.
  const FP_WeaponData* inHand = weaponSetHooks.currentWeapon ? weaponSetHooks.currentWeapon() : nullptr;
  IDamageable* player = inHand && weaponSetHooks.player ? weaponSetHooks.player() : nullptr;
  if (player)
    r.RootTakeDamage(0, inHand, &player->transform(), player, &player->gameObject(), false, nullptr, kDebugKillDamage,
                     bodyPart::身体);
  else
    r.RootTakeDamage(0, nullptr, &r.transform(), nullptr, nullptr, false, nullptr, kDebugKillDamage, bodyPart::身体);
}

void IDamageable::Stun(float duration) {
  IDamageable& r = Root();
  if (!r.owner) return;
  const DamageOwnerKind kind = r.owner->Kind();
  if (kind != DamageOwnerKind::Soldier && kind != DamageOwnerKind::ExtractionSoldier && kind != DamageOwnerKind::Player)
    return;  // zombies and range targets shrug stuns off
  // The owner carries out the stun itself; the rest of this method only handles the player's
  // circling stars.
  r.owner->Stun(duration);
  if (!r.IsPlayers()) return;
  if (auto* stars = stunnedCirclingStarsFx.get()) stars->SetActive(true);
  // A later stun outlasts an earlier one: the stars go with the last.
  CancelInvoke(&IDamageable::StunEnd);
  Invoke(&IDamageable::StunEnd, duration);
}

void IDamageable::StunEnd() {
  if (auto* stars = stunnedCirclingStarsFx.get()) stars->SetActive(false);
}

namespace {
// The renderer's own material when it has the colour property.
engine::Material* Coloured(engine::Renderer* r) {
  // The list is tested first, so a renderer without materials is skipped before its own material
  // is asked for.
  if (!r || r->sharedMaterials().empty() || !r->sharedMaterial()) return nullptr;
  engine::Material* m = r->material().get();
  return m && m->HasProperty("_Color") ? m : nullptr;
}
constexpr engine::Color kFlashColor{1, 0.75f, 0, 1};
constexpr float kFlashSeconds = 1.5f;
}  // namespace

void IDamageable::StartFlash() {
  // Counts every request, including those that change no colour.
  ++flashCount_;
  if (isHero || IsPlayers()) return;  // the player keeps its colours
  if (renderers.empty()) {
    Log::Warning("No renderers assigned for flash effect!");
    return;
  }
  SetAllMaterialsColor(kFlashColor);
  // A flash during a flash starts the time again, so the colours return 1.5 s after the last one.
  CancelInvoke(&IDamageable::RestoreOriginalColors);
  Invoke(&IDamageable::RestoreOriginalColors, kFlashSeconds);
}

void IDamageable::SetAllMaterialsColor(const engine::Color& color) {
  for (auto& r : renderers)
    if (auto* m = Coloured(r.get())) m->SetColor("_Color", color);
}

// Stores one entry per renderer that has the colour, in list order. The renderer list must not
// change between this and RestoreOriginalColors, or colours land on the wrong renderer.
void IDamageable::CacheOriginalColors() {
  originalColors.clear();
  for (auto& r : renderers)
    if (auto* m = Coloured(r.get())) originalColors.push_back(m->GetColor("_Color"));
}

void IDamageable::RestoreOriginalColors() {
  if (IsPlayers()) return;
  // The cache skipped renderers without the colour: map by the same order.
  size_t i = 0;
  // The index moves only for coloured renderers. If the second of three has no colour, the cache
  // holds two entries and the third renderer takes entry 1.
  for (auto& r : renderers)
    if (auto* m = Coloured(r.get()); m && i < originalColors.size()) m->SetColor("_Color", originalColors[i++]);
}

void IDamageable::SelectThermal() {
  if (IsPlayers()) return;
  const bool open = damageMatchHooks.thermalOpen && damageMatchHooks.thermalOpen();
  // Acts only when the wanted state differs from the present one, so repeated calls neither touch
  // the materials nor write to the log.
  if (open && !thermalEnabled) {
    ToggleThermalEmission(true);
    Log::Info("启用热成像");
  } else if (!open && thermalEnabled) {
    ToggleThermalEmission(false);
    Log::Info("禁用热成像");
  }
}

void IDamageable::ToggleThermalEmission(bool enable) {
  thermalEnabled = enable;
  if (!damageMatchHooks.enableEmission) return;
  for (auto& r : renderers)
    if (auto* renderer = r.get(); renderer && !renderer->sharedMaterials().empty())
      for (auto& m : renderer->materials())
        if (m) damageMatchHooks.enableEmission(*m, enable);
}

void IDamageable::ApplyImpactForce() {
  const IDamageable& r = Root();
  // Only a part can push here, since the root's own name is no bone's name to aim at.
  if (&r == this || !r.owner) return;
  const DamageOwnerKind kind = r.owner->Kind();
  if (kind == DamageOwnerKind::Soldier || kind == DamageOwnerKind::ExtractionSoldier) PushRagdoll();
}

void IDamageable::ApplyImpactForcePlayer() {
  IDamageable& r = Root();
  if (&r == this) {  // the root pushes through the part that was hit last
    // The check against `this` prevents endless recursion, because a root that had itself as its
    // last part would call itself again.
    if (auto* p = lastHitPart.get(); p && p != this) p->ApplyImpactForcePlayer();
    return;
  }
  if (r.IsPlayers()) PushRagdoll();
}

void IDamageable::PushRagdoll() {
  engine::Vector3 dir = hitPoint_ - enemyPosition_;
  // Normalising a vector of no length would divide by zero; when hit point and attacker coincide,
  // the push becomes zero instead.
  dir = glm::length(dir) < kShortestDirection ? engine::Vector3(0) : glm::normalize(dir);
  // The part's own name selects the bone, so body parts and ragdoll bones have to be named alike.
  if (auto* ragdoll = Root().ragdollController.get()) ragdoll->ApplyForce(dir * impactForce_ * kImpactScale, name());
}

// ---------------------------------------------------------------------------------------------
// Health

void IDamageable::Heal(float amount) {
  // A negative amount is ignored, so healing cannot be used to take health away. The amount goes
  // to this receiver's own health, not to its root's.
  if (amount <= 0) return;
  const float before = health;
  health = std::min(health + amount, maxHealth);
  if (std::abs(health - before) > kDisplayedChange) UpdateAllHealthUIs();
  if (health >= maxHealth) isHealing = false;
  Log::Info(engine::Format("{0} 回复了 {1} 血量，当前血量: {2}/{3}", name(), amount, health, maxHealth));
}

void IDamageable::RestoreFullHealth() {
  isHealing = false;
  const float before = health;
  // There is no check for being alive: a receiver at zero health is filled up as well.
  health = maxHealth;
  if (std::abs(health - before) > kDisplayedChange) UpdateAllHealthUIs();
  Log::Info(engine::Format("{0} 血量已回复满血: {1}/{2}", name(), health, maxHealth));
}

void IDamageable::SetMaxHealthAndHeal(float newMaxHealth) {
  // At least 1, so a zero or negative maximum cannot leave a receiver that is dead at full health.
  maxHealth = std::max(1.0f, newMaxHealth);
  RestoreFullHealth();
  Log::Info(engine::Format("{0} 最大血量设置为: {1}，并回复满血", name(), maxHealth));
}

void IDamageable::UpdateAllHealthUIs() {
  if (IsPlayers()) {
    owner->UpdateHpUi();
    return;
  }
  UpdateHealthBar();
  // A range target is also told its new health, through the same Hit call, when it is healed.
  if (owner && owner->Kind() == DamageOwnerKind::RangeTarget) owner->Hit(health);
}

// ---------------------------------------------------------------------------------------------
// Armour

IDamageable::ArmorData& IDamageable::CreateOrUpdateArmorData(std::optional<ArmorData>& data, int level, float maxValue) {
  // An existing record is overwritten, worn durability included. The reference answered points
  // into `data` and holds only as long as that keeps its value.
  if (!data) data.emplace();
  const float v = std::max(0.0f, maxValue);
  data->armorValue = data->maxArmorValue = data->currentMaxArmorValue = v;
  // Levels below 2, zero and negative ones included, are stored as 1.
  data->armorLevel = level < 2 ? 1.0f : static_cast<float>(level);
  return *data;
}

void IDamageable::RestoreArmor(std::optional<ArmorData>& data) {
  if (!data) return;
  // Fills up to the current maximum, which may be lower than the original one: with 60 of once
  // 100, the armour comes back to 60. The original maximum is used only when no current one is
  // set.
  const float full = std::max(0.0f, data->currentMaxArmorValue > 0 ? data->currentMaxArmorValue : data->maxArmorValue);
  data->armorValue = full;
  if (data->currentMaxArmorValue <= 0) data->currentMaxArmorValue = full;
}

void IDamageable::RestoreArmorDurability() {
  RestoreArmor(armorData);
  RestoreArmor(vestData);
}

// ---------------------------------------------------------------------------------------------
// Infection level and enemy health bar

void IDamageable::InfectEnemy(IDamageable*) {
  const int levels = damageMatchHooks.bioLevelCount ? damageMatchHooks.bioLevelCount() : 0;
  // The last level is the count minus one: with 3 levels, the climb ends at 2. Without the hook
  // the count is 0 and nothing happens.
  if (bioLevel >= levels - 1) return;
  ++bioLevel;
  if (damageMatchHooks.setZombieLevel) damageMatchHooks.setZombieLevel(*this);
  // Asked after the level has gone up, so the hook sees the new level. Only the maximum changes
  // here; the present health stays as it is.
  if (damageMatchHooks.zombieHp) maxHealth = damageMatchHooks.zombieHp(*this);
  if (damageMatchHooks.upgradeFx) damageMatchHooks.upgradeFx(GetPosition());
  if (IsPlayers() && damageMatchHooks.tip) damageMatchHooks.tip("等级提升!");
}

void IDamageable::ShowHealthBarOnDamage(const engine::Vector3& worldPosition) {
  if (!damageMatchHooks.zombieModeShowHealthBar || !damageMatchHooks.zombieModeShowHealthBar()) return;
  if (health > 0 && damageMatchHooks.showHealthBar) damageMatchHooks.showHealthBar(*this, worldPosition);
}

void IDamageable::HideHealthBarOnDeath() {
  if (damageMatchHooks.hideHealthBar) damageMatchHooks.hideHealthBar(*this);
}

void IDamageable::UpdateHealthBar() {
  // A dead receiver's bar is not refreshed; taking it away is the job of HideHealthBarOnDeath.
  if (health > 0 && damageMatchHooks.updateHealthBar) damageMatchHooks.updateHealthBar(*this);
}

// ---------------------------------------------------------------------------------------------
// Positions

engine::Vector3 IDamageable::GetPosition() const { return transform().position(); }

engine::Vector3 IDamageable::GetHeadPosition() const {
  const auto* head = HeadTransform.get();
  // A point a little below the head: a head at 1.7 gives 1.1. Without a head the same offset is
  // taken from the receiver's own position.
  return (head ? head->transform().position() : GetPosition()) - engine::Vector3(0, 0.6f, 0);
}

engine::Vector3 IDamageable::GetHeadPosition2() const {
  const auto* head = HeadTransform.get();
  return (head ? head->transform().position() : GetPosition()) - engine::Vector3(0, 0.62f, 0);
}

engine::Vector3 IDamageable::GetHealthBarPosition() const {
  if (const auto* head = HeadTransform.get()) return head->transform().position() + engine::Vector3(0, 0.3f, 0);
  // Matches the case above for a standing body whose head is at 1.7, since 1.7 + 0.3 is also 2
  // above the ground.
  return GetPosition() + engine::Vector3(0, 2, 0);
}

namespace {
// Searches depth first and answers the first match, or null. The starting node itself is not
// tested.
engine::Transform* FindNamed(engine::Transform& node, std::string_view name) {
  for (auto* child : node.children()) {
    if (child->gameObject().name() == name) return child;
    if (auto* found = FindNamed(*child, name)) return found;
  }
  return nullptr;
}
}  // namespace

void IDamageable::addHead() {
  // When nothing is found, an earlier HeadTransform stays. Awake alone sets the head's multiplier,
  // so a call after waking does not change it.
  if (auto* head = FindNamed(transform(), "Head")) HeadTransform = head->gameObject();
}
