// The pooled bullet and its pool on real physics queries: what a segment hits and in which order,
// penetration and its falloff, allies and the shooter passed, the ammunition's damage, splits,
// range and life, world hits (effects, holes, pushes), the developer switches and the pool's
// hand-out, recycling and reset.
#include "weapons/damage/projectile.h"

#include <gtest/gtest.h>

#include <memory>

#include "economy/fp_weapon_data.h"
#include "economy/log_capture.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "weapons/damage/bullet_hole_pool.h"
#include "weapons/damage/damage_test_fixture.h"
#include "weapons/damage/damage_hooks.h"
#include "weapons/damage/idamageable.h"
#include "weapons/damage/projectile_pool.h"
#include "weapons/fp_weapon.h"

namespace {

using engine::Vector3;
using Team = IDamageable::Team;

using damage_test::kFrame;

// Range with a started pool and a Blue shooter standing at the origin, where the bullets also
// start, so each shot from there begins inside the shooter's own collider.
class ProjectileTest : public damage_test::RangeFixture {
 protected:
  ProjectileTest() {
    auto& poolObject = app.scene().CreateObject("Pool");
    pool = &poolObject.AddComponent<ProjectilePool>();
    // The template is a function that builds a bare bullet under the given parent; the tests also
    // reuse it wherever some effect object is needed.
    pool->projectilePrefab = [](engine::Scene& s, engine::Transform* parent) -> engine::GameObject& {
      auto& g = s.CreateObject("Bullet", parent);
      g.AddComponent<Projectile>();
      return g;
    };
    auto& shooterObject = app.scene().CreateObject("Shooter");
    shooter = &shooterObject.AddComponent<IDamageable>();
    shooter->team = Team::Blue;
    shooterObject.AddComponent<engine::BoxCollider>().SetSize({0.6f, 2, 0.6f});  // the shooter's own body
    rifle.damage = 30;
    rifle.maxPenetration = 1;
    app.Step(1);  // the pool's start
  }
  // A bullet fired from the shooter's place along +z.
  Projectile& Fire(float speed = 400, int penetration = 1, Vector3 dir = {0, 0, 1}) {
    Projectile* p = pool->GetProjectile();
    EXPECT_NE(p, nullptr);
    engine::Physics::SyncTransforms();
    p->transform().SetPosition({0, 0, 0});
    p->speed = speed;
    p->damage = 30;
    p->lifeTime = 3;
    p->maxDistance = 100;
    rifle.maxPenetration = penetration;
    p->Initialize(&rifle, nullptr, dir, 0, shooter);
    return *p;
  }

