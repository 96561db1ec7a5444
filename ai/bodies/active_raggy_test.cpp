// The driven ragdoll on the box figure: its set-up lists, creation and refusal, the state table,
// the drive towards the animated pose (also from angles it cannot reach), the recovery onto the
// ground and the blend, and the posture and axis queries.
#include "ai/bodies/active_raggy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/bodies/box_humanoid.h"
#include "engine/anim/anim.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/testing/headless_app.h"

namespace {

using engine::HumanBodyBones;
using engine::Quaternion;
using engine::Transform;
using engine::Vector3;
namespace Quat = engine::Quat;
using State = ActiveRaggy::State;
using Axis = ActiveRaggy::SignedAxis;

constexpr double kFrame = 0.02;  // one physics step a frame

// Fixture with its own physics world and headless app. Log entries are captured in a list, so
// tests can check messages as well as state.
class RaggyTest : public ::testing::Test {
 protected:
  RaggyTest() {
    // The world is made current before it is installed in the engine, and both happen before a
    // test builds any object.
    engine::PhysicsWorld::SetCurrent(&world);
    engine::PhysicsWorld::Install(app.engine());
    engine::Log::SetEcho(false);
    logs = engine::Log::Subscribe([this](const engine::LogEntry& e) { entries.push_back(e); });
  }
  ~RaggyTest() override {
    // Unsubscribed first: the callback pushes into entries, which as the later member is destroyed
    // before the subscription and must not be written to by then.
    logs.Reset();
    engine::Log::SetEcho(true);
    app.engine().Shutdown();
    // Cleared after the shutdown because the world is a member of this fixture and dies with it.
    engine::PhysicsWorld::SetCurrent(nullptr);
  }

  engine::GameObject& Floor(float topY) {
    auto& g = app.scene().CreateObject("Floor");
    // The box is 1 high, so its centre lies half a unit under the wanted surface: topY 0 puts the
    // centre at -0.5 and the top at 0.
    g.transform().SetPosition({0, topY - 0.5f, 0});
    g.AddComponent<engine::BoxCollider>().SetSize({40, 1, 40});
    return g;
  }
  // The figure with its feet at `at`, started.
  BoxHumanoid Figure(const Vector3& at = {0, 0, 0}) {
    BoxHumanoid h = BuildBoxHumanoid(app.scene(), at, engine::Color::white());
    // One frame lets Start() run, so the figure comes back with its copies paired and its ragdoll
    // hidden. Tests that change the lists before creation call the builder directly instead.
    app.Step(1, kFrame);
    return h;
  }
  void Steps(int frames) { app.Step(frames, kFrame); }
  bool Logged(engine::LogType type, const std::string& text) const {
    for (const auto& e : entries)
      if (e.type == type && e.message == text) return true;
    return false;
  }
  bool LoggedContaining(engine::LogType type, const std::string& part) const {
    for (const auto& e : entries)
      if (e.type == type && e.message.find(part) != std::string::npos) return true;
    return false;
  }
  // Kinematic bodies are not moved by forces or joints, so a pose set by hand is still there after
  // a step.
  static void HoldAllBodies(const ActiveRaggy& r) {
    for (const auto& rb : r.rigidbodies) rb->SetIsKinematic(true);
  }
  // Every ragdoll node's largest distance from its animated node's world pose.
  static float PoseGap(const ActiveRaggy& r) {
    float gap = 0;
    for (size_t i = 0; i < r.ragdollTransforms.size(); ++i) {
      gap = std::max(gap, glm::length(r.ragdollTransforms[i]->position() - r.animatedTransforms[i]->position()));
      // Rotation counts in the same number as distance. The absolute value is needed because q and
      // -q are the same rotation; two degrees of difference gives 1 - cos(1 degree), about
      // 0.00015.
      gap = std::max(gap, 1 - std::abs(glm::dot(r.ragdollTransforms[i]->rotation(), r.animatedTransforms[i]->rotation())));
    }
    return gap;
  }

