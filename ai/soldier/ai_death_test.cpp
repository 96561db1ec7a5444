// Kill credit, the death steps, the branches by mode, the extraction loot box, rebirth's spawn
// protection and the stun effect, on the soldier template with the rifle in its hand.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>

#include "ai/bodies/ragdoll_controller.h"
#include "ai/soldier/ai_test_fixture.h"
#include "ai/soldier/ai_weapon_templates.h"
#include "economy/achievement_manager.h"
#include "economy/enemy_killed_event.h"
#include "economy/experience_manager.h"
#include "economy/fp_weapon_data.h"
#include "engine/nav/nav.h"
#include "engine/render/components.h"
#include "inventory/container_item.h"
#include "inventory/grid_inventory_panel.h"
#include "inventory/inventory_controller.h"
#include "ui/ui_control.h"
#include "weapons/damage/damage_hooks.h"

using engine::Vector3;
using soldier_test::Field;
using Mode = Game::GameMode;

namespace {

// Keeps the last kill event an achievement's condition was asked about.
struct EventSpy : AchievementCondition {
  // Stays empty until a kill event is seen, so a test can tell "no event" from one with default
  // fields. The event is copied, so it can be read after the call has ended.
  std::optional<EnemyKilledEvent> last;
  bool Evaluate(const AchievementEvent* e) override {
    if (const auto* k = dynamic_cast<const EnemyKilledEvent*>(e)) last = *k;
    return false;
  }
};

// A red soldier at the origin with the rifle, a match driver in `mode` with one red point, the HUD's
// kill tip and score feed, an achievement spy, and the player and another blue fighter nearby.
struct Death {
  // Declared first and so destroyed last: the raw pointers below lead into its scene, and the
  // score token is released while that scene still stands.
  Field f;
  Game* game = nullptr;
  AI* ai = nullptr;
  IDamageable* self = nullptr;
  IDamageable* player = nullptr;
  IDamageable* other = nullptr;
  engine::GameObject* point = nullptr;
  std::shared_ptr<EventSpy> spy = std::make_shared<EventSpy>();
  // Two separate roads: `scores` is filled by the experience manager's event, `assistScores` by
  // the game's addPlayerScore callback. An assist shows up in both, the player's own kill in the
  // first alone.
  std::vector<int> scores, assistScores;
  std::vector<engine::Transform*> killFeedback;
  engine::EventToken scoreToken;
  FP_WeaponData rifle;

  explicit Death(Mode mode, bool hero = false) {
    f.Floor();
    game = &f.Driver(mode);
    game->aiPerFrame = 0;
    SetSoldierWeaponTemplates(*game);
    game->aiWeapons = {AiRifleTemplate()};
    // This callback, the score subscription and the kill hook capture `this`, so a Death must stay
    // at the address where it was built.
    game->addPlayerScore = [this](int s, bool) { assistScores.push_back(s); };
    f.Bake();
    point = &f.scene().CreateObject("RedPoint");
    // The only red point, away from the soldier's start at x 0, so a rebirth shows as a move to x
    // 5.
    point->transform().SetPosition({5, 0, 5});
    Game::redPoints = {*point};
    f.scene().CreateObject("UiControl").AddComponent<UiControl>();
    auto& exp = f.scene().CreateObject("ExperienceManager").AddComponent<ExperienceManager>();
    scoreToken = exp.onScore.Subscribe([this](int s) { scores.push_back(s); });
    auto& manager = f.scene().CreateObject("AchievementManager").AddComponent<AchievementManager>();
    manager.achievements.push_back({"spy", {spy}});
    weaponSetHooks.kill = [this](engine::Transform* node) { killFeedback.push_back(node); };
    ai = &f.Soldier({0, 0, 0}, 0, IDamageable::Team::Red);
    ai->gameObject().SetName("Soldier_7");
    self = ai->damageable();
    self->isHero = hero;
    player = &Fighter("Player", {0, 0, 8});
    other = &Fighter("Ally", {3, 0, 8});
    f.Step(2);
    rifle.weaponName = "AK47";
    rifle.damageForce = 2;
  }
  // The hooks and the red points are not members and would outlast this object: the kill hook
  // holds `this` and the list refers to an object of this scene. The destructor's body runs before
  // the members go, so both are emptied while the scene exists.
  ~Death() {
    weaponSetHooks = {};
    Game::redPoints.clear();
  }
  IDamageable& Fighter(const char* name, const Vector3& at) {
    HumanoidBody b = CreateHumanoidBody(f.scene(), name, at);
    b.receiver->team = IDamageable::Team::Blue;
    return *b.receiver;
  }
  // A hit from `by` as the receiver reports it to its owner.
  void HitBy(IDamageable* by, float remaining, bool head) {
    // `remaining` is the health left after the hit: 50 or 40 leaves the soldier alive, 0 or less
    // is lethal. TakeDamage is bypassed, so the attacker has to be set by hand first, and this
    // helper does not lower the receiver's own health.
    self->enemy = by ? engine::Ref<IDamageable>(*by) : engine::Ref<IDamageable>();
    ai->Hit(&rifle, remaining, by, 30, head);
  }
};

}  // namespace

