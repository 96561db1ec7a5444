// The weapon models, built from boxes in code: one template per shipped weapon, registered in the
// prefab table under its `weaponName` (the table names no model). A gun carries its muzzle with the
// flash, its hand node, its sounds (generated clips on one source), its clips and its own bullet
// pool; a knife its blade; a throwable the grenade it throws.
//
//   RegisterWeaponTemplates();            // once at start-up, before the table is bound
//   BindWeaponTemplates(loadedWeapons);   // each record's weaponPrefab from the table
#pragma once

#include <string>
#include <vector>

#include "engine/core/prefab.h"

struct weapons;
class FP_WeaponController;

// Adds the built-in templates under their names; names already registered keep theirs.
void RegisterWeaponTemplates();
// Fills each record's empty weaponPrefab with the template registered under its weaponName,
// registering the built-in ones first. Records of unregistered names keep none.
void BindWeaponTemplates(weapons& list);
// The names the built-in templates cover.
std::vector<std::string> WeaponTemplateNames();
// The set's generated hit, armour, headshot and kill sounds on an audio source of its own object.
void GiveFeedbackSounds(FP_WeaponController& set);
