/*
 * Checks the search on a small baked floor with an island that cannot be reached. The pattern
 * tests compare many random draws with the expected shares, the plan tests call the generators or
 * repeat a start and compare the points with positions worked out by hand, and the walk tests step
 * time and the index through UpdateSearch. SearchField builds the floor, the soldier and an
 * initialized search for most of them; the draw tests need only a bare object, as they never plan
 * a point.
 */
#include "ai/soldier/ai_search_behavior.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "ai/soldier/ai_combat_movement.h"
#include "ai/soldier/ai_nav_test_fixture.h"
#include "engine/core/random.h"
#include "engine/core/time.h"

namespace {

using engine::Vector3;
using Pattern = AISearchBehavior::SearchPattern;

struct SearchField : ai_test::NavField {
  AISearchBehavior search;
  engine::GameObject* soldier = nullptr;
  engine::NavMeshAgent* agent = nullptr;

  // The mesh is baked before the soldier is made. Without an agent the search is initialized with
  // a null one, which is the case where no search may start.
  explicit SearchField(float mistake = 0.1f, bool withAgent = true) {
    Ground();
    Bake();
    soldier = &Soldier({0, 0, 0}, withAgent);
    agent = soldier->GetComponent<engine::NavMeshAgent>();
    search.Initialize(soldier->transform(), agent, mistake);
  }
};

// Compares on the ground plane only, because a sampled point takes its height from the mesh.
float Flat(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

TEST(AISearchBehaviorPattern, ThePatternOnSeededDraws) {
  struct Case {
    float mistake;
    bool covers;
    std::map<Pattern, float> shares;
  };
  // The shares multiply along the order of the draws: with covers and a mistake of 0.1, 0.4 goes
  // to covers, 0.6 x 0.6 = 0.36 to the spiral and the remaining 0.24 to the grid.
  const Case cases[] = {
      {0.1f, false, {{Pattern::SpiralSearch, 0.6f}, {Pattern::GridSearch, 0.4f}}},
      {0.1f, true, {{Pattern::CoverCheck, 0.4f}, {Pattern::SpiralSearch, 0.36f}, {Pattern::GridSearch, 0.24f}}},
      {0.3f, false, {{Pattern::GridSearch, 1}}},
      {0.3f, true, {{Pattern::CoverCheck, 0.4f}, {Pattern::GridSearch, 0.6f}}},
      {-2, false, {{Pattern::SpiralSearch, 0.6f}, {Pattern::GridSearch, 0.4f}}},  // clamped to 0
  };
  for (const Case& c : cases) {
    engine::HeadlessApp app;
    auto& soldier = app.scene().CreateObject("Soldier");
    AISearchBehavior s;
    s.Initialize(soldier.transform(), nullptr, c.mistake);
    EXPECT_GE(s.mistakeProbability, 0);
    if (c.covers) s.SetNearbyCovers(std::vector<Vector3>{{2, 0, 2}});
    std::map<Pattern, int> counts;
    // With 20000 draws the standard error of a share is at most about 0.0035, so the tolerance of
    // 0.012 leaves more than three of them.
    const int n = 20000;
    for (int i = 0; i < n; ++i) ++counts[s.ChooseSearchPattern()];
    for (const auto& [pattern, share] : c.shares)
      EXPECT_NEAR(static_cast<float>(counts[pattern]) / n, share, 0.012f)
          << c.mistake << " " << c.covers << " pattern " << static_cast<int>(pattern);
  }
  engine::HeadlessApp app;
  auto& soldier = app.scene().CreateObject("Soldier");
  float lo = 100, hi = 0;
  for (int i = 0; i < 300; ++i) {
    AISearchBehavior s;
    s.Initialize(soldier.transform(), nullptr, 0.1f);
    lo = std::min(lo, s.searchRadius);
    hi = std::max(hi, s.searchRadius);
  }
  EXPECT_GE(lo, 6);
  EXPECT_LE(hi, 12);
  // The possible spread is 6 m, so more than 5 m over 300 draws shows that the whole range is
  // used.
  EXPECT_GT(hi - lo, 5);
}

// Spiral about (5.5, 0, 0): the ninth point, 11.6 m out along +x, lies 2.6 m past the floor's edge
// and is dropped; the last, just past the edge, is pulled onto it.
TEST(AISearchBehaviorPlan, TheSpiralWindsOutwardAndDropsPointsOffTheMesh) {
  SearchField f;
  f.search.searchCenter = {5.5f, 0, 0};
  std::vector<Vector3> points;
  f.search.GenerateSpiralSearchPoints(points);
  ASSERT_EQ(points.size(), 9u);
  for (int k = 0, i = 0; k < 10; ++k) {
    // The dropped point does not advance i, so k = 9 is compared with points[8].
    if (k == 8) continue;
    const float a = static_cast<float>(k) * 45 * engine::Mathf::Deg2Rad, r = 2 + 1.2f * static_cast<float>(k);
    const Vector3 raw = f.search.searchCenter + Vector3(r * std::cos(a), 0, r * std::sin(a));
    // The last point has x = 5.5 + 12.8 x cos 45 = 14.55, about 0.05 m past the edge at 14.5, so
    // it gets a wider tolerance than the others.
    EXPECT_LT(Flat(points[static_cast<size_t>(i++)], raw), k == 9 ? 0.6f : 0.01f) << "point " << k;
  }
}

TEST(AISearchBehaviorPlan, TheGridStepIsAThirdOfTheRadiusClampedToTwoToFive) {
  struct Case {
    float radius, step;
  };
  // The last two radii lie outside the drawn range of 6 to 12 and reach the clamp: 4.5 / 3 = 1.5
  // is raised to 2, and 18 / 3 = 6 is cut to 5.
  for (const Case& c : {Case{6, 2}, Case{12, 4}, Case{9, 3}, Case{4.5f, 2}, Case{18, 5}}) {
    SearchField f;
    f.search.searchRadius = c.radius;
    f.search.searchCenter = {1, 0, -2};
    std::vector<Vector3> points;
    f.search.GenerateGridSearchPoints(points);
    // Even with the 5 m step the whole grid stays on the floor, so no point may be dropped.
    ASSERT_EQ(points.size(), 8u) << c.radius;
    size_t n = 0;
    for (int i = -1; i <= 1; ++i)
      for (int j = -1; j <= 1; ++j)
        if (i != 0 || j != 0)
          EXPECT_LT(Flat(points[n++], f.search.searchCenter + Vector3(c.step * i, 0, c.step * j)), 0.01f) << c.radius;
  }
}

TEST(AISearchBehaviorPlan, ACoverCheckVisitsTheNearCoversAndFillsUpWithTheGrid) {
  struct Case {
    const char* name;
    std::vector<Vector3> covers;
    // Up to two covers are followed by the eight grid points, giving 9 or 10 in all; three stay
    // alone. The cover at 1.6 m height is near enough but finds no mesh within 1.5 m.
    size_t covered;  // leading cover points
    size_t total;
  };
  // Radius 6: covers within 9 m of the centre count; sampled within 1.5 m.
  const Case cases[] = {
      {"one near", {{3, 0, 3}}, 1, 9},
      {"one near, one 9.5 m off", {{9.5f, 0, 0}, {3, 0, 3}}, 1, 9},
      {"one in the air", {{3, 1.6f, 3}, {-3, 0, 3}}, 1, 9},
      {"three near", {{3, 0, 3}, {-3, 0, 3}, {0, 0, -8.9f}}, 3, 3},
      {"two near", {{3, 0, 3}, {-3, 0, 3}}, 2, 10},
  };
  for (const Case& c : cases) {
    SearchField f;
    f.search.searchRadius = 6;
    f.search.SetNearbyCovers(c.covers);
    bool planned = false;
    // The pattern is random, so the start is repeated until the 0.4 chance of a cover check comes
    // up; fifty misses in a row are practically impossible. The centre is raised by 0.01 m because
    // an exact zero position is refused.
    for (int tries = 0; tries < 50 && f.search.CurrentPattern != Pattern::CoverCheck; ++tries)
      planned = f.search.StartIntelligentSearch({0, 0.01f, 0});
    ASSERT_EQ(f.search.CurrentPattern, Pattern::CoverCheck) << c.name;
    EXPECT_TRUE(planned);
    ASSERT_TRUE(f.search.SearchPoints.has_value());
    const std::vector<Vector3>& p = *f.search.SearchPoints;
    EXPECT_EQ(p.size(), c.total) << c.name;
    size_t k = 0;
    // Repeats both filters, distance and height, so that k advances only for covers that should be
    // in the plan, in their given order.
    for (const Vector3& cover : c.covers)
      if (k < c.covered && glm::length(cover - f.search.searchCenter) <= 9 && cover.y < 1.5f)
        EXPECT_LT(Flat(p[k++], cover), 0.01f) << c.name;
    EXPECT_EQ(k, c.covered) << c.name;
    // The grid begins at i = j = -1, which with a radius of 6 and a step of 2 is (-2, 0, -2).
    if (c.total > c.covered) EXPECT_LT(Flat(p[c.covered], {-2, 0, -2}), 0.05f) << c.name << ": the grid follows";
  }
}

TEST(AISearchBehaviorWalk, AZeroStartOrNoAgentStartsNothing) {
  SearchField f;
  EXPECT_FALSE(f.search.StartIntelligentSearch({0, 0, 0}));
  EXPECT_FALSE(f.search.IsSearching());
  // The refusal comes before the point list is created, so the optional has no value, unlike after
  // a plan that came out empty.
  EXPECT_FALSE(f.search.SearchPoints.has_value());
  SearchField g(0.1f, false);
  EXPECT_FALSE(g.search.StartIntelligentSearch({3, 0, 3}));
  EXPECT_FALSE(g.search.IsSearching());
  EXPECT_EQ(g.search.searchCenter, Vector3(0));
  // Starts non-zero to show that UpdateSearch clears the position even when no search is running.
  Vector3 out{1, 1, 1};
  EXPECT_FALSE(g.search.UpdateSearch(out));
  EXPECT_EQ(out, Vector3(0));
}

TEST(AISearchBehaviorWalk, ARunOutSearchEndsAtTheNextUpdateWithPointsLeft) {
  SearchField f;
  ASSERT_TRUE(f.search.StartIntelligentSearch({3, 0, 3}));
  const float duration = f.search.searchDuration;
  EXPECT_GE(duration, 5);
  EXPECT_LE(duration, 15);
  const double frame = 0.25;
  // Whole frames of 0.25 s leave between 0.3 and 0.55 s. For a duration of 10 s that is 38 frames
  // or 9.5 s, and the three frames further down bring it to 10.25 s.
  f.app.Step(static_cast<int>((duration - 0.3) / frame), frame);
  Vector3 out;
  EXPECT_TRUE(f.search.UpdateSearch(out));
  EXPECT_NE(out, Vector3(0));
  f.app.Step(3, frame);
  EXPECT_FALSE(f.search.UpdateSearch(out));
  EXPECT_EQ(out, Vector3(0));
  EXPECT_FALSE(f.search.IsSearching());
  EXPECT_FALSE(f.search.SearchPoints.has_value());
  EXPECT_EQ(f.search.CurrentSearchIndex, 0);
}

// A point on the island is out of reach (its path is only partial): it is tested once and passed;
// the index then stays on the reachable point, one path query a tick.
TEST(AISearchBehaviorWalk, AnUnreachablePointIsSkippedOnceAndTheWalkEndsWhenNoneIsLeft) {
  SearchField f;
  ASSERT_TRUE(f.search.StartIntelligentSearch({3, 0, 3}));
  engine::NavMeshPath path;
  engine::Vector3 island;
  ASSERT_TRUE(SampleNavPoint(ai_test::kIslandCentre, 1, island));
  ASSERT_TRUE(engine::NavMesh::CalculatePath(f.soldier->transform().position(), island, engine::NavMesh::AllAreas, path));
  ASSERT_EQ(path.status, engine::NavMeshPathStatus::PathPartial) << "the fixture's island is out of reach";
  // A copy, because the list it comes from is replaced on the next line.
  const Vector3 reachable = f.search.SearchPoints->front();
  // Only the points are replaced; the pattern, the index of 0 and the start time from
  // StartIntelligentSearch keep the search running.
  f.search.SearchPoints = std::vector<Vector3>{island, reachable, island};
  Vector3 out;
  EXPECT_TRUE(f.search.UpdateSearch(out));
  EXPECT_EQ(out, reachable);
  EXPECT_EQ(f.search.CurrentSearchIndex, 1);
  EXPECT_TRUE(f.search.UpdateSearch(out));
  EXPECT_EQ(f.search.CurrentSearchIndex, 1) << "stays on the point being walked to";
  f.search.MoveToNextSearchPoint();
  // The index moves from 1 to 2, the island fails again and the list is used up, so the search
  // ends well before its time.
  EXPECT_FALSE(f.search.UpdateSearch(out)) << "only the island is left";
  EXPECT_FALSE(f.search.IsSearching());
}

TEST(AISearchBehaviorWalk, AnAgentOffTheMeshEndsTheSearch) {
  SearchField f;
  ASSERT_TRUE(f.search.StartIntelligentSearch({3, 0, 3}));
  // A disabled agent is off the mesh, so IsPointReachable fails for each point and one update runs
  // through the whole list.
  f.agent->SetEnabled(false);
  ASSERT_FALSE(f.agent->isOnNavMesh());
  Vector3 out;
  EXPECT_FALSE(f.search.UpdateSearch(out));
  EXPECT_FALSE(f.search.IsSearching());
}

TEST(AISearchBehaviorWalk, AnEmptyPlanKeepsItsPatternUntilTheNextUpdate) {
  SearchField f;
  // Sampling reaches 2 m at most, so nothing is found from 40 m up. The pattern was set before the
  // points were made, which is why IsSearching is true although the start returned false.
  EXPECT_FALSE(f.search.StartIntelligentSearch({0, 40, 0}));  // every point far above the mesh
  EXPECT_TRUE(f.search.IsSearching());
  ASSERT_TRUE(f.search.SearchPoints.has_value());
  EXPECT_TRUE(f.search.SearchPoints->empty());
  Vector3 out;
  EXPECT_FALSE(f.search.UpdateSearch(out));
  EXPECT_FALSE(f.search.IsSearching());
}

}  // namespace
