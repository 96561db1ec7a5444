// The humanoid body and its ragdoll: the part receivers the template tool writes, the head's
// multiplier, switching on and off, pushes by bone name, and the receiver's push on the bone hit.
#include "weapons/damage/humanoid_body.h"

#include <gtest/gtest.h>

#include "ai/bodies/ragdoll_controller.h"
#include "engine/physics/physics.h"
#include "weapons/damage/damage_test_fixture.h"
#include "weapons/damage/idamageable.h"

namespace {

using damage_test::kFrame;
using engine::Vector3;

// Shared set-up for the ragdoll tests: a finished body in the scene and a short way to the rigid
// bodies of its ragdoll copy.
class RagdollTest : public damage_test::RangeFixture {
 protected:
  HumanoidBody Make(const Vector3& at = {2, 0, 5}) {
    HumanoidBody b = CreateHumanoidBody(app.scene(), "Target", at);
    app.Step(1, kFrame);  // the first frame pairs the bones
    return b;
  }
  // Looks in the ragdoll copy, not in the animated body with the same names. Nothing is checked
  // for null, so the name has to be one of the copy's bones.
  static engine::Rigidbody& Bone(const HumanoidBody& b, const char* name) {
    return *b.ragdoll->currentRagdoll->transform().Find(name)->gameObject().GetComponent<engine::Rigidbody>();
  }
};

// Builds the body by hand, without a root receiver. No Awake therefore rewrites the head's
// multiplier, and the tool's own 3 can be seen. The expected list follows the order in which the
// boxes were created.
TEST_F(RagdollTest, TheTemplateToolWritesPartReceiversByName) {
  auto& body = app.scene().CreateObject("Soldier");
  auto& animated = app.scene().CreateObject("Body", &body.transform());
  for (const char* n : {"Head", "UpperLeg_L", "UpperLeg_R", "LowerLeg_L", "LowerLeg_R", "Spine_01", "Hand"})
    app.scene().CreateObject(n, &animated.transform()).AddComponent<engine::BoxCollider>();
  auto& ragdoll = body.AddComponent<RagdollController>();
  // The tool answers an empty list when the controller has no root, so this comes before the call.
  ragdoll.root = animated;
  const auto parts = 初始化IDamageable(ragdoll);
  EXPECT_EQ(ragdoll.colliders.size(), 7u);
  ASSERT_EQ(parts.size(), 6u) << "\"Hand\" gets none";
  const std::pair<const char*, float> expected[] = {{"Head", 3},         {"UpperLeg_L", 0.7f}, {"UpperLeg_R", 0.7f},
                                                    {"LowerLeg_L", 0.4f}, {"LowerLeg_R", 0.4f}, {"Spine_01", 1}};
  for (size_t i = 0; i < parts.size(); ++i) {
    EXPECT_EQ(parts[i]->name(), expected[i].first);
    EXPECT_FLOAT_EQ(parts[i]->damageMultiplier, expected[i].second);
  }
}

// Here the root receiver has woken with its head set, so the head part shows 2 where the previous
// test saw 3.
TEST_F(RagdollTest, TheBuiltBodyCarriesItsPartsAndAHiddenRagdoll) {
  HumanoidBody b = Make();
  ASSERT_EQ(b.parts.size(), 6u);
  EXPECT_FLOAT_EQ(b.parts[0]->damageMultiplier, 2) << "the head part's creation value wins over the tool's 3";
  for (IDamageable* p : b.parts) {
    EXPECT_EQ(p->root.get(), b.receiver);
    EXPECT_EQ(p->gameObject().layer(), AiLayer());
  }
  EXPECT_EQ(b.receiver->HeadTransform.get(), &b.parts[0]->gameObject());
  EXPECT_FALSE(b.ragdoll->currentRagdoll->activeSelf());
  EXPECT_EQ(b.ragdoll->bonePairs.size(), 6u) << "bones pair although the copy is hidden";
}

// The push handed to EnableRagdoll is large on purpose: if it were applied, the velocities checked
// below could not be zero.
TEST_F(RagdollTest, SwitchingOnCopiesThePoseAndLeavesTheBodiesAtRest) {
  HumanoidBody b = Make();
  auto& head = b.ragdoll->root->transform().Find("Head")->gameObject();
  head.transform().SetLocalPosition({0.3f, 1.6f, 0.1f});  // the animated pose of the moment
  b.ragdoll->EnableRagdoll({0, 500, 500});
  EXPECT_TRUE(b.ragdoll->IsRagdollActive());
  EXPECT_TRUE(b.ragdoll->currentRagdoll->activeSelf());
  EXPECT_FALSE(b.ragdoll->root->activeSelf()) << "the animated body disappears";
  EXPECT_NEAR(glm::length(Bone(b, "Head").transform().position() - head.transform().position()), 0, 1e-5f);
  for (const char* n : kHumanoidBones) {
    EXPECT_FALSE(Bone(b, n).isKinematic());
    EXPECT_FLOAT_EQ(glm::length(Bone(b, n).velocity()), 0) << n << ": the push is not applied";
  }
  const Vector3 before = Bone(b, "Head").transform().position();
  // Moves the animated head away from the ragdoll's. If the second EnableRagdoll copied the pose
  // again, the bone would follow and the comparison with `before` would fail.
  head.transform().SetLocalPosition({0, 1.7f, 0});
  b.ragdoll->EnableRagdoll({0, 0, 0});
  EXPECT_EQ(Bone(b, "Head").transform().position(), before) << "a second switch does nothing";
}

// No frame is stepped after the pushes, so the joints have no time to carry a push from one bone
// to the next and each velocity shows only what ApplyForce did.
TEST_F(RagdollTest, PushesGoToTheNamedBoneOrToAll) {
  HumanoidBody b = Make();
  b.ragdoll->EnableRagdoll({0, 0, 0});
  b.ragdoll->ApplyForce({0, 0, 5}, "Head");
  for (const char* n : kHumanoidBones)
    EXPECT_EQ(Bone(b, n).velocity().z > 0.1f, std::string(n) == "Head") << n;
  // An empty bone name addresses all bones.
  b.ragdoll->ApplyForce({0, 0, 5}, "");
  for (const char* n : kHumanoidBones) EXPECT_GT(Bone(b, n).velocity().z, 0.1f) << n;
  // Pushes along x, which the earlier pushes left at zero, so any effect of the unknown name would
  // show by itself.
  b.ragdoll->ApplyForce({5, 0, 0}, "Hand");
  EXPECT_NEAR(Bone(b, "Head").velocity().x, 0, 1e-4f) << "no bone of that name: nothing";
}

// A fallen body stays one body: pushed at the head and dropped on a floor, every bone keeps its
// distance to the bone it hangs from.
TEST_F(RagdollTest, TheFallenBodyHoldsTogether) {
  // Centred at -0.5 and 1 high, the floor has its top at y = 0, just where the lower legs end
  // (0.22 - 0.44 / 2).
  Box("Floor", {0, -0.5f, 5}, {40, 1, 40});
  HumanoidBody b = Make();
  const std::pair<const char*, const char*> joined[] = {{"Head", "Spine_01"},
                                                        {"UpperLeg_L", "Spine_01"},
                                                        {"UpperLeg_R", "Spine_01"},
                                                        {"LowerLeg_L", "UpperLeg_L"},
                                                        {"LowerLeg_R", "UpperLeg_R"}};
  const auto gap = [&](const char* child, const char* parent) {
    return glm::distance(Bone(b, child).transform().position(), Bone(b, parent).transform().position());
  };
  // The distances are measured in the built pose, before physics takes over. Head to trunk, for
  // example, is 1.7 - 1.2 = 0.5.
  std::vector<float> rest;
  for (auto [child, parent] : joined) rest.push_back(gap(child, parent));
  b.ragdoll->EnableRagdoll({0, 0, 0});
  // The head is pushed forwards and one lower leg sideways, so the joints are pulled in different
  // directions during the fall.
  b.ragdoll->ApplyForce({0, 2, 6}, "Head");
  b.ragdoll->ApplyForce({3, 0, 0}, "LowerLeg_L");
  app.Step(120, kFrame);
  for (size_t i = 0; i < rest.size(); ++i)
    EXPECT_NEAR(gap(joined[i].first, joined[i].second), rest[i], 0.08f) << joined[i].first;
  // The head starts at 1.7. Without this check a body that never moved would pass too, since its
  // distances would not change either.
  EXPECT_LT(Bone(b, "Head").transform().position().y, 0.6f) << "it fell";
}

// Covers two cases: switching off a ragdoll that was never on, and switching off one that has been
// moved and turned.
TEST_F(RagdollTest, SwitchingOffPutsTheCopyBackAndHidesIt) {
  HumanoidBody idle = Make({-2, 0, 5});
  idle.ragdoll->DisableRagdoll();
  for (const char* n : kHumanoidBones) {
    EXPECT_TRUE(Bone(idle, n).isKinematic()) << "the physics-off step runs even when off";
    EXPECT_FALSE(Bone(idle, n).detectCollisions());
    EXPECT_FALSE(Bone(idle, n).GetComponent<engine::BoxCollider>()->enabled());
  }

  // Stands at x = 2, well away from the idle body at x = -2, so the two do not touch.
  HumanoidBody b = Make();
  b.ragdoll->EnableRagdoll({0, 0, 0});
  // Moves and turns the copy as a whole, so that the zero position and identity rotation expected
  // below have to come from DisableRagdoll.
  b.ragdoll->currentRagdoll->transform().SetLocalPosition({1, -1, 3});
  b.ragdoll->currentRagdoll->transform().SetLocalEulerAngles({0, 90, 0});
  b.ragdoll->DisableRagdoll();
  EXPECT_FALSE(b.ragdoll->IsRagdollActive());
  EXPECT_EQ(b.ragdoll->currentRagdoll->transform().localPosition(), Vector3(0));
  // A quaternion and its negative are the same rotation, so only the size of w is compared; 1
  // means no turn.
  EXPECT_NEAR(std::abs(b.ragdoll->currentRagdoll->transform().localRotation().w), 1, 1e-5f);
  EXPECT_FALSE(b.ragdoll->currentRagdoll->activeSelf());
  EXPECT_TRUE(b.ragdoll->root->activeSelf());
}

TEST_F(RagdollTest, ADyingSoldierIsPushedOnTheBoneThatWasHit) {
  damage_test::RecordingOwner soldier;
  HumanoidBody b = Make();
  b.receiver->owner = &soldier;
  IDamageable& spine = *b.parts[1];
  // The attacker stands 10 behind the hit along z. The direction is (0, 0, 10) normalised to (0,
  // 0, 1), and times 0.5 and 10 this gives the 5 expected below.
  spine.SetHitPoint(spine.transform().position(), spine.transform().position() - Vector3(0, 0, 10), 0.5f);
  b.ragdoll->EnableRagdoll({0, 0, 0});
  // Called on the part, not on the root: the part holds the hit point, and its name picks the
  // bone. The root's ApplyImpactForce would do nothing.
  spine.ApplyImpactForce();
  EXPECT_NEAR(Bone(b, "Spine_01").velocity().z, 5, 0.05f) << "normalised(hit - attacker) x force x 10";
  // The push goes to the named bone alone, so the head stays at rest.
  EXPECT_NEAR(glm::length(Bone(b, "Head").velocity()), 0, 1e-4f);
}

}  // namespace
