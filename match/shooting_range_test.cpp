// The range target falls at 0, counts the kill and stands up 0.8 s later; the range's armour
// option reaches the hit road while its manager lives.
#include "match/shooting_range.h"

#include <gtest/gtest.h>

#include "ai/bodies/ragdoll_controller.h"
#include "engine/testing/headless_app.h"
#include "match/game.h"
#include "weapons/damage/damage_hooks.h"
#include "weapons/damage/humanoid_body.h"

namespace {

TEST(ShootingRange, ATargetFallsCountsTheKillAndStandsUp) {
  engine::HeadlessApp app;
  HumanoidBody body = CreateHumanoidBody(app.scene(), "Target", {0, 0, 5});
  auto& target = body.object->AddComponent<dummy>();
  // One step lets Start run, which finds the receiver and makes the target its owner.
  app.Step(1);
  ASSERT_EQ(body.receiver->owner, &target);
  // The counter is static and may already hold kills, so the checks compare with its starting
  // value.
  const int kills = Game::KillCount;
  EXPECT_TRUE(body.parts[1]->TakeDamage(1000, nullptr, nullptr, nullptr));
  EXPECT_EQ(Game::KillCount, kills + 1);
  EXPECT_TRUE(target.fallen());
  EXPECT_TRUE(body.ragdoll->IsRagdollActive()) << "it falls over";
  EXPECT_FALSE(body.parts[1]->TakeDamage(1000, nullptr, nullptr, nullptr)) << "down: hits are refused";
  // 0.9 s is just past the 0.8 s stand-up delay, so StandUp has run once.
  app.StepSeconds(0.9);
  EXPECT_FLOAT_EQ(body.receiver->health, body.receiver->maxHealth);
  EXPECT_FALSE(body.ragdoll->IsRagdollActive());
  // A second kill needs both halves of StandUp: health restored and fallen_ cleared.
  EXPECT_TRUE(body.parts[1]->TakeDamage(1000, nullptr, nullptr, nullptr)) << "up again, it takes hits";
  EXPECT_EQ(Game::KillCount, kills + 2);
}

TEST(ShootingRange, TheArmourOptionReachesTheHitRoadWhileTheManagerLives) {
  engine::HeadlessApp app;
  auto& manager = app.scene().CreateObject("Range").AddComponent<ShootingRangeModeManager>();
  // The hook is already set here without a step, so Awake ran inside AddComponent.
  ASSERT_TRUE(damageMatchHooks.rangeArmour);
  EXPECT_FALSE(damageMatchHooks.rangeArmour());
  manager.isModeEnabled = true;
  EXPECT_TRUE(damageMatchHooks.rangeArmour());
  app.scene().Destroy(manager);
  // The step lets the destruction finish, and with it the OnDestroy that empties the hook.
  app.Step(1);
  EXPECT_FALSE(damageMatchHooks.rangeArmour);
}

}  // namespace
