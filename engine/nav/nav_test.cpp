// Navigation through the engine's frame loop: paths and their status, sampling, area masks and
// costs, links added and removed, surface rays, triangulation, agents with avoidance, threaded
// and partial bakes, and tear-down in any order.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <tuple>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"
#include "engine/nav/nav.h"

using namespace engine;

namespace {

// Builds small scenes of boxes or voxel cells, bakes them into a navigation mesh, and checks what
// queries, links and agents then make of it. The fixture makes its own physics and navigation
// worlds the current ones, because the static NavMesh and NavMeshBuilder calls take no world
// argument. A typical test places blocks, bakes, then queries; scene changes after that show up
// once an update or another bake has run. Agents move as frames of a fixed 0.02 s are stepped, so
// distances and times can be worked out by hand. The tear-down test manages its own worlds, since
// the order of their destruction is its subject.
constexpr double kFrame = 0.02;
constexpr int kWater = 3;

// Sums the straight segments between neighbouring corners, height included. Starting at index 1
// makes an empty or one-corner path 0 long.
float PathLength(const NavMeshPath& p) {
  float d = 0;
  for (size_t i = 1; i < p.corners.size(); ++i) d += glm::length(p.corners[i] - p.corners[i - 1]);
  return d;
}

class NavTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::Reset();
    // Both worlds are set before anything asks for the current one, as asking first would create a
    // default world instead.
    PhysicsWorld::SetCurrent(&physics);
    NavMeshWorld::SetCurrent(&nav);
    PhysicsWorld::Install(engine);
    NavMeshWorld::Install(engine);
    // With voxelSize 0 a voxel is agentRadius / 3, about 0.167 m, and 32 of them make the tile
    // side.
    settings.tileSize = 32;  // 5.3 m tiles: every scene here spans several
    settings.threads = 2;
  }
  void TearDown() override {
    // The engine shuts down while both worlds are still alive and current. The pointers are
    // cleared afterwards because the worlds are members that die with the fixture, and the next
    // test makes new ones.
    engine.Shutdown();
    NavMeshWorld::SetCurrent(nullptr);
    PhysicsWorld::SetCurrent(nullptr);
  }
  Scene& scene() { return engine.scene(); }
  void Step(int frames) {
    // Simulated time, not real time: 50 frames are one second for the agents however quickly the
    // loop runs.
    for (int i = 0; i < frames; ++i) engine.StepFrame(kFrame);
  }
  // A static box with its top at `top`; area >= 0 adds a NavMeshSource with that area.
  GameObject& Block(const char* name, const Vector3& center, const Vector3& size, int area = -1) {
    auto& go = scene().CreateObject(name);
    go.transform().SetPosition(center);
    go.AddComponent<BoxCollider>().SetSize(size);
    // The two branches use the two separate ways into a bake: a marked object stays non-static and
    // is baked because of its NavMeshSource, even for area 0.
    if (area >= 0) go.AddComponent<NavMeshSource>().area = area;
    else go.isStatic = true;
    return go;
  }
  // The slab is 1 m thick and hangs below its top. Floor(-10, 10, -5, 5) is centred at (0, -0.5,
  // 0) with size (20, 1, 10), so its surface lies at y = 0.
  GameObject& Floor(float minX, float maxX, float minZ, float maxZ, int area = -1, float top = 0) {
    return Block("Floor", {(minX + maxX) / 2, top - 0.5f, (minZ + maxZ) / 2}, {maxX - minX, 1, maxZ - minZ}, area);
  }
  // Returns void because ASSERT_TRUE can only be used in a void function. It reads the fixture's
  // settings, so a test that wants others changes them before the call.
  void Bake() { ASSERT_TRUE(NavMeshBuilder::BuildNavMesh(settings, &scene())); }

  // Members are destroyed in reverse order, so the engine goes before the two worlds installed in
  // it. Keep the worlds declared first.
  PhysicsWorld physics;
  NavMeshWorld nav;
  Engine engine;
  NavMeshBuildSettings settings;
};

