// Grenades on real physics queries: the blast's falloff and who it spares, once per body or per
// collider, rockets through allies, bombs and their contacts on the "AI" layer, the stun
// grenade's experience and stuns, the bounce, the fuse, and one explosion and one clean-up.
#include "weapons/damage/grenade_projectile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ai/bodies/ragdoll_controller.h"
#include "economy/experience_manager.h"
#include "economy/fp_weapon_data.h"
#include "engine/core/time.h"
#include "weapons/damage/damage_test_fixture.h"
#include "weapons/damage/humanoid_body.h"

namespace {

using damage_test::kFrame;
using damage_test::RecordingOwner;
using engine::Vector3;
using Team = IDamageable::Team;

// Gives the tests a Blue thrower and round weapon figures (damage 100, radius 4, speed 10), so
// expected values can be worked out by hand. Grenades armed through Arm share `data`, so a test
// changes it before arming.
class GrenadeTest : public damage_test::RangeFixture {
 protected:
  GrenadeTest() {
    aiLayer = AiLayer();
    auto& t = app.scene().CreateObject("Thrower");
    t.transform().SetPosition({0, 0, -20});
    thrower = &t.AddComponent<IDamageable>();
    thrower->team = Team::Blue;
    data.damage = 100;
    data.explosionRadius = 4;
    data.projectileSpeed = 10;
  }
  // A grenade at `at` facing `facing`, not yet armed.
  GrenadeProjectile& Grenade(const Vector3& at, const Vector3& facing = {0, 0, 1}) {
    auto& g = app.scene().CreateObject("Grenade");
    g.transform().SetPositionAndRotation(at, engine::Quat::LookRotation(facing));
    auto& p = g.AddComponent<GrenadeProjectile>();
    p.useGravity = true;
    p.isOnce = true;
    // Level launch along the facing, and a fuse long enough to stay out of tests that do not set
    // their own.
    p.upwardAngle = 0;
    p.lifeTime = 30;
    return p;
  }
  void Arm(GrenadeProjectile& g, IDamageable* by) {
    // The queries must see the boxes and bodies the test has just placed.
    engine::Physics::SyncTransforms();
    g.Initialize(&data, nullptr, g.transform().forward(), 0, by);
  }
  // A grenade lying at `at`, set up by `setUp`, that explodes now.
  GrenadeProjectile& Blast(const Vector3& at, IDamageable* by,
                           const std::function<void(GrenadeProjectile&)>& setUp = nullptr) {
    GrenadeProjectile& g = Grenade(at);
    // Keeps the grenade from drifting if the test steps on after the blast. The flags from `setUp`
    // must be in place before Explode reads them.
    g.isSelfDestruct = true;
    if (setUp) setUp(g);
    Arm(g, by);
    g.Explode();
    return g;
  }

