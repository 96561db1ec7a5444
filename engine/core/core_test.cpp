// Events, random ranges, math helpers and the log stream.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>

#include "engine/core/event.h"
#include "engine/core/guid.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/core/saturating.h"

using namespace engine;

// Traces the sums: a gets 1 and then 10, which makes 11, while b gets only the 1, because tb is
// destroyed at the closing brace before the second Invoke.
TEST(Events, TokenUnsubscribesAndFiringIsSafeAgainstChanges) {
  Event<int> e;
  int a = 0, b = 0;
  EventToken ta = e.Subscribe([&](int v) { a += v; });
  {
    EventToken tb = e.Subscribe([&](int v) { b += v; });
    e.Invoke(1);
  }
  e.Invoke(10);
  EXPECT_EQ(a, 11);
  EXPECT_EQ(b, 1);

  // A listener that removes a later one: the later one is not called.
  EventToken later;
  int laterCalls = 0;
  // The remover subscribes first, so it runs first. Invoke has already copied later's id into its
  // snapshot, yet Reset drops the stored listener, so the weak pointer no longer locks and the
  // call is skipped.
  EventToken remover = e.Subscribe([&](int) { later.Reset(); });
  later = e.Subscribe([&](int) { ++laterCalls; });
  e.Invoke(0);
  EXPECT_EQ(laterCalls, 0);

  // Tokens outliving their event are harmless.
  EventToken orphan;
  {
    // The token holds only a weak pointer to the event's list, so once the event is gone its Reset
    // finds nothing to erase.
    Event<> gone;
    orphan = gone.Subscribe([] {});
  }
  orphan.Reset();
}

TEST(RandomRanges, FloatsIncludeBothEndsIntsExcludeTheTop) {
  // A fixed seed makes the draws repeatable, so the check on the collected integers cannot pass on
  // one run and fail on the next.
  Random::InitState(1234);
  std::set<int> ints;
  float lo = 1, hi = 0;
  for (int i = 0; i < 20000; ++i) {
    int v = Random::Range(0, 3);
    ints.insert(v);
    float f = Random::Range(2.0f, 3.0f);
    lo = std::min(lo, f);
    hi = std::max(hi, f);
    ASSERT_GE(f, 2.0f);
    ASSERT_LE(f, 3.0f);
    ASSERT_LE(glm::length(Random::insideUnitSphere()), 1.0f);
  }
  EXPECT_EQ(ints, (std::set<int>{0, 1, 2}));
  // An empty or reversed integer range gives back its first argument.
  EXPECT_EQ(Random::Range(5, 5), 5);
  EXPECT_EQ(Random::Range(5, 2), 5);
  Random::InitState(7);
  float x = Random::value();
  Random::InitState(7);
  EXPECT_EQ(Random::value(), x);
}

TEST(Guids, AreLowerCaseHexInFiveGroupsAndDoNotRepeat) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    std::string g = NewGuid();
    ASSERT_EQ(g.size(), 36u) << g;
    for (size_t k = 0; k < g.size(); ++k) {
      // Groups of 8, 4, 4, 4 and 12 digits put the dashes at 8, 13, 18 and 23: 32 digits and 4
      // dashes make 36.
      bool dash = k == 8 || k == 13 || k == 18 || k == 23;
      if (dash) ASSERT_EQ(g[k], '-') << g;
      else ASSERT_TRUE((g[k] >= '0' && g[k] <= '9') || (g[k] >= 'a' && g[k] <= 'f')) << g;
    }
    seen.insert(g);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(MathHelpers, RoundingAnglesAndDamping) {
  EXPECT_EQ(Mathf::RoundToInt(2.5f), 2);  // half to even
  EXPECT_EQ(Mathf::RoundToInt(3.5f), 4);
  EXPECT_EQ(Mathf::RoundToInt(-2.5f), -2);
  // The short way from 350 to 10 crosses zero, hence +20 and not -340.
  EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350, 10), 20);
  EXPECT_FLOAT_EQ(Mathf::DeltaAngle(10, 350), -20);
  EXPECT_FLOAT_EQ(Mathf::Sign(0), 1);
  EXPECT_FLOAT_EQ(Mathf::InverseLerp(2, 4, 3), 0.5f);
  EXPECT_FLOAT_EQ(Mathf::Repeat(-1, 360), 359);
  float v = 0, x = 0;
  // SmoothDamp keeps its velocity in v between calls, so v must outlive the loop body. 200 steps
  // of 0.02 cover 4 seconds, over 13 smoothing times.
  for (int i = 0; i < 200; ++i) x = Mathf::SmoothDamp(x, 10, v, 0.3f, 0.02f);
  EXPECT_NEAR(x, 10, 0.01);
  EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
  EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
  EXPECT_NEAR(Vec3::Angle({1, 0, 0}, {0, 0, 1}), 90, 1e-4);
  EXPECT_NEAR(Vec3::SignedAngle({0, 0, 1}, {1, 0, 0}, {0, 1, 0}), 90, 1e-4);
}

TEST(MathHelpers, SaturatingAddStopsAtBothEndsOfTheRange) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  struct Case { int a, b, sum; };
  // Opposite signs cannot overflow, so kMax + kMin is the plain sum -1.
  for (const Case& c : {Case{2, 3, 5}, Case{kMax, 1, kMax}, Case{kMax - 1, 1, kMax}, Case{kMin, -1, kMin},
                        Case{kMax, kMin, -1}, Case{-5, 2, -3}}) {
    EXPECT_EQ(engine::SaturatingAdd(c.a, c.b), c.sum) << c.a << " + " << c.b;
  }
  constexpr int64_t kBig = std::numeric_limits<int64_t>::max();
  EXPECT_EQ(engine::SaturatingAdd<int64_t>(kBig - 10, 100), kBig);
  EXPECT_EQ(engine::SaturatingAdd<int64_t>(-kBig, -100), std::numeric_limits<int64_t>::min());
}

TEST(LogStream, SubscribersGetTypeAndStopAfterTheirTokenDies) {
  Log::SetEcho(false);
  std::vector<LogEntry> got;
  {
    LogSubscription s = Log::Subscribe([&](const LogEntry& e) { got.push_back(e); });
    Log::Warning("检测到金币数据被篡改，已重置为0");
    Log::Write(LogType::Error, "boom", "at Game.Update");
  }
  Log::Info("not seen");
  // Echo goes back on before the ASSERT below, which would leave the test early on failure.
  Log::SetEcho(true);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].type, LogType::Warning);
  EXPECT_EQ(got[0].message, "检测到金币数据被篡改，已重置为0");
  EXPECT_EQ(got[1].stackTrace, "at Game.Update");
}