// A voxel grid for the bake: solid cells by position, one run per vertical stretch of them.
class TestVoxels : public NavMeshVoxelSource {
 public:
  // The key order matters: with y last, the sorted set yields each column's cells together and
  // from the bottom up, which the merging in AppendSolidRuns depends on.
  std::set<std::tuple<int, int, int>> solid;  // x, z, y
  Vector3Int size{0, 0, 0};
  Vector3Int cellCount() const override { return size; }
  // Grows the last run while the next cell sits directly on it, and otherwise starts a new one.
  // Cells 0, 1 and 3 of a column become the runs 0..2 and 3..4, y1 being exclusive.
  void AppendSolidRuns(std::vector<NavMeshVoxelRun>& runs) const override {
    for (auto [x, z, y] : solid) {
      if (!runs.empty() && runs.back().x == x && runs.back().z == z && runs.back().y1 == y) ++runs.back().y1;
      else runs.push_back({x, z, y, y + 1});
    }
  }
  // Adding a cell twice or erasing a missing one changes nothing. The size is neither grown nor
  // checked, so callers set it large enough to hold what they fill.
  void Fill(Vector3Int lo, Vector3Int hi, bool on = true) {  // inclusive
    for (int x = lo.x; x <= hi.x; ++x)
      for (int y = lo.y; y <= hi.y; ++y)
        for (int z = lo.z; z <= hi.z; ++z) {
          if (on) solid.insert({x, z, y});
          else solid.erase({x, z, y});
        }
  }
};

}  // namespace

TEST_F(NavTest, PathAroundAnObstacleIsCompleteAndLongerThanTheStraightLine) {
  Floor(-10, 10, -10, 10);
  Block("Wall", {0, 1, 0}, {1, 2, 12});
  Bake();
  // The 20 m floor is nearly four 5.3 m tiles wide, so the paths below have to cross tile borders.
  EXPECT_GT(nav.tileCount(), 4);
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  // Start, end and at least one bend between them.
  ASSERT_GE(path.corners.size(), 3u);
  EXPECT_NEAR(path.corners.front().x, -5, 0.1f);
  EXPECT_NEAR(path.corners.back().x, 5, 0.1f);
  // The wall ends at z = 6 and the mesh keeps 0.5 m off it, so the shortest way turns near (-1,
  // 6.5) and (1, 6.5): about 7.6 + 2 + 7.6 = 17.3 m, against 10 m straight.
  EXPECT_GT(PathLength(path), 14.0f) << "round an end of the 12 m wall";
  // The mesh begins at |x| = 1 beside the wall and at |z| = 6.5 past its ends; the limits allow
  // 0.1 m less for voxel rounding.
  for (const Vector3& c : path.corners) EXPECT_TRUE(std::abs(c.x) > 0.9f || std::abs(c.z) > 6.4f) << "clear of the wall";

  NavMeshHit hit;
  EXPECT_TRUE(NavMesh::Raycast({-5, 0, 0}, {5, 0, 0}, hit, NavMesh::AllAreas)) << "the wall stops a surface ray";
  EXPECT_NEAR(hit.position.x, -1.0f, 0.15f) << "wall face minus the agent radius";
  // At z = 8 the ray passes beyond the wall's end. Reaching the target returns false with hit
  // unset, yet the position is still filled in.
  EXPECT_FALSE(NavMesh::Raycast({-5, 0, 8}, {5, 0, 8}, hit, NavMesh::AllAreas));
  EXPECT_NEAR(hit.position.x, 5, 1e-3f);
  EXPECT_FALSE(hit.hit);
}

