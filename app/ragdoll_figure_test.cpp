// The demo's knockable figure on a floor, on the stepped clock: knocked down every 6 s, up again
// 3 s later where it lies, K knocks it down at once, and the follow node keeps to the body.
#include "app/ragdoll_figure.h"

#include <gtest/gtest.h>

#include "ai/bodies/active_raggy.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/testing/headless_app.h"

namespace {

using State = ActiveRaggy::State;
constexpr double kFrame = 0.02;

class KnockableFigureTest : public ::testing::Test {
 protected:
  KnockableFigureTest() {
    engine::PhysicsWorld::SetCurrent(&world);
    engine::PhysicsWorld::Install(app.engine());
    auto& floor = app.scene().CreateObject("Floor");
    // Half the box's height down, which puts its top face at y = 0, where the figure stands.
    floor.transform().SetPosition({0, -0.5f, 0});
    floor.AddComponent<engine::BoxCollider>().SetSize({60, 1, 60});
  }
  ~KnockableFigureTest() override {
    // Shuts the engine down while the world is still current and alive; the pointer to it is
    // cleared afterwards.
    app.engine().Shutdown();
    engine::PhysicsWorld::SetCurrent(nullptr);
  }
  // Steps until `seconds` of game time have passed since the test began.
  void RunUntil(double seconds) {
    while (engine::Time::timeAsDouble() < seconds - 1e-6) app.Step(1, kFrame);
  }
  State state() const { return figure->raggy->state(); }

  // Declared before app and so destroyed after it, since members go in reverse order.
  engine::PhysicsWorld world;
  engine::HeadlessApp app{kFrame};
  // Needs app's scene, so it comes after app. It is built before the constructor's body lays the
  // floor, but no step runs in between.
  KnockableFigure* figure = &AddKnockableFigure(app.scene(), {3, 0, 4});
};

TEST_F(KnockableFigureTest, FallsEverySixSecondsAndGetsUpThreeSecondsLaterWhereItLies) {
  // The checks sit 0.1 s, five frames, on either side of a deadline, because a deadline is met on
  // the first frame at or past it.
  RunUntil(5.9);
  EXPECT_EQ(state(), State::Animate);
  const engine::Vector3 standingHips = figure->raggy->Position();
  RunUntil(6.1);
  EXPECT_TRUE(figure->raggy->IsRagdoll());
  RunUntil(8.9);
  EXPECT_TRUE(figure->raggy->IsRagdoll());
  const engine::Vector3 lying = figure->raggy->Position();
  EXPECT_LT(lying.y, 0.5f) << "the body lies on the floor";
  EXPECT_LT(glm::length(figure->followNode().position() - lying), 1e-3f);
  RunUntil(9.1);
  // The way back to Animate passes through a blend, and either of its two states may be current
  // this soon after the get-up.
  EXPECT_TRUE(state() == State::PreInterpolate || state() == State::Interpolate);
  RunUntil(9.8);
  EXPECT_EQ(state(), State::Animate) << "the blend is over";
  const engine::Vector3 up = figure->raggy->Position();
  EXPECT_NEAR(up.y, standingHips.y, 0.1f) << "standing again";
  // Compares x and z alone, as standing up changes the height of the hips.
  EXPECT_LT(glm::length(engine::Vector2(up.x - lying.x, up.z - lying.z)), 0.5f) << "where it lay";
  EXPECT_LT(glm::length(figure->followNode().position() - up), 1e-3f);
  // The second fall is counted from the first knock, not from getting up: 6 + 6 = 12 s.
  RunUntil(11.9);
  EXPECT_EQ(state(), State::Animate);
  RunUntil(12.1);
  EXPECT_TRUE(figure->raggy->IsRagdoll()) << "and again";
}

TEST_F(KnockableFigureTest, TheKKeyKnocksItDownAtOnceAndRestartsTheCycle) {
  RunUntil(2);
  // The knock comes just after 2 s, which moves the get-up to about 5 s and the next knock to
  // about 8 s.
  app.input().TapKey(engine::KeyCode::K);
  app.Step(1, kFrame);
  EXPECT_TRUE(figure->raggy->IsRagdoll());
  RunUntil(4.9);
  EXPECT_TRUE(figure->raggy->IsRagdoll());
  RunUntil(5.1);
  EXPECT_FALSE(figure->raggy->IsRagdoll()) << "up 3 s after the key";
  // Start had set a knock for 6 s; the key's knock overwrote that deadline, so the figure is still
  // up here.
  RunUntil(6.5);
  EXPECT_EQ(state(), State::Animate) << "the old 6 s mark passes";
  RunUntil(8.1);
  EXPECT_TRUE(figure->raggy->IsRagdoll()) << "6 s after the key";
}

}  // namespace
