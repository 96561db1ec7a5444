/*
 * Steps a headless app at a fixed 0.1 s per frame and compares poses, states and callback counts
 * with values worked out by hand. Tween tests run on AnimTest, which plugs the tween clock into
 * the engine; AnimatorTest builds on it with a Body object whose Arm child is moved by key-frame
 * clips, so progress can be read from the arm's local x. Ease, curve and noise tests call plain
 * functions and need no app. Tweens and the time scale are reached through static calls, so the
 * fixture resets both after each test.
 */
#include "engine/anim/anim.h"

#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "engine/testing/headless_app.h"

namespace engine {
namespace {

class AnimTest : public ::testing::Test {
 protected:
  // The engine is handed a pointer to the `tweens` member, so the destructor body has to
  // unregister it before the members are destroyed.
  AnimTest() { app.engine().AddSystem(&tweens, kTweenSystemOrder); }
  ~AnimTest() override {
    Tweens::KillAll();
    app.engine().RemoveSystem(&tweens);
    // A test that ends early, with the scale still at 0, would otherwise freeze the scaled clock
    // for the next one.
    Time::SetTimeScale(1);
  }
  HeadlessApp app{0.1, WithPresentation::No};  // ten frames a second keep the arithmetic readable
  TweenSystem tweens;
};

// ---------------------------------------------------------------------------------------------
// Tweens

TEST_F(AnimTest, ScaledTweensStandStillAtTimeScaleZeroWhileUnscaledOnesFinish) {
  float scaled = 0, unscaled = 0;
  int completions = 0;
  Tween::To([&] { return scaled; }, [&](float v) { scaled = v; }, 1, 1).SetEase(Ease::Linear);
  Tween::To([&] { return unscaled; }, [&](float v) { unscaled = v; }, 1, 1)
      .SetEase(Ease::Linear).SetUpdate(true).OnComplete([&] { ++completions; });
  Time::SetTimeScale(0);
  app.Step(5);
  EXPECT_FLOAT_EQ(scaled, 0);
  EXPECT_NEAR(unscaled, 0.5f, 1e-4f);
  // Six frames rather than five: the clock reaches 1.1 s, so completion does not depend on how ten
  // sums of 0.1 round.
  app.Step(6);
  EXPECT_FLOAT_EQ(unscaled, 1);
  EXPECT_EQ(completions, 1);
  Time::SetTimeScale(1);
  // The scaled tween has gained no time so far; these five frames are its first 0.5 s, hence 0.5.
  app.Step(5);
  EXPECT_NEAR(scaled, 0.5f, 1e-4f);  // picks up where it stood
  EXPECT_EQ(completions, 1);
}

TEST_F(AnimTest, DelayAndYoyoLoopsFollowTheTimeLine) {
  float v = 0;
  int done = 0;
  Tween::To([&] { return v; }, [&](float x) { v = x; }, 10, 1)
      .SetEase(Ease::Linear).SetDelay(0.5f).SetLoops(2, LoopType::Yoyo).OnComplete([&] { ++done; });
  struct Check { int frames; float value; };
  // Frames are cumulative: 0.3 s, 1.0 s, 1.5 s, 2.0 s, 2.5 s.
  const std::vector<Check> checks = {{3, 0}, {7, 5}, {5, 10}, {5, 5}, {5, 0}};
  // Time on the tween is the clock less the 0.5 s delay: at 1.0 s it is 0.5 s in (5), at 1.5 s it
  // ends the first loop (10), at 2.0 s it is half-way back (5) and at 2.5 s it is home (0).
  for (const auto& c : checks) {
    app.Step(c.frames);
    EXPECT_NEAR(v, c.value, 1e-3f) << "at frame " << Time::frameCount();
  }
  // One frame past the 2.5 s end, so that completion is certain whatever the rounding; the later
  // steps prove it is not repeated.
  app.Step();
  EXPECT_EQ(done, 1);
  EXPECT_NEAR(v, 0, 1e-6f);
  app.Step(5);
  EXPECT_EQ(done, 1);
}

TEST_F(AnimTest, KillByTargetAndDestroyedTargetsStopTweens) {
  auto& a = app.scene().CreateObject("a");
  auto& b = app.scene().CreateObject("b");
  Tween::Move(a.transform(), {10, 0, 0}, 1);
  Tween::Move(b.transform(), {10, 0, 0}, 1);
  bool killed = false;
  Tween::Scale(b.transform(), 3, 1).OnKill([&] { killed = true; });
  app.Step(2);
  // Transform tweens use the transform as their key, so only the one on `a` counts here and both
  // on `b` keep running.
  EXPECT_EQ(Tweens::Kill(&a.transform()), 1);
  Vector3 aStop = a.transform().position();
  // Ends both tweens on `b` without a Kill call; OnKill is still expected to run for the scale
  // tween.
  Destroy(b);
  app.Step(3);
  EXPECT_EQ(a.transform().position(), aStop);
  EXPECT_TRUE(killed);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(AnimTest, CompleteOnKillJumpsToTheEnd) {
  auto& a = app.scene().CreateObject("a");
  int done = 0;
  Tween::LocalMove(a.transform(), {0, 4, 0}, 2).OnComplete([&] { ++done; });
  app.Step();
  // Only 0.1 s of 2 s has passed, so the end position and the single OnComplete can come only from
  // the `complete` flag.
  Tweens::Kill(&a.transform(), /*complete=*/true);
  EXPECT_EQ(a.transform().localPosition(), Vector3(0, 4, 0));
  EXPECT_EQ(done, 1);
}

TEST_F(AnimTest, SequencesChainJoinWaitAndCall) {
  auto& go = app.scene().CreateObject("door");
  float alpha = 1;
  std::vector<float> calls;
  Sequence s = Sequence::Create();
  s.Append(Tween::LocalMove(go.transform(), {0, 2, 0}, 1).SetEase(Ease::Linear))
      .Join(Tween::To([&] { return alpha; }, [&](float x) { alpha = x; }, 0, 0.5f).SetEase(Ease::Linear))
      .AppendInterval(0.5f)
      .AppendCallback([&] { calls.push_back(Time::time()); })
      .Append(Tween::LocalMove(go.transform(), {0, 2, 5}, 1).SetEase(Ease::Linear));
  // 1 s move + 0.5 s interval + 1 s move; the joined 0.5 s tween runs inside the first move and
  // adds nothing.
  EXPECT_FLOAT_EQ(s.Duration(), 2.5f);
  app.Step(5);  // 0.5 s
  EXPECT_NEAR(go.transform().localPosition().y, 1, 1e-4f);
  EXPECT_NEAR(alpha, 0, 1e-4f);
  // The callback sits at 1.5 s (1 + 0.5), and frame 16 is clearly past it.
  app.Step(11);  // 1.6 s: the callback has run, the second move starts from where the first ended
  ASSERT_EQ(calls.size(), 1u);
  // The second move spans 1.5 to 2.5 s, so 2.0 s is its middle: z is half of 5, while y stays at
  // the 2 left by the first move.
  app.Step(4);  // 2.0 s
  EXPECT_NEAR(go.transform().localPosition().z, 2.5f, 1e-3f);
  EXPECT_NEAR(go.transform().localPosition().y, 2, 1e-4f);
  app.Step(10);
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_FALSE(s.IsActive());
}

TEST(EaseTest, EveryEaseStartsAtZeroAndEndsAtOne) {
  // Relies on the enum running without gaps from 0 to InOutBounce; an ease added after that one is
  // not covered until this bound moves.
  for (int e = 0; e <= static_cast<int>(Ease::InOutBounce); ++e) {
    EXPECT_NEAR(EvaluateEase(static_cast<Ease>(e), 0), 0, 1e-3f) << e;
    EXPECT_NEAR(EvaluateEase(static_cast<Ease>(e), 1), 1, 1e-3f) << e;
  }
  EXPECT_NEAR(EvaluateEase(Ease::InQuad, 0.5f), 0.25f, 1e-6f);
  EXPECT_NEAR(EvaluateEase(Ease::OutQuad, 0.5f), 0.75f, 1e-6f);
  // The first half is 2t², so 2 * 0.25² = 0.125.
  EXPECT_NEAR(EvaluateEase(Ease::InOutQuad, 0.25f), 0.125f, 1e-6f);
  EXPECT_LT(EvaluateEase(Ease::InBack, 0.2f), 0);  // overshoots backwards first
}

// ---------------------------------------------------------------------------------------------
// Curves and noise

TEST(CurveTest, EvaluatesHermiteSegmentsAndClampsOutside) {
  auto lin = AnimationCurve::Linear(0, 0, 2, 4);
  struct Case { float t, v; };
  for (Case c : std::vector<Case>{{-1, 0}, {0, 0}, {0.5f, 1}, {1, 2}, {2, 4}, {3, 4}}) EXPECT_NEAR(lin.Evaluate(c.t), c.v, 1e-5f) << c.t;
  auto ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
  EXPECT_NEAR(ease.Evaluate(0.5f), 0.5f, 1e-5f);
  // With both slopes 0 the curve is 3t² - 2t³, which gives 0.028 at 0.1.
  EXPECT_LT(ease.Evaluate(0.1f), 0.1f);  // flat tangents: slow start
  // The infinite out tangent of the first key holds its value 1 until the key at time 1, with no
  // blend towards 5.
  AnimationCurve step({{0, 1, 0, INFINITY}, {1, 5, 0, 0}});
  EXPECT_FLOAT_EQ(step.Evaluate(0.9f), 1);
  AnimationCurve bump;
  bump.AddKey({1, 0});
  bump.AddKey({0, 0});
  bump.AddKey({0.5f, 1});
  EXPECT_FLOAT_EQ(bump.keys()[1].time, 0.5f);  // kept sorted
  EXPECT_NEAR(bump.Evaluate(0.5f), 1, 1e-6f);
  bump.postWrapMode = CurveWrap::Loop;
  // The keys span 0 to 1, so 1.5 wraps to 0.5, the peak. Only the wrap mode past the last key is
  // changed.
  EXPECT_NEAR(bump.Evaluate(1.5f), 1, 1e-5f);
  EXPECT_EQ(AnimationCurve().Evaluate(3), 0);
}

TEST(NoiseTest, PerlinIsSmoothBoundedAndHalfOnTheLattice) {
  float lo = 1, hi = 0;
  for (int i = 0; i < 200; ++i)
    for (int j = 0; j < 50; ++j) {
      // Fractional strides spread the samples inside the lattice cells. Whole-number strides would
      // hit only lattice points, where the noise is 0.5, and the checks on its spread would fail.
      float x = i * 0.173f, y = j * 0.311f + 7;
      float n = PerlinNoise(x, y);
      lo = std::min(lo, n);
      hi = std::max(hi, n);
      EXPECT_NEAR(PerlinNoise(x + 0.001f, y), n, 0.01f);
    }
  EXPECT_GE(lo, -0.05f);
  EXPECT_LE(hi, 1.05f);
  EXPECT_LT(lo, 0.3f);  // it really varies
  EXPECT_GT(hi, 0.7f);
  EXPECT_FLOAT_EQ(PerlinNoise(3, 4), 0.5f);
  EXPECT_FLOAT_EQ(PerlinNoise(-12.25f, 3.5f), PerlinNoise(-12.25f, 3.5f));
}

// ---------------------------------------------------------------------------------------------
// Animator and clip player

struct EventLog : Component {
  std::vector<std::string> calls;
  bool OnMessage(std::string_view name, const std::any&) override {
    calls.emplace_back(name);
    return true;
  }
};

// Builds a clip that slides the Arm child along local x from 0 to `toX` at an even pace: with
// length 1 and `toX` 10, x is 1 after 0.1 s. A `toX` of 0 gives a clip that pins the arm at the
// origin.
AnimationClipPtr Slide(const char* name, float length, float toX, bool loop = false) {
  auto c = std::make_shared<AnimationClip>(name, length, loop);
  c->AddPositionKey("Arm", 0, {0, 0, 0});
  c->AddPositionKey("Arm", length, {toX, 0, 0});
  return c;
}

class AnimatorTest : public AnimTest {
 protected:
  AnimatorTest() {
    // The clips' track path is "Arm", relative to the animated object, so this must be a child of
    // Body with exactly that name.
    arm = &app.scene().CreateObject("Arm", &body.transform());
    // Events go to the Animator's own object, so the log has to sit on Body rather than on the
    // arm.
    log = &body.AddComponent<EventLog>();
    animator = &body.AddComponent<Animator>();
  }
  GameObject& body = app.scene().CreateObject("Body");
  GameObject* arm;
  EventLog* log;
  Animator* animator;
};

TEST_F(AnimatorTest, ATriggeredCrossFadeReachesTheTargetAndFiresItsEventOnce) {
  auto ctrl = std::make_shared<AnimatorController>();
  ctrl->AddParameter("reload", AnimatorParameterType::Trigger);
  ctrl->AddState("idle", Slide("idle", 1, 0, true));
  auto reload = Slide("reload", 1, 10);
  reload->AddEvent(0.5f, "OnMagOut");
  ctrl->AddState("reload", reload);
  // "*" also matches reload itself, but `canTransitionToSelf` is false by default, so the state
  // does not restart itself.
  ctrl->AddTransition("*", "reload", 0.2f).When("reload", AnimatorCondition::Mode::If);
  animator->SetController(ctrl);

  app.Step();
  animator->SetTrigger("reload");
  app.Step();  // the transition starts
  EXPECT_TRUE(animator->IsInTransition(0));
  EXPECT_FALSE(animator->GetBool("reload"));  // the trigger was used up
  app.Step();
  // Half-way through the fade: a blend of idle (x 0) and 0.1 s of reload (x 1).
  EXPECT_NEAR(arm->transform().localPosition().x, 0.5f, 1e-3f);
  // Two more frames bring the fade to 0.3 s, past its 0.2 s duration, so reload becomes the
  // current state.
  app.Step(2);
  EXPECT_FALSE(animator->IsInTransition(0));
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("reload"));
  app.Step(20);  // far past the clip's end: it holds its last pose
  EXPECT_NEAR(arm->transform().localPosition().x, 10, 1e-3f);
  EXPECT_EQ(std::count(log->calls.begin(), log->calls.end(), "OnMagOut"), 1);
}

TEST_F(AnimatorTest, ExitTimeAndConditionsDriveTheStateMachine) {
  auto ctrl = std::make_shared<AnimatorController>();
  ctrl->AddState("idle", Slide("idle", 1, 0, true));
  ctrl->AddState("walk", Slide("walk", 1, 1, true));
  ctrl->AddState("shoot", Slide("shoot", 0.5f, 2));
  // "walk" and "ammo" are never declared with AddParameter; the setters below are enough for the
  // conditions to see them. A duration of 0 switches state within one frame.
  ctrl->AddTransition("idle", "walk", 0).When("walk", AnimatorCondition::Mode::If);
  ctrl->AddTransition("walk", "idle", 0).When("walk", AnimatorCondition::Mode::IfNot);
  ctrl->AddTransition("*", "shoot", 0).When("ammo", AnimatorCondition::Mode::Greater, 2);
  // The reference points into the layer's transitions, which are held in a vector, so finish with
  // it before adding another transition.
  auto& back = ctrl->AddTransition("shoot", "idle", 0);
  back.hasExitTime = true;
  back.exitTime = 1;
  animator->SetController(ctrl);

  animator->SetBool("walk", true);
  app.Step();
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("walk"));
  animator->SetInteger("ammo", 2);
  app.Step();
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("walk"));  // 2 is not greater than 2
  animator->SetInteger("ammo", 3);
  app.Step();
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("shoot"));
  // Cleared before shoot ends; with "ammo" still at 3 the "*" transition would pull idle straight
  // back into shoot.
  animator->SetInteger("ammo", 0);
  animator->SetBool("walk", false);
  // Shoot lasts 0.5 s and exit time 1 means its full length: 0.4 s is too early, and two more
  // frames make 0.6 s.
  app.Step(4);
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("shoot"));  // waits for its exit time
  app.Step(2);
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("idle"));
}