TEST_F(NavTest, PathToAnIslandIsPartialAndFarPointsSampleNothing) {
  Floor(-10, 10, -5, 5);
  Floor(14, 20, -2, 2);  // an island 4 m off the edge
  Bake();
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath({0, 0, 0}, {17, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);
  EXPECT_NEAR(path.corners.back().x, 9.5f, 0.2f) << "ends at the nearest reachable point";
  EXPECT_EQ(NavMeshPathStatusName(path.status), "PathPartial");
  // The path object still holds the partial path from above, so the next two checks also show that
  // a failed call clears old results.
  EXPECT_FALSE(NavMesh::CalculatePath({0, 30, 0}, {5, 0, 0}, NavMesh::AllAreas, path)) << "start off the mesh";
  EXPECT_EQ(path.status, NavMeshPathStatus::PathInvalid);
  EXPECT_TRUE(path.corners.empty());

  // The agent radius trims the floors' facing edges to x = 9.5 and x = 14.5. The expected points
  // and distances count from those lines, not from the boxes' own edges.
  struct Case {
    Vector3 point;
    float radius;
    bool found;
    Vector3 expected;
  } cases[] = {
      {{2, 0.3f, 1}, 1, true, {2, 0, 1}},
      {{2, 40, 1}, 2, false, {}},
      {{12, 0, 0}, 1, false, {}},          // in the gap, too far from either edge
      {{11.5f, 0, 0}, 3, true, {9.5f, 0, 0}},  // the main floor's edge is nearer (2 m against 3 m)
      {{0, 0, 30}, 5, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y << "," << c.point.z << " r " << c.radius);
    NavMeshHit hit;
    ASSERT_EQ(NavMesh::SamplePosition(c.point, hit, c.radius, NavMesh::AllAreas), c.found);
    // The flag inside the hit has to agree with the return value, on a miss as well.
    EXPECT_EQ(hit.hit, c.found);
    if (!c.found) continue;
    EXPECT_NEAR(hit.position.x, c.expected.x, 0.2f);
    EXPECT_NEAR(hit.position.y, c.expected.y, 0.15f);
    EXPECT_NEAR(hit.position.z, c.expected.z, 0.2f);
    EXPECT_LE(hit.distance, c.radius);
    EXPECT_EQ(hit.mask, 1) << "area 0";
  }
}

TEST_F(NavTest, AreaMaskThatExcludesAnAreaForbidsPathsThroughIt) {
  NavMesh::SetAreaName(kWater, "Water");
  // Land, a water strip across the whole floor, land.
  Floor(-10, -2, -6, 6, 0);
  // The strips touch without a gap, so the mesh runs on across both banks and only the area mask
  // can part them.
  Floor(-2, 2, -6, 6, kWater);
  Floor(2, 10, -6, 6, 0);
  Bake();
  // Clears bit 3 of the all-ones mask; the lookup by name must give back the index named above.
  const int noWater = NavMesh::AllAreas & ~(1 << NavMesh::GetAreaFromName("Water"));
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath({-6, 0, 0}, {6, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  ASSERT_TRUE(NavMesh::CalculatePath({-6, 0, 0}, {6, 0, 0}, noWater, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);
  EXPECT_LT(path.corners.back().x, -1.5f) << "stops on the near bank";
  NavMeshHit hit;
  // The nearest land is 2 m away, beyond the 1 m search, so leaving out water leaves nothing to
  // find.
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 1.0f, noWater)) << "masked areas are not sampled";
  ASSERT_TRUE(NavMesh::SamplePosition({0, 0, 0}, hit, 1.0f, NavMesh::AllAreas));
  EXPECT_EQ(hit.mask, 1 << kWater);

  auto tri = NavMesh::CalculateTriangulation();
  ASSERT_FALSE(tri.indices.empty());
  ASSERT_EQ(tri.indices.size(), tri.areas.size() * 3);
  int waterTriangles = 0;
  for (size_t t = 0; t < tri.areas.size(); ++t) {
    const Vector3& a = tri.vertices[tri.indices[t * 3]];
    const Vector3& b = tri.vertices[tri.indices[t * 3 + 1]];
    const Vector3& c = tri.vertices[tri.indices[t * 3 + 2]];
    // For a = (0,0,0), b = (0,0,1), c = (1,0,0), clockwise with x to the right and z up, the cross
    // product's y is 1. Demanding more than 0 also rejects triangles without area.
    ASSERT_GT(glm::cross(b - a, c - a).y, 0) << "clockwise seen from above";
    if (tri.areas[t] == kWater) {
      ++waterTriangles;
      // The centroid of a water triangle must lie in the strip, |x| up to 2, with 0.2 m to spare.
      EXPECT_LE(std::abs((a.x + b.x + c.x) / 3), 2.2f);
    }
  }
  // Without this count the check in the loop would pass even if no triangle carried the water
  // area.
  EXPECT_GT(waterTriangles, 0);
}

TEST_F(NavTest, AreaCostsAndMasksChooseADetour) {
  // Water across most of the floor, with a land bridge at the far side.
  Floor(-10, -2, -6, 6, 0);
  // Water ends at z = 3, and the land bridge beyond it stays walkable up to about z = 5.5 after
  // the radius is taken off.
  Floor(-2, 2, -6, 3, kWater);
  Floor(-2, 2, 3, 6, 0);
  Floor(2, 10, -6, 6, 0);
  Bake();
  const int noWater = NavMesh::AllAreas & ~(1 << kWater);
  NavMeshPath straight, masked, costly;
  ASSERT_TRUE(NavMesh::CalculatePath({-6, 0, -3}, {6, 0, -3}, NavMesh::AllAreas, straight));
  ASSERT_TRUE(NavMesh::CalculatePath({-6, 0, -3}, {6, 0, -3}, noWater, masked));
  EXPECT_EQ(masked.status, NavMeshPathStatus::PathComplete);
  EXPECT_NEAR(PathLength(straight), 12, 0.3f);
  // By land the way bends near (-2, 3) and (2, 3): about 7.2 + 4 + 7.2 = 18.4 m, against 12 m
  // straight across.
  EXPECT_GT(PathLength(masked), 15.0f) << "round by the bridge";
  for (const Vector3& c : masked.corners) {
    // Corners on the banks themselves, at |x| = 2, are skipped; those inside the strip must lie on
    // the bridge.
    if (std::abs(c.x) < 2) {
      EXPECT_GT(c.z, 3.0f);
    }
  }

  // Set after the bake and without a new one, so costs have to take effect at query time. The 4 m
  // of water on the direct way now weigh 80, far more than the walk round.
  NavMesh::SetAreaCost(kWater, 20);
  ASSERT_TRUE(NavMesh::CalculatePath({-6, 0, -3}, {6, 0, -3}, NavMesh::AllAreas, costly));
  EXPECT_GT(PathLength(costly), 15.0f) << "dear water is walked round as well";
  EXPECT_EQ(NavMesh::GetAreaCost(kWater), 20);
}

TEST_F(NavTest, LinkMakesAGapCrossableAndRemovingItMakesThePathPartial) {
  Floor(-10, -1, -5, 5);
  Floor(1, 10, -5, 5);
  Bake();
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::AllAreas, path));
  ASSERT_EQ(path.status, NavMeshPathStatus::PathPartial);

  auto& bridge = scene().CreateObject("Bridge");
  // Link points are local to the object, so this offset puts the link's ends at (-1.7, 0, 1) and
  // (1.7, 0, 1), just inside the mesh edges at x = -1.5 and 1.5.
  bridge.transform().SetPosition({0, 0, 1});
  auto& link = bridge.AddComponent<NavMeshLink>();
  link.startPoint = {-1.7f, 0, 0};
  link.endPoint = {1.7f, 0, 0};
  // The end points are plain fields, so assigning them changes nothing in the mesh until
  // UpdateLink reads them again.
  link.UpdateLink();
  ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  bool usesLink = false;
  // Compares with the start in world space, z = 1 coming from the object's position. A straight
  // path at z = 0 would miss it by 1 m.
  for (const Vector3& c : path.corners) usesLink |= glm::length(c - Vector3(-1.7f, 0, 1)) < 0.3f;
  EXPECT_TRUE(usesLink) << "the path goes by the link's start";

  link.SetEnabled(false);
  ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);
  link.SetEnabled(true);
  // Asked from the far side, because only the reverse direction tells a two-way link from a
  // one-way one.
  ASSERT_TRUE(NavMesh::CalculatePath({5, 0, 0}, {-5, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete) << "two-way";
  link.bidirectional = false;
  link.UpdateLink();
  ASSERT_TRUE(NavMesh::CalculatePath({5, 0, 0}, {-5, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial) << "one-way now";
  ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  scene().DestroyImmediate(bridge);
  ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);

  // A link made before the bake is baked in.
  auto& early = scene().CreateObject("Early");
  auto& l2 = early.AddComponent<NavMeshLink>();
  l2.startPoint = {-1.7f, 0, -2};
  l2.endPoint = {1.7f, 0, -2};
  l2.UpdateLink();
  // The earlier link went with its object, so a complete path after this bake can only come from
  // the new link.
  Bake();
  ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
}

TEST_F(NavTest, AgentReachesItsDestinationAndStopsWithinTheStoppingDistance) {
  Floor(-10, 10, -10, 10);
  Block("Pillar", {0, 1, 0}, {2, 2, 2});
  Bake();
  auto& go = scene().CreateObject("Walker");
  go.transform().SetPosition({-6, 0.5f, -6});
  auto& agent = go.AddComponent<NavMeshAgent>();
  agent.SetStoppingDistance(1.0f);
  ASSERT_TRUE(agent.isOnNavMesh());
  EXPECT_NEAR(go.transform().position().y, 0, 0.15f) << "placed on the surface";
  ASSERT_TRUE(agent.SetDestination({6, 0, 6}));
  // Setting a destination only requests the path; it is worked out when the next frame runs.
  EXPECT_TRUE(agent.pathPending());
  Step(1);
  EXPECT_FALSE(agent.pathPending());
  EXPECT_TRUE(agent.hasPath());
  EXPECT_EQ(agent.pathStatus(), NavMeshPathStatus::PathComplete);
  EXPECT_GE(agent.path().corners.size(), 3u) << "round the pillar";
  Step(10);
  // Eleven frames are 0.22 s, in which 8 m/s² allows at most about 1.8 m/s.
  EXPECT_GT(glm::length(agent.velocity()), 1.0f);
  Step(400);  // 8 s at 3.5 m/s covers the 17 m path
  Vector3 p = go.transform().position();
  // Distance on the ground plane, so a small height error of the surface does not count.
  float left = glm::length(Vector3(p.x - 6, 0, p.z - 6));
  EXPECT_LE(left, agent.stoppingDistance() + 0.1f);
  EXPECT_GT(left, 0.6f) << "braked to stop at the stopping distance, not at the point";
  EXPECT_LT(glm::length(agent.velocity()), 0.05f);
  EXPECT_LE(agent.remainingDistance(), agent.stoppingDistance() + 0.1f);
  EXPECT_TRUE(agent.hasPath());
  // The last leg bends round the pillar and need not follow the exact diagonal, hence the wide
  // angle.
  EXPECT_LT(Vec3::Angle(go.transform().forward(), Vector3(1, 0, 1)), 40.0f) << "turned to face the way it went";

  ASSERT_TRUE(agent.Warp({-8, 0, 8}));
  EXPECT_FALSE(agent.hasPath());
  // A frame is run after the warp to show that the agent stays there and is not drawn back to its
  // old path.
  Step(1);
  EXPECT_NEAR(go.transform().position().x, -8, 0.05f);
}

TEST_F(NavTest, AgentsAvoidEachOther) {
  Floor(-10, 10, -4, 4);
  Bake();
  auto make = [&](const char* name, float x) -> NavMeshAgent& {
    auto& go = scene().CreateObject(name);
    go.transform().SetPosition({x, 0, 0});
    return go.AddComponent<NavMeshAgent>();
  };
  NavMeshAgent& a = make("A", -6);
  NavMeshAgent& b = make("B", 6);
  ASSERT_TRUE(a.SetDestination({6, 0, 0}));
  ASSERT_TRUE(b.SetDestination({-6, 0, 0}));
  // Any value above the 12 m they start apart will do.
  float closest = 100;
  // 6 s of walking; 12 m take about 3.4 s at full speed, which leaves time for speeding up,
  // stepping aside and braking.
  for (int i = 0; i < 300; ++i) {
    Step(1);
    closest = std::min(closest, glm::length(a.transform().position() - b.transform().position()));
  }
  // Two radii add up to 1 m, and the check allows 0.2 m of squeeze in passing.
  EXPECT_GT(closest, 0.8f) << "two 0.5 m agents swapping ends pass without overlapping";
  EXPECT_LT(glm::length(a.transform().position() - Vector3(6, 0, 0)), 0.5f);
  EXPECT_LT(glm::length(b.transform().position() - Vector3(-6, 0, 0)), 0.5f);
}

TEST_F(NavTest, ThreadedBakeMatchesSingleThreadedAndUpdatesTouchOnlyTheirTiles) {
  Floor(-24, 24, -24, 24);
  // Six columns and five rows, 8 m apart, with i / 6 an integer division: crate 8 stands at (-4,
  // 1, -12) and is 3 m deep. The origin stays free for the crate added later.
  for (int i = 0; i < 30; ++i) Block("Crate", {-20.0f + (i % 6) * 8, 1, -20.0f + (i / 6) * 8}, {2, 2, 1 + (i % 3)});
  settings.threads = 1;
  Bake();
  auto single = NavMesh::CalculateTriangulation();
  int singleTiles = nav.tileCount();
  settings.threads = 0;
  Bake();
  auto threaded = NavMesh::CalculateTriangulation();
  // Compares amounts and not contents, so triangles in a different order would still pass.
  EXPECT_EQ(threaded.indices.size(), single.indices.size());
  EXPECT_EQ(threaded.vertices.size(), single.vertices.size());
  EXPECT_EQ(nav.tileCount(), singleTiles);
  // 48 m at 5.3 m a tile gives nine tiles a side, 81 in all.
  EXPECT_GT(singleTiles, 50);

  // A new crate on an open spot: only the tiles under it are baked again.
  NavMeshHit hit;
  // Shows the spot is walkable beforehand, so that its loss below can be put down to the crate.
  ASSERT_TRUE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.2f, NavMesh::AllAreas));
  auto& crate = Block("NewCrate", {0, 1, 0}, {2, 2, 2});
  auto op = NavMeshBuilder::UpdateNavMeshAsync(crate.GetComponent<BoxCollider>()->bounds(), &scene());
  // The crate is 2 m wide, less than a tile, so it touches at most two tiles along each axis.
  EXPECT_LE(op->tileCount(), 4);
  EXPECT_GE(op->tileCount(), 1);
  ASSERT_TRUE(op->Wait());
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.2f, NavMesh::AllAreas)) << "the crate's spot is gone";
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath({-2.5f, 0, 0}, {2.5f, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  // Round the corners near (±1.5, 1.5) the way is about 6.6 m, against 5 m straight.
  EXPECT_GT(PathLength(path), 5.5f) << "round the new crate";
  EXPECT_EQ(nav.tileCount(), singleTiles);

  scene().DestroyImmediate(crate);
  // The crate must be gone before the update reads the scene. Its collider went with it, so the
  // same bounds are written out as centre and size.
  ASSERT_TRUE(NavMeshBuilder::UpdateNavMesh(Bounds({0, 1, 0}, {2, 2, 2}), &scene()));
  EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.2f, NavMesh::AllAreas)) << "and back";
}