// In each pair of rows for the player's own kill a head shot is worth 100 more than a body shot:
// 200 against 100, 700 against 600, 400 against 300. An assist is a flat 30 here, although the
// lethal hit in that row is a head shot.
TEST(SoldierDeath, KillCreditByModeKillerAndHeadShot) {
  struct Case {
    const char* name;
    Mode mode;
    bool hero;
    bool playerHitFirst;  // a non-lethal hit by the player earlier in this life
    bool playerKills;     // else the other fighter kills
    bool head;
    int exp;  // 0: no tip
    bool assist;
  } cases[] = {
      {"team deathmatch, the player's head shot", Mode::Td, false, false, true, true, 200, false},
      {"team deathmatch, the player's body shot", Mode::Td, false, false, true, false, 100, false},
      {"capture point counts as the other modes", Mode::CapturePoint, false, false, true, true, 200, false},
      {"infection mode, a hero by head shot", Mode::Biohazard, true, false, true, true, 700, false},
      {"infection mode, a hero", Mode::Biohazard, true, false, true, false, 600, false},
      {"infection mode, an ordinary soldier by head shot", Mode::Biohazard, false, false, true, true, 400, false},
      {"infection mode, an ordinary soldier", Mode::Biohazard, false, false, true, false, 300, false},
      {"another killer after the player's hit: an assist", Mode::Td, false, true, false, true, 30, true},
      {"no assist in deathmatch", Mode::Dm, false, true, false, false, 0, false},
      {"another killer, the player never hit it", Mode::Td, false, false, false, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Death d(c.mode, c.hero);
    // 50 points are left, so this only marks the soldier as hit by the player. That mark turns the
    // ally's kill into an assist in team deathmatch, but not in deathmatch.
    if (c.playerHitFirst) d.HitBy(d.player, 50, false);
    d.HitBy(c.playerKills ? d.player : d.other, 0, c.head);
    EXPECT_TRUE(d.ai->dead());
    if (c.exp == 0) {
      EXPECT_TRUE(d.scores.empty()) << "no tip";
      EXPECT_FALSE(d.spy->last) << "no event";
      EXPECT_TRUE(d.assistScores.empty());
      continue;
    }
    ASSERT_EQ(d.scores.size(), 1u);
    EXPECT_EQ(d.scores[0], c.exp);
    ASSERT_TRUE(d.spy->last);
    EXPECT_EQ(d.spy->last->weaponId, "AK47");
    EXPECT_EQ(d.spy->last->enemyId, "Soldier_7");
    EXPECT_EQ(d.spy->last->isHeadshot, c.head);
    EXPECT_EQ(d.spy->last->isAssist, c.assist);
    EXPECT_EQ(d.assistScores, c.assist ? std::vector<int>{30} : std::vector<int>{});
    // Only the player's own kill plays the weapon set's kill feedback, at the soldier.
    EXPECT_EQ(d.killFeedback, c.assist ? std::vector<engine::Transform*>{}
                                       : std::vector<engine::Transform*>{&d.ai->transform()});
  }
}

TEST(SoldierDeath, ASurvivingSoldierObservesItsAttackerAndASecondLethalHitDoesNothing) {
  Death d(Mode::Td);
  d.HitBy(d.other, 40, false);
  EXPECT_FALSE(d.ai->dead());
  EXPECT_EQ(d.ai->currentState, AI::AIState::Observing);
  d.HitBy(d.player, 0, false);
  ASSERT_TRUE(d.ai->dead());
  // Subscribed after the first death, so the counter sees only what the second lethal hit raises.
  int deaths = 0;
  engine::EventToken token = d.ai->OnAiDeath.Subscribe([&deaths](AI*) { ++deaths; });
  d.HitBy(d.player, -20, true);
  EXPECT_EQ(deaths, 0);
  EXPECT_EQ(d.scores.size(), 1u) << "one kill, one tip";
}

// The death steps, seen from the death event (raised mid-way) and after.
TEST(SoldierDeath, TheDeathStepsComeInOrder) {
  Death d(Mode::Td);
  d.ai->weapon->currentAmmo = 17;
  // Sets isPlayerHit first; without it the later check that death clears the flag would pass with
  // nothing cleared.
  d.HitBy(d.player, 50, false);
  ASSERT_TRUE(d.ai->isPlayerHit);
  d.ai->aiAttackVector = {0, 0, 1};
  // The last blow lands on the chest part through the real hit road.
  IDamageable* chest = d.ai->transform().Find("Body/Spine_01")->gameObject().GetComponent<IDamageable>();
  ASSERT_NE(chest, nullptr);
  chest->SetHitPoint(chest->transform().position(), d.player->GetPosition(), 5);
  struct Seen {
    bool ragdoll, markersShown, inList, over, playerHit;
    int ammo;
  };
  std::optional<Seen> seen;
  // The handler copies the values because two of them change again before TakeDamage returns:
  // `dead()` turns true and the list of AIs empties. Checking after the call could not show the
  // order.
  engine::EventToken token = d.ai->OnAiDeath.Subscribe([&](AI* dying) {
    seen = Seen{dying->raggy->IsRagdollActive(), dying->mapArrow->activeSelf(),
                !d.game->allAIs.empty(), dying->dead(), dying->isPlayerHit, dying->ammoCount};
  });
  // No frame is stepped after this: the whole death, event included, happens within the call. 500
  // is far above the base health of 100.
  chest->TakeDamage(500, &d.rifle, d.player, &d.player->gameObject());
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->ammo, 17) << "the cartridges left are kept first";
  EXPECT_FALSE(seen->playerHit);
  EXPECT_TRUE(seen->ragdoll) << "the ragdoll before the event";
  EXPECT_FALSE(seen->markersShown);
  EXPECT_FALSE(seen->over) << "the reset and `over` after the event";
  EXPECT_TRUE(seen->inList) << "out of the tick list last";
  EXPECT_EQ(d.ai->raggy->lastPart(), "Spine_01") << "the part hit last is pushed";
  EXPECT_TRUE(d.ai->dead());
  for (const auto& part : d.ai->renderList) EXPECT_FALSE(part->activeSelf());
  EXPECT_FALSE(d.ai->agent->enabled());
  EXPECT_TRUE(d.game->allAIs.empty());
}