TEST_F(AnimatorTest, UpperLayersBlendOverTheBaseByTheirWeight) {
  auto ctrl = std::make_shared<AnimatorController>();
  ctrl->AddState("base", Slide("base", 1, 0, true));
  int upper = ctrl->AddLayer("upper", 0);
  auto aim = std::make_shared<AnimationClip>("aim", 1, true);
  // A single key holds the arm at x = 4 for the whole clip, so the result depends on the layer
  // weight alone: 0 gives 0, and 0.5 gives half-way from 0 to 4, which is 2.
  aim->AddPositionKey("Arm", 0, {4, 0, 0});
  ctrl->AddState("Rifle_Idle", aim, 1, upper);
  animator->SetController(ctrl);
  app.Step();
  EXPECT_NEAR(arm->transform().localPosition().x, 0, 1e-5f);
  animator->SetLayerWeight(upper, 0.5f);
  app.Step();
  EXPECT_NEAR(arm->transform().localPosition().x, 2, 1e-5f);
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(upper).IsName("Rifle_Idle"));
  animator->SetLayerWeight(0, 0);  // the base layer always counts fully
  EXPECT_FLOAT_EQ(animator->GetLayerWeight(0), 1);
}

TEST_F(AnimatorTest, LoopingEventsFireOncePerLoopAndCallbacksReplaceMessages) {
  auto ctrl = std::make_shared<AnimatorController>();
  auto walk = Slide("walk", 0.5f, 1, true);
  // An event at time 0 fires on entering the state as well as on each wrap, hence three calls and
  // not two.
  walk->AddEvent(0, "Step");
  ctrl->AddState("walk", walk);
  animator->SetController(ctrl);
  std::vector<std::string> got;
  animator->onEvent = [&](const std::string& n, const std::any&) { got.push_back(n); };
  app.Step(11);  // 1.1 s: loops starting at 0, 0.5 and 1.0
  EXPECT_EQ(got.size(), 3u);
  EXPECT_TRUE(log->calls.empty());
}

