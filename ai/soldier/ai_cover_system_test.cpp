#include "ai/soldier/ai_cover_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/soldier/ai_combat_movement.h"
#include "ai/soldier/ai_nav_test_fixture.h"
#include "engine/core/time.h"

namespace {

using ai_test::kCoverMask;
using engine::Vector3;

struct CoverField : ai_test::NavField {
  AICoverSystem cover;
  engine::GameObject* soldier = nullptr;
  float y = 0;  // the floor mesh's height: points level with the soldier measure exactly

  void Begin(float x = 0, float z = 0) {
    Bake();
    Vector3 q;
    ASSERT_TRUE(SampleNavPoint({0, 0, 0}, 1, q));
    y = q.y;
    soldier = &Soldier({x, y, z}, false);
    cover.Initialize(soldier->transform(), kCoverMask);
  }
  Vector3 At(float x, float z) const { return {x, y, z}; }
  // A cover-layer box the bake leaves out: it blocks rays and probes, not the mesh.
  void Loose(const Vector3& centre, const Vector3& size) {
    auto& go = app.scene().CreateObject("Loose");
    go.transform().SetPosition(centre);
    go.AddComponent<engine::BoxCollider>().SetSize(size);
    go.SetLayer(ai_test::kCoverLayer);
  }
};

TEST(AICoverSystemScan, StandingStillRescansEveryThreeSecondsMovingAfterFiveMetres) {
  CoverField f;
  f.Ground();
  f.Wall({4.1f, 1.5f, 0}, {1, 3, 2});  // its face 3.6 m off: a cover at 2.1 m
  f.Begin();
  EXPECT_FALSE(f.cover.NearbyCovers.has_value()) << "no covers before the first scan";
  const double frame = 0.25;  // exact in binary: 12 frames are 3 s to the bit
  f.app.Step(12, frame);
  f.cover.UpdateCoverSystem();
  EXPECT_FALSE(f.cover.NearbyCovers.has_value()) << "3 s is not more than 3 s";
  f.app.Step(1, frame);
  f.cover.UpdateCoverSystem();
  ASSERT_TRUE(f.cover.HasValidCovers());
  EXPECT_EQ(f.cover.lastCoverScanTime, engine::Time::time());

  const float scanned = f.cover.lastCoverScanTime;
  f.soldier->transform().SetPosition(f.At(0, -5));  // exactly 5 m: not yet
  f.app.Step(1, frame);
  f.cover.UpdateCoverSystem();
  EXPECT_EQ(f.cover.lastCoverScanTime, scanned);
  f.soldier->transform().SetPosition(f.At(0, -5.1f));
  f.cover.UpdateCoverSystem();
  EXPECT_EQ(f.cover.lastCoverScanTime, engine::Time::time()) << "moved more than 5 m";
  EXPECT_EQ(f.cover.lastScanPosition, f.At(0, -5.1f));

  f.cover.StartUsingCover();
  f.cover.PreferredCoverPosition = {1, 1, 1};
  f.cover.Reset();
  EXPECT_FALSE(f.cover.NearbyCovers.has_value());
  EXPECT_FALSE(f.cover.IsUsingCover);
  EXPECT_EQ(f.cover.PreferredCoverPosition, Vector3(0));
  f.app.Step(4, frame);
  f.cover.UpdateCoverSystem();
  EXPECT_FALSE(f.cover.NearbyCovers.has_value()) << "a reset module waits for its own 3 s";
}

// The ring from the origin: the wall 1 m ahead gives a point too near; the wall 3.6 m to the right
// one at 2.1 m; the wall 10 m behind one at 8.5 m. The points are the candidates themselves.
TEST(AICoverSystemScan, TheRingKeepsValidPointsOffTheWallsInHitOrder) {
  CoverField f;
  f.Ground();
  f.Wall({0, 1.5f, 1.2f}, {1, 3, 0.4f});
  f.Wall({3.85f, 1.5f, 0}, {0.5f, 3, 2});
  f.Wall({0, 1.5f, -10.25f}, {4, 3, 0.5f});
  f.Begin();
  f.cover.ScanForNearbyCovers();
  ASSERT_TRUE(f.cover.NearbyCovers.has_value());
  const std::vector<Vector3>& c = *f.cover.NearbyCovers;
  ASSERT_EQ(c.size(), 2u);
  EXPECT_NEAR(glm::length(c[0] - Vector3(2.1f, f.y + 1.7f, 0)), 0, 1e-3f);
  EXPECT_NEAR(glm::length(c[1] - Vector3(0, f.y + 1.7f, -8.5f)), 0, 1e-3f);
}

TEST(AICoverSystemScan, AValidPointHasAMeshPointTwoToFifteenMetresAwayWithRoomAtEyeHeight) {
  CoverField f;
  f.Ground();
  f.Begin(-7, 0);
  f.Loose({3, f.y + 1.7f, 3}, {0.4f, 0.4f, 0.4f});
  struct Case {
    Vector3 at;
    bool valid;
  };
  const Case cases[] = {
      {f.At(-5, 0), true},         {f.At(-5.05f, 0), false},  // 2 m inclusive
      {f.At(8, 0), true},          {f.At(8.05f, 0), false},   // 15 m inclusive
      {f.At(-2, 0) + Vector3(0, 1.9f, 0), true},               // its mesh point is 1.9 m below
      {f.At(-2, 0) + Vector3(0, 2.1f, 0), false},              // none within 2 m
      {f.At(3, 3), false},                                     // the probe at eye height is blocked
      {f.At(3, 3.9f), true},                                   // 0.5 m probe clear of the box
  };
  for (const Case& c : cases)
    EXPECT_EQ(f.cover.IsValidCoverPosition(c.at), c.valid) << c.at.x << " " << c.at.y << " " << c.at.z;
}

TEST(AICoverSystemScan, CandidatesCloserThanThreeMetresToAKeptOneAreDroppedAndEightAreKept) {
  std::vector<Vector3> out;
  AICoverSystem::OptimizeCoverPositions({{0, 0, 0}, {2.9f, 0, 0}, {3, 0, 0}, {0, 0, 2.99f}, {-3, 0, 0}}, out);
  EXPECT_EQ(out, (std::vector<Vector3>{{0, 0, 0}, {3, 0, 0}, {-3, 0, 0}}));
  std::vector<Vector3> many;
  for (int i = 0; i < 11; ++i) many.push_back({4.0f * static_cast<float>(i), 0, 0});
  AICoverSystem::OptimizeCoverPositions(many, out);
  EXPECT_EQ(out, std::vector<Vector3>(many.begin(), many.begin() + 8));
}

TEST(AICoverSystemScore, DistanceProtectionAccessAndSide) {
  struct Case {
    const char* name;
    Vector3 cover, threat, soldier;  // x, z on the floor; y added where it is not the floor's
    bool wall;                       // a blocker between threat and cover
    float score;
  };
  const float side90 = 10 * (10 - std::sqrt(52.0f)) + 20 + 90.0f / 180 * 20;
  const float island = 10 * (10 - std::sqrt(6.5f * 6.5f + 9)) + 50 + 20;  // no path points: out of reach
  const Case cases[] = {
      {"2.5 m: 75, access 20, path 10", {2.5f, 0, 0}, {1, 0, 0}, {0, 0, 0}, false, 105},
      {"exactly 2 m: no distance points", {2, 0, 0}, {1, 0, 0}, {0, 0, 0}, false, 20},
      {"exactly 10 m", {10, 0, 0}, {1, 0, 0}, {0, 0, 0}, false, 20},
      {"7 m: 30 + 20 is not above 50", {7, 0, 0}, {1, 0, 0}, {0, 0, 0}, false, 50},
      {"6 m: 40 + 20, then the path", {6, 0, 0}, {1, 0, 0}, {0, 0, 0}, false, 70},
      {"blocked from the threat", {2.5f, 0, 0}, {1, 0, 0}, {0, 0, 0}, true, 155},
      {"off to the threat's side", {4, 0, 6}, {0, 0, 6}, {0, 0, 0}, false, side90},
      {"on the unreachable island", {20.5f, 3, 0}, {17, 1.5f, 0}, {14, 0, 0}, true, island},
  };
  for (const Case& c : cases) {
    CoverField f;
    f.Ground();
    f.Begin(c.soldier.x, c.soldier.z);
    if (c.wall) {
      const float x = (c.cover.x + c.threat.x) / 2;
      f.Loose({x, f.y + c.threat.y + 2, 0}, {0.2f, 6, 0.6f});
    }
    const Vector3 lift(0, f.y, 0);
    const float s = f.cover.EvaluateCoverQuality(c.cover + lift, c.threat + lift, f.soldier->transform().position());
    EXPECT_NEAR(s, c.score, 0.05f) << c.name;
  }
}

TEST(AICoverSystemBest, TheFirstStrictlyHighestWinsAndNoCoverKeepsThePreferredOne) {
  CoverField f;
  f.Ground();
  f.Begin();
  const Vector3 threat = f.At(0, -6);
  f.cover.PreferredCoverPosition = {9, 9, 9};
  EXPECT_EQ(f.cover.FindBestCover(threat), Vector3(0));
  f.cover.NearbyCovers.emplace();
  EXPECT_EQ(f.cover.FindBestCover(threat), Vector3(0));
  EXPECT_EQ(f.cover.PreferredCoverPosition, Vector3(9, 9, 9)) << "unchanged without covers";

  const Vector3 left = f.At(-2.5f, 0), right = f.At(2.5f, 0), far = f.At(0, 9);
  struct Case {
    std::vector<Vector3> covers;
    Vector3 best;
  };
  for (const Case& c : {Case{{left, right}, left}, Case{{right, left}, right}, Case{{far, right, left}, right},
                        Case{{far}, far}}) {
    f.cover.NearbyCovers = c.covers;
    EXPECT_EQ(f.cover.FindBestCover(threat), c.best);
    EXPECT_EQ(f.cover.PreferredCoverPosition, c.best);
  }
}

}  // namespace
