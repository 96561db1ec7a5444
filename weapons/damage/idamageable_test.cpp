// The damage receiver: which hits count in which match, the player's bonuses and reductions, the
// armour's share, health and armour records, infection levels, positions, parts forwarding to
// the root, the stun reaching the owner and the player's ragdoll push through the part hit last.
#include "weapons/damage/idamageable.h"

#include <gtest/gtest.h>

#include "ai/bodies/ragdoll_controller.h"
#include "economy/damage_score.h"
#include "economy/fp_weapon_data.h"
#include "economy/log_capture.h"
#include "engine/core/prefab.h"
#include "engine/core/time.h"
#include "engine/testing/headless_app.h"
#include "inventory/armor_slot.h"
#include "inventory/inventory_controller.h"
#include "weapons/damage/damage_hooks.h"
#include "weapons/damage/damage_templates.h"

namespace {

using Mode = MatchGameMode;
using Team = IDamageable::Team;
using Part = IDamageable::bodyPart;

// An owner that records what it is told and answers the figures it is given.
struct Owner : IDamageOwner {
  // The kind decides which rules apply to this owner's receiver, so tests change it to turn the
  // same fighter into a zombie or a range target.
  DamageOwnerKind kind = DamageOwnerKind::Soldier;
  int hits = 0, suitsUsed = 0, hpUi = 0, slowDowns = 0, rangeHits = 0;
  // -1 means that nothing was told yet; 0 cannot serve for that, because a killing hit reports a
  // remaining health of 0.
  float lastRemaining = -1, lastDamage = -1, stunned = 0, shieldFraction = 0;
  bool lastHead = false, refuses = false;
  std::optional<PlayerFigures> figures;
  void TakeDamage(const FP_WeaponData*, float remaining, IDamageable*, engine::GameObject*, float damage,
                  bool head) override {
    ++hits;
    lastRemaining = remaining;
    lastDamage = damage;
    lastHead = head;
  }
  DamageOwnerKind Kind() const override { return kind; }
  bool RefusesHits() const override { return refuses; }
  void Stun(float d) override { stunned = d; }
  std::optional<PlayerFigures> Figures() const override { return figures; }
  // Takes the suit off the figures as well as counting it, so the next read of Figures() sees one
  // less. The optional is dereferenced unchecked: figures must be set before a hit can reach this,
  // as the fixture does for the player.
  void UseBulletproofVest() override {
    ++suitsUsed;
    --figures->bulletproofVest;
  }
  void UpdateHpUi() override { ++hpUi; }
  void BeAttackedSlowDown(float) override { ++slowDowns; }
  float ShieldFraction() const override { return shieldFraction; }
  void Hit(float) override { ++rangeHits; }
};

// A fighter: a root receiver with its owner and ragdoll, a head part (multiplier 2) and a body part.
struct Fighter {
  // The root receiver keeps a raw pointer to this member, so a Fighter must stay at its address
  // once Build has run. Fighters made inside tests are therefore held by unique_ptr.
  Owner owner;
  IDamageable* root = nullptr;
  IDamageable* head = nullptr;
  IDamageable* body = nullptr;
  RagdollController* ragdoll = nullptr;
};

// Gives each test a fresh scene with a soldier, a player and a Red attacker that has no owner. The
// match is simulated through global hooks which read the fixture's fields at call time, so a test
// changes mode just by assigning `rules`; an empty `rules` stands for no match.
class ReceiverTest : public ::testing::Test {
 protected:
  ReceiverTest() {
    damageMatchHooks.rules = [this] { return rules; };
    damageMatchHooks.rangeArmour = [this] { return rangeArmour; };
    // Collects the values shown as damage numbers, in order, so tests can tell both whether a
    // number appeared and how much it claimed.
    damageMatchHooks.damageNumber = [this](const engine::Vector3&, float shown) { numbers.push_back(shown); };
    Build(target, "Soldier", DamageOwnerKind::Soldier);
    Build(player, "Player", DamageOwnerKind::Player);
    player.owner.figures = PlayerFigures{};
    attacker = &app.scene().CreateObject("Enemy").AddComponent<IDamageable>();
    attacker->team = Team::Red;
    rifle.damage = 30;
    knife.weaponType = WeaponType::Melee;
    knife.damage = 50;
  }
  // The hooks are globals holding lambdas that capture this fixture or a test's locals by
  // reference. Both sets are emptied here, including the weapon-set one that only single tests
  // fill, or the next test would call into dead objects.
  ~ReceiverTest() override {
    damageMatchHooks = {};
    weaponSetHooks = {};
  }
  // Only the root gets the owner and the ragdoll; the two parts reach them through their `root`
  // reference. The body part keeps the default multiplier of 1, the head gets 2.
  void Build(Fighter& f, const char* name, DamageOwnerKind kind) {
    auto& obj = app.scene().CreateObject(name);
    f.root = &obj.AddComponent<IDamageable>();
    f.owner.kind = kind;
    f.root->owner = &f.owner;
    f.ragdoll = &obj.AddComponent<RagdollController>();
    f.root->ragdollController = *f.ragdoll;
    auto& headObject = app.scene().CreateObject("Head", &obj.transform());
    headObject.transform().SetLocalPosition({0, 1.7f, 0});
    f.head = &headObject.AddComponent<IDamageable>();
    f.head->root = *f.root;
    f.head->part = Part::头;
    f.head->damageMultiplier = 2;
    auto& bodyObject = app.scene().CreateObject("Spine_01", &obj.transform());
    f.body = &bodyObject.AddComponent<IDamageable>();
    f.body->root = *f.root;
    f.body->part = Part::身体;
  }
  // The fields after the mode are the peace flag, the human attack bonus as a fraction and a last
  // flag that these tests leave false. Tests needing peace or the bonus build the rules
  // themselves.
  void Match(Mode mode) { rules = DamageMatchRules{mode, false, 0, false}; }