namespace {
// Awaits a bake from inside a component, as game code would. The result starts as a failure, so a
// routine that never ran cannot pass for a success.
struct Baker : Component {
  NavMeshBuildSettings settings;
  bool done = false;
  Status result = Status::Fail("not run");
  Routine Run() {
    // The result is stored before done is set, so a test that sees done can read the outcome.
    result = co_await NavMeshBuilder::BuildNavMeshAsync(settings);
    done = true;
  }
  void Start() override { StartRoutine(Run()); }
};
}  // namespace

TEST_F(NavTest, RoutineAwaitsAThreadedBake) {
  Floor(-30, 30, -30, 30);
  auto& baker = scene().CreateObject("Baker").AddComponent<Baker>();
  baker.settings = settings;
  baker.settings.threads = 0;
  // A real-time limit, so a bake that never finishes fails the test and does not hang it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!baker.done && std::chrono::steady_clock::now() < deadline) {
    Step(1);
    if (!baker.done) std::this_thread::sleep_for(std::chrono::milliseconds(1));  // real worker threads
  }
  ASSERT_TRUE(baker.done);
  EXPECT_TRUE(baker.result);
  EXPECT_TRUE(nav.hasMesh());
  NavMeshHit hit;
  EXPECT_TRUE(NavMesh::SamplePosition({10, 0, 10}, hit, 0.5f, NavMesh::AllAreas));
}

