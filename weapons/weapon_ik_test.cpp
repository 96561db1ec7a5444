// The weapon model's hands and clip players: the right hand on the drum magazine or its authored
// pose, both hands' goals handed to the animator after animation, and the arms and weapon clips
// that play together with one end action.
#include "weapons/weapon_ik_controller.h"

#include <gtest/gtest.h>

#include "engine/testing/headless_app.h"
#include "weapons/fp_weapon.h"
#include "weapons/weapon_anim.h"

namespace {

using engine::AvatarIKGoal;
using engine::Vector3;

// An arms model with two hand goals and a drum as its children, an idle clip ready but not
// playing, and the controller under test on the model itself.
class HandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Scene& s = app.scene();
    model = &s.CreateObject("Arms");
    // The model stands away from the origin so that local and world positions differ. A goal sent
    // in local coordinates would miss the expected values by (1, 2, 3).
    model->transform().SetPosition({1, 2, 3});
    right = &s.CreateObject("RightGoal", &model->transform());
    right->transform().SetLocalPosition({0.2f, 0, 0.1f});
    left = &s.CreateObject("LeftGoal", &model->transform());
    left->transform().SetLocalPosition({-0.2f, 0.05f, 0.3f});
    drum = &s.CreateObject("Drum", &model->transform());
    drum->transform().SetLocalPosition({0, -0.15f, 0.25f});
    // The drum is also turned, so that the rotation check can tell its pose from the goal's own
    // unrotated one.
    drum->transform().SetLocalRotation(engine::Quat::Euler(0, 0, 30));
    clips = &model->AddComponent<engine::ClipPlayer>();
    clips->AddClip(std::make_shared<engine::AnimationClip>("idle", 1.0f, true));
    animator = &model->AddComponent<engine::Animator>();
    ik = &model->AddComponent<WeaponIKController>();
    ik->rightHandTarget = *right;
    ik->leftHandTarget = *left;
    // The left weight of 0.3 and the drum weight of 0.6 differ from each other and from the
    // default of 1, so a mixed-up weight shows.
    ik->leftHandWeight = 0.3f;
    ik->drumHandWeight = 0.6f;
    // This first step runs the controller's Start, which stores the authored poses. It has to come
    // before a test moves the goals, or the moved pose would be the one restored.
    app.Step();
  }
  engine::HeadlessApp app;
  engine::GameObject *model = nullptr, *right = nullptr, *left = nullptr, *drum = nullptr;
  engine::ClipPlayer* clips = nullptr;
  engine::Animator* animator = nullptr;
  WeaponIKController* ik = nullptr;
};

TEST_F(HandsTest, TheRightHandFollowsTheDrumOrKeepsItsPoseAndBothGoalsReachTheAnimator) {
  // Taken before the cases displace the goal; the model stays where it is, so this world position
  // remains the right one to return to.
  const Vector3 authored = right->transform().position();
  // A position that no target has. It survives the step only if the controller sends no goals
  // while no clip plays.
  animator->SetIKPosition(AvatarIKGoal::RightHand, {9, 9, 9});
  app.Step();
  EXPECT_EQ(animator->GetIKPosition(AvatarIKGoal::RightHand), Vector3(9, 9, 9)) << "no clip playing: nothing";
  clips->Play("idle");
  struct Case {
    const char* what;
    bool drumNode, useDrum;
    bool onDrum;
  } cases[] = {{"no drum node", false, true, false}, {"a drum, not in use", true, false, false}, {"on the drum", true, true, true}};
  // The drum is followed only when the node is set and the flag is on, so the first two cases each
  // lack one of them. Coming last, the drum case cannot influence the other two.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    right->transform().SetLocalPosition({5, 5, 5});  // where the last frame's animation left it
    ik->drumMagazinePosition = c.drumNode ? engine::Ref<engine::GameObject>(*drum) : engine::Ref<engine::GameObject>();
    ik->SetUseDrumMagazine(c.useDrum);
    app.Step();
    const Vector3 expected = c.onDrum ? drum->transform().position() : authored;
    EXPECT_LT(glm::distance(right->transform().position(), expected), 1e-5f);
    // The weight is rewritten along with the pose: the drum weight on the drum, 1 at the authored
    // pose.
    EXPECT_FLOAT_EQ(ik->rightHandWeight, c.onDrum ? 0.6f : 1);
    EXPECT_LT(glm::distance(animator->GetIKPosition(AvatarIKGoal::RightHand), expected), 1e-5f);
    EXPECT_FLOAT_EQ(animator->GetIKPositionWeight(AvatarIKGoal::RightHand), ik->rightHandWeight);
    EXPECT_FLOAT_EQ(animator->GetIKRotationWeight(AvatarIKGoal::RightHand), ik->rightHandWeight);
    if (c.onDrum) {
      EXPECT_LT(engine::Quat::Angle(animator->GetIKRotation(AvatarIKGoal::RightHand), drum->transform().rotation()), 0.01f);
    }
    // The left goal is sent in each case with its own pose and weight, whatever the right hand
    // does.
    EXPECT_LT(glm::distance(animator->GetIKPosition(AvatarIKGoal::LeftHand), left->transform().position()), 1e-5f);
    EXPECT_FLOAT_EQ(animator->GetIKPositionWeight(AvatarIKGoal::LeftHand), 0.3f);
  }
}