  ProjectilePool* pool = nullptr;
  IDamageable* shooter = nullptr;
  FP_WeaponData rifle;
};

// Three bodies stand in line, and each row lists the health each should lose. With a penetration
// of 2 the first loses 30, the second 30 × 0.9 = 27 and the third nothing. Penetrations 0 and 1
// both stop at the first body.
TEST_F(ProjectileTest, PenetrationDecidesHowManyBodiesAreHit) {
  struct Case {
    int penetration;
    float first, second, third;
  };
  for (const Case& k : {Case{0, 30, 0, 0}, Case{1, 30, 0, 0}, Case{2, 30, 27, 0}}) {
    SCOPED_TRACE(k.penetration);
    IDamageable& a = Body(5, Team::Red);
    IDamageable& b = Body(8, Team::Red);
    IDamageable& c = Body(11, Team::Red);
    Fire(400, k.penetration);
    // At 400 m/s, 0.2 s covers 80 m, far past the last body at 11 m, so a missing hit can't be
    // blamed on too short a flight.
    Fly(0.2);
    EXPECT_FLOAT_EQ(100 - a.health, k.first);
    EXPECT_FLOAT_EQ(100 - b.health, k.second) << "the second body takes 90 %";
    EXPECT_FLOAT_EQ(100 - c.health, k.third);
    EXPECT_TRUE(pool->active().empty());
    // The bodies go at once, or the next row would shoot at those already hurt.
    for (IDamageable* d : {&a, &b, &c}) app.scene().DestroyImmediate(d->gameObject());
  }
}

// The head's `root` points at the body, so both colliders drain one health value: 30 from the
// first and 27 from the second, 57 in all. The body behind still takes 27, which shows that the
// head neither used up the second penetration nor weakened the bullet again to 24.3.
TEST_F(ProjectileTest, TwoCollidersOfOneBodyInOneSegmentBothDealDamage) {
  IDamageable& body = Body(5, Team::Red);
  auto& head = Box("Head", {0, 0, 5.5f}, {0.3f, 0.3f, 0.3f});
  head.transform().SetParent(&body.transform());
  auto& headPart = head.AddComponent<IDamageable>();
  headPart.root = body;
  IDamageable& next = Body(9, Team::Red);
  Fire(400, 2);
  Fly(0.2);
  EXPECT_FLOAT_EQ(100 - body.health, 30 + 27) << "the second collider deals the weakened damage";
  EXPECT_FLOAT_EQ(100 - next.health, 27) << "and counted no penetration";
}

TEST_F(ProjectileTest, AlliesTheShooterAndWallsInTheSegment) {
  IDamageable& ally = Body(3, Team::Blue);
  IDamageable& enemy = Body(6, Team::Red);
  Fire();
  Fly(0.1);
  EXPECT_FLOAT_EQ(ally.health, 100) << "allies are passed";
  EXPECT_FLOAT_EQ(shooter->health, 100) << "so is the shooter's own body";
  EXPECT_FLOAT_EQ(enemy.health, 70);

  Box("Wall", {0, 0, 4.5f}, {4, 4, 0.3f});
  enemy.health = 100;
  Fire();
  Fly(0.1);
  EXPECT_FLOAT_EQ(enemy.health, 100) << "the wall stops it first";

  int passed = 0;
  weaponSetHooks.bulletThroughWall = [] { return true; };
  Fire();
  Fly(0.1);
  passed = enemy.health < 100;
  EXPECT_TRUE(passed) << "\"子弹穿墙\" passes walls";

  // A neutral shooter would otherwise stop in its own body.
  weaponSetHooks.bulletThroughWall = nullptr;
  // A penetration of 1 is still in force, so the bullet should end in the ally at 3 m, now a valid
  // target, and take 30 from it.
  shooter->team = Team::Neutral;
  auto& wallObject = *app.scene().FindObject("Wall");
  app.scene().DestroyImmediate(wallObject);
  enemy.health = 100;
  Fire();
  Fly(0.1);
  EXPECT_FLOAT_EQ(shooter->health, 100);
  EXPECT_FLOAT_EQ(ally.health, 70) << "to a neutral shooter everyone else is an enemy";
}

// The bullet's own damage is 30 and the ammunition's is 40. In DMZ and freeCam the ammunition's
// figure replaces the bullet's, giving 40; in Td the two add up to 70.
TEST_F(ProjectileTest, AmmunitionDamageReplacesOrAdds) {
  struct Case {
    std::optional<MatchGameMode> mode;
    float dealt;
  };
  for (const Case& k : {Case{MatchGameMode::DMZ, 40}, Case{MatchGameMode::freeCam, 40}, Case{MatchGameMode::Td, 70}}) {
    SCOPED_TRACE(static_cast<int>(*k.mode));
    rules = DamageMatchRules{*k.mode, false, 0, false};
    IDamageable& enemy = Body(5, Team::Red);
    enemy.part = IDamageable::bodyPart::四肢;  // no armour in the way
    Projectile* p = pool->GetProjectile();
    engine::Physics::SyncTransforms();
    p->transform().SetPosition({0, 0, 0});
    p->speed = 400;
    p->damage = 30;
    // Ammunition has to be on the bullet before `Initialize`, which is why the shot is set up by
    // hand and not through `Fire`.
    p->bulletData = game::GridItemData::BulletData{"5.56", 1, 40};
    p->Initialize(&rifle, nullptr, {0, 0, 1}, 0, shooter);
    Fly(0.1);
    EXPECT_FLOAT_EQ(100 - enemy.health, k.dealt);
    app.scene().DestroyImmediate(enemy.gameObject());
  }
}

// Splitting needs the Roguelike mode, a shooter owned by the player and a split count, here 3. The
// first half checks the new bullets on an ordinary pool; the second checks that splitting copes
// with a pool that has none to give.
TEST_F(ProjectileTest, ThePlayersRoguelikeShotsSplitOnceAtTheFirstBody) {
  rules = DamageMatchRules{MatchGameMode::Roguelike, false, 0, false};
  damage_test::RecordingOwner player;
  player.kind = DamageOwnerKind::Player;
  player.figures.SplitBulletCount = 3;
  shooter->owner = &player;
  Body(5, Team::Red);
  // A penetration of 2 lets the original survive the first body, so the list should hold it
  // besides its three splits.
  Projectile& p = Fire(400, 2);
  // A single frame, so the splits are looked at while still in flight.
  app.Step(1, kFrame);
  ASSERT_EQ(pool->active().size(), 3u + 1) << "the bullet goes on through the first body";
  for (const auto& r : pool->active()) {
    Projectile* s = r.get();
    if (s == &p) continue;
    EXPECT_TRUE(s->isSplitBullet);
    EXPECT_FLOAT_EQ(s->damage, 27) << "90 % of the damage";
    EXPECT_NEAR(s->direction.y, 0, 1e-5f) << "horizontal";
  }
  Fly(0.5);
  EXPECT_TRUE(pool->active().empty()) << "split bullets never split again";

  // A full pool holding only the bullet that is stepping gives nothing: the split is skipped.
  auto& smallObject = app.scene().CreateObject("SmallPool");
  auto& small = smallObject.AddComponent<ProjectilePool>();
  small.projectilePrefab = pool->projectilePrefab;
  small.initialSize = 1;
  // With a limit of 1 and that one bullet in its step, `GetProjectile` finds nothing idle, can't
  // make another and passes over the stepping one, so it answers null and warns.
  small.maxPoolSize = 1;
  // Runs the small pool's `Start`, which makes its single bullet.
  app.Step(1, kFrame);
  IDamageable& enemy = Body(5, Team::Red, 3);
  Projectile* only = small.GetProjectile();
  // Three metres to the side, clear of the shooter and of the body left from the first half.
  only->transform().SetPosition({3, 0, 0});
  only->speed = 400;
  only->damage = 30;
  engine::Physics::SyncTransforms();
  LogCapture log;
  only->Initialize(&rifle, nullptr, {0, 0, 1}, 0, shooter);
  app.Step(1, kFrame);
  EXPECT_FLOAT_EQ(enemy.health, 70);
  EXPECT_TRUE(log.Has("弹丸池已满且无法回收，无法分配新弹丸!"));
  // `rifle.maxPenetration` is still 2 from the earlier `Fire`, so one hit leaves the bullet in
  // flight and listed.
  EXPECT_EQ(small.active().size(), 1u);
  EXPECT_FALSE(only->isSplitBullet) << "the stepping bullet was not taken from under itself";
  EXPECT_EQ(only->currentPenetrations, 1);
}

// Three ways a shot ends: by age, by distance and, for hit-scan, at once.
TEST_F(ProjectileTest, RangeLifeAndHitscan) {
  Projectile& old = Fire(1, 1);
  // Shortened after launch; at 1 m/s the bullet covers about half a metre in that time, so only
  // its age can end the flight. It is checked at 0.45 s and again at 0.55 s.
  old.lifeTime = 0.5f;
  Fly(0.45);
  EXPECT_EQ(pool->active().size(), 1u);
  Fly(0.1);
  EXPECT_TRUE(pool->active().empty()) << "older than its life: back without a hit";

  // 1.9 s makes 95 m, still inside the 100 m range, and 2.05 s makes 102.5 m. The life of 3 s is
  // not reached, so the range is what ends it.
  Fire(50, 1);
  Fly(1.9);
  EXPECT_EQ(pool->active().size(), 1u);
  Fly(0.15);
  EXPECT_TRUE(pool->active().empty()) << "100 m at 50 m/s: back after 2 s";

  IDamageable& a = Body(5, Team::Red);
  IDamageable& b = Body(8, Team::Red);
  Projectile* p = pool->GetProjectile();
  p->isHitscan = true;
  p->damage = 30;
  p->transform().SetPosition({0, 0, 0});
  engine::Physics::SyncTransforms();
  // No frame is stepped afterwards: the hit and the return to the pool must both have happened
  // when this call comes back.
  p->Initialize(&rifle, nullptr, {0, 0, 1}, 0, shooter);
  EXPECT_FLOAT_EQ(a.health, 70);
  EXPECT_FLOAT_EQ(b.health, 100) << "a hit-scan shot reaches one target";
  EXPECT_TRUE(pool->active().empty());
}

// A speed factor of 0.01 turns 100 m/s into 1 m/s, and the life is stretched by the same ratio, 3
// s / 0.01 = 300 s, so a slow bullet doesn't expire early on its way.
TEST_F(ProjectileTest, SlowBulletsFlyAHundredTimesSlowerUntilSwitchedOff) {
  float factor = 0.01f;
  // The hook captures `factor` by reference, so assigning the variable changes later shots without
  // setting the hook again.
  weaponSetHooks.bulletSpeed = [&] { return factor; };
  Projectile& slow = Fire(100, 1);
  EXPECT_FLOAT_EQ(slow.lifeTime, 300);
  Fly(1);
  EXPECT_NEAR(slow.transform().position().z, 1, 0.1f);
  slow.ReturnToPool();
  factor = 1;
  factor = 0.01f;
  Projectile* falling = pool->GetProjectile();
  falling->useGravity = true;
  falling->speed = 100;
  falling->lifeTime = 3;
  falling->transform().SetPosition({0, 10, 0});
  falling->Initialize(&rifle, nullptr, {0, 0, 1}, 0, shooter);
  EXPECT_FLOAT_EQ(falling->gravityScale, 0.01f);
  Fly(1);
  EXPECT_NEAR(falling->transform().position().z, 1, 0.1f) << "the gravity flight slows as much";
  falling->ReturnToPool();
  // The pool hands out from the back of its idle list, so the next `Fire` gets this very bullet
  // and must not inherit the gravity flight.
  falling->useGravity = false;
  factor = 1;
  Projectile& normal = Fire(100, 1);
  EXPECT_FLOAT_EQ(normal.lifeTime, 3);
  EXPECT_FLOAT_EQ(normal.gravityScale, 1);
  Fly(0.5);
  // At full speed 0.5 s gives 50 m; the margin of 2 m allows for the frame steps.
  EXPECT_NEAR(normal.transform().position().z, 50, 2);
}

// The bullet flies along x = 0 into the wall's front face at z = 5.85. The near crate begins at x
// = 0.3, so it is never struck itself and can only move by the push around the impact; the far
// crate stands more than a metre behind that face.
TEST_F(ProjectileTest, WorldHitsLeaveTheirMarksAndPushLooseBodies) {
  auto& holes = app.scene().CreateObject("Holes").AddComponent<BulletHolePool>();
  Box("Wall", {0, 0, 6}, {4, 4, 0.3f});
  auto& crate = Box("Crate", {0.5f, 0, 5.5f}, {0.4f, 0.4f, 0.4f});
  auto& body = crate.AddComponent<engine::Rigidbody>();
  // Without gravity any speed measured later comes from the push alone.
  body.SetUseGravity(false);
  auto& far = Box("FarCrate", {0, 0, 7.5f}, {0.4f, 0.4f, 0.4f});
  auto& farBody = far.AddComponent<engine::Rigidbody>();
  farBody.SetUseGravity(false);
  Projectile& p = Fire();
  // Set after launch but before the flight, as the effect is only wanted at the hit.
  p.impactEffect = pool->projectilePrefab;
  Fly(0.1);
  EXPECT_EQ(holes.visibleCount(0), 1u) << "a \"default\" hole";
  EXPECT_EQ(effects.size(), 1u) << "the impact effect";
  EXPECT_GT(glm::length(body.velocity()), 0.01f) << "a loose body near the hit is pushed";
  EXPECT_GT(body.velocity().z, 0) << "along the shot";
  EXPECT_FLOAT_EQ(glm::length(farBody.velocity()), 0) << "beyond the impact radius";

  holes.disableBulletHoles = true;
  Projectile& masked = Fire();
  // With an empty mask no surface layer qualifies, so the count must stay at the one hole of the
  // first shot.
  masked.bulletHoleMask = 0;
  Fly(0.1);
  EXPECT_EQ(holes.visibleCount(0), 1u) << "the mask keeps the hole away";
}

// The weapon passed to `Initialize` makes the difference: `Fire` passes none and leaves the count
// at 0, while the second shot passes a gun and must raise it to exactly 1. Both hit the same body.
TEST_F(ProjectileTest, OnlyThePlayersShotsRunTheHitMarker) {
  int marks = 0;
  weaponSetHooks.hit = [&] { ++marks; };
  Body(5, Team::Red);
  Fire();
  Fly(0.1);
  EXPECT_EQ(marks, 0) << "a soldier's shot";
  auto& gun = app.scene().CreateObject("Rifle").AddComponent<FP_Weapon>();
  Projectile* p = pool->GetProjectile();
  p->transform().SetPosition({0, 0, 0});
  p->speed = 400;
  p->Initialize(&rifle, &gun, {0, 0, 1}, 0, shooter);
  Fly(0.1);
  EXPECT_EQ(marks, 1);
}

// The same body is shot twice, first in a strong vest and then with the vest removed. `effects`
// keeps growing between the shots, so the second entry belongs to the second shot.
TEST_F(ProjectileTest, ArmourThatTakesNearlyAllShowsTheArmourEffect) {
  rules = DamageMatchRules{MatchGameMode::DMZ, false, 0, false};
  weaponSetHooks.hitArmorEffect = pool->projectilePrefab;
  weaponSetHooks.hitRole = pool->projectilePrefab;
  IDamageable& enemy = Body(5, Team::Red);
  enemy.SetVestArmor(6, 1000);
  Fire();
  Fly(0.1);
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_EQ(effects[0], "armour");
  enemy.vestData.reset();
  Fire();
  Fly(0.1);
  ASSERT_EQ(effects.size(), 2u);
  EXPECT_EQ(effects[1], "other");
}

// Follows the pool through its whole life: filled at start, emptied, grown to its limit, recycled,
// refused and finally reset on return.
TEST_F(ProjectileTest, ThePoolHandsOutRecyclesAndResets) {
  EXPECT_EQ(pool->madeCount(), 20);
  EXPECT_EQ(pool->availableCount(), 20u);
  Projectile* p = pool->GetProjectile();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->pool(), pool);
  EXPECT_TRUE(p->gameObject().activeSelf());
  EXPECT_EQ(p->transform().parent(), nullptr) << "detached from the pool";
  EXPECT_EQ(pool->active().back().get(), p);