  int aiLayer = 0;
  IDamageable* thrower = nullptr;
  FP_WeaponData data;
};

// Nodes at 0, 2 and 4.3 units in a radius of 4 give the factors 1, 0.5 and 0.
TEST_F(GrenadeTest, TheBlastFallsOffWithDistance) {
  IDamageable& centre = Body(0, Team::Red);
  IDamageable& half = Body(0, Team::Red, 2);
  IDamageable& edge = Body(0, Team::Red, 4.3f);  // its collider reaches into the blast, its node at the edge
  Blast({0, 0, 0}, thrower);
  EXPECT_FLOAT_EQ(100 - centre.health, 100);
  EXPECT_FLOAT_EQ(100 - half.health, 50);
  EXPECT_FLOAT_EQ(edge.health, 100);

  // Restored so that the next loss is again counted from 100.
  centre.health = 100;
  Blast({0, 0, 0}, thrower, [](GrenadeProjectile& g) {
    g.isCustomDamage = true;
    g.customDamage = 40;
  });
  EXPECT_FLOAT_EQ(100 - centre.health, 40) << "the custom damage replaces the weapon's";

  centre.health = 100;
  data.explosionRadius = 0;
  Blast({0, 0, 0}, thrower);
  EXPECT_FLOAT_EQ(centre.health, 100) << "a blast of radius 0 harms nobody";
}

TEST_F(GrenadeTest, AlliesAreSparedButThePlayerStillFeelsIt) {
  RecordingOwner allyOwner, playerOwner;
  IDamageable& ally = Body(1, Team::Blue);
  ally.owner = &allyOwner;
  // The ragdoll and the rigidbody are there to show a push if the ally test let one through;
  // gravity is off so that any speed could come from the blast alone.
  auto& ragdoll = ally.gameObject().AddComponent<RagdollController>();
  auto& allyBody = ally.transform().GetChild(0)->gameObject().AddComponent<engine::Rigidbody>();
  allyBody.SetUseGravity(false);
  IDamageable& player = Body(-1, Team::Blue);
  playerOwner.kind = DamageOwnerKind::Player;
  player.owner = &playerOwner;
  Blast({0, 0, 0}, thrower, [](GrenadeProjectile& g) { g.isStunGrenade = true; });
  // Gives an explosion force time to show up in the velocity before it is checked.
  app.Step(2, kFrame);
  EXPECT_FLOAT_EQ(ally.health, 100);
  EXPECT_FLOAT_EQ(allyOwner.stunned, 0);
  EXPECT_FALSE(ragdoll.isRagdoll);
  EXPECT_FLOAT_EQ(glm::length(allyBody.velocity()), 0) << "not pushed";
  EXPECT_EQ(playerOwner.shakes, 1) << "the player inside still gets the shake";
  EXPECT_FLOAT_EQ(player.health, 100);

  Blast({0, 0, 0}, nullptr);
  EXPECT_LT(ally.health, 100) << "without a thrower every receiver counts as an enemy";
}

// The body's node is 1 unit away and the head's about 1.56, so with damage 10 and radius 4 the
// parts cost 7.5 and about 6.1: one of them with `isOnce`, about 13.6 together without it.
TEST_F(GrenadeTest, OncePerBodyOrOncePerCollider) {
  for (bool once : {true, false}) {
    SCOPED_TRACE(once);
    IDamageable& body = Body(0, Team::Red, 1);
    auto& head = app.scene().CreateObject("Head", &body.transform());
    head.transform().SetLocalPosition({0, 1.2f, 0});
    head.AddComponent<engine::BoxCollider>().SetSize({0.3f, 0.3f, 0.3f});
    // Both colliders lead to the same root, which is what `isOnce` compares.
    head.AddComponent<IDamageable>().root = body;
    data.damage = 10;
    GrenadeProjectile& g = Blast({0, 0, 0}, thrower, [&](GrenadeProjectile& b) { b.isOnce = once; });
    const float bodyPart = 10 * (1 - 1.0f / 4);
    const float headPart = 10 * (1 - glm::length(Vector3(1, 1.2f, 0)) / 4);
    const float lost = 100 - body.health;
    // Either figure will do, because the order in which the overlap returns the colliders is not
    // fixed.
    if (once)
      EXPECT_TRUE(std::abs(lost - bodyPart) < 1e-3f || std::abs(lost - headPart) < 1e-3f) << lost;
    else
      EXPECT_NEAR(lost, bodyPart + headPart, 1e-3f) << "each collider with its own distance";
    // Cleared away so that the second round's blast meets one body again.
    app.scene().DestroyImmediate(body.gameObject());
    app.scene().DestroyImmediate(g.gameObject());
  }
}

TEST_F(GrenadeTest, AStunGrenadeOfThePlayerPaysAndStunsEachSoldier) {
  auto& xp = app.scene().CreateObject("Xp").AddComponent<ExperienceManager>();
  RecordingOwner playerOwner;
  playerOwner.kind = DamageOwnerKind::Player;
  // An owner of the Player kind makes this a player's throw, which the experience depends on.
  thrower->owner = &playerOwner;
  RecordingOwner soldiers[3];
  // Three soldiers at x = -1, 0 and 1, all well inside the radius of 4.
  for (int i = 0; i < 3; ++i) Body(0, Team::Red, -1.0f + static_cast<float>(i)).owner = &soldiers[i];
  Blast({0, 0, 1}, thrower, [](GrenadeProjectile& g) { g.isStunGrenade = true; });
  EXPECT_EQ(std::count(xp.queuedLines.begin(), xp.queuedLines.end(), "眩晕人类 +80"), 3);
  // The owner adds its stuns up, so exactly 1.2 means one stun each.
  for (auto& s : soldiers) EXPECT_FLOAT_EQ(s.stunned, 1.2f);
}

TEST_F(GrenadeTest, ARocketFliesThroughAnAllyAndExplodesOnTheWall) {
  IDamageable& ally = Body(3, Team::Blue);
  Box("Wall", {0, 0, 8}, {4, 4, 0.4f});
  GrenadeProjectile& rocket = Grenade({0, 0, 0});
  rocket.isRPG = true;
  // A straight flight: 0.3 s at 20 units/s is about 6 units, past the ally at 3 and short of the
  // wall.
  rocket.useGravity = false;
  data.projectileSpeed = 20;
  // Small enough that the blast at the wall does not reach back to the ally.
  data.explosionRadius = 1;
  Arm(rocket, thrower);
  Fly(0.3);
  EXPECT_EQ(rocket.explodeCount(), 0);
  EXPECT_GT(rocket.transform().position().z, 3.5f) << "on past the ally";
  // Free flight would now be near 12, so the rocket must have met the wall on the way.
  Fly(0.3);
  EXPECT_EQ(rocket.explodeCount(), 1);
  // It explodes where the cast (two frames of flight ahead) first meets the wall's face at 7.8.
  EXPECT_GT(rocket.transform().position().z, 7.8f - 2 * 20 * kFrame - 0.1f);
  // A rocket does not move in the frame of its contact, so it stays in front of the face.
  EXPECT_LT(rocket.transform().position().z, 7.8f);
  EXPECT_FLOAT_EQ(ally.health, 100);
}

TEST_F(GrenadeTest, ABombOnTheFloorWaitsHalfASecond) {
  Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
  GrenadeProjectile& bomb = Grenade({0, 1, 0});
  bomb.isBomb = true;
  // Almost no launch speed, so the bomb simply drops onto the floor.
  data.projectileSpeed = 0.01f;
  Arm(bomb, thrower);
  while (!bomb.hasCollided && engine::Time::time() < 3) app.Step(1, kFrame);
  ASSERT_TRUE(bomb.hasCollided);
  // 0.45 s is still inside the 0.5 s delay; the further 0.1 s takes it past.
  Fly(0.45);
  EXPECT_EQ(bomb.explodeCount(), 0);
  Fly(0.1);
  EXPECT_EQ(bomb.explodeCount(), 1);
}

// The body's box is 2 high around y = 0, so its top is at 1. The grenade starts above it at y = 2
// and falls onto it.
TEST_F(GrenadeTest, ContactOnTheAiLayer) {
  struct Case {
    const char* name;
    bool bomb, explode;
    float healthAfterContact;
    int explodedAtOnce;
  };
  const Case cases[] = {
      {"a hand grenade rests on the body", false, false, 100, 0},
      {"a bomb with isExplode explodes at once", true, true, 100, 1},
      {"a bomb without it deals one direct hit", true, false, 40, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // On the "AI" layer, so that the contact takes the resting branch and not the bounce.
    IDamageable& body = Body(5, Team::Red, 0, aiLayer);
    GrenadeProjectile& g = Grenade({0, 2, 4.9f});
    g.isBomb = k.bomb;
    g.isExplode = k.explode;
    // `customDamage` stays 0, so a loss of health can come from the direct hit alone: 100 - 60 =
    // 40.
    g.isCustomDamage = true;  // the blast itself deals nothing here
    // Enough forward speed to show that the contact zeroes it, too little to carry the grenade
    // past the box while it falls.
    data.projectileSpeed = 0.1f;
    Arm(g, thrower);
    while (!g.hasHit && g.velocity.x == 0 && g.velocity.z != 0 && engine::Time::time() < 100) app.Step(1, kFrame);
    EXPECT_NEAR(g.velocity.z, 0, 1e-6f) << "its horizontal speed is zeroed";
    EXPECT_GT(g.transform().position().y, 1.0f) << "placed off the body";
    EXPECT_FLOAT_EQ(body.health, k.healthAfterContact);
    EXPECT_EQ(g.explodeCount(), k.explodedAtOnce);
    // 0.3 s after the contact the delayed bomb is still waiting; the next 0.3 s passes its 0.5 s.
    Fly(0.3);
    EXPECT_FLOAT_EQ(body.health, k.healthAfterContact) << "later contacts deal nothing more";
    Fly(0.3);
    EXPECT_EQ(g.explodeCount(), k.bomb ? 1 : 0) << "a bomb explodes 0.5 s after its first contact";
    // A body left behind would be in the way of the next case's grenade.
    app.scene().DestroyImmediate(body.gameObject());
    app.scene().DestroyImmediate(g.gameObject());
  }
}

TEST_F(GrenadeTest, ABounceKeepsFortyPercentOfTheVerticalSpeed) {
  Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
  GrenadeProjectile& g = Grenade({0, 1, 0});
  data.projectileSpeed = 0.01f;
  Arm(g, thrower);
  app.Step(1, kFrame);
  // The delay counts from Start, which ran in this same step.
  EXPECT_FALSE(g.canCollide) << "not in its first 0.01 s";
  float before = 0;
  while (g.velocity.y <= 0 && engine::Time::time() < 3) {
    // Keeps the last falling speed; the loop ends on the frame in which the bounce turns it
    // upward.
    before = g.velocity.y;
    app.Step(1, kFrame);
  }
  EXPECT_TRUE(g.canCollide);
  // Update adds a frame of gravity before it reflects, so the speed at impact is one step beyond
  // `before`.
  const float vertical = -(before - 9.8f * static_cast<float>(kFrame));
  // Bounciness 0.5 times the 0.8 that the drag leaves is 0.4.
  EXPECT_NEAR(g.velocity.y, 0.4f * vertical, 1e-3f);
}

TEST_F(GrenadeTest, TheFuseOneExplosionAndOneCleanUp) {
  int markers = 0;
  damageMatchHooks.hideGrenadeMarker = [&] { ++markers; };
  GrenadeProjectile& g = Grenade({0, 5, 0});
  g.isSelfDestruct = true;
  g.lifeTime = 1;
  Arm(g, thrower);
  // A Ref reads null once the object is destroyed, so it can still be asked after the clean-up.
  engine::Ref<engine::GameObject> object = g.gameObject();
  Fly(0.9);
  EXPECT_EQ(g.explodeCount(), 0);
  EXPECT_NEAR(g.transform().position().y, 5, 1e-5f) << "a self-destruct bomb does not move";
  Fly(0.2);
  EXPECT_EQ(g.explodeCount(), 1);
  // A second call stops at `hasHit`, so neither the count nor the marker hook moves.
  g.Explode();
  EXPECT_EQ(g.explodeCount(), 1) << "once";
  EXPECT_EQ(markers, 1);
  // The fuse ends at about 1 s and the clean-up comes at about 11 s: this reaches 10.8 s, and the
  // next 0.3 s goes past it.
  Fly(9.7);
  EXPECT_NE(object.get(), nullptr);
  Fly(0.3);
  EXPECT_EQ(object.get(), nullptr) << "gone 10 s after the explosion";
}

}  // namespace
