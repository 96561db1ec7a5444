/*
 * Builds the weapon templates in a headless scene and checks that they fit the data files the game
 * ships. One case looks into each built weapon for its record, loot item, bullet and parts; the
 * other follows a rifle from the driver's list into a soldier's hand and through one shot. Both
 * read the real data files, so renaming a weapon or item there can fail them.
 */
#include "ai/soldier/ai_weapon_templates.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ai/soldier/ai.h"
#include "ai/soldier/ai_weapon.h"
#include "economy/fp_weapon_data.h"
#include "engine/testing/headless_app.h"
#include "inventory/grid_item_database.h"
#include "match/game.h"
#include "weapons/damage/au.h"
#include "weapons/damage/projectile.h"
#include "weapons/damage/projectile_pool.h"

namespace {

// The shipped data the templates name: their weapon descriptions, their loot items and bullets.
TEST(AiWeaponTemplates, EachTemplateFindsItsDataAndNamesShippedItems) {
  // A second copy of the database, apart from the one the templates load, used to look the loot
  // names up independently.
  auto db = game::LoadItemDatabase(game::DefaultItemTablePath());
  ASSERT_TRUE(db) << db.error();
  struct Case {
    engine::Prefab prefab;
    const char* dataName;
    bool gun;
  };
  engine::HeadlessApp app;
  for (const Case& c : {Case{AiRifleTemplate(), kAiRifleData, true}, Case{AiPistolTemplate(), kAiPistolData, true},
                        Case{AiKnifeTemplate(), kAiKnifeData, false}}) {
    engine::GameObject& go = c.prefab(app.scene(), nullptr);
    // Names the template in each failure of this pass.
    SCOPED_TRACE(go.name());
    auto* w = go.GetComponent<AiWeapon>();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->weaponData, nullptr);
    EXPECT_EQ(w->weaponData->weaponName, c.dataName);
    EXPECT_EQ(w->currentAmmo, w->weaponData->maxAmmo);
    EXPECT_LE(w->minRandomBullets, w->maxRandomBullets);
    ASSERT_NE(w->au.get(), nullptr);
    if (c.gun) {
      EXPECT_GT(w->boltSpread1, w->boltSpread3) << "harder soldiers scatter less";
      ASSERT_NE((*db)->FindByName(w->weaponName), nullptr) << w->weaponName;
      ASSERT_NE(w->bulletData, nullptr);
      EXPECT_TRUE(w->bulletData->bulletData.has_value()) << "its record rides in the extraction mode";
      EXPECT_NE(w->firePoint.get(), nullptr);
      EXPECT_NE(w->muzzleFlashEffect.get(), nullptr);
      EXPECT_NE(w->shootSound, nullptr);
      ASSERT_NE(w->projectilePool.get(), nullptr);
      EXPECT_TRUE(static_cast<bool>(w->projectilePool->projectilePrefab));
      EXPECT_GT(w->firePoint->transform().localPosition().z, 0.1f) << "the muzzle ahead of the grip";
    } else {
      // A knife has no bullets to launch, so its pool stays null; its attack range of 2.2 must lie
      // inside the 4 at which it prepares.
      EXPECT_EQ(w->projectilePool.get(), nullptr);
      EXPECT_NE(w->au->attackClip, nullptr) << "the knife events play it";
      EXPECT_LT(w->knifeAttackRange, w->knifePrepareRange);
    }
  }
}

// The driver puts a template of the match's list in a soldier's hand; a rifle placed so fires a
// bullet from its muzzle along the aim.
TEST(AiWeaponTemplates, TheDriverArmsASoldierWithATemplateThatFires) {
  engine::HeadlessApp app;
  auto& game = app.scene().CreateObject("Game").AddComponent<Game>();
  SetSoldierWeaponTemplates(game);
  ASSERT_EQ(game.aiWeapons.size(), 2u);
  ASSERT_EQ(game.aKnifeWeapons.size(), 1u);
  // With one entry left, the driver's pick can only be the rifle.
  game.aiWeapons.resize(1);  // the rifle
  engine::GameObject& soldier = CreateSoldier(app.scene(), nullptr);
  auto& hand = app.scene().CreateObject("Hand_R", &soldier.transform());
  hand.transform().SetLocalPosition({0.3f, 1.2f, 0.2f});
  auto* placed = dynamic_cast<AiWeapon*>(game.GetAiWeapons(&hand, *soldier.GetComponent<AI>()));
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->transform().parent(), &hand.transform());
  placed->damageable = soldier.GetComponent<IDamageable>();
  // Scatter would shift the aim point, and the direction below is compared to within 0.0001.
  placed->boltSpread = 0;
  app.Step();
  ASSERT_TRUE(placed->CanShoot());
  // Read once the gun hangs in the hand, since the muzzle moves with it. The aim lies 20 ahead in
  // world space, so the expected direction is +z whichever way the hand turns.
  const engine::Vector3 muzzle = placed->firePoint->transform().position();
  const engine::Vector3 aim = muzzle + engine::Vector3(0, 0, 20);
  placed->Shoot(aim);
  ASSERT_FALSE(placed->projectilePool->active().empty());
  Projectile* p = placed->projectilePool->active().back().get();
  EXPECT_EQ(p->transform().position(), muzzle);
  EXPECT_NEAR(glm::length(p->direction - engine::Vector3(0, 0, 1)), 0, 1e-4f);
  EXPECT_EQ(p->damage, placed->weaponData->damage);
  EXPECT_EQ(placed->currentAmmo, placed->weaponData->maxAmmo - 1);
}

}  // namespace