TEST_F(HandsTest, AWeaponHandsItsDrumMagazineToItsHands) {
  auto& gun = app.scene().CreateObject("Gun");
  auto& weapon = gun.AddComponent<FP_Weapon>();
  // The arms join the gun and the drum is assigned before the step, since the weapon passes the
  // drum on to the hands during it.
  model->transform().SetParent(&gun.transform(), true);
  weapon.drumMagazine = *drum;
  app.Step();
  EXPECT_TRUE(ik->useDrumMagazine);
  EXPECT_EQ(ik->drumMagazinePosition.get(), drum);
}

TEST(WeaponClipPlayers, TheArmsAndTheWeaponPlayOneClipWithOneEndActionThenIdle) {
  engine::HeadlessApp app;
  auto idle = std::make_shared<engine::AnimationClip>("idle", 1.0f, true);
  auto reload = std::make_shared<engine::AnimationClip>("reload", 0.5f);
  auto draw = std::make_shared<engine::AnimationClip>("draw", 0.3f);
  // A player of kind T with its clip player, idle to begin with.
  auto make = [&]<class T>(const char* name, T*& made) -> engine::ClipPlayer& {
    auto& go = app.scene().CreateObject(name);
    auto& clips = go.AddComponent<engine::ClipPlayer>();
    made = &go.AddComponent<T>();
    made->idle = idle;
    made->reload = reload;
    // The idle clip must be assigned first, as this call starts it.
    made->PlayIdle();
    return clips;
  };
  weaponAnim* gunPlayer = nullptr;
  TestAnim* armsPlayer = nullptr;
  engine::ClipPlayer& gunClips = make("Gun", gunPlayer);
  engine::ClipPlayer& armsClips = make("Arms", armsPlayer);
  weaponAnim& gun = *gunPlayer;
  TestAnim& arms = *armsPlayer;
  gun.draw = draw;
  // Through this link a clip played on the arms also plays on the gun. It does not work the other
  // way, as the draw at the end shows.
  arms.weaponAnim = gun;
  app.Step();

  int ended = 0;
  arms.PlayAnimation(reload, 2, [&ended] { ++ended; });
  for (engine::ClipPlayer* p : {&armsClips, &gunClips}) {
    EXPECT_EQ(p->currentClip(), "reload");
    EXPECT_FLOAT_EQ(p->GetSpeed("reload"), 2);
  }
  // After 0.2 s the reload still has 0.05 s to run; the next step of 0.1 s takes it past its end.
  app.StepSeconds(0.2);
  EXPECT_EQ(ended, 0) << "0.5 s at speed 2 takes 0.25 s";
  app.StepSeconds(0.1);
  EXPECT_EQ(ended, 1) << "once, for both players";
  EXPECT_EQ(armsClips.currentClip(), "idle");
  EXPECT_EQ(gunClips.currentClip(), "idle");
  // A further second covers a full pass of the looping idle clip, which must not call the end
  // action again.
  app.StepSeconds(1);
  EXPECT_EQ(ended, 1);

  arms.PlayAnimation(nullptr, 1, [&ended] { ++ended; });
  EXPECT_EQ(armsClips.currentClip(), "idle") << "no clip: nothing on either player";
  EXPECT_EQ(gunClips.currentClip(), "idle");
  // The state name stays too, so a missing clip leaves no half-started state behind.
  EXPECT_EQ(arms.currentState(), "idle");

  gun.PlayerDraw();
  EXPECT_EQ(gunClips.currentClip(), "draw");
  EXPECT_FLOAT_EQ(gunClips.GetSpeed("draw"), 1);
  EXPECT_EQ(armsClips.currentClip(), "idle") << "the weapon's own clip leaves the arms";
  // Longer than the draw clip's 0.3 s, so the gun has gone back to idle by itself.
  app.StepSeconds(0.4);
  EXPECT_EQ(gunClips.currentClip(), "idle");
}

}  // namespace
