// The two seams through which the hit road reaches the rooms above it. The match driver (and the
// shooting range's manager) fill `damageMatchHooks` when they wake and clear their part when they
// go; the weapon set fills `weaponSetHooks`. An empty hook means the room is absent: the step that
// needs it is skipped and the hit still applies.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/core/math.h"
#include "engine/core/prefab.h"
#include "match/session/game_mode.h"

namespace engine { class Material; }
class FP_WeaponData;
class IDamageable;

// What the hit road reads of the running match.
struct DamageMatchRules {
  MatchGameMode gameMode = MatchGameMode::Td;
  bool peaceMode = false;
  float humanAttackPowerAdd = 0;
  bool bioHumanKnifeActivated = false;
};

struct DamageMatchHooks {
  std::function<std::optional<DamageMatchRules>()> rules;  // none: no match
  std::function<float(const IDamageable&)> zombieHp;   // the maximum health at the receiver's level
  std::function<int()> bioLevelCount;                  // the infection mode's levels
  std::function<void(IDamageable&)> setZombieLevel;    // shows the look of the receiver's level
  std::function<void(const engine::Vector3&)> upgradeFx;  // the infection level-up effect
  std::function<bool()> rangeArmour;  // the shooting range's option: armour and ammunition damage count
  // The HUD.
  std::function<void(const engine::Vector3&, float)> damageNumber;
  std::function<void(const std::string&)> tip;
  std::function<bool()> zombieModeShowHealthBar;
  std::function<void(IDamageable&, const engine::Vector3&)> showHealthBar;
  std::function<void(IDamageable&)> hideHealthBar, updateHealthBar;
  // The effect pool: an instance of the template at the point, turned so, back after `seconds`.
  std::function<void(const engine::Prefab&, const engine::Vector3&, const engine::Quaternion&, float)> showEffect;
  std::function<void()> hideGrenadeMarker;  // the screen marker that follows a thrown grenade
  std::function<bool()> thermalOpen;  // the thermal view
  std::function<void(engine::Material&, bool)> enableEmission;
};

// The weapon set's side: the slow-bullet and through-wall switches, the hit marker and sounds,
// and the weapon in hand a debug kill is credited to.
struct WeaponSetHooks {
  std::function<float()> bulletSpeed;  // 1: normal flight
  std::function<bool()> bulletThroughWall;
  std::function<void()> hit, playArmorSound, playHeadshotSound;
  std::function<const FP_WeaponData*()> currentWeapon;
  std::function<IDamageable*()> player;  // the receiver of the player holding the set
  std::function<void(engine::Transform*)> kill;  // the player's kill: the set's feedback at the node
  // The set's effect templates, used where a bullet's own are empty.
  engine::Prefab hitRole, hitHeadEffect, hitArmorEffect, impactEffect;
  bool present() const { return static_cast<bool>(hit); }
};

inline DamageMatchHooks damageMatchHooks;
inline WeaponSetHooks weaponSetHooks;