// Each row kills one soldier and looks at three moments: at once for the infection count, 2.9 s
// later when the body must still be there and dead, and 3.2 s later when rebirth or destruction
// must have happened.
TEST(SoldierDeath, WhatFollowsDeathDependsOnTheMode) {
  enum class After { Reborn, DestroyedAt3s, StaysDead };
  struct Case {
    const char* name;
    Mode mode;
    bool hero;
    bool playerKills;
    After after;
    int infected;
  } cases[] = {
      {"team deathmatch: reborn 3 s later", Mode::Td, false, true, After::Reborn, 0},
      {"capture point: reborn", Mode::CapturePoint, false, false, After::Reborn, 0},
      {"infection, the player's kill: infected at once", Mode::Biohazard, false, true, After::StaysDead, 1},
      {"infection, another's kill: infected, not counted", Mode::Biohazard, false, false, After::StaysDead, 0},
      {"infection, a hero is never reborn", Mode::Biohazard, true, true, After::StaysDead, 0},
      {"extraction: destroyed 3 s later", Mode::DMZ, false, true, After::DestroyedAt3s, 0},
      {"roguelike: destroyed when the rebirth comes", Mode::Roguelike, false, true, After::DestroyedAt3s, 0},
      {"zombie waves: destroyed when the rebirth comes", Mode::Zombie, false, true, After::DestroyedAt3s, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Death d(c.mode, c.hero);
    // Turns null when the soldier is destroyed, where the plain pointer `d.ai` would dangle; hence
    // the checks below go through it.
    engine::Ref<AI> ref(*d.ai);
    d.HitBy(c.playerKills ? d.player : d.other, 0, false);
    EXPECT_EQ(d.game->infectedCount, c.infected);
    d.f.StepSeconds(2.9);
    ASSERT_TRUE(ref.get());
    EXPECT_TRUE(ref->dead());
    d.f.StepSeconds(0.3);
    switch (c.after) {
      case After::Reborn:
        ASSERT_TRUE(ref.get());
        EXPECT_FALSE(ref->dead());
        break;
      case After::DestroyedAt3s:
        EXPECT_FALSE(ref.get());
        break;
      case After::StaysDead:
        ASSERT_TRUE(ref.get());
        EXPECT_TRUE(ref->dead());
        // Waits on to 8.2 s, so a rebirth that is merely late would be noticed too.
        d.f.StepSeconds(5);
        ASSERT_TRUE(ref.get());
        EXPECT_TRUE(ref->dead());
        break;
    }
  }
}

// The steps add up to 4.55 s after the kill: rebirth comes at about 3 s, so the look at 3.05 s
// falls inside the protection and the one at 4.55 s just past its end at about 4.5 s.
TEST(SoldierDeath, RebirthRestoresTheBodyAndProtectsItForOneAndAHalfSeconds) {
  struct Case {
    const char* name;
    bool knifeOnly;
  } cases[] = {{"a gun match", false}, {"a knife-only match: back in knife mode", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Death d(Mode::Td);
    d.game->knife = c.knifeOnly;
    d.self->maxHealth = 80;  // rebirth restores the base health, not this
    const int flashes = d.self->flashCount();
    d.HitBy(d.player, 0, false);
    ASSERT_TRUE(d.ai->raggy->IsRagdollActive());
    d.f.StepSeconds(3.05);
    ASSERT_FALSE(d.ai->dead());
    EXPECT_FALSE(d.ai->raggy->IsRagdollActive());
    EXPECT_TRUE(d.ai->body->activeSelf());
    EXPECT_TRUE(d.ai->agent->enabled());
    EXPECT_EQ(d.self->health, 100);
    EXPECT_EQ(d.self->maxHealth, 100);
    // The x of the one red point: the new life starts there and not where the soldier died, at the
    // origin.
    EXPECT_EQ(d.ai->transform().position().x, 5);
    EXPECT_EQ(d.ai->enemyList, d.game->blueList);
    EXPECT_EQ(d.ai->knifeMode(), c.knifeOnly);
    EXPECT_TRUE(d.self->invincible);
    EXPECT_EQ(d.self->flashCount(), flashes + 1) << "the orange flash of a new life";
    // The same lethal hit is given twice. Here the receiver must refuse it, and after the
    // protection ends it must kill, which shows that it was the protection and not the hit that
    // made the difference.
    d.self->TakeDamage(500, &d.rifle, d.player, &d.player->gameObject());
    EXPECT_FALSE(d.ai->dead()) << "spawn protection";
    d.f.StepSeconds(1.5);
    EXPECT_FALSE(d.self->invincible);
    d.self->TakeDamage(500, &d.rifle, d.player, &d.player->gameObject());
    EXPECT_TRUE(d.ai->dead());
  }
}

// On the test's clock the first stun runs from 0 to 1 s and the second from 0.5 to 2.5 s. The
// effect is looked at after 1.5 s, when only the second still holds, and after 2.6 s, when both
// are over.
TEST(SoldierStun, TwoStunsShareOneEffectThatLastsUntilTheLaterEnds) {
  Death d(Mode::Td);
  int made = 0;
  d.game->stunnedCirclingStarsFx = [&made](engine::Scene& scene, engine::Transform* parent) -> engine::GameObject& {
    ++made;
    auto& fx = scene.CreateObject("Stars");
    fx.transform().SetParent(parent, false);
    fx.AddComponent<engine::ParticleSystem>();
    return fx;
  };
  d.ai->ApplyStun(1);
  d.f.StepSeconds(0.5);
  d.ai->ApplyStun(2);
  ASSERT_EQ(made, 1);
  engine::ParticleSystem* fx = d.ai->stunFx.get();
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(&fx->transform().parent()->gameObject(), d.self->HeadTransform.get()) << "on the head";
  d.f.StepSeconds(1);  // past the first stun's end
  EXPECT_TRUE(fx->isPlaying()) << "the later stun still runs";
  d.f.StepSeconds(1.1);
  EXPECT_FALSE(fx->isPlaying());
}

namespace {

std::unique_ptr<game::GridItemData> Item(const char* name, game::ItemType type) {
  auto item = std::make_unique<game::GridItemData>();
  item->SetItemName(name);
  item->itemType = type;
  item->count = 1;
  return item;
}

// An extraction soldier with the rifle, a bullet item, a worn helmet and vest, and the inventory
// hub with its box template, its container panel and a database of those items.
struct Loot : Death {
  game::InventoryController* hub = nullptr;
  // A member because the weapon keeps a plain pointer to it, which a local of the constructor
  // would leave dangling.
  game::GridItemData bulletItem;
  std::shared_ptr<game::GridItemDatabase> db = std::make_shared<game::GridItemDatabase>();
  // The box made last by the template below; null until one is made or when a test puts in another
  // template.
  containerItem* box = nullptr;

  Loot() : Death(Mode::DMZ) {
    auto& hubObject = f.scene().CreateObject("InventoryController");
    hub = &hubObject.AddComponent<game::InventoryController>();
    hub->enemyBoxColor = {0.1f, 0.2f, 0.3f, 1};
    hub->containerPanel = &f.scene().CreateObject("ContainerPanel").AddComponent<game::GridInventoryPanel>();
    hub->enemyBoxPrefab = [this](engine::Scene& scene, engine::Transform*) -> engine::GameObject& {
      auto& go = scene.CreateObject("EnemyBox");
      box = &go.AddComponent<containerItem>();
      return go;
    };
    auto weapon = Item("AK47", game::ItemType::主武器);
    weapon->weaponData.emplace();
    // Differs from the 12 cartridges in the soldier's gun, so the test can tell a count taken from
    // the gun from one left over from the database item.
    weapon->weaponData->bulletCount = 30;
    db->items.push_back(std::move(weapon));
    auto bullets = Item("5.56子弹", game::ItemType::子弹);
    bullets->maxCount = 120;
    db->items.push_back(std::move(bullets));
    db->items.push_back(Item("战术头盔", game::ItemType::头盔));
    db->items.push_back(Item("防弹背心", game::ItemType::防弹衣));
    hub->itemDatabase = db;
    bulletItem.SetItemName("5.56子弹");
    bulletItem.bulletData = game::GridItemData::BulletData{"5.56", 2, 30};
    ai->weapon->bulletData = &bulletItem;
    ai->weapon->weaponName = "AK47";
    ai->weapon->minRandomBullets = 60;  // the authored defaults, upside down
    ai->weapon->maxRandomBullets = 10;
    ai->weapon->currentAmmo = 12;
    ai->equippedHeadgear = Item("战术头盔", game::ItemType::头盔);
    ai->equippedVest = Item("防弹背心", game::ItemType::防弹衣);
    self->SetHelmetArmor(2, 80);
    // Lowered after SetHelmetArmor, so value and maximum differ, 35 against 80, and a mix-up of
    // the two would show.
    self->armorData->armorValue = 35;  // worn down
    self->SetVestArmor(3, 100);
    ai->transform().SetPosition({2, 0, -1});
  }
  // Reads `box` without a check: call it only once a box exists. The order is that of the stored
  // items, which the tests compare as well.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& s : box->storedItems) names.push_back(s.data->itemName());
    return names;
  }
};

}  // namespace

TEST(SoldierLoot, AnExtractionSoldierDropsItsGunCartridgesArmourAndNameTag) {
  Loot l;
  l.HitBy(l.player, 0, false);
  ASSERT_NE(l.box, nullptr);
  const Vector3 at = l.box->transform().position();
  // The soldier stands at y 0, so this is the height the box is raised by; the log line below
  // shows it rounded to 0.38.
  EXPECT_FLOAT_EQ(at.y, 0.378531f);
  EXPECT_FLOAT_EQ(at.x, 2);
  EXPECT_EQ(l.Names(), (std::vector<std::string>{"AK47", "5.56子弹", "战术头盔", "防弹背心", "铭牌"}));
  const auto& gun = *l.box->storedItems[0].data;
  EXPECT_EQ(gun.weaponData->bulletCount, 12) << "the cartridges left in the gun";
  EXPECT_EQ(gun.weaponData->bulletName, "5.56");
  ASSERT_TRUE(gun.weaponData->currentBulletData);
  EXPECT_EQ(gun.weaponData->currentBulletData->damage, 30);
  const auto& loose = *l.box->storedItems[1].data;
  EXPECT_GE(loose.count, 10);
  EXPECT_LE(loose.count, 60);
  ASSERT_TRUE(loose.bulletData);
  EXPECT_EQ(loose.bulletData->name, "5.56");
  const auto& helmet = *l.box->storedItems[2].data;
  ASSERT_TRUE(helmet.armorData);
  EXPECT_EQ(helmet.armorData->armorValue, 35) << "the armour it had left, not full";
  EXPECT_EQ(helmet.armorData->maxArmorValue, 80);
  EXPECT_EQ(l.box->storedItems[3].data->armorData->maxArmorValue, 100);
  for (const auto& s : l.box->storedItems) {
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.y, 0);
    EXPECT_FALSE(s.rotated);
    EXPECT_FALSE(s.isRevealed);
  }
  EXPECT_FALSE(l.box->isOpened);
  ASSERT_TRUE(l.box->refreshConfig);
  EXPECT_EQ(l.box->refreshConfig->boxName, "战利品");
  EXPECT_EQ(l.box->refreshConfig->boxColor, l.hub->enemyBoxColor);
  EXPECT_TRUE(l.f.Logged("[AI] 添加头盔 战术头盔 到掉落箱，护甲值: 35/80"));
  EXPECT_TRUE(l.f.Logged("[AI] 在 (2.00, 0.38, -1.00) 创建敌人盒子，包含 5 个物品"));
}

