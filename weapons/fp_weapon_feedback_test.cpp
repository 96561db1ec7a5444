// What the player's hits and kills give back: the marker's states, each sound at its delay after
// the hit, the kill count, and the kill effects that come back from a pool of ten per template.
#include <gtest/gtest.h>

#include "engine/anim/anim.h"
#include "match/game.h"
#include "player/player_test_fixture.h"
#include "weapons/fp_weapon.h"
#include "weapons/fp_weapon_controller.h"

using playertest::LongClip;
using playertest::PlayerFixture;

namespace {

// Drives the controller's feedback calls in a small scene and checks the results by stepping
// simulated time. The fixture gives the controller its own audio source and four distinct clips,
// so that sounds can be told apart by name, and a marker animator with three plain states. The
// tests then step to just before and just after each delay, and count factory calls to tell a
// pooled effect from a new one.
class FeedbackTest : public PlayerFixture {
 protected:
  void SetUp() override {
    Floor();
    rig = Spawn();
    set = &rig.body->AddComponent<FP_WeaponController>();
    set->feedbackSource = scene().CreateObject("Sounds").AddComponent<engine::AudioSource>();
    set->hitSound = LongClip("hit");
    set->armorSound = LongClip("armor");
    set->headshotSound = LongClip("headshot");
    set->killSound = LongClip("kill");
    auto ctrl = std::make_shared<engine::AnimatorController>();
    ctrl->AddState("idle", std::make_shared<engine::AnimationClip>("idle", 1.0f, true));
    ctrl->AddState("hit", std::make_shared<engine::AnimationClip>("hit", 0.3f));
    ctrl->AddState("kill", std::make_shared<engine::AnimationClip>("kill", 0.5f));
    auto& marker = scene().CreateObject("HitMarker").AddComponent<engine::Animator>();
    marker.SetController(ctrl);
    FP_WeaponController::hitAnimator = marker;
    app.Step();
  }
  // hitAnimator is static and outlives the fixture, so it is cleared here to keep one test's
  // marker from reaching the next.
  void TearDown() override { FP_WeaponController::hitAnimator = {}; }
  std::string MarkerState() const {
    return FP_WeaponController::hitAnimator->GetCurrentAnimatorStateInfo(0).name;
  }
  int Playing(const char* clip) { return app.audio().CountPlaying(clip); }
  PlayerRig rig;
  FP_WeaponController* set = nullptr;
};

TEST_F(FeedbackTest, EachSoundFollowsItsHitAfterItsOwnDelay) {
  struct Case {
    const char* clip;
    void (FP_WeaponController::*call)();
    double delay;
  } cases[] = {{"hit", &FP_WeaponController::Hit, 0.15},
               {"armor", &FP_WeaponController::PlayArmorSound, 0.1},
               {"headshot", &FP_WeaponController::PlayHeadshotSound, 0.05}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clip);
    (set->*c.call)();
    // For the hit, 0.15 s gives 14 steps of 0.01 s, ending at 0.14 s, still silent; two more reach
    // 0.16 s, past the delay.
    app.Step(static_cast<int>(c.delay * 100) - 1, 0.01);
    EXPECT_EQ(Playing(c.clip), 0) << "not yet";
    app.Step(2, 0.01);
    EXPECT_EQ(Playing(c.clip), 1);
  }
  // By now 0.16 + 0.11 + 0.06 = 0.33 s have been stepped, longer than the 0.3 s clip, and the
  // state still holds because the armor and headshot calls do not touch the marker.
  EXPECT_EQ(MarkerState(), "hit");
}

TEST_F(FeedbackTest, AKillCountsPlaysItsStateAndSoundAndShowsTheEffectsForASecond) {
  auto& rifle = scene().CreateObject("Rifle").AddComponent<FP_Weapon>();
  int made = 0;
  // The factory counts its calls, which is how the second kill is shown to reuse the object. The
  // null entry after it must be passed over without ending the loop.
  rifle.killEffects = {[&made](engine::Scene& s, engine::Transform* parent) -> engine::GameObject& {
                         ++made;
                         return s.CreateObject("Skull", parent);
                       },
                       nullptr};
  set->currentWeapon = rifle;
  auto& fallen = scene().CreateObject("Fallen");
  fallen.transform().SetPosition({3, 1, 7});
  const int kills = Game::KillCount;
  set->Kill(&fallen.transform());
  EXPECT_EQ(Game::KillCount, kills + 1);
  EXPECT_EQ(MarkerState(), "kill");
  EXPECT_EQ(Playing("kill"), 1);
  engine::GameObject* skull = scene().FindObject("Skull");
  ASSERT_NE(skull, nullptr) << "the empty template is skipped";
  EXPECT_NEAR(skull->transform().position().z, 7, 1e-4f);
  // The two steps bracket the effect's lifetime: still shown at 0.9 s, put away by 1.1 s.
  app.StepSeconds(0.9);
  EXPECT_TRUE(skull->activeSelf());
  app.StepSeconds(0.2);
  EXPECT_FALSE(skull->activeSelf()) << "back a second later";
  // The pool is keyed by the template's address, so the query must pass the element stored in the
  // weapon, not a copy of it.
  EXPECT_EQ(set->pooledKillEffects(rifle.killEffects[0]), 1u);
  set->Kill(&fallen.transform());
  EXPECT_EQ(made, 1) << "taken again from the pool";
  EXPECT_TRUE(skull->activeSelf());
}

TEST_F(FeedbackTest, TheKillEffectPoolKeepsTenPerTemplateAndDestroysTheEleventh) {
  auto& rifle = scene().CreateObject("Rifle").AddComponent<FP_Weapon>();
  std::vector<engine::Ref<engine::GameObject>> made;
  rifle.killEffects = {[&made](engine::Scene& s, engine::Transform* parent) -> engine::GameObject& {
    auto& g = s.CreateObject("Spark", parent);
    made.emplace_back(g);
    return g;
  }};
  set->currentWeapon = rifle;
  auto& fallen = scene().CreateObject("Fallen");
  // No time passes between these kills, so nothing has returned to the pool and each of the eleven
  // has to instantiate.
  for (int i = 0; i < 11; ++i) set->Kill(&fallen.transform());
  ASSERT_EQ(made.size(), 11u);
  app.StepSeconds(1.1);
  EXPECT_EQ(set->pooledKillEffects(rifle.killEffects[0]), 10u);
  EXPECT_EQ(std::count_if(made.begin(), made.end(), [](const auto& g) { return g.get(); }), 10) << "the 11th destroyed";

  // A destroyed effect is skipped when its second is up.
  for (int i = 0; i < 10; ++i) set->Kill(&fallen.transform());
  EXPECT_EQ(made.size(), 11u) << "all ten from the pool";
  // The ten kills emptied the queue, so this effect is in use with its return routine pending when
  // it is destroyed.
  ASSERT_TRUE(made[0]);
  engine::Destroy(*made[0]);
  app.StepSeconds(1.1);
  // Ten were out and one was destroyed; its routine finds an empty reference and returns nothing,
  // which leaves nine.
  EXPECT_EQ(set->pooledKillEffects(rifle.killEffects[0]), 9u);
}

}  // namespace
