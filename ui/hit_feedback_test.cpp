// The hit's views as the hit road drives them: effects pooled per template and handed back after
// their time, at most three enemy bars within reach, damage numbers only above 0 with the setting.
#include "ui/hit_feedback.h"

#include <gtest/gtest.h>

#include "engine/testing/headless_app.h"
#include "weapons/damage/idamageable.h"

namespace {

TEST(HitFeedback, EffectsArePooledPerTemplateAndComeBackAfterTheirTime) {
  engine::HeadlessApp app;
  auto& pool = app.scene().CreateObject("Effects").AddComponent<EffectPoolManager>();
  int made = 0;
  // A template is a callable that builds the object, so counting its calls tells a new instance
  // from a reused one. It holds made by reference and must not outlive it.
  engine::Prefab spark = [&](engine::Scene& s, engine::Transform* parent) -> engine::GameObject& {
    ++made;
    return s.CreateObject("Spark", parent);
  };
  engine::Prefab smoke = [](engine::Scene& s, engine::Transform* parent) -> engine::GameObject& {
    return s.CreateObject("Smoke", parent);
  };
  // A template without a callable is empty and gives no instance.
  EXPECT_EQ(pool.GetEffect(engine::Prefab{}), nullptr);
  engine::GameObject* first = pool.GetEffect(spark);
  ASSERT_NE(first, nullptr);
  pool.ReturnEffectAfterDelay(*first, 1.5f);
  // The two steps straddle the deadline: 1.4 seconds is short of 1.5, and 1.6 in total is past it.
  app.StepSeconds(1.4);
  EXPECT_TRUE(first->activeSelf());
  app.StepSeconds(0.2);
  EXPECT_FALSE(first->activeSelf());
  EXPECT_EQ(pool.pooledCount(spark), 1u);
  EXPECT_EQ(pool.pooledCount(smoke), 0u);
  // Asked for while a spark waits in the pool, so a single shared queue would hand back the spark
  // here.
  EXPECT_EQ(pool.GetEffect(smoke)->name(), "Smoke") << "each template its own queue";
  EXPECT_EQ(pool.GetEffect(spark), first) << "reused";
  EXPECT_TRUE(first->activeSelf());
  // The template ran only for the first request; the second one took the pooled instance.
  EXPECT_EQ(made, 1);
}

TEST(HitFeedback, AtMostThreeBarsWithinReach) {
  engine::HeadlessApp app;
  auto& bars = app.scene().CreateObject("Bars").AddComponent<HealthBarPool>();
  auto& eye = app.scene().CreateObject("Eye");
  bars.viewer = eye;
  std::vector<IDamageable*> r;
  for (int i = 0; i < 5; ++i) r.push_back(&app.scene().CreateObject("Zombie").AddComponent<IDamageable>());
  // The distance is measured from the eye, so 60 is refused although no bar is taken yet.
  bars.ShowHealthBar(*r[0], {0, 0, 60});
  EXPECT_FALSE(bars.Shows(*r[0])) << "beyond 50";
  // The first receiver succeeds now that it is near; the fourth is in reach too and fails only
  // because three bars are up.
  for (int i = 0; i < 4; ++i) bars.ShowHealthBar(*r[i], {0, 0, 10});
  EXPECT_EQ(bars.shownCount(), 3u);
  EXPECT_FALSE(bars.Shows(*r[3]));
  bars.HideHealthBar(*r[0]);
  bars.ShowHealthBar(*r[3], {0, 0, 10});
  EXPECT_TRUE(bars.Shows(*r[3])) << "a hidden bar frees its place";
}

TEST(HitFeedback, DamageNumbersNeedDamageAndTheSetting) {
  // The counters are static and keep their values between tests, so the checks compare with the
  // count at the start.
  const int before = DamageExample::spawned;
  // Refused for its zero damage alone, as the setting is still on.
  DamageExample::SpawnDamageNumber({0, 0, 0}, 0);
  DamageExample::ShowDamageNumbers = false;
  DamageExample::SpawnDamageNumber({0, 0, 0}, 12);
  // The setting is static as well; left off, it would silence the last call here and any later
  // test.
  DamageExample::ShowDamageNumbers = true;
  EXPECT_EQ(DamageExample::spawned, before);
  DamageExample::SpawnDamageNumber({0, 0, 0}, 12);
  EXPECT_EQ(DamageExample::spawned, before + 1);
  EXPECT_FLOAT_EQ(DamageExample::lastDamage, 12);
}

}  // namespace
