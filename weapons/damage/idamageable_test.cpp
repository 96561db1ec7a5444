// The receiver's parts the player relies on: which hits count, parts forwarding to the root, one
// death, the stun reaching the owner and the player's ragdoll push through the part hit last.
#include "weapons/damage/idamageable.h"

#include <gtest/gtest.h>

#include "ai/extraction/ragdoll_controller.h"
#include "engine/testing/headless_app.h"

namespace {

// An owner that records what it is told.
struct Owner : IDamageOwner {
  int hits = 0;
  float lastRemaining = -1;
  float stunned = 0;
  bool refuses = false, player = true;
  void TakeDamage(const FP_WeaponData*, float remaining, IDamageable*, engine::GameObject*) override {
    ++hits;
    lastRemaining = remaining;
  }
  bool RefusesHits() const override { return refuses; }
  void Stun(float d) override { stunned = d; }
  bool IsLocalPlayer() const override { return player; }
};

class ReceiverTest : public ::testing::Test {
 protected:
  ReceiverTest() {
    auto& body = app.scene().CreateObject("Player");
    root = &body.AddComponent<IDamageable>();
    root->owner = &owner;
    ragdoll = &body.AddComponent<RagdollController>();
    root->ragdollController = *ragdoll;
    auto& headObject = app.scene().CreateObject("Head", &body.transform());
    head = &headObject.AddComponent<IDamageable>();
    head->root = *root;
    head->damageMultiplier = 2;
    attacker = &app.scene().CreateObject("Soldier").AddComponent<IDamageable>();
  }
  engine::HeadlessApp app;
  Owner owner;
  IDamageable *root = nullptr, *head = nullptr, *attacker = nullptr;
  RagdollController* ragdoll = nullptr;
};

TEST_F(ReceiverTest, WhichHitsCount) {
  struct Case {
    const char* name;
    bool toolInvincible, invincible, refuses, selfHit;
    float damage, healthAfter;
    int hits;
  };
  const Case cases[] = {
      {"plain hit", false, false, false, false, 30, 70, 1},
      {"more than is left", false, false, false, false, 300, 0, 1},
      {"tool invincible", true, false, false, false, 30, 100, 0},
      {"observer view", false, false, true, false, 30, 100, 0},
      {"invincible: recorded, nothing lost", false, true, false, false, 30, 100, 1},
      {"own hit", false, false, false, true, 30, 100, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    root->health = 100;
    root->toolInvincible = k.toolInvincible;
    root->invincible = k.invincible;
    owner.refuses = k.refuses;
    owner.hits = 0;
    root->TakeDamage(k.damage, nullptr, k.selfHit ? root : attacker, nullptr);
    EXPECT_FLOAT_EQ(root->health, k.healthAfter);
    EXPECT_EQ(owner.hits, k.hits);
    if (k.hits) {
      EXPECT_FLOAT_EQ(owner.lastRemaining, k.healthAfter) << "the owner is told what is left";
    }
  }
}

TEST_F(ReceiverTest, PartsForwardToTheRootWithTheirMultiplier) {
  head->TakeDamage(20, nullptr, attacker, nullptr, true);
  EXPECT_FLOAT_EQ(root->health, 60);
  EXPECT_FLOAT_EQ(head->health, 100);
  EXPECT_TRUE(root->isHead);
  EXPECT_EQ(root->lastHitPart.get(), head);
  EXPECT_EQ(root->enemy.get(), attacker);
}

TEST_F(ReceiverTest, DieTellsTheOwnerOnce) {
  root->Die();
  root->Die();
  head->TakeDamage(10, nullptr, attacker, nullptr);
  EXPECT_EQ(owner.hits, 1);
  EXPECT_FLOAT_EQ(owner.lastRemaining, 0);
}

TEST_F(ReceiverTest, StunReachesTheRootsOwner) {
  head->Stun(2);
  EXPECT_FLOAT_EQ(owner.stunned, 2);
}

TEST_F(ReceiverTest, PlayerRagdollPushGoesThroughThePartHitLast) {
  head->SetHitPoint({0, 1.7f, 0}, {0, 1.7f, -10}, 5);
  head->TakeDamage(10, nullptr, attacker, nullptr);
  root->ApplyImpactForcePlayer();
  EXPECT_EQ(ragdoll->lastPart(), "Head");
  EXPECT_NEAR(ragdoll->lastForce().z, 50, 1e-3f);  // direction x force x 10

  owner.player = false;
  head->SetHitPoint({0, 1.7f, 0}, {-10, 1.7f, 0}, 5);
  head->ApplyImpactForcePlayer();
  EXPECT_NEAR(ragdoll->lastForce().x, 0, 1e-3f) << "only for the player's receiver";
}

TEST_F(ReceiverTest, ZeroLengthShotPushesNothing) {
  head->SetHitPoint({1, 1, 1}, {1, 1, 1}, 5);
  head->TakeDamage(10, nullptr, attacker, nullptr);
  root->ApplyImpactForcePlayer();
  EXPECT_EQ(ragdoll->lastForce(), engine::Vector3(0));
}

}  // namespace