TEST_F(NavTest, BadInputsFailWithoutAMesh) {
  NavMeshBuildSettings bad = settings;
  // The default voxel size is derived from the radius, so a radius of 0 would also give voxels of
  // size 0.
  bad.agentRadius = 0;
  EXPECT_FALSE(NavMeshBuilder::BuildNavMesh(bad, &scene()));
  EXPECT_FALSE(NavMeshBuilder::BuildNavMesh(settings, &scene())) << "nothing static to bake";
  EXPECT_FALSE(NavMeshBuilder::UpdateNavMesh(Bounds({0, 0, 0}, {1, 1, 1}), &scene())) << "no mesh to update";
  auto& loose = scene().CreateObject("Loose");
  loose.AddComponent<BoxCollider>().SetSize({10, 1, 10});  // neither static nor marked
  EXPECT_FALSE(NavMeshBuilder::BuildNavMesh(settings, &scene()));
  // None of the failed bakes may leave an empty mesh behind; the queries and the agent below then
  // answer false.
  EXPECT_FALSE(nav.hasMesh());
  NavMeshPath path;
  NavMeshHit hit;
  EXPECT_FALSE(NavMesh::CalculatePath({0, 0, 0}, {1, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 5, NavMesh::AllAreas));
  EXPECT_TRUE(NavMesh::CalculateTriangulation().vertices.empty());
  auto& agent = scene().CreateObject("Agent").AddComponent<NavMeshAgent>();
  EXPECT_FALSE(agent.isOnNavMesh());
  EXPECT_FALSE(agent.SetDestination({1, 0, 0}));
}

TEST(NavTeardown, WorldSceneAndBakesGoInAnyOrder) {
  Time::Reset();
  // The world goes first, with agents and links live and a bake in flight.
  {
    Scene scene;
    PhysicsWorld physics;
    PhysicsWorld::SetCurrent(&physics);
    auto nav = std::make_unique<NavMeshWorld>();
    NavMeshWorld::SetCurrent(nav.get());
    auto& floor = scene.CreateObject("Floor");
    floor.isStatic = true;
    floor.AddComponent<BoxCollider>().SetSize({40, 1, 40});
    ASSERT_TRUE(NavMeshBuilder::BuildNavMesh({}, &scene));
    auto& walker = scene.CreateObject("Walker").AddComponent<NavMeshAgent>();
    walker.SetDestination({5, 0, 5});
    auto& link = scene.CreateObject("Link").AddComponent<NavMeshLink>();
    auto op = NavMeshBuilder::BuildNavMeshAsync({}, &scene);
    nav->BeginFrame();
    // Destroys the world while the bake handle, the agent and the link still exist. Each of them
    // is used once more below and must cope without it.
    nav.reset();
    EXPECT_FALSE(op->Wait()) << "cancelled with its world";
    EXPECT_FALSE(walker.isOnNavMesh());
    link.UpdateLink();
    scene.DestroyAll();
    NavMeshWorld::SetCurrent(nullptr);
    PhysicsWorld::SetCurrent(nullptr);
  }
  // The engine goes first: its scene's agents leave the crowd, then the world shuts down.
  {
    // Declared before the engine is created, so both worlds outlive it and can be asked about
    // afterwards.
    PhysicsWorld physics;
    NavMeshWorld nav;
    PhysicsWorld::SetCurrent(&physics);
    NavMeshWorld::SetCurrent(&nav);
    auto engine = std::make_unique<Engine>();
    NavMeshWorld::Install(*engine);
    auto& floor = engine->scene().CreateObject("Floor");
    floor.isStatic = true;
    floor.AddComponent<BoxCollider>().SetSize({40, 1, 40});
    ASSERT_TRUE(NavMeshBuilder::BuildNavMesh({}, &engine->scene()));
    engine->scene().CreateObject("Walker").AddComponent<NavMeshAgent>().SetDestination({5, 0, 5});
    engine->StepFrame(kFrame);
    // The outcome of this bake is left open; what counts is that Wait returns once the engine is
    // gone.
    auto op = NavMeshBuilder::BuildNavMeshAsync({}, &engine->scene());
    engine.reset();
    // The world object itself is still alive, so the missing mesh shows that the engine's end shut
    // the world down.
    EXPECT_FALSE(nav.hasMesh());
    (void)op->Wait();
    NavMeshWorld::SetCurrent(nullptr);
    PhysicsWorld::SetCurrent(nullptr);
  }
}

// A voxel grid baked from its columns, at the coarser cells it allows, finds the paths and points
// that its cells built as boxes (the triangles a voxel collider had) find at today's cells: round
// a wall, through a gap, under a high roof but not a low one, onto nothing that is too high.
TEST_F(NavTest, VoxelColumnsBakeAsTheirCellsAsBoxesDo) {
  auto build = [](TestVoxels& v) {
    v.size = {32, 8, 32};
    // Cells are 1 m and the object stands at the origin, so cell (x, y, z) fills x..x + 1, y..y +
    // 1, z..z + 1 and the indices read as metres.
    v.Fill({0, 0, 0}, {31, 0, 31});     // the floor, top at y = 1
    v.Fill({16, 1, 0}, {16, 3, 13});    // a wall with a 4 m gap
    v.Fill({16, 1, 18}, {16, 3, 31});
    v.Fill({4, 1, 20}, {10, 1, 26});    // a block 1 m high: a step too high to climb
    v.Fill({20, 4, 20}, {28, 4, 28});   // a roof 3 m up: walked under
    v.Fill({20, 2, 4}, {28, 2, 10});    // a roof 1 m up: no head room
  };
  struct Query {
    Vector3 from, to;
  };
  const Query queries[] = {
      {{3, 1, 3}, {29, 1, 3}},      // under the low roof's edge: round it, through the gap
      {{3, 1, 16}, {29, 1, 16}},    // straight through the gap
      {{3, 1, 29}, {24, 1, 24}},    // round the block, under the high roof
      {{5, 1, 17}, {5, 1, 29}},     // round the block by its near end
      {{29, 1, 29}, {12, 1, 3}},    // from the far corner back through the gap
  };
  // Keeps the answers of one bake, because the next bake replaces the mesh they came from.
  struct Baked {
    std::vector<NavMeshPath> paths;
    std::vector<bool> sampled;
  };
  // In order: under the high roof, under the low one, on the block, on the wall's top, open floor,
  // beside the gap. The wall's top is 1 m wide, and taking the 0.5 m radius off both sides leaves
  // nothing to stand on.
  const Vector3 samples[] = {{24, 1, 24}, {24, 1, 7}, {7, 2, 23}, {16.5f, 4, 6}, {2, 1, 2}, {12, 1, 16}};
  auto run = [&]() {
    Baked b;
    for (const Query& q : queries) {
      NavMeshPath path;
      NavMesh::CalculatePath(q.from, q.to, NavMesh::AllAreas, path);
      b.paths.push_back(path);
    }
    for (const Vector3& p : samples) {
      NavMeshHit hit;
      b.sampled.push_back(NavMesh::SamplePosition(p, hit, 0.4f, NavMesh::AllAreas));
    }
    return b;
  };

  auto& grid = scene().CreateObject("Voxels");
  grid.isStatic = true;
  auto& voxels = grid.AddComponent<TestVoxels>();
  build(voxels);
  NavMeshBuildSettings coarse = settings;
  // 0.25 m voxels, against about 0.167 m for the boxes.
  coarse.voxelSize = coarse.agentRadius / 2;
  ASSERT_TRUE(NavMeshBuilder::BuildNavMesh(coarse, &scene()));
  const Baked fromColumns = run();

  // Disabled so that the second bake sees the boxes alone; its runs can still be read by a direct
  // call.
  voxels.SetEnabled(false);
  std::vector<NavMeshVoxelRun> runs;
  voxels.AppendSolidRuns(runs);
  // One box per run. In column (16, 5) floor and wall merge into the run 0..4, which becomes a box
  // 4 m high centred at (16.5, 2, 5.5).
  for (const NavMeshVoxelRun& r : runs)
    Block("Cell", {r.x + 0.5f, (r.y0 + r.y1) * 0.5f, r.z + 0.5f}, {1, static_cast<float>(r.y1 - r.y0), 1});
  Bake();
  const Baked fromBoxes = run();

  for (size_t i = 0; i < std::size(queries); ++i) {
    SCOPED_TRACE(i);
    const NavMeshPath& a = fromColumns.paths[i];
    const NavMeshPath& b = fromBoxes.paths[i];
    ASSERT_EQ(a.status, b.status);
    ASSERT_FALSE(a.corners.empty());
    // The two voxel sizes round edges differently, so lengths may differ by 5 % plus 0.5 m: 1.8 m
    // on a 26 m path.
    EXPECT_NEAR(PathLength(a), PathLength(b), 0.05f * PathLength(b) + 0.5f);
    EXPECT_LT(glm::length(a.corners.back() - b.corners.back()), 0.4f);
    EXPECT_NEAR(a.corners.back().y, 1, 0.15f) << "on the floor's top";
  }
  EXPECT_EQ(fromColumns.paths[0].status, NavMeshPathStatus::PathComplete);
  EXPECT_EQ(fromColumns.sampled, fromBoxes.sampled);
  // Fixed values as well, since two bakes that were wrong in the same way would still equal each
  // other.
  EXPECT_EQ(fromColumns.sampled, (std::vector<bool>{true, false, true, false, true, true}));
}

// The cells stand for the colliders on their own object, not for those of its children; an
// update re-reads the cells, and a source left out by the rules adds nothing.
TEST_F(NavTest, AVoxelSourceReplacesItsObjectsCollidersAndUpdatesFromItsCells) {
  auto& grid = scene().CreateObject("Voxels");
  grid.isStatic = true;
  // The origin is 1 m down, so the bottom layer of cells has its top at y = 0 and the wall at cell
  // x = 10 fills x = 0..1 in the world.
  grid.transform().SetPosition({-10, -1, -10});
  auto& voxels = grid.AddComponent<TestVoxels>();
  voxels.size = {20, 4, 20};
  voxels.Fill({0, 0, 0}, {19, 0, 19});
  voxels.Fill({10, 1, 0}, {10, 2, 19});  // a wall right across
  // Were it baked, the slab would reach out to x = 40 with its top at y = -0.5, within reach of
  // the sample at (30, -1, 30) below.
  grid.AddComponent<BoxCollider>().SetSize({100, 1, 100});  // a slab at the grid's origin: left out
  auto& child = scene().CreateObject("Crate", &grid.transform());
  child.transform().SetPosition({-5, 0, -6});
  child.AddComponent<BoxCollider>().SetSize({4, 2, 4});  // a child's crate, top at 1: baked
  child.isStatic = true;
  Bake();

  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath({-8, 0, 0}, {8, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial) << "the wall cuts the floor in two";
  EXPECT_NEAR(path.corners.back().x, -0.5f, 0.2f) << "wall face minus the agent radius";
  NavMeshHit hit;
  // The crate's top is 1 m above this point, so a 0.5 m search cannot find it by mistake.
  EXPECT_FALSE(NavMesh::SamplePosition({-5, 0, -6}, hit, 0.5f, NavMesh::AllAreas)) << "under the crate";
  EXPECT_TRUE(NavMesh::SamplePosition({-5, 1, -6}, hit, 0.5f, NavMesh::AllAreas)) << "on the crate";
  EXPECT_NEAR(hit.position.y, 1, 0.15f);
  EXPECT_FALSE(NavMesh::SamplePosition({30, -1, 30}, hit, 1, NavMesh::AllAreas)) << "no slab";

  // Cells z = 8..11 are z = -2..2 in the world. The mesh stays as it was until the update reads
  // the cells again.
  voxels.Fill({10, 1, 8}, {10, 2, 11}, false);  // a door
  // Centre and size: x from -1 to 1 and z from -3 to 3, which covers the whole door and 1 m on
  // either side of it.
  ASSERT_TRUE(NavMeshBuilder::UpdateNavMesh(Bounds({0, 0, 0}, {2, 4, 6}), &scene()));
  ASSERT_TRUE(NavMesh::CalculatePath({-8, 0, 0}, {8, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  // Straight through the door is 16 m, so there is little room for a detour.
  EXPECT_LT(PathLength(path), 16.5f);

  // Both flags have to go, since the crate alone would still give the bake something to build
  // from.
  grid.isStatic = child.isStatic = false;  // neither static nor under a NavMeshSource: not baked
  EXPECT_FALSE(NavMeshBuilder::BuildNavMesh(settings, &scene()).ok);
}