  engine::HeadlessApp app;
  std::optional<DamageMatchRules> rules;
  bool rangeArmour = false;
  std::vector<float> numbers;
  Fighter target, player;
  IDamageable* attacker = nullptr;
  FP_WeaponData rifle, knife;
};

// Two outcomes are checked apart: the returned answer and the health lost. A hit can be answered
// true and still cost nothing, as with the team, peace and self-hit rules; only the melee-only
// rule of the infection mode answers false here.
TEST_F(ReceiverTest, TheHitRoadByModeAttackerTargetAndWeapon) {
  struct Case {
    const char* name;
    std::optional<Mode> mode;
    bool sameTeam, bothInfected, targetInfected, hero, peace, toolInvincible, selfHit, observing, melee;
    float humanAttackPowerAdd;
    bool answer;
    float lost;
  };
  // The last two figures are the answer and the loss. With a human bonus of 0.5 the knife takes 50
  // x 1.5 = 75 and the rifle 30 x 1.5 = 45 from an infected target, while a hero's blow stays at
  // 50 because the bonus is not added to it.
  const Case cases[] = {
      {"no match: applies", std::nullopt, false, false, false, false, false, false, false, false, false, 0, true, 30},
      {"Td same team: answered, nothing lost", Mode::Td, true, false, false, false, false, false, false, false, false, 0, true, 0},
      {"Dm same team: applies", Mode::Dm, true, false, false, false, false, false, false, false, false, 0, true, 30},
      {"both infected outside Biohazard", Mode::Td, false, true, false, false, false, false, false, false, false, 0, true, 0},
      {"peace mode", Mode::Td, false, false, false, false, true, false, false, false, false, 0, true, 0},
      {"tool invincible", Mode::Td, false, false, false, false, false, true, false, false, false, 0, true, 0},
      {"the attacker itself", Mode::Dm, false, false, false, false, false, false, true, false, false, 0, true, 0},
      {"Biohazard rifle on an uninfected fighter", Mode::Biohazard, false, false, false, false, false, false, false, false, false, 0, false, 0},
      {"Biohazard melee on an infected one", Mode::Biohazard, false, false, true, false, false, false, false, false, true, 0.5f, true, 75},
      {"Biohazard hero's melee blow", Mode::Biohazard, false, false, true, true, false, false, false, false, true, 0.5f, true, 50},
      {"Biohazard rifle on an infected one", Mode::Biohazard, false, false, true, false, false, false, false, false, false, 0.5f, true, 45},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    rules = k.mode ? std::optional<DamageMatchRules>(DamageMatchRules{*k.mode, k.peace, k.humanAttackPowerAdd, false})
                   : std::nullopt;
    IDamageable& r = *target.root;
    // One target serves all cases, so health is refilled each time; 200 lies well above the
    // largest loss of 75, so the clamp at zero never hides a wrong figure.
    r.health = r.maxHealth = 200;
    r.team = Team::Blue;
    r.toolInvincible = k.toolInvincible;
    // An infected pair needs both sides marked. That case runs with opposing teams, so its zero
    // loss comes from the infection rule and not from the team rule.
    r.isBioInfected = k.bothInfected || k.targetInfected;
    attacker->team = k.sameTeam ? Team::Blue : Team::Red;
    attacker->isBioInfected = k.bothInfected;
    attacker->isHero = k.hero;
    const FP_WeaponData* w = k.melee ? &knife : &rifle;
    const float damage = k.melee ? knife.damage : rifle.damage;
    // The self-hit case runs in Dm, where a hit within one team applies, so only the rule against
    // hitting oneself can explain its zero loss.
    const bool answer = r.TakeDamage(damage, w, k.selfHit ? &r : attacker, nullptr);
    EXPECT_EQ(answer, k.answer);
    EXPECT_FLOAT_EQ(200 - r.health, k.lost);
  }
}

// Two ways for the player to ignore a hit: the owner refuses it outright, or a chemical suit is
// spent on it in the infection mode.
TEST_F(ReceiverTest, TheObservingPlayerAndChemicalSuitsIgnoreHits) {
  player.owner.refuses = true;
  player.root->TakeDamage(30, &rifle, attacker, nullptr);
  EXPECT_FLOAT_EQ(player.root->health, 100);

  player.owner.refuses = false;
  Match(Mode::Biohazard);
  player.owner.figures->bulletproofVest = 2;
  // The knife matters: the player is not infected, and a rifle hit would be turned away by the
  // melee-only rule before any suit was looked at. One hit uses one suit, 2 to 1, and costs no
  // health.
  EXPECT_TRUE(player.root->TakeDamage(30, &knife, attacker, nullptr));
  EXPECT_FLOAT_EQ(player.root->health, 100);
  EXPECT_EQ(player.owner.suitsUsed, 1);
  EXPECT_EQ(player.owner.figures->bulletproofVest, 1);
}

// Hits enter at a part and must come out at the root: the part scales the damage, decides whether
// it is a head hit and is remembered as the part hit last.
TEST_F(ReceiverTest, PartsForwardWithTheirMultiplierAndHeadRule) {
  struct Case {
    const char* name;
    Part part;
    float multiplier;
    std::optional<Mode> mode;
    bool melee;
    float damage, lost;
    bool head;
  };
  // Ordinary hits are multiplied, 20 x 2 = 40 or 20 x 1.5 = 30. Knife blows in DMZ are not: a blow
  // of 50 on a part of multiplier 2 takes 58 and not 100. The knife's own damage is 50, so 70
  // stands for the heavier blow.
  const Case cases[] = {
      {"a head part doubles", Part::头, 2, std::nullopt, false, 20, 40, true},
      {"a body part keeps it", Part::身体, 1, std::nullopt, false, 20, 20, false},
      {"a body part of 1.5 counts as the head", Part::身体, 1.5f, std::nullopt, false, 20, 30, true},
      {"DMZ knife blow of the weapon's damage: 58", Part::头, 2, Mode::DMZ, true, 50, 58, true},
      {"DMZ heavy knife blow: 85", Part::身体, 1, Mode::DMZ, true, 70, 85, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    rules = k.mode ? std::optional<DamageMatchRules>(DamageMatchRules{*k.mode, false, 0, false}) : std::nullopt;
    target.root->health = target.root->maxHealth = 100;
    IDamageable* p = k.part == Part::头 ? target.head : target.body;
    p->damageMultiplier = k.multiplier;
    // The head argument is false in each case, so a true flag on the root can only have been
    // worked out from a multiplier above 1.
    EXPECT_TRUE(p->TakeDamage(k.damage, k.melee ? &knife : &rifle, attacker, nullptr, /*head=*/false));
    EXPECT_FLOAT_EQ(100 - target.root->health, k.lost);
    EXPECT_EQ(target.root->isHead, k.head) << "a part's head flag comes from its multiplier";
    EXPECT_EQ(target.root->lastHitPart.get(), p);
    EXPECT_FLOAT_EQ(p->health, 100) << "parts never lose health themselves";
  }
}

// Follows one killing hit through its three figures: health falls by 8, the number shows those 8,
// and the owner hears of the full 30. After that come the invincible, debug and ownerless
// receivers.
TEST_F(ReceiverTest, HealthAndTheOwnersResponse) {
  IDamageable& r = *target.root;
  r.health = 8;
  player.root->gameObject().transform().SetPosition({0, 0, 0});
  EXPECT_TRUE(r.TakeDamage(30, &rifle, player.root, nullptr, true));
  EXPECT_FLOAT_EQ(r.health, 0);
  ASSERT_EQ(numbers.size(), 1u);
  EXPECT_FLOAT_EQ(numbers[0], 8) << "the number shows what was taken";
  EXPECT_FLOAT_EQ(target.owner.lastRemaining, 0);
  EXPECT_FLOAT_EQ(target.owner.lastDamage, 30) << "the owner is told the damage before reductions";
  EXPECT_TRUE(target.owner.lastHead);
  // The refusal comes before the owner is told, so a corpse that is shot again does not trigger a
  // second death reaction.
  EXPECT_FALSE(r.TakeDamage(30, &rifle, player.root, nullptr)) << "dead: refused";
  EXPECT_EQ(target.owner.hits, 1);

  IDamageable& inv = *player.root;
  inv.invincible = true;
  // Moves the clock on first, so that the hit's time can be told from both the initial -1 and the
  // start of the scene.
  app.StepSeconds(1);
  inv.TakeDamage(30, &rifle, attacker, nullptr);
  EXPECT_FLOAT_EQ(inv.health, 100);
  EXPECT_EQ(player.owner.hits, 1) << "an invincible receiver's owner is still told";
  EXPECT_GT(inv.lastDamageTime, 0.5);

  // A receiver without owner, ragdoll or root. The first hit comes from the player, so a number is
  // expected even though debug keeps the health; the second comes from the other attacker and adds
  // none.
  auto& bareObject = app.scene().CreateObject("Bare");
  IDamageable& bare = bareObject.AddComponent<IDamageable>();
  bare.debug = true;
  numbers.clear();
  bare.TakeDamage(30, &rifle, player.root, nullptr);
  EXPECT_FLOAT_EQ(bare.health, 100) << "debug keeps health";
  ASSERT_EQ(numbers.size(), 1u);
  EXPECT_FLOAT_EQ(numbers[0], 30) << "and shows the number";
  bare.debug = false;
  bare.TakeDamage(30, &rifle, attacker, nullptr);
  EXPECT_FLOAT_EQ(bare.health, 70) << "a receiver without an owner still loses health";
  EXPECT_EQ(numbers.size(), 1u) << "only the player's hits show numbers";
}

// Amounts of zero or less change nothing and do not refresh the health display. Healing stops at
// the maximum, and a maximum below 1 is raised to 1, which keeps later health fractions from
// dividing by zero.
TEST_F(ReceiverTest, HealAndMaximum) {
  IDamageable& r = *player.root;
  r.health = 40;
  r.Heal(0);
  r.Heal(-5);
  EXPECT_FLOAT_EQ(r.health, 40);
  EXPECT_EQ(player.owner.hpUi, 0);
  r.Heal(500);
  EXPECT_FLOAT_EQ(r.health, 100);
  EXPECT_EQ(player.owner.hpUi, 1);
  r.SetMaxHealthAndHeal(0);
  EXPECT_FLOAT_EQ(r.maxHealth, 1);
  EXPECT_FLOAT_EQ(r.health, 1);
}

// The credit depends on the weapon-set hooks: with them, the dying receiver records the player as
// its enemy and the weapon in hand as the weapon; without them, both health and the owner's
// reaction still run but no enemy is recorded.
TEST_F(ReceiverTest, DieIsCreditedToThePlayersWeaponWhenThereIsOne) {
  FP_WeaponData inHand;
  weaponSetHooks.hit = [] {};
  weaponSetHooks.currentWeapon = [&] { return &inHand; };
  weaponSetHooks.player = [&] { return player.root; };
  target.root->Die();
  EXPECT_FLOAT_EQ(target.root->health, 0);
  EXPECT_EQ(target.root->enemy.get(), player.root);
  EXPECT_EQ(target.root->weapon, &inHand);

  weaponSetHooks = {};
  IDamageable& other = *player.root;
  other.Die();
  EXPECT_FLOAT_EQ(other.health, 0);
  EXPECT_EQ(other.enemy.get(), nullptr) << "without the weapon set nobody is credited";
  EXPECT_EQ(player.owner.hits, 1);
  // The owner's hit count stays at 1, so code calling Die repeatedly cannot make the owner handle
  // one death twice.
  other.Die();
  EXPECT_EQ(player.owner.hits, 1) << "dead already: nothing twice";
}

// The player's figures act on the attacking side first, then on the receiving side; a zombie's
// shield closes the test. Targets get large health values where the full damage must be
// measurable.
TEST_F(ReceiverTest, PlayerBonusesAndReductions) {
  // The player as the attacker.
  player.owner.figures->Attack = 0.5f;
  // CritChance is no probability here: it is a fixed addition on head hits, so the results are
  // exact. 100 x 1.5 x 1.2 = 180 on the head, 100 x 1.5 = 150 elsewhere.
  player.owner.figures->CritChance = 0.2f;
  target.root->health = target.root->maxHealth = 1000;
  target.root->TakeDamage(100, &rifle, player.root, nullptr, true);
  EXPECT_FLOAT_EQ(target.root->health, 820) << "100 raised to 150, then 180 on the head";
  EXPECT_FLOAT_EQ(target.owner.lastDamage, 180);
  target.root->TakeDamage(100, &rifle, player.root, nullptr, false);
  EXPECT_FLOAT_EQ(target.root->health, 670) << "no crit off the head";

  player.owner.figures = PlayerFigures{};
  player.owner.figures->isSecondKill = true;
  // A second-kill hit deals kInstantKillDamage whatever the weapon gave, here 10000 in place of 1.
  // A health of 20000 lets the target survive so the amount can be read.
  target.root->health = target.root->maxHealth = 20000;
  target.root->TakeDamage(1, &rifle, player.root, nullptr);
  EXPECT_FLOAT_EQ(target.root->health, 10000);

  player.owner.figures->isSecondKill = false;
  player.owner.figures->BurningDamage = 5;
  target.root->health = 100;
  target.root->TakeDamage(10, &rifle, player.root, nullptr);
  EXPECT_TRUE(target.root->isBurning);
  EXPECT_FLOAT_EQ(target.root->burningDamage, 5);
  EXPECT_FLOAT_EQ(target.root->burningTime, 3);
  // `_target` on a burning receiver is the one credited with the burn, that is the attacker, not
  // the fighter that burns. The burn lasts kPlayerBurnSeconds.
  EXPECT_EQ(target.root->_target.get(), player.root);

  // The player as the target.
  struct Case {
    const char* name;
    float resistance, health;
    bool shield;
    float lost;
  };
  // 40 damage each time: resistance 0.5 gives 40 x 0.5 = 20, the shield gives 40 x (1 - 0.3) = 28.
  // At 10 health the loss cannot exceed the 10 that are left.
  const Case cases[] = {
      {"resistance halves at 50 health", 0.5f, 50, false, 20},
      {"and not at 10", 0.5f, 10, false, 10},
      {"the shield of 0.3 lets 70 % through", 0, 100, true, 28},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Fresh figures clear the previous case's resistance and the second-kill and burning settings
    // from above.
    player.owner.figures = PlayerFigures{};
    player.owner.figures->DamageResistance = k.resistance;
    player.root->shield = k.shield;
    player.root->damageReductionPercent = 0.3f;
    player.root->health = k.health;
    player.root->TakeDamage(40, &rifle, attacker, nullptr);
    EXPECT_FLOAT_EQ(k.health - player.root->health, std::min(k.lost, k.health));
  }

  target.owner.kind = DamageOwnerKind::Zombie;
  target.owner.shieldFraction = 0.9f;
  target.root->health = 100;
  // The target was set on fire earlier in this test, but no frame has run since, so no burning
  // tick mixes into the 50 x 0.1 = 5 measured here.
  target.root->TakeDamage(50, &rifle, attacker, nullptr);
  EXPECT_FLOAT_EQ(target.root->health, 95) << "an active zombie shield of 0.9 lets 5 of 50 through";
}

// The slow-down needs the player on the Red team and uses the knife, since a rifle hit on an
// uninfected fighter is refused. The score is found on the attacker's own object and grows by the
// damage dealt to an infected target.
TEST_F(ReceiverTest, InfectionModeSlowsTheRedPlayerAndScoresTheInfected) {
  Match(Mode::Biohazard);
  player.root->team = Team::Red;
  player.root->TakeDamage(10, &knife, attacker, nullptr);
  EXPECT_EQ(player.owner.slowDowns, 1);

  DamageScore& score = player.root->gameObject().AddComponent<DamageScore>();
  target.root->isBioInfected = true;
  target.root->TakeDamage(10, &rifle, player.root, nullptr);
  EXPECT_FLOAT_EQ(score.damage, 10);
}

// One call of ConsumeArmor: `passes` is the damage it returns and `left` the points remaining on
// the record. Without a bulletLevel the call gets no bullet record at all.
struct ArmourCase {
  const char* name;
  float level, points;
  std::optional<int> bulletLevel;
  float damage;
  Part area;
  bool onVest;
  float passes, left;
};

TEST_F(ReceiverTest, ArmourTakesItsShare) {
  // The share depends on the armour level minus the ammunition level. Equal levels absorb 75 of
  // 100 and wear 75 x 0.7 = 52.5 points; armour two levels above absorbs 97 and wears 97 x 0.56 =
  // 54.32; three below absorbs 30 and wears 21. Half levels round to the even neighbour. With 5
  // points against a wear of 52.5, the absorbed part shrinks in proportion: 75 x 5 / 52.5 = 7.14.
  const ArmourCase cases[] = {
      {"level-3 helmet, level-1 ammunition", 3, 60, 1, 100, Part::头, false, 3, 5.68f},
      {"level-1 vest, level-4 ammunition", 1, 100, 4, 100, Part::身体, true, 70, 79},
      {"thigh on a level-2 vest: not absorbed", 2, 100, 1, 100, Part::大腿, true, 100, 100},
      {"thigh on a level-3 vest: absorbed", 3, 100, 1, 100, Part::大腿, true, 3, 45.68f},
      {"limbs: never", 6, 100, 1, 100, Part::四肢, true, 100, 100},
      {"level 2.5 rounds to 2", 2.5f, 100, 2, 100, Part::身体, true, 25, 47.5f},
      {"level 3.5 rounds to 4", 3.5f, 100, 2, 100, Part::身体, true, 3, 45.68f},
      {"no bullet record: level 1", 1, 100, std::nullopt, 100, Part::身体, true, 25, 47.5f},
      {"worn out: the wear is capped", 1, 5, 1, 100, Part::头, false, 100 - 75 * 5 / 52.5f, 0},
      {"no damage", 3, 60, 1, 0, Part::头, false, 0, 60},
      {"negative damage", 3, 60, 1, -5, Part::头, false, -5, 60},
      {"no points", 3, 0, 1, 100, Part::头, false, 100, 0},
  };
  for (const ArmourCase& k : cases) {
    SCOPED_TRACE(k.name);
    IDamageable& r = *target.root;
    // Both records are emptied so only the one under test can absorb. The hit area chooses between
    // them, and calling ConsumeArmor directly leaves the match mode out of it.
    r.armorData.reset();
    r.vestData.reset();
    auto& rec = (k.onVest ? r.vestData : r.armorData).emplace();
    rec.armorLevel = k.level;
    rec.armorValue = rec.maxArmorValue = k.points;
    game::GridItemData::BulletData bullet;
    if (k.bulletLevel) bullet.level = *k.bulletLevel;
    EXPECT_NEAR(r.ConsumeArmor(k.damage, k.bulletLevel ? &bullet : nullptr, k.area), k.passes, 1e-3f);
    EXPECT_NEAR(rec.armorValue, k.left, 1e-3f);
  }
  // A record filled by hand with points but no maximum, as opposed to one made through
  // SetVestArmor, which sets both.
  target.root->vestData.emplace().armorLevel = 3;
  target.root->vestData->armorValue = 50;
  EXPECT_FLOAT_EQ(target.root->ConsumeArmor(40, nullptr, Part::身体), 40) << "a maximum of 0 protects nothing";
}

TEST_F(ReceiverTest, ArmourCountsOnlyInTheExtractionModeAndTheArmouredRange) {
  struct Case {
    const char* name;
    std::optional<Mode> mode;
    bool range;
    bool absorbed;
  };
  // A level-3 vest against ammunition of level 1 lets 3 of 100 through, so 97 health remain;
  // unabsorbed, the same hit kills. The range option counts in freeCam alone, which is why Td and
  // no match are tried with it on.
  const Case cases[] = {
      {"DMZ", Mode::DMZ, false, true},
      {"the range with its option", Mode::freeCam, true, true},
      {"the range without it", Mode::freeCam, false, false},
      {"Td", Mode::Td, true, false},
      {"no match", std::nullopt, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    rules = k.mode ? std::optional<DamageMatchRules>(DamageMatchRules{*k.mode, false, 0, false}) : std::nullopt;
    rangeArmour = k.range;
    target.root->health = 100;
    // Refills the vest as well, since the preceding absorbed hit has worn it.
    target.root->SetVestArmor(3, 100);
    target.body->TakeDamage(100, &rifle, attacker, nullptr);
    EXPECT_FLOAT_EQ(target.root->health, k.absorbed ? 97 : 0);
  }
  Match(Mode::DMZ);
  target.root->health = 100;
  target.root->vestData.reset();
  // The part counts as the head, so its 150 damage goes to the helmet and 4.5 pass. That wears
  // 145.5 x 0.56 = 81.48 points, more than a helmet of 60 holds, hence the 1000.
  target.root->SetHelmetArmor(3, 1000);
  target.body->damageMultiplier = 1.5f;
  target.body->TakeDamage(100, &rifle, attacker, nullptr);
  EXPECT_NEAR(target.root->health, 100 - 1.5f * 100 * 0.03f, 1e-3f) << "a body part of 1.5 wears the helmet";
  target.body->damageMultiplier = 1;
  target.root->health = 100;
  target.root->SetHelmetArmor(3, 60);
  // Type 1 marks a burning tick. The call goes straight to the root, with no part node, in a mode
  // where a blow to the head would have worn the helmet.
  target.root->RootTakeDamage(1, &rifle, nullptr, attacker, nullptr, true, nullptr, 10, Part::头);
  EXPECT_FLOAT_EQ(target.root->health, 90) << "burning ticks pass the armour";
  EXPECT_FLOAT_EQ(target.root->armorData->armorValue, 60);
}

// The fighter's record does the absorbing, and the wear must then show on the items worn in the
// slots, or the inventory would go on displaying unspent armour.
TEST_F(ReceiverTest, ThePlayersArmourIsWrittenBackToItsSlots) {
  auto& hub = app.scene().CreateObject("Hub").AddComponent<game::InventoryController>();
  game::GridItemUI* worn[2] = {};
  for (int type : {0, 1}) {
    auto& slot = app.scene().CreateObject(type ? "Armour" : "Helmet").AddComponent<game::ArmorSlot>();
    slot.controller = hub;
    (type ? hub.armorSlot : hub.helmetSlot) = slot;
    // The slot's accepted type and the item's type have to match before Place is called. The item
    // starts with an empty armour record, so the values checked below can only have come from the
    // fighter.
    slot.acceptedType = type ? game::ItemType::防弹衣 : game::ItemType::头盔;
    auto rec = std::make_unique<game::GridItemData>();
    rec->itemType = slot.acceptedType;
    rec->armorData = game::GridItemData::ArmorData{};
    // The item UI takes over the record through the move, so the test reads the result back
    // through the UI pointer and not through `rec`.
    worn[type] = game::GridItemUIUtility::CreateItemUI(&slot.transform(), std::move(rec), false);
    ASSERT_TRUE(slot.Place(worn[type], 0, 0));
  }
  LogCapture log;
  player.root->SetHelmetArmor(3, 60);
  player.root->SetVestArmor(1, 100);
  player.root->ConsumeArmor(100, nullptr, Part::头);
  player.root->ConsumeArmor(100, nullptr, Part::身体);
  EXPECT_NEAR(worn[0]->itemData->armorData->armorValue, 5.68f, 1e-3f);
  EXPECT_NEAR(worn[1]->itemData->armorData->armorValue, 100 - 0.7f * 75, 1e-3f);
  // The value logged is 60, the points before the hit, so this line has to be written before the
  // wear is taken off. The log texts are matched as they stand; rewording one breaks the test.
  EXPECT_TRUE(log.Has("[ConsumeArmor] 玩家头部受击 - armorData为:存在, 等级:3, 护甲值:60"));

  // A missing record and a record without points both let the whole damage through, but they are
  // logged differently.
  player.root->armorData.reset();
  EXPECT_FLOAT_EQ(player.root->ConsumeArmor(100, nullptr, Part::头), 100);
  EXPECT_TRUE(log.Has("[ConsumeArmor] 玩家头部受击 - armorData为:null, 等级:N/A, 护甲值:N/A"));
  player.root->SetHelmetArmor(3, 0);
  player.root->ConsumeArmor(100, nullptr, Part::头);
  EXPECT_TRUE(log.Has("[ConsumeArmor] 玩家头部受击但无有效头盔保护，全额扣血！"));
}

TEST_F(ReceiverTest, ArmourRecords) {
  std::optional<IDamageable::ArmorData> rec;
  // Negative points are stored as 0, and levels below 1 become 1. An update overwrites the level,
  // the points, the maximum and the current maximum together, so repeated calls leave nothing of
  // the older armour.
  IDamageable::CreateOrUpdateArmorData(rec, 1, -5);
  ASSERT_TRUE(rec);
  EXPECT_FLOAT_EQ(rec->armorLevel, 1);
  EXPECT_FLOAT_EQ(rec->maxArmorValue, 0);
  IDamageable::CreateOrUpdateArmorData(rec, 0, 40);
  EXPECT_FLOAT_EQ(rec->armorLevel, 1) << "below 2 is 1";
  EXPECT_FLOAT_EQ(rec->armorValue, 40);
  EXPECT_FLOAT_EQ(rec->maxArmorValue, 40);
  EXPECT_FLOAT_EQ(rec->currentMaxArmorValue, 40);
  IDamageable::CreateOrUpdateArmorData(rec, 4, 80);
  EXPECT_FLOAT_EQ(rec->armorLevel, 4);

  // Repair fills up to the current maximum, which may be lower than the original one: 3 goes to
  // 50, not 80. Only when that field is 0 does the original maximum serve, and it is then stored
  // as the current one.
  rec->armorValue = 3;
  rec->currentMaxArmorValue = 50;
  IDamageable::RestoreArmor(rec);
  EXPECT_FLOAT_EQ(rec->armorValue, 50) << "the current maximum first";
  rec->armorValue = 3;
  rec->currentMaxArmorValue = 0;
  IDamageable::RestoreArmor(rec);
  EXPECT_FLOAT_EQ(rec->armorValue, 80);
  EXPECT_FLOAT_EQ(rec->currentMaxArmorValue, 80) << "an unset current maximum takes the value";
  std::optional<IDamageable::ArmorData> none;
  IDamageable::RestoreArmor(none);
  EXPECT_FALSE(none);
}

TEST_F(ReceiverTest, InfectionLevels) {
  std::vector<std::string> tips;
  int looks = 0;
  // Three levels are numbered 0 to 2, and the health hook gives 1000, 2000 and 3000 for them. The
  // hook reads bioLevel, so the level must be raised before the maximum is asked for.
  damageMatchHooks.bioLevelCount = [] { return 3; };
  damageMatchHooks.zombieHp = [](const IDamageable& d) { return 1000.0f * (d.bioLevel + 1); };
  damageMatchHooks.setZombieLevel = [&](IDamageable&) { ++looks; };
  damageMatchHooks.tip = [&](const std::string& t) { tips.push_back(t); };
  IDamageable& p = *player.root;
  p.health = 60;
  p.InfectEnemy(nullptr);
  EXPECT_EQ(p.bioLevel, 1);
  EXPECT_FLOAT_EQ(p.maxHealth, 2000);
  EXPECT_FLOAT_EQ(p.health, 60) << "health itself is kept";
  EXPECT_EQ(tips, std::vector<std::string>{"等级提升!"});
  p.InfectEnemy(nullptr);
  // The third call finds the last level reached and changes nothing, so the look is refreshed only
  // twice.
  p.InfectEnemy(nullptr);
  EXPECT_EQ(p.bioLevel, 2) << "never past the last level";
  EXPECT_EQ(looks, 2);
  target.root->InfectEnemy(nullptr);
  EXPECT_EQ(tips.size(), 2u) << "the tip is the player's";
}

// Height offsets from a head at 1.8: 0.6 below for GetHeadPosition, 0.62 below for
// GetHeadPosition2 and 0.3 above for the health bar. The head sits two levels down, so a search of
// direct children would miss it.
TEST_F(ReceiverTest, PositionsAndTheHead) {
  auto& body = app.scene().CreateObject("Body");
  body.transform().SetPosition({1, 0, 2});
  IDamageable& r = body.AddComponent<IDamageable>();
  EXPECT_EQ(r.GetHealthBarPosition(), engine::Vector3(1, 2, 2)) << "without a head: own + 2";
  auto& neck = app.scene().CreateObject("Neck", &body.transform());
  auto& head = app.scene().CreateObject("Head", &neck.transform());
  head.transform().SetLocalPosition({0, 1.8f, 0});
  head.SetActive(false);
  r.addHead();
  ASSERT_EQ(r.HeadTransform.get(), &head) << "an inactive head is found";
  EXPECT_NEAR(r.GetHeadPosition().y, 1.2f, 1e-5f);
  EXPECT_NEAR(r.GetHeadPosition2().y, 1.18f, 1e-5f);
  EXPECT_NEAR(r.GetHealthBarPosition().y, 2.1f, 1e-5f);

  // The head part gets its multiplier when the receiver naming it is created.
  auto& built = app.scene().CreateObject("Built");
  // Kept inactive until HeadTransform is set, because the multiplier is handed to the head part on
  // activation. No frame runs before the check, so waiting for Update would be too late; the 3 set
  // by hand is overwritten.
  built.SetActive(false);
  auto& builtHead = app.scene().CreateObject("Head", &built.transform());
  IDamageable& headPart = builtHead.AddComponent<IDamageable>();
  headPart.damageMultiplier = 3;
  IDamageable& builtRoot = built.AddComponent<IDamageable>();
  builtRoot.HeadTransform = builtHead;
  built.SetActive(true);
  EXPECT_FLOAT_EQ(headPart.damageMultiplier, 2);
}

TEST_F(ReceiverTest, StunReachesTheRootsOwner) {
  target.head->Stun(2);
  EXPECT_FLOAT_EQ(target.owner.stunned, 2);
}

TEST_F(ReceiverTest, PlayerRagdollPushGoesThroughThePartHitLast) {
  // Order matters: SetHitPoint stores the shot on the part, TakeDamage makes the root remember
  // that part, and only then can the root push through it. From z = -10 to z = 0 the direction is
  // +z, so the force is 1 x 5 x 10 = 50.
  player.head->SetHitPoint({0, 1.7f, 0}, {0, 1.7f, -10}, 5);
  player.head->TakeDamage(10, nullptr, attacker, nullptr);
  player.root->ApplyImpactForcePlayer();
  EXPECT_EQ(player.ragdoll->lastPart(), "Head");
  EXPECT_NEAR(player.ragdoll->lastForce().z, 50, 1e-3f);  // direction x force x 10

  target.head->SetHitPoint({0, 1.7f, 0}, {-10, 1.7f, 0}, 5);
  target.head->ApplyImpactForcePlayer();
  EXPECT_EQ(target.ragdoll->lastForce(), engine::Vector3(0)) << "only for the player's receiver";
}

TEST_F(ReceiverTest, ZeroLengthShotPushesNothing) {
  // Hit point and shooter coincide, so there is no direction to normalise. The push must stay zero
  // and not become an invalid vector.
  player.head->SetHitPoint({1, 1, 1}, {1, 1, 1}, 5);
  player.head->TakeDamage(10, nullptr, attacker, nullptr);
  player.root->ApplyImpactForcePlayer();
  EXPECT_EQ(player.ragdoll->lastForce(), engine::Vector3(0));
}

// ---------------------------------------------------------------------------------------------
// Status effects

// Health lost per frame while `frames` frames of `dt` pass, as (seconds since the start, loss).
std::vector<std::pair<double, float>> Losses(engine::HeadlessApp& app, IDamageable& r, int frames, double dt) {
  // Compares health around each frame, so two losses in one frame count as one entry and a rise in
  // health is left out. Times are taken after the step and are therefore late by up to one `dt`.
  std::vector<std::pair<double, float>> out;
  const double start = engine::Time::timeAsDouble();
  for (int i = 0; i < frames; ++i) {
    const float before = r.health;
    app.Step(1, dt);
    if (r.health < before) out.emplace_back(engine::Time::timeAsDouble() - start, before - r.health);
  }
  return out;
}

TEST_F(ReceiverTest, ABurnTicksEveryHalfSecondUntilItsTimeIsUp) {
  IDamageable& r = *target.root;
  r.health = r.maxHealth = 1000;
  app.Step(1);
  r.StartBurning(10, 3, &rifle, attacker, nullptr);
  // 80 frames of 0.05 s cover 4 s, a second longer than the burn, so a tick after its end would be
  // noticed. The tolerance of 0.06 is just over one frame.
  const auto ticks = Losses(app, r, 80, 0.05);
  ASSERT_EQ(ticks.size(), 5u) << "0.5 ... 2.5 s; at 3.0 s it ends without ticking";
  EXPECT_NEAR(ticks.front().first, 0.5, 0.06);
  EXPECT_NEAR(ticks.back().first, 2.5, 0.06);
  EXPECT_FLOAT_EQ(ticks.front().second, 10);
  EXPECT_FALSE(r.isBurning);
  EXPECT_EQ(r.enemy.get(), attacker) << "ticks are credited to the shot";
  EXPECT_EQ(r.weapon, &rifle);

  r.StartBurning(10, 3, &rifle, &r, nullptr);
  EXPECT_FALSE(r.isBurning) << "a burn on oneself does nothing";

  r.StartBurning(10, 3, &rifle, attacker, nullptr);
  app.StepSeconds(2);
  // The first burn has one second left at this point. Five more ticks within 58 frames, or 2.9 s,
  // are only possible if both duration and tick clock start again.
  r.StartBurning(10, 3, &rifle, attacker, nullptr);
  EXPECT_EQ(Losses(app, r, 58, 0.05).size(), 5u) << "a new burn restarts the clock";

  r.health = 3;
  r.StartBurning(10, 3, &rifle, attacker, nullptr);
  Losses(app, r, 11, 0.05);
  EXPECT_FLOAT_EQ(r.health, 0) << "the first tick kills";
  app.Step(1);
  EXPECT_FALSE(r.isBurning) << "and the burn stops the next frame";
}

// Goes through the flame's template states in turn: none registered, one without particles, then
// the real one. Damage must not depend on the flame, and a failed attempt must not keep a later
// burn from getting one.
TEST_F(ReceiverTest, TheFlameBurnsWhileTheReceiverDoes) {
  IDamageable& r = *target.root;
  r.StartBurning(10, 1, &rifle, attacker, nullptr);
  EXPECT_EQ(r.combustionFx.get(), nullptr) << "no template: no flame";
  app.StepSeconds(0.6);
  EXPECT_FLOAT_EQ(r.health, 90) << "and the ticks still run";

  engine::Prefabs::Register(kCombustionFxName, [](engine::Scene& s, engine::Transform* parent) -> engine::GameObject& {
    return s.CreateObject("Empty", parent);
  });
  r.StartBurning(10, 1, &rifle, attacker, nullptr);
  EXPECT_EQ(r.combustionFx.get(), nullptr) << "a template without particles is dropped";
  // The rejected object is looked for only after a frame, which gives its removal time to take
  // effect.
  app.Step(1);
  EXPECT_EQ(r.transform().Find("Empty"), nullptr);

  RegisterDamageEffects();
  auto& fresh = app.scene().CreateObject("Fresh").AddComponent<IDamageable>();
  app.Step(1);
  EXPECT_EQ(fresh.combustionFx.get(), nullptr) << "a receiver that never burned makes no flame";
  r.StartBurning(10, 1, &rifle, attacker, nullptr);
  ASSERT_NE(r.combustionFx.get(), nullptr);
  auto* flame = r.combustionFx->GetComponent<engine::ParticleSystem>();
  ASSERT_NE(flame, nullptr);
  EXPECT_TRUE(flame->isPlaying());
  EXPECT_EQ(r.combustionFx->transform().parent(), &r.transform());
  app.StepSeconds(1.1);
  EXPECT_FALSE(r.isBurning);
  EXPECT_FALSE(flame->isPlaying()) << "the burn's end stops it";
  // The prefab registry is shared by all tests and the fixture does not clear it, so it is emptied
  // here.
  engine::Prefabs::Clear();
}

// A burn of 1 s ticks once, at 0.5 s, and ends at 1.0 s without a tick. One mark is therefore one
// tick credited to the player; the other attacker's identical burn gives none.
TEST_F(ReceiverTest, OnlyThePlayersBurnsMarkItsSight) {
  int marks = 0;
  weaponSetHooks.hit = [&] { ++marks; };
  app.Step(1);
  target.root->StartBurning(10, 1, &rifle, attacker, nullptr);
  app.StepSeconds(1.2);
  EXPECT_EQ(marks, 0);
  target.root->StartBurning(10, 1, &rifle, player.root, nullptr);
  app.StepSeconds(1.2);
  EXPECT_EQ(marks, 1);
}

TEST_F(ReceiverTest, ThePlayerRegeneratesByMode) {
  struct Case {
    const char* name;
    std::optional<Mode> mode;
    bool over;
    float perSecond;
  };
  // The rate is healAmount, 10 a second, and five times that in the infection mode. The remaining
  // modes, and a player whose figures say `over`, get nothing however long they wait.
  const Case cases[] = {
      {"Td", Mode::Td, false, 10},         {"no match", std::nullopt, false, 10},
      {"Biohazard", Mode::Biohazard, false, 50}, {"Zombie", Mode::Zombie, false, 0},
      {"freeCam", Mode::freeCam, false, 0}, {"Roguelike", Mode::Roguelike, false, 0},
      {"DMZ", Mode::DMZ, false, 0},        {"a dead player", Mode::Td, true, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    rules = k.mode ? std::optional<DamageMatchRules>(DamageMatchRules{*k.mode, false, 0, false}) : std::nullopt;
    auto f = std::make_unique<Fighter>();
    Build(*f, "Player", DamageOwnerKind::Player);
    f->owner.figures = PlayerFigures{};
    f->owner.figures->over = k.over;
    app.Step(1);
    IDamageable& r = *f->root;
    r.health = 50;
    // Starts the delay now. The initial -1 would count as a hit one second before the scene began
    // and let healing start early.
    r.lastDamageTime = engine::Time::timeAsDouble();
    app.StepSeconds(4.9);
    EXPECT_FLOAT_EQ(r.health, 50) << "nothing before 5 s without hits";
    app.StepSeconds(1);
    // 5.9 s have passed with a delay of 5 s, so about 0.9 s of healing is due: 9 health in Td, 45
    // in Biohazard. The tolerance allows for healing that starts on a frame boundary; the small
    // constant serves the cases of rate 0.
    EXPECT_NEAR(r.health - 50, k.perSecond * 0.9f, k.perSecond * 0.15f + 1e-4f);
  }
}

TEST_F(ReceiverTest, AHitRestartsTheRegenerationDelay) {
  app.Step(1);
  IDamageable& r = *player.root;
  r.TakeDamage(60, &rifle, attacker, nullptr);
  app.StepSeconds(5.5);
  EXPECT_GT(r.health, 40);
  r.TakeDamage(1, &rifle, attacker, nullptr);
  // Read back and not computed, since the health regained in the half second before the hit
  // depends on the frames.
  const float after = r.health;
  app.StepSeconds(4.5);
  EXPECT_FLOAT_EQ(r.health, after);
  app.StepSeconds(1);
  EXPECT_GT(r.health, after);
  app.StepSeconds(10);
  EXPECT_FLOAT_EQ(r.health, 100) << "never past the maximum";
  EXPECT_FALSE(r.isHealing);
}

TEST_F(ReceiverTest, WhoIsStunned) {
  struct Case {
    DamageOwnerKind kind;
    bool stunned;
  };
  // The stun is sent to a part, so the kind has to be asked of the root's owner; the part itself
  // has none.
  for (const Case& k : {Case{DamageOwnerKind::Soldier, true}, Case{DamageOwnerKind::ExtractionSoldier, true},
                        Case{DamageOwnerKind::Zombie, false}, Case{DamageOwnerKind::RangeTarget, false}}) {
    SCOPED_TRACE(static_cast<int>(k.kind));
    target.owner.kind = k.kind;
    target.owner.stunned = 0;
    target.head->Stun(1.2f);
    EXPECT_FLOAT_EQ(target.owner.stunned, k.stunned ? 1.2f : 0);
  }
}

// The stuns overlap: the first ends at 2 s, the second, begun at 1 s, at 3 s. The checks fall at
// 2.5 s and 3.2 s, so an end timer of the first stun that ignored the second would be caught.
TEST_F(ReceiverTest, ThePlayersStarsLastUntilTheLastStunEnds) {
  auto& stars = app.scene().CreateObject("Stars", &player.head->transform());
  stars.SetActive(false);
  player.head->stunnedCirclingStarsFx = stars;
  player.head->Stun(2);
  EXPECT_TRUE(stars.activeSelf());
  EXPECT_FLOAT_EQ(player.owner.stunned, 2);
  app.StepSeconds(1);
  player.head->Stun(2);
  app.StepSeconds(1.5);
  EXPECT_TRUE(stars.activeSelf()) << "the first stun's end must not hide the second's stars";
  app.StepSeconds(0.7);
  EXPECT_FALSE(stars.activeSelf());
}

struct Painted {
  engine::Renderer* renderer;
  std::optional<engine::Color> color;
};

class FlashTest : public ReceiverTest {
 protected:
  // A soldier whose renderers are painted as given (none: a material without "_Color").
  Fighter& Soldier(std::vector<std::optional<engine::Color>> colors) {
    // Each soldier is allocated on its own, because Build stores the address of its owner and the
    // vector moves its elements when it grows.
    auto& f = *soldiers.emplace_back(std::make_unique<Fighter>());
    Build(f, "Soldier", DamageOwnerKind::Soldier);
    // `painted` describes the newest soldier only; a test must finish with one soldier's colours
    // before it makes the next.
    painted.clear();
    for (auto& c : colors) {
      auto& part = app.scene().CreateObject("Mesh", &f.root->transform());
      auto& r = part.AddComponent<engine::MeshRenderer>();
      // Each renderer gets its own material, so colours that are restored to the wrong one show
      // up. The error shader provides the material without "_Color".
      auto m = c ? std::make_shared<engine::Material>() : std::make_shared<engine::Material>(engine::Shader::Find("Hidden/Error"));
      if (c) m->SetColor("_Color", *c);
      r.SetSharedMaterial(m);
      painted.push_back({&r, c});
    }
    return f;
  }
  static engine::Color ColorOf(engine::Renderer* r) { return r->sharedMaterial()->GetColor("_Color"); }
  std::vector<std::unique_ptr<Fighter>> soldiers;
  std::vector<Painted> painted;
};

TEST_F(FlashTest, ASoldierFlashesOrangeAndGetsItsOwnColoursBack) {
  const engine::Color red{1, 0, 0, 1}, blue{0, 0, 1, 1}, orange{1, 0.75f, 0, 1};
  // The renderers are added after the receiver but before the first frame, which is when they are
  // gathered and the flash begins. Colours are kept only for the first and third, so the list of
  // colours is shorter than that of the renderers and cannot share its index.
  Soldier({red, std::nullopt, blue});
  app.Step(1);
  EXPECT_EQ(ColorOf(painted[0].renderer), orange);
  EXPECT_FALSE(painted[1].renderer->sharedMaterial()->HasProperty("_Color")) << "left alone";
  EXPECT_EQ(ColorOf(painted[2].renderer), orange);
  app.StepSeconds(1.6);
  EXPECT_EQ(ColorOf(painted[0].renderer), red);
  EXPECT_EQ(ColorOf(painted[2].renderer), blue) << "restored by the renderers' order, skipping the plain one";

  Fighter& gone = Soldier({red});
  app.Step(1);
  // Destroys the receiver component only. The mesh objects stay, so their colour can still be read
  // after the 1.5 s at which it would have been restored.
  app.scene().Destroy(*gone.root);
  app.StepSeconds(1.6);
  EXPECT_EQ(ColorOf(painted[0].renderer), orange) << "a destroyed receiver never restores";
}

TEST_F(FlashTest, TheThermalLookLeavesThePlayersMaterials) {
  bool open = true;
  int lit = 0;
  damageMatchHooks.thermalOpen = [&] { return open; };
  // Each switch on adds 1 and each switch off takes 1 away, so `lit` is the number of glowing
  // materials as long as none is switched twice.
  damageMatchHooks.enableEmission = [&](engine::Material&, bool on) { lit += on ? 1 : -1; };
  LogCapture log;
  Fighter& soldier = Soldier({engine::Color{1, 0, 0, 1}, std::nullopt});  // both glow, "_Color" or not
  auto& glove = app.scene().CreateObject("Glove", &player.root->transform()).AddComponent<engine::MeshRenderer>();
  glove.SetSharedMaterial(std::make_shared<engine::Material>());
  // The player keeps the renderer list it is given. The glove is put there so that a thermal pass
  // over the player would have something to light.
  player.root->renderers.push_back(glove);
  app.Step(1);
  EXPECT_EQ(lit, 2) << "both of the soldier's materials glow";
  EXPECT_TRUE(log.Has("启用热成像"));
  player.root->SelectThermal();
  EXPECT_EQ(lit, 2) << "never the player's";
  open = false;
  soldier.root->SelectThermal();
  EXPECT_EQ(lit, 0);
  EXPECT_TRUE(log.Has("禁用热成像"));
}

// The counterpart for soldiers: the hit part pushes directly, without going through the part hit
// last, so no TakeDamage is needed before it. The shot runs along +x, which gives 5 x 10 = 50 on
// that axis.
TEST_F(ReceiverTest, ASoldiersPartPushesItsRagdollAlongTheShot) {
  target.head->SetHitPoint({0, 1.7f, 0}, {-10, 1.7f, 0}, 5);
  target.root->ApplyImpactForce();
  EXPECT_EQ(target.ragdoll->lastForce(), engine::Vector3(0)) << "only a part pushes";
  target.head->ApplyImpactForce();
  EXPECT_EQ(target.ragdoll->lastPart(), "Head");
  EXPECT_NEAR(target.ragdoll->lastForce().x, 50, 1e-3f);
  player.head->SetHitPoint({0, 1.7f, 0}, {-10, 1.7f, 0}, 5);
  player.head->ApplyImpactForce();
  EXPECT_EQ(player.ragdoll->lastForce(), engine::Vector3(0)) << "the player's push has its own road";
}

}  // namespace