TEST_F(AnimatorTest, ClipPlayerRunsEachEndCallOnceAtItsSpeed) {
  // The fixture's Animator has no controller here, so the ClipPlayer alone poses the arm.
  auto& player = body.AddComponent<ClipPlayer>();
  player.AddClip(Slide("idle", 1, 0, true));
  player.AddClip(Slide("reload", 1, 10));
  player.AddClip(Slide("draw", 1, -10));
  player.SetSpeed("reload", 2);
  int reloadEnds = 0, drawEnds = 0;
  std::vector<std::string> ended;
  player.onClipEnd = [&](const std::string& n) { ended.push_back(n); };

  ASSERT_TRUE(player.Play("draw", 0, [&] { ++drawEnds; }));
  app.Step(3);
  // Replacing "draw" before its end: its end call never runs.
  player.Play("reload", 0, [&] {
    ++reloadEnds;
    // Starts a clip from inside the end call, so the player must cope with Play being re-entered
    // while it is finishing "reload".
    player.Play("idle", 0.2f);
  });
  app.Step(4);  // 0.4 s at speed 2: 80% of the clip
  EXPECT_NEAR(arm->transform().localPosition().x, 8, 1e-3f);
  EXPECT_EQ(reloadEnds, 0);
  // 0.6 s at speed 2 is 1.2 clip lengths, past the end, so the end call has run and "idle" has
  // taken over.
  app.Step(2);
  EXPECT_EQ(reloadEnds, 1);
  EXPECT_EQ(player.currentClip(), "idle");
  // Three seconds outlast the 0.2 s fade and wrap "idle" several times; a looping clip reports no
  // end, so `ended` holds "reload" alone.
  app.Step(30);
  EXPECT_EQ(reloadEnds, 1);
  EXPECT_EQ(drawEnds, 0);
  EXPECT_EQ(ended, std::vector<std::string>{"reload"});
  EXPECT_NEAR(arm->transform().localPosition().x, 0, 1e-3f);
  EXPECT_FALSE(player.Play("missing"));
}

}  // namespace
}  // namespace engine