// Calls CreateEnemyBox directly, so one living soldier gives 60 boxes. If the three counts are
// equally likely, the chance that 60 draws miss a given one is (2/3)^60, about 3 in 100 billion.
TEST(SoldierLoot, LooseCartridgesCoverBothBoundsInEitherOrder) {
  Loot l;
  l.ai->weapon->minRandomBullets = 3;
  l.ai->weapon->maxRandomBullets = 1;
  std::set<int> counts;
  for (int i = 0; i < 60; ++i) {
    l.ai->CreateEnemyBox();
    counts.insert(l.box->storedItems[1].data->count);
  }
  EXPECT_EQ(counts, (std::set<int>{1, 2, 3}));
}

TEST(SoldierLoot, WhatTheSoldierLacksIsLeftOutAndEachFailureIsReported) {
  struct Case {
    const char* name;
    std::function<void(Loot&)> setUp;
    std::vector<std::string> contents;  // empty with no box or an unfilled one
    const char* warning;
    bool boxKept;
  } cases[] = {
      {"no gun, no armour: only the name tag",
       [](Loot& l) {
         l.ai->weapon->weaponName.clear();
         l.ai->weapon->bulletData = nullptr;
         // The two pieces are taken away by different roads, the helmet by its item and the vest
         // by the receiver's armour data, so the row covers both a missing item and missing data.
         l.ai->equippedHeadgear = nullptr;
         l.self->vestData.reset();
       },
       {"铭牌"}, nullptr, true},
      {"a helmet the database lacks",
       [](Loot& l) { l.ai->equippedHeadgear = Item("破头盔", game::ItemType::头盔); },
       {"AK47", "5.56子弹", "防弹背心", "铭牌"}, "[AI] 无法在数据库中找到头盔: 破头盔", true},
      {"a vest the database lacks",
       [](Loot& l) { l.ai->equippedVest = Item("破背心", game::ItemType::防弹衣); },
       {"AK47", "5.56子弹", "战术头盔", "铭牌"}, "[AI] 无法在数据库中找到防弹衣: 破背心", true},
      {"a helmet worn to zero maximum is not dropped", [](Loot& l) { l.self->armorData->maxArmorValue = 0; },
       {"AK47", "5.56子弹", "防弹背心", "铭牌"}, nullptr, true},
      {"no hub", [](Loot& l) { l.hub->gameObject().scene().DestroyImmediate(l.hub->gameObject()); }, {},
       "[AI] 无法创建敌人盒子：InventoryController或enemyBoxPrefab为空", false},
      {"no box template", [](Loot& l) { l.hub->enemyBoxPrefab = nullptr; }, {},
       "[AI] 无法创建敌人盒子：InventoryController或enemyBoxPrefab为空", false},
      {"a template without a container: destroyed",
       [](Loot& l) {
         // Makes the box object with no container on it and leaves `l.box` null, so this row must
         // not reach Names().
         l.hub->enemyBoxPrefab = [](engine::Scene& scene, engine::Transform*) -> engine::GameObject& {
           return scene.CreateObject("EnemyBox");
         };
       },
       {}, "[AI] 敌人盒子预制体缺少containerItem组件", false},
      {"no container panel: the box stays empty", [](Loot& l) { l.hub->containerPanel = nullptr; }, {},
       "[AI] 无法获取物品数据库，无法添加武器和子弹到敌人盒子", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loot l;
    c.setUp(l);
    l.HitBy(l.player, 0, false);
    l.f.Step(1);
    if (c.warning) EXPECT_TRUE(l.f.Logged(c.warning));
    // Searched by name because `l.box` stays null in the rows where no box is made or the template
    // is replaced. Names() reads `l.box`, so it is called only when a box was kept.
    engine::GameObject* kept = l.f.scene().FindObject("EnemyBox");
    EXPECT_EQ(kept != nullptr, c.boxKept);
    if (kept) EXPECT_EQ(l.Names(), c.contents);
  }
}

TEST(SoldierLoot, TheShippedBoxAndItemTableFillTheRiflemansBox) {
  Loot l;
  auto db = game::LoadItemDatabase(game::DefaultItemTablePath());
  ASSERT_TRUE(db);
  l.hub->itemDatabase = db.value();
  // Replaces the fixture's template, so `l.box` stays null; the box is looked up by its type and
  // Names() can't be used here.
  l.hub->enemyBoxPrefab = SoldierLootBoxTemplate();
  AiWeapon* rifle = l.ai->weapon;
  rifle->weaponName = "突击步枪";
  const game::GridItemData* bullet = db.value()->FindByName("5.8mm 普通弹");
  ASSERT_NE(bullet, nullptr);
  rifle->bulletData = bullet;
  // With both pieces of armour gone, three items are left to expect: gun, cartridges and name tag.
  l.ai->equippedHeadgear = nullptr;
  l.self->vestData.reset();
  l.HitBy(l.player, 0, false);
  auto* box = l.f.scene().FindObjectOfType<containerItem>();
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->storedItems.size(), 3u);
  EXPECT_EQ(box->storedItems[0].data->itemName(), "突击步枪");
  EXPECT_EQ(box->storedItems[1].data->itemName(), "5.8mm 普通弹");
  const game::GridItemData& tag = *box->storedItems[2].data;
  EXPECT_EQ(tag.itemName(), "铭牌");
  EXPECT_GT(tag.value, 0) << "the table's name tag, not the bare fallback";
}