  pool->maxPoolSize = 21;
  std::vector<Projectile*> out{p};
  // With `p` already out, 19 of these come from the idle list and the 20th has to be made, which
  // brings the total to the limit of 21.
  for (int i = 0; i < 20; ++i) out.push_back(pool->GetProjectile());
  EXPECT_EQ(pool->madeCount(), 21) << "one more from the template";
  Projectile* recycled = pool->GetProjectile();
  EXPECT_EQ(recycled, p) << "full: the oldest in flight";

  pool->maxPoolSize = 0;
  auto& emptyObject = app.scene().CreateObject("Empty");
  auto& empty = emptyObject.AddComponent<ProjectilePool>();
  // A limit of 0, nothing idle and nothing in flight close off all three sources, so only null and
  // the warning remain.
  empty.maxPoolSize = 0;
  LogCapture log;
  EXPECT_EQ(empty.GetProjectile(), nullptr);
  EXPECT_TRUE(log.Has("弹丸池已满且无法回收，无法分配新弹丸!"));

  // All 21 bullets are out and the limit is now 0, so this shot too is served by recycling the
  // oldest.
  Projectile& shot = Fire();
  shot.bulletData = game::GridItemData::BulletData{"7.62", 3, 10};
  shot.ReturnToPool();
  // A returned bullet must keep nothing of its last shot, or the next user would fire with foreign
  // ammunition or credit the wrong shooter.
  EXPECT_FALSE(shot.bulletData);
  EXPECT_EQ(shot.weaponData, nullptr);
  EXPECT_EQ(shot.currentDamageable.get(), nullptr);
  EXPECT_EQ(shot.source.get(), nullptr);
  EXPECT_EQ(shot.transform().parent(), &pool->transform());
}

}  // namespace
