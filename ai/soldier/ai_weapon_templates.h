// The soldiers' weapon templates: a rifle and a pistol for the usual matches and a knife for
// knife-only ones. Box-built models with a fire point, a muzzle flash, a shot sound and their own
// bullet pool; each takes its weapon description from assets/data/weapons.json by its weaponName
// and names items of assets/data/items.json for the loot its owner drops.
//
//   SetSoldierWeaponTemplates(game);   // the match scene, beside the soldier template
#pragma once

#include "engine/core/prefab.h"

class Game;

inline constexpr const char* kAiRifleData = "HK-416";
inline constexpr const char* kAiPistolData = "M1911";
inline constexpr const char* kAiKnifeData = "军用匕首";

engine::Prefab AiRifleTemplate();
engine::Prefab AiPistolTemplate();
engine::Prefab AiKnifeTemplate();

class FP_WeaponData;
// The hand grenade's record in the weapon table (none when the table lacks it).
const FP_WeaponData* SoldierGrenadeData();

// `aiWeapons` = rifle and pistol, `aKnifeWeapons` = knife.
void SetSoldierWeaponTemplates(Game& game);
// An extraction soldier's loot box: a small crate with its container, for the inventory hub's
// `enemyBoxPrefab`.
engine::Prefab SoldierLootBoxTemplate();

// The driver's soldier effects: a few hit sounds and the stun's circling stars.
void SetSoldierEffects(Game& game);