  // Declared ahead of the app, so it is destroyed after it and outlives the objects that use it.
  engine::PhysicsWorld world;
  engine::HeadlessApp app{kFrame};
  engine::LogSubscription logs;
  std::vector<engine::LogEntry> entries;
};

// ---------------------------------------------------------------------------------------------
// Set-up and creation

TEST_F(RaggyTest, SetUpFailsWithoutAnAnimatorOrWithoutHumanoidBones) {
  struct Case {
    const char* what;
    bool withAnimator;
    bool withBones;
    const char* error;
  };
  const Case cases[] = {
      {"no animator", false, false, "No animator component found in Animated Object."},
      {"an animator without the humanoid bones", true, false, "Animator is not a humanoid!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, messages of the previous case could satisfy the checks of this one.
    entries.clear();
    auto& root = app.scene().CreateObject("Character");
    auto& animated = app.scene().CreateObject("Animated", &root.transform());
    auto& ragdoll = app.scene().CreateObject("Ragdoll", &root.transform());
    // Both copies get a mesh, so the expected count of one renderer also shows that the ragdoll's
    // renderers are left out.
    for (auto* copy : {&animated, &ragdoll}) {
      auto& hips = app.scene().CreateObject("Hips", &copy->transform());
      app.scene().CreateObject("Mesh", &hips.transform()).AddComponent<engine::MeshRenderer>();
    }
    if (c.withAnimator) {
      animated.AddComponent<engine::Animator>();
      animated.AddComponent<engine::BoneMap>().MapByName();  // only Hips: no spine, no head
    }
    auto& r = animated.AddComponent<ActiveRaggy>();
    r.animatedObject = animated;
    r.ragdollObject = ragdoll;
    EXPECT_FALSE(r.SetupSerializedTransformLists());
    EXPECT_TRUE(Logged(engine::LogType::Error, c.error));
    EXPECT_TRUE(Logged(engine::LogType::Info, "Renderers: 1"));
    EXPECT_EQ(r.animatedRenderers.size(), 1u) << "the renderer list is filled all the same";
    // The transform lists are filled after both checks, so a failed set-up does not reach them.
    EXPECT_TRUE(r.animatedTransforms.empty());
    EXPECT_TRUE(r.ragdollTransforms.empty());
    EXPECT_FALSE(Logged(engine::LogType::Info, "Serialized trnasform list"));
    app.scene().DestroyImmediate(root);
  }
}

TEST_F(RaggyTest, SetUpFillsPairedNodeListsWithoutTheRootsAndClearingKeepsWhatIsNotListed) {
  BoxHumanoid h = Figure();
  ActiveRaggy& r = *h.raggy;
  EXPECT_TRUE(Logged(engine::LogType::Info, "Serialized trnasform list"));
  EXPECT_TRUE(Logged(engine::LogType::Info, "Renderers: 11"));
  ASSERT_EQ(r.ragdollTransforms.size(), r.animatedTransforms.size());
  ASSERT_EQ(r.animatedTransforms.size(), 22u) << "11 bones, each with its mesh node";
  // The pairing is purely by index, hence the check on equal names at each position as well as on
  // equal counts.
  for (size_t i = 0; i < r.animatedTransforms.size(); ++i) {
    EXPECT_NE(r.animatedTransforms[i], &h.animated->transform());
    EXPECT_NE(r.ragdollTransforms[i], &h.ragdoll->transform());
    EXPECT_EQ(r.animatedTransforms[i]->gameObject().name(), r.ragdollTransforms[i]->gameObject().name());
    EXPECT_TRUE(r.animatedTransforms[i]->IsChildOf(h.animated->transform()));
    EXPECT_TRUE(r.ragdollTransforms[i]->IsChildOf(h.ragdoll->transform()));
  }
  EXPECT_EQ(r.rigidbodies.size(), 11u);
  EXPECT_EQ(r.joints.size(), 10u);
  EXPECT_EQ(r.animatedColliders.size(), 11u);
  // The main body is simply the first one collected, and the whole recovery and velocity logic
  // assumes it is at the hips.
  EXPECT_EQ(r.MainRigidbody()->gameObject().name(), "Hips");

  // The three checks after the lists cover the maps built by Create(), which are cleared along
  // with the lists they came from.
  r.ClearSerializedLists();
  EXPECT_FALSE(r.animator);
  EXPECT_TRUE(r.animatedRenderers.empty());
  EXPECT_TRUE(r.joints.empty());
  EXPECT_TRUE(r.rigidbodies.empty());
  EXPECT_TRUE(r.jointTargets.empty());
  EXPECT_TRUE(r.r2aTransforms.empty());
  EXPECT_TRUE(r.a2rTransforms.empty());
  EXPECT_TRUE(r.ragdollTransforms.empty());
  EXPECT_EQ(r.animatedTransforms.size(), 22u) << "not in the cleared set";
  EXPECT_EQ(r.animatedColliders.size(), 11u) << "not in the cleared set";
}

TEST_F(RaggyTest, CreationPairsTheCopiesSetsTheDriveAndHidesTheRagdoll) {
  BoxHumanoid h = Figure();
  ActiveRaggy& r = *h.raggy;
  ASSERT_TRUE(r.usable());
  // Both lookup directions are checked, since the bone queries use one and the joint targets the
  // other.
  for (size_t i = 0; i < r.ragdollTransforms.size(); ++i) {
    EXPECT_EQ(r.RagdollToAnimated(r.ragdollTransforms[i]), r.animatedTransforms[i]);
    EXPECT_EQ(r.AnimatedToRagdoll(r.animatedTransforms[i]), r.ragdollTransforms[i]);
  }
  ASSERT_EQ(r.jointTargets.size(), 10u);
  for (const auto& j : r.joints) {
    EXPECT_EQ(r.jointTargets.at(j.get()), r.RagdollToAnimated(&j->transform()));
    EXPECT_EQ(j->rotationDriveMode, engine::RotationDriveMode::Slerp);
    EXPECT_EQ(j->slerpDrive.positionSpring, 1000);
    EXPECT_EQ(j->slerpDrive.positionDamper, 3);
    EXPECT_EQ(j->slerpDrive.maximumForce, 1e13f);
  }
  EXPECT_FALSE(h.ragdoll->activeSelf());
  EXPECT_EQ(r.state(), State::Animate);
  EXPECT_FALSE(r.IsRagdoll());
  // The two copies use the same names, so the name alone does not tell them apart; the parent
  // checks below do.
  EXPECT_EQ(r.HumanBoneTransform(HumanBodyBones::Head)->gameObject().name(), "Head");
  EXPECT_TRUE(r.HumanBoneTransform(HumanBodyBones::Head)->IsChildOf(h.ragdoll->transform()));
  EXPECT_TRUE(r.HumanBoneTransformAnimated(HumanBodyBones::Head)->IsChildOf(h.animated->transform()));
}

TEST_F(RaggyTest, AJointOnTheComponentsOwnObjectIsFreedInItsAngularMotions) {
  // Built without a step, because the joint must exist before Create() runs in the first frame.
  BoxHumanoid h = BuildBoxHumanoid(app.scene(), {0, 0, 0}, engine::Color::white());
  h.animated->AddComponent<engine::Rigidbody>().SetIsKinematic(true);
  auto& own = h.animated->AddComponent<engine::ConfigurableJoint>();
  // Locked beforehand, so finding Free afterwards proves that creation changed it.
  own.angularXMotion = own.angularYMotion = own.angularZMotion = engine::ConfigurableJointMotion::Locked;
  Steps(1);
  EXPECT_EQ(own.angularXMotion, engine::ConfigurableJointMotion::Free);
  EXPECT_EQ(own.angularYMotion, engine::ConfigurableJointMotion::Free);
  EXPECT_EQ(own.angularZMotion, engine::ConfigurableJointMotion::Free);
}

TEST_F(RaggyTest, ACharacterWhoseListsDoNotPairIsRefusedAndStaysAnimated) {
  struct Case {
    const char* what;
    void (*spoil)(BoxHumanoid&);
  };
  const Case cases[] = {
      {"one node more in the ragdoll list",
       [](BoxHumanoid& h) { h.raggy->ragdollTransforms.push_back(&h.ragdoll->transform()); }},
      {"a joint on a node without a counterpart",
       [](BoxHumanoid& h) {
         auto& stray = h.ragdoll->transform().Find("Hips/Spine/Head")->gameObject();
         // This node is created after the lists were collected. Their lengths still match, so the
         // refusal has to come from the joint lookup.
         auto& extra = stray.scene().CreateObject("Stray", &h.ragdoll->transform());
         extra.AddComponent<engine::Rigidbody>();
         auto& j = extra.AddComponent<engine::ConfigurableJoint>();
         j.SetConnectedBody(stray.GetComponent<engine::Rigidbody>());
         h.raggy->joints.emplace_back(&j);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    entries.clear();
    BoxHumanoid h = BuildBoxHumanoid(app.scene(), {0, 0, 0}, engine::Color::white());
    // Has to happen before the first step, since Create() examines the lists a single time.
    c.spoil(h);
    Steps(1);
    EXPECT_FALSE(h.raggy->usable());
    // The message carries the name of the component's object, which is Animated here.
    EXPECT_TRUE(LoggedContaining(engine::LogType::Error, "ActiveRaggy Animated"));
    // The call must return before it touches the index loop, which relies on lists of equal
    // length.
    h.raggy->Ragdoll({1, 0, 0});
    Steps(1);
    EXPECT_EQ(h.raggy->state(), State::Animate);
    EXPECT_FALSE(h.ragdoll->activeSelf());
    app.scene().DestroyImmediate(*h.root);
  }
}

// ---------------------------------------------------------------------------------------------
// States

TEST_F(RaggyTest, GoingLimpHandsTheAnimatedPoseToTheBodiesAndRecoveryHandsItBack) {
  Floor(0);
  BoxHumanoid h = Figure({0, 0, 0});
  ActiveRaggy& r = *h.raggy;
  // Turning the parent makes the animated pose differ from the ragdoll root's identity rotation,
  // so the pose check below would catch a copy made in local space.
  h.root->transform().SetRotation(Quat::Euler(0, 30, 0));
  h.animator->Play(kBentState);
  // Gives the animator time to pose the animated copy; the pose is taken over at the moment of the
  // call.
  Steps(2);

  const Vector3 push{2, 1, -3};
  r.Ragdoll(push);
  EXPECT_EQ(r.state(), State::Ragdoll);
  EXPECT_TRUE(r.IsRagdoll());
  EXPECT_TRUE(h.ragdoll->activeSelf());
  EXPECT_LT(PoseGap(r), 1e-4f);
  // The ragdoll's root is levelled while its nodes still match in world space, because they are
  // written after the root is turned.
  EXPECT_LT(Quat::Angle(h.ragdoll->transform().rotation(), Quat::identity), 1e-3f);
  for (const auto& rb : r.rigidbodies) EXPECT_LT(glm::length(rb->velocity() - push), 1e-5f);
  for (const auto& c : r.animatedColliders) EXPECT_FALSE(c->enabled());
  for (const auto& rend : r.animatedRenderers) EXPECT_FALSE(rend->enabled());
  EXPECT_NEAR(glm::length(r.Velocity() - push), 0, 1e-5f);

  Steps(1);
  const Vector3 v = r.Velocity();
  // A different velocity is passed on purpose: if the early return were missing, the bodies would
  // jump to 20 upwards.
  r.Ragdoll({0, 20, 0});
  EXPECT_EQ(r.Velocity(), v) << "a second Ragdoll changes nothing";
  r.Animate();
  EXPECT_EQ(r.state(), State::PreInterpolate);
  EXPECT_FALSE(r.IsRagdoll());
  const Transform& hips = *r.HumanBoneTransform(HumanBodyBones::Hips);
  // Animate() moves the root in the call itself, before any physics step has run.
  EXPECT_LT(glm::length(h.animated->transform().position() - hips.position()), 1e-4f);
  EXPECT_LT(Quat::Angle(h.animated->transform().rotation(), hips.rotation()), 0.1f);
  EXPECT_LT(glm::length(r.Position() - hips.position()), 1e-5f) << "the ragdoll's hips until the blend";

  // The step releases the waiting recovery, which lands the root and sets the start time. The
  // first blend therefore has t = 0.
  Steps(1);
  EXPECT_EQ(r.state(), State::Interpolate);
  EXPECT_TRUE(h.ragdoll->activeSelf()) << "the copy stays until the blend ends";
  EXPECT_LT(glm::length(r.Position() - r.HumanBoneTransformAnimated(HumanBodyBones::Hips)->position()), 1e-5f);
  // The blend lasts 0.5 s, or 25 frames of 0.02 s. After 24 of them t is 0.96, so the state must
  // not have changed.
  Steps(24);
  EXPECT_EQ(r.state(), State::Interpolate);
  // The 25th frame reaches t = 1; the second one allows for rounding that could leave t slightly
  // short.
  Steps(2);
  EXPECT_EQ(r.state(), State::Animate);
  EXPECT_FALSE(h.ragdoll->activeSelf());
  for (const auto& rb : r.rigidbodies) {
    EXPECT_EQ(rb->velocity(), engine::Vec3::zero);
    EXPECT_EQ(rb->angularVelocity(), engine::Vec3::zero);
  }
  for (const auto& c : r.animatedColliders) EXPECT_TRUE(c->enabled());
  for (const auto& rend : r.animatedRenderers) EXPECT_TRUE(rend->enabled());
}

TEST_F(RaggyTest, AnimateOutsideTheRagdollStateDoesNothing) {
  BoxHumanoid h = Figure();
  // Two steps are enough for a recovery to run if one had been started by mistake, and it would
  // show in the position or the state.
  const Vector3 at = h.animated->transform().position();
  h.raggy->Animate();
  Steps(2);
  EXPECT_EQ(h.raggy->state(), State::Animate);
  EXPECT_EQ(h.animated->transform().position(), at);
}

TEST_F(RaggyTest, StoppingFromEveryStateEndsAnimated) {
  Floor(0);
  struct Reach {
    const char* what;
    int framesAfterAnimate;  // -1: stay in Ragdoll
    State expected;
  };
  // The value -2 skips the fall altogether. With 3 frames after Animate() the blend has begun and
  // t is about 0.08, far from its end.
  const Reach states[] = {{"Animate", -2, State::Animate},
                          {"Ragdoll", -1, State::Ragdoll},
                          {"PreInterpolate", 0, State::PreInterpolate},
                          {"Interpolate", 3, State::Interpolate}};
  for (bool instant : {false, true}) {
    for (const Reach& s : states) {
      SCOPED_TRACE(std::string(s.what) + (instant ? " InstantAnimate" : " StopRagdoll"));
      BoxHumanoid h = Figure();
      ActiveRaggy& r = *h.raggy;
      // The two conditions nest by value: -1 falls without recovering, while 0 and above do both.
      if (s.framesAfterAnimate >= -1) {
        r.Ragdoll({0, 0, 1});
        Steps(3);
      }
      if (s.framesAfterAnimate >= 0) {
        r.Animate();
        Steps(s.framesAfterAnimate);
      }
      ASSERT_EQ(r.state(), s.expected);
      // Both names have to behave alike, since InstantAnimate() merely forwards to StopRagdoll().
      instant ? r.InstantAnimate() : r.StopRagdoll();
      EXPECT_EQ(r.state(), State::Animate);
      EXPECT_FALSE(h.ragdoll->activeSelf());
      const Vector3 at = h.animated->transform().position();
      // In the PreInterpolate case a routine was still waiting for its physics step; these frames
      // would let it run if it had not been stopped.
      Steps(3);
      EXPECT_EQ(r.state(), State::Animate) << "no recovery left to finish";
      EXPECT_EQ(h.animated->transform().position(), at);
      app.scene().DestroyImmediate(*h.root);
    }
  }
}

TEST_F(RaggyTest, GoingLimpAgainAbandonsTheRecovery) {
  Floor(0);
  BoxHumanoid h = Figure();
  ActiveRaggy& r = *h.raggy;
  r.Ragdoll({0, 0, 1});
  Steps(10);
  r.Animate();
  // No step in between, so the recovery has started but is still waiting when it is abandoned.
  r.Ragdoll({0, 0, 0});
  EXPECT_EQ(r.state(), State::Ragdoll) << "from PreInterpolate";
  // Taken after both calls, as Animate() has moved the root to the hips itself; just the routine
  // could move it from here on.
  const Vector3 root = h.animated->transform().position();
  Steps(1);
  EXPECT_EQ(r.state(), State::Ragdoll) << "the pending routine does not set Interpolate";
  EXPECT_EQ(h.animated->transform().position(), root) << "nor moves the root";

  r.Animate();
  // Far enough to be in the middle of the blend, at t of about 0.16, where the ragdoll stands
  // between the two poses.
  Steps(5);
  ASSERT_EQ(r.state(), State::Interpolate);
  r.Ragdoll({0, 0, 0});
  EXPECT_EQ(r.state(), State::Ragdoll);
  // The half-blended pose is discarded: Ragdoll() copies every node afresh from the animated copy.
  EXPECT_LT(PoseGap(r), 1e-4f) << "restarted from the animated pose";
}

// ---------------------------------------------------------------------------------------------
// The drive

TEST_F(RaggyTest, EachFrameEveryJointAimsAtItsAnimatedNodeRelativeToItsInitialRotation) {
  Floor(0);
  BoxHumanoid h = Figure();
  ActiveRaggy& r = *h.raggy;
  h.animator->Play(kBentState);
  // The bent clip has to be showing, otherwise the targets would be close to the rest pose and say
  // little.
  Steps(2);
  r.Ragdoll({0, 0, 0});
  for (int frame = 0; frame < 3; ++frame) {
    Steps(1);
    for (const auto& j : r.joints) {
      // Exact equality is possible because the drive runs after the animator in a frame, so the
      // local rotation read here is the one the drive used.
      const Quaternion expected = Quat::Inverse(r.initialRotations.at(j.get())) * r.jointTargets.at(j.get())->localRotation();
      EXPECT_EQ(j->targetRotation, expected) << j->gameObject().name();
    }
  }
}

// The drive aims relative to the joint's rest pose: a joint that could not connect when the ragdoll
// started takes its initial rotation from the pose it connects in.
TEST_F(RaggyTest, AJointThatConnectsLateReadsItsInitialRotationAtConnection) {
  Floor(0);
  BoxHumanoid h = Figure();
  ActiveRaggy& r = *h.raggy;
  Transform& spine = *h.ragdoll->transform().Find("Hips/Spine");
  engine::ConfigurableJoint* head = spine.Find("Head")->gameObject().GetComponent<engine::ConfigurableJoint>();
  // A disabled body on the spine keeps the head's joint from connecting when the ragdoll is
  // activated.
  spine.gameObject().GetComponent<engine::Rigidbody>()->SetEnabled(false);
  r.Ragdoll({0, 0, 0});
  EXPECT_FALSE(head->isConnected());
  Steps(2);
  const Quaternion late = Quat::Euler(15, 0, 10);
  // A rotation unlike the one Ragdoll() recorded, so the entry checked below can come from just
  // the connection callback.
  head->transform().SetLocalRotation(late);
  spine.gameObject().GetComponent<engine::Rigidbody>()->SetEnabled(true);
  // Within this one frame the joint connects, the callback stores its rotation and the drive uses
  // it for the new target.
  Steps(1);
  ASSERT_TRUE(head->isConnected());
  EXPECT_LT(Quat::Angle(r.initialRotations.at(head), late), 0.01f);
  EXPECT_LT(Quat::Angle(head->targetRotation,
                        Quat::Inverse(late) * r.jointTargets.at(head)->localRotation()), 0.01f);
}

// The engine's spring is softened for stability at the 0.02 s step (to about m r^2 / (16 dt^2)),
// so a bent limb sags under gravity by some degrees; the drive's aim is measured without it, the
// hold of the standing pose with it.
TEST_F(RaggyTest, WithTheHipsHeldTheDriveFollowsTheBentClipAndHoldsTheStandingOne) {
  struct Case {
    const char* state;
    bool gravity;
    float seconds;
    float bentDegrees;
    float tolerance;
  };
  // The bent case measures the aim with gravity off and 5 degrees of tolerance; the standing case
  // keeps gravity on, runs twice as long and allows 3.
  const Case cases[] = {{kBentState, false, 1, kBentDegrees, 5}, {kStandState, true, 2, 0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    // Lifted by 1 and without a floor, so contact with the ground cannot help or hinder the
    // joints.
    BoxHumanoid h = Figure({0, 1, 0});
    ActiveRaggy& r = *h.raggy;
    r.Ragdoll({0, 0, 0});
    // The held hips are a fixed base; what is measured is then the work of the drive rather than
    // the fall of the whole figure.
    r.MainRigidbody()->SetIsKinematic(true);
    for (const auto& rb : r.rigidbodies) rb->SetUseGravity(c.gravity);
    h.animator->Play(c.state);
    // Each joint's turn from the standing pose (every bone's rest rotation is identity).
    auto worst = [&](bool bentOnly) {
      float w = 0;
      for (const auto& j : r.joints) {
        const Transform& t = j->transform();
        const std::string& n = t.gameObject().name();
        // The bent clip is judged at the knees and elbows, which are these four lower limbs. The
        // other joints are expected to stay at 0.
        const bool bends = n == "LeftLowerLeg" || n == "RightLowerLeg" || n == "LeftLowerArm" || n == "RightLowerArm";
        if (bentOnly && !bends) continue;
        const float expected = bends ? c.bentDegrees : 0;
        // Compares sizes of angles, so the axis of the turn is not checked, just how far each
        // joint has gone.
        w = std::max(w, std::abs(Quat::Angle(t.localRotation(), Quat::identity) - expected));
      }
      return w;
    };
    // One second makes 50 frames and two seconds make 100.
    for (int frame = 0; frame < static_cast<int>(c.seconds / kFrame); ++frame) {
      Steps(1);
      // Holding is checked in every frame, as a short collapse would be missed at the end. The
      // bent limbs need time to arrive, so they are checked once after the loop.
      if (c.bentDegrees == 0) ASSERT_LT(worst(false), c.tolerance) << "frame " << frame;
    }
    EXPECT_LT(worst(c.bentDegrees > 0), c.tolerance);
    app.scene().DestroyImmediate(*h.root);
  }
}

TEST_F(RaggyTest, SetDriveRetunesEveryJointAndTakesNegativeValuesAsZero) {
  BoxHumanoid h = Figure();
  ActiveRaggy& r = *h.raggy;
  struct Case {
    float spring, damping;
    float expectedSpring, expectedDamping;
    bool warns;
  };
  // In the last two cases just one value is negative: it becomes 0 while the other passes
  // unchanged, so -5 and 10 give 0 and 10.
  const Case cases[] = {{500, 10, 500, 10, false}, {-5, 10, 0, 10, true}, {500, -1, 500, 0, true}};
  for (const Case& c : cases) {
    // Each case expects its own warning or none, so earlier entries have to go.
    entries.clear();
    r.SetDrive(c.spring, c.damping);
    for (const auto& j : r.joints) {
      EXPECT_EQ(j->slerpDrive.positionSpring, c.expectedSpring);
      EXPECT_EQ(j->slerpDrive.positionDamper, c.expectedDamping);
      // Retuning replaces spring and damper but must leave the force limit as creation set it.
      EXPECT_EQ(j->slerpDrive.maximumForce, ActiveRaggy::MAXIMUM_DRIVE_FORCE);
    }
    EXPECT_EQ(LoggedContaining(engine::LogType::Warning, "negative"), c.warns) << c.spring << " " << c.damping;
  }
}

// An animated pose the joints cannot take must not throw the body apart.
TEST_F(RaggyTest, AnglesPastTheLimitsOrNotFiniteLeaveTheBodyWhole) {
  struct Case {
    const char* what;
    const char* bone;
    Quaternion local;
  };
  // The NaN reaches the joint by way of the drive, which multiplies it into the target rotation.
  const float nan = std::nanf("");
  const Case cases[] = {
      {"a knee bent 60 degrees past its limit", "Hips/RightUpperLeg/RightLowerLeg", Quat::Euler(170, 0, 0)},
      {"95 degrees on a joint's middle axis", "Hips/Spine/LeftUpperArm", Quat::Euler(0, 95, 0)},
      {"a NaN rotation", "Hips/Spine/Head", Quaternion(nan, 0, 0, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Floor(0);
    BoxHumanoid h = Figure({0, 0.02f, 0});
    ActiveRaggy& r = *h.raggy;
    // A running animator would write its own pose over the rotation planted below.
    h.animator->SetEnabled(false);
    // Found in the animated copy: the bad angle is what the drive is told to follow, not a pose
    // forced on the bodies.
    Transform& bad = *h.animated->transform().Find(c.bone);
    r.Ragdoll({0, 0, 0});
    // The rest offsets of each joint's node from its parent, from the animated copy.
    std::vector<Vector3> restOffsets;
    // The ragdoll's own offsets are no use as a reference, since the solver may already have
    // pulled them apart.
    for (const auto& j : r.joints) restOffsets.push_back(r.RagdollToAnimated(&j->transform())->localPosition());
    // Two seconds of steps, so that a slowly growing instability has time to show.
    for (int frame = 0; frame < 100; ++frame) {
      bad.SetLocalRotation(c.local);
      Steps(1);
    }
    for (const auto& rb : r.rigidbodies) {
      // Three things are checked for each body: a finite position, a finite rotation and a bounded
      // speed. Any of them failing means the joint solver lost control.
      const Vector3 p = rb->transform().position();
      const Quaternion q = rb->transform().rotation();
      EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << rb->gameObject().name();
      EXPECT_TRUE(std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
      EXPECT_LE(glm::length(rb->velocity()), 20.0f) << rb->gameObject().name();
    }
    for (size_t i = 0; i < r.joints.size(); ++i) {
      const Transform& t = r.joints[i]->transform();
      // Where the parent says the joint should be, compared with where the node is. A gap over
      // 0.05 means the limb has come away.
      const Vector3 parentSide = t.parent()->TransformPoint(restOffsets[i]);
      EXPECT_LE(glm::length(parentSide - t.position()), 0.05f) << t.gameObject().name();
    }
    // The floor is created anew for each case, so it is removed together with the figure.
    for (auto* root : app.scene().GetRootGameObjects()) app.scene().DestroyImmediate(*root);
  }
}

// ---------------------------------------------------------------------------------------------
// Recovery and blend

// Poses the held ragdoll (every body kinematic) by turning its hips, then recovers.
class RecoveryTest : public RaggyTest {
 protected:
  // Leaves the figure in Interpolate, or already in Animate when the blend duration is zero,
  // because the last step runs both the recovery and the first blend.
  void LieAndRecover(BoxHumanoid& h, const Quaternion& hipsRotation) {
    ActiveRaggy& r = *h.raggy;
    r.Ragdoll({0, 0, 0});
    // Must precede the turn, or gravity and the joint drives would alter the pose during the next
    // step.
    HoldAllBodies(r);
    // The other bones hang below the hips, so this one turn lays down the whole body.
    r.HumanBoneTransform(HumanBodyBones::Hips)->SetRotation(hipsRotation);
    Steps(1);
    r.Animate();
    Steps(1);
  }
};

TEST_F(RecoveryTest, TheLandingPointIsTheGroundWithinReachBelowTheHips) {
  struct Case {
    const char* what;
    float floorBelowHips;  // 0: no floor
    bool limbUnderHips;
    bool landsOnFloor;
  };
  // The search reaches 2 below the hips: 1 and 1.5 are within it, 3 is not. Without a hit the root
  // is expected at the hips themselves.
  const Case cases[] = {
      {"ground 1 m below", 1, false, true},
      {"ground 3 m below", 3, false, false},
      {"no ground", 0, false, false},
      {"a limb under the hips, ground 1.5 m below", 1.5f, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // High above the origin, so each floor can be placed at a chosen distance beneath the hips.
    BoxHumanoid h = Figure({0, 5, 0});
    ActiveRaggy& r = *h.raggy;
    h.raggy->autoDisableColliders = false;  // the animated colliders stay in the world as well
    Transform& hips = *r.HumanBoneTransform(HumanBodyBones::Hips);
    // The feet are at 5, and the builder's figure has its hips 0.98 above them.
    const float hipsY = 5.98f;
    if (c.floorBelowHips > 0) Floor(hipsY - c.floorBelowHips);
    r.Ragdoll({0, 0, 0});
    HoldAllBodies(r);
    if (c.limbUnderHips) {
      Transform& shin = *r.HumanBoneTransform(HumanBodyBones::LeftLowerLeg);
      // Lying across under the hips (its box hangs 0.22 along its own -Y, now +X).
      shin.SetPositionAndRotation(hips.position() + Vector3(-0.22f, -0.3f, 0), Quat::Euler(0, 0, 90));
    }
    Steps(1);
    // The held hips do not move in the following step, so this is also the point from which the
    // ray starts.
    const Vector3 at = hips.position();
    r.Animate();
    Steps(1);
    ASSERT_EQ(r.state(), State::Interpolate);
    const Vector3 expected = c.landsOnFloor ? Vector3(at.x, hipsY - c.floorBelowHips, at.z) : at;
    // Height and horizontal place are checked together: the landing point has to lie straight
    // under the hips.
    EXPECT_LT(glm::length(h.animated->transform().position() - expected), 1e-3f);
    for (auto* root : app.scene().GetRootGameObjects()) app.scene().DestroyImmediate(*root);
  }
}

TEST_F(RecoveryTest, TheCharacterFacesTheWayTheBodyLies) {
  struct Case {
    const char* what;
    Quaternion hips;
    Vector3 facing;  // expected forward of the root after the turn
  };
  // Bones run along +Y and face +Z: face down, the spine's +Y lies along the hips' turn.
  const Case cases[] = {
      {"face down, head to +Z", Quat::Euler(90, 0, 0), {0, 0, 1}},
      {"face down, head to +X", Quat::Euler(0, 90, 0) * Quat::Euler(90, 0, 0), {1, 0, 0}},
      {"on the back, head to -Z", Quat::Euler(-90, 0, 0), {0, 0, 1}},
      {"upright, turned to +X", Quat::Euler(0, 90, 0), {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Floor(0);
    BoxHumanoid h = Figure({0, 0, 0});
    // After the turn the hips lie flat, and Animate() gives that rotation to the root, so the root
    // has to be levelled again by the recovery.
    LieAndRecover(h, c.hips);
    ASSERT_EQ(h.raggy->state(), State::Interpolate);
    EXPECT_LT(glm::length(h.animated->transform().forward() - c.facing), 1e-3f);
    // Shows that the levelling worked: the new rotation comes from a flat direction with world up,
    // not from the hips.
    EXPECT_LT(glm::length(h.animated->transform().up() - engine::Vec3::up), 1e-3f);
    for (auto* root : app.scene().GetRootGameObjects()) app.scene().DestroyImmediate(*root);
  }
}

TEST_F(RecoveryTest, AFlatDirectionOfZeroKeepsTheRotation) {
  Floor(0);
  BoxHumanoid h = Figure();
  ActiveRaggy& r = *h.raggy;
  r.Ragdoll({0, 0, 0});
  HoldAllBodies(r);
  // Head down: the spine's along axis is vertical, so there is no way to face.
  r.HumanBoneTransform(HumanBodyBones::Hips)->SetRotation(Quat::Euler(180, 0, 0));
  Steps(1);
  ASSERT_FALSE(r.Upright());
  ASSERT_EQ(r.PlanarForward(), engine::Vec3::zero);
  r.Animate();
  // Read after Animate(), which has just given the root the rotation of the hips; that is the one
  // the recovery must keep.
  const Quaternion before = h.animated->transform().rotation();
  Steps(1);
  ASSERT_EQ(r.state(), State::Interpolate);
  EXPECT_LT(Quat::Angle(h.animated->transform().rotation(), before), 1e-3f);
}

TEST_F(RecoveryTest, TheBlendIsLinearAndSphericalOverItsDurationAndAZeroDurationEndsAtOnce) {
  Floor(0);
  BoxHumanoid h = Figure();
  ActiveRaggy& r = *h.raggy;
  LieAndRecover(h, Quat::Euler(90, 0, 0));
  ASSERT_EQ(r.state(), State::Interpolate);
  // The head is a deep node, so its result also depends on its parents being written before it.
  Transform* node = r.HumanBoneTransform(HumanBodyBones::Head);
  const Vector3 source = r.interpolateSourcePosition.at(node);
  const Quaternion sourceRotation = r.interpolateSourceRotation.at(node);
  Steps(12);  // 12 frames of 0.5 s: t = 0.48 at the last blend
  // The target is read after the steps, as the blend follows the animated node's current pose and
  // not one stored at the start.
  const Transform* target = r.RagdollToAnimated(node);
  // The clock has not moved since the last frame, so this repeats the value that frame's blend
  // used.
  const float t = (engine::Time::time() - r.interpolateStartTime) / r.interpolateDuration;
  EXPECT_NEAR(t, 0.48f, 1e-3f);
  EXPECT_LT(glm::length(node->position() - engine::Vec3::Lerp(source, target->position(), t)), 1e-4f);
  EXPECT_LT(Quat::Angle(node->rotation(), Quat::Slerp(sourceRotation, target->rotation(), t)), 0.05f);

  // Ends the unfinished blend, so the second round starts from the Animate state.
  r.StopRagdoll();
  r.interpolateDuration = 0;
  LieAndRecover(h, Quat::Euler(90, 0, 0));
  // The blend frame of that step ran with t = 1.
  EXPECT_EQ(r.state(), State::Animate);
  // With a duration of zero a plain division would give NaN or infinity; finite positions show
  // that the guard in Blend() took effect.
  for (Transform* n : r.ragdollTransforms) {
    const Vector3 p = n->position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  }
}

// ---------------------------------------------------------------------------------------------
// Posture and axes

TEST_F(RaggyTest, EachSignedAxisNamesItsDirection) {
  struct Case {
    Axis axis;
    Vector3 world;
    int index;
  };
  const Case cases[] = {{Axis::X, {1, 0, 0}, 0},  {Axis::XNegative, {-1, 0, 0}, 0}, {Axis::Y, {0, 1, 0}, 1},
                        {Axis::YNegative, {0, -1, 0}, 1}, {Axis::Z, {0, 0, 1}, 2},  {Axis::ZNegative, {0, 0, -1}, 2}};
  auto& g = app.scene().CreateObject("Node");
  g.transform().SetRotation(Quat::Euler(0, 90, 0));  // right -> -Z, forward -> +X
  // No frame is stepped here, so the component stays without lists or maps. The checks at the end
  // depend on that.
  auto& r = g.AddComponent<ActiveRaggy>();
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.axis));
    EXPECT_EQ(ActiveRaggy::WorldVector(c.axis), c.world);
    // All three axes get the same value, so one table row covers the along, forward and right
    // queries together.
    r.configuration.alongAxis = r.configuration.forwardAxis = r.configuration.rightAxis = c.axis;
    EXPECT_EQ(r.LocalAlong(), c.world);
    EXPECT_EQ(r.LocalForward(), c.world);
    EXPECT_EQ(r.LocalRight(), c.world);
    EXPECT_EQ(r.AlongDirectionIndex(), c.index);
    // Rotating the world axis by the node's rotation is an independent way to the direction that
    // TransformVector() reads from the node.
    const Vector3 turned = g.transform().rotation() * c.world;
    EXPECT_LT(glm::length(ActiveRaggy::TransformVector(c.axis, g.transform()) - turned), 1e-5f);
    EXPECT_LT(glm::length(r.Along(g.transform()) - turned), 1e-5f);
  }
  // Values just outside the enumeration, one above and one below, match no case and fall through
  // to the zero vector.
  EXPECT_EQ(ActiveRaggy::TransformVector(static_cast<Axis>(6), g.transform()), engine::Vec3::zero);
  EXPECT_EQ(ActiveRaggy::WorldVector(static_cast<Axis>(-1)), engine::Vec3::zero);
  // From here on the empty component is tested: each query has to give a neutral answer when
  // bodies and bones are missing.
  EXPECT_EQ(r.MainRigidbody(), nullptr) << "no bodies";
  EXPECT_EQ(r.Velocity(), engine::Vec3::zero);
  EXPECT_FALSE(r.Upright()) << "no spine and head";
  EXPECT_FALSE(r.OnBack());
  EXPECT_EQ(r.PlanarForward(), engine::Vec3::zero);
}

TEST_F(RaggyTest, UprightAndOnBackReadTheSpineAndHead) {
  BoxHumanoid h = Figure();
  ActiveRaggy& r = *h.raggy;
  // The posture queries read the ragdoll's bones, and holding the bodies keeps the hand-placed
  // head and spine where they are put.
  r.Ragdoll({0, 0, 0});
  HoldAllBodies(r);
  Transform& spine = *r.HumanBoneTransform(HumanBodyBones::Spine);
  Transform& head = *r.HumanBoneTransform(HumanBodyBones::Head);
  struct Case {
    float degreesFromUp;
    bool upright;
  };
  // 44 and 46 degrees enclose the limit closely: their cosines are 0.719 and 0.695, with the
  // threshold at 0.707 between them.
  for (const Case c : {Case{44, true}, Case{46, false}, Case{0, true}, Case{120, false}}) {
    SCOPED_TRACE(c.degreesFromUp);
    const float a = c.degreesFromUp * engine::Mathf::Deg2Rad;
    // Tilts the head in the XY plane at a constant distance of 0.55, so just the angle varies
    // between cases.
    head.SetPosition(spine.position() + Vector3(std::sin(a), std::cos(a), 0) * 0.55f);
    EXPECT_EQ(r.Upright(), c.upright);
  }
  // With head and spine at one point there is no direction to normalise, and the query has to
  // answer false instead of dividing by zero.
  head.SetPosition(spine.position());
  EXPECT_FALSE(r.Upright()) << "a zero vector counts as 0";

  // The sign alone decides: at -10 degrees the spine's forward has a height of about 0.17 and
  // counts as on the back, at 10 degrees about -0.17 and does not.
  for (const auto& [rotation, onBack] : {std::pair{Quat::Euler(-90, 0, 0), true}, std::pair{Quat::Euler(90, 0, 0), false},
                                         std::pair{Quat::Euler(-10, 0, 0), true}, std::pair{Quat::Euler(10, 0, 0), false}}) {
    spine.SetRotation(rotation);
    EXPECT_EQ(r.OnBack(), onBack) << Quat::Angle(rotation, Quat::identity);
  }
}

}  // namespace
