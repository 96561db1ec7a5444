// Voxel colliders against the triangle colliders they replace: thousands of seeded rays through
// random and house-like worlds give the same hits by the grid walk as by Bullet on the same
// faces as a triangle mesh; a character controller, a resting box and a trigger behave the same
// on both; the merged surface, every outside face once; changed cells.
#include "engine/physics/voxel_collider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <tuple>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/physics/physics_components.h"

using namespace engine;

namespace {

// Cells kept per chunk as a world keeps them: values 0 .. 2 solid, -1 empty, 3 a value no library
// has (not solid).
class Cells final : public VoxelCellSource {
 public:
  static constexpr int32_t kSolidBelow = 3;
  static constexpr int32_t kUnknown = 3;

  explicit Cells(int size) : size_(size) {}
  int chunkSize() const override { return size_; }
  VoxelChunkCells ChunkCells(const Vector3Int& c) const override {
    auto it = chunks_.find(Key(c));
    if (it == chunks_.end()) return {};
    return {it->second.data(), kSolidBelow};
  }
  void Set(const Vector3Int& cell, int32_t value) {
    const Vector3Int c = glm::ivec3(glm::floor(glm::vec3(cell) / float(size_)));
    auto& data = chunks_[Key(c)];
    if (data.empty()) data.assign(size_ * size_ * size_, -1);
    const Vector3Int p = cell - c * size_;
    data[(p.x * size_ + p.y) * size_ + p.z] = value;
  }
  void Fill(const Vector3Int& lo, const Vector3Int& hi, int32_t value) {  // hi exclusive
    for (int x = lo.x; x < hi.x; ++x)
      for (int y = lo.y; y < hi.y; ++y)
        for (int z = lo.z; z < hi.z; ++z) Set({x, y, z}, value);
  }
  std::vector<Vector3Int> chunkCoords() const {
    std::vector<Vector3Int> out;
    for (const auto& [k, v] : chunks_) out.push_back({std::get<0>(k), std::get<1>(k), std::get<2>(k)});
    return out;
  }
  std::vector<Vector3Int> solidCells() const {
    std::vector<Vector3Int> out;
    for (const auto& [k, v] : chunks_)
      for (int i = 0; i < static_cast<int>(v.size()); ++i)
        if (v[i] >= 0 && v[i] < kSolidBelow)
          out.push_back(Vector3Int(std::get<0>(k), std::get<1>(k), std::get<2>(k)) * size_ +
                        Vector3Int(i / (size_ * size_), (i / size_) % size_, i % size_));
    return out;
  }

 private:
  using Key3 = std::tuple<int, int, int>;
  static Key3 Key(const Vector3Int& c) { return {c.x, c.y, c.z}; }
  int size_;
  std::map<Key3, std::vector<int32_t>> chunks_;
};

// The chunks' colliders on `scene`: voxel colliders, or triangle meshes of the same faces.
void AddChunkColliders(Scene& scene, const Cells& cells, bool voxel, std::map<const Collider*, Vector3Int>& chunkOf) {
  for (const Vector3Int& c : cells.chunkCoords()) {
    auto& go = scene.CreateObject("Chunk");
    go.transform().SetPosition(Vector3(c * cells.chunkSize()));
    auto& vc = go.AddComponent<VoxelCollider>();
    vc.SetCells(&cells, c);
    if (voxel) {
      chunkOf[&vc] = c;
      continue;
    }
    std::vector<Vector3> positions;
    std::vector<uint32_t> indices;
    vc.CollectSurface(positions, indices);
    vc.SetEnabled(false);
    auto& mesh = go.AddComponent<MeshCollider>();
    EXPECT_TRUE(mesh.SetMesh(std::move(positions), std::move(indices)));
    chunkOf[&mesh] = c;
  }
}

// The same cells behind voxel colliders in one world and behind triangle meshes in another.
struct TwoWorlds {
  explicit TwoWorlds(const Cells& cells) {
    PhysicsWorld::SetCurrent(&gridWorld);
    AddChunkColliders(gridScene, cells, true, chunkOf);
    PhysicsWorld::SetCurrent(&meshWorld);
    AddChunkColliders(meshScene, cells, false, chunkOf);
    PhysicsWorld::SetCurrent(nullptr);
  }
  ~TwoWorlds() {
    gridScene.DestroyAll();
    meshScene.DestroyAll();
    PhysicsWorld::SetCurrent(nullptr);
  }
  template <class F>
  auto InGrid(F f) {
    PhysicsWorld::SetCurrent(&gridWorld);
    return f();
  }
  template <class F>
  auto InMesh(F f) {
    PhysicsWorld::SetCurrent(&meshWorld);
    return f();
  }
  PhysicsWorld gridWorld, meshWorld;
  Scene gridScene, meshScene;
  std::map<const Collider*, Vector3Int> chunkOf;
};

void RandomWorld(Cells& cells, uint32_t seed) {
  std::mt19937 rng(seed);
  for (int x = -8; x < 16; ++x)
    for (int y = 0; y < 16; ++y)
      for (int z = 0; z < 24; ++z) {
        const uint32_t r = rng() % 100;
        if (r < 40) cells.Set({x, y, z}, static_cast<int32_t>(r % 3));
        else if (r < 45) cells.Set({x, y, z}, Cells::kUnknown);
      }
}

// Floor, walls with a door and windows, a roof with a hole, a pillar; across chunk borders and
// below zero.
void HouseWorld(Cells& cells) {
  cells.Fill({-10, -1, -10}, {14, 0, 14}, 0);
  cells.Fill({-6, 0, -6}, {10, 5, 10}, 1);
  cells.Fill({-5, 0, -5}, {9, 5, 9}, -1);
  cells.Fill({1, 0, -6}, {3, 2, -5}, -1);  // door
  cells.Fill({-6, 2, 0}, {-5, 4, 3}, 2);   // windows of another material
  cells.Fill({9, 2, 0}, {10, 4, 3}, Cells::kUnknown);
  cells.Fill({-6, 5, -6}, {10, 6, 10}, 0);
  cells.Fill({0, 5, 0}, {2, 6, 2}, -1);  // a hole in the roof
  cells.Fill({4, 0, 4}, {5, 5, 5}, 2);   // a pillar
}

struct Ray {
  const char* kind;
  Vector3 origin, direction;
  float maxDistance;
};

float Uniform(std::mt19937& rng, float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

Vector3 RandomDirection(std::mt19937& rng) {
  std::normal_distribution<float> n;
  Vector3 d(n(rng), n(rng), n(rng));
  return glm::length(d) > 1e-3f ? glm::normalize(d) : Vector3(1, 0, 0);
}

std::vector<Ray> SeededRays(const Cells& cells, uint32_t seed) {
  std::mt19937 rng(seed);
  const auto solid = cells.solidCells();
  auto anySolid = [&] { return Vector3(solid[rng() % solid.size()]); };
  std::vector<Ray> rays;
  for (int i = 0; i < 1500; ++i)
    rays.push_back({"random", {Uniform(rng, -14, 22), Uniform(rng, -5, 20), Uniform(rng, -14, 28)},
                    RandomDirection(rng), Uniform(rng, 1, 60)});
  for (int i = 0; i < 400; ++i)
    rays.push_back({"inside a solid cell", anySolid() + Vector3(Uniform(rng, 0.1f, 0.9f), Uniform(rng, 0.1f, 0.9f),
                                                                Uniform(rng, 0.1f, 0.9f)),
                    RandomDirection(rng), 40});
  for (int i = 0; i < 600; ++i) {  // 3 mm either side of a cell edge
    Vector3 target = anySolid();
    const int along = static_cast<int>(rng() % 3);
    for (int a = 0; a < 3; ++a)
      target[a] += a == along ? Uniform(rng, 0.05f, 0.95f) : (rng() % 2 ? 1.0f : 0.0f) + (rng() % 2 ? 0.003f : -0.003f);
    const Vector3 origin = target + RandomDirection(rng) * Uniform(rng, 3, 15);
    rays.push_back({"grazing an edge", origin, target - origin, 30});
  }
  // In a face plane (one coordinate whole, that component zero).
  auto wholeInside = [](float c) { return std::round(c); };
  for (int i = 0; i < 400; ++i) {
    Vector3 origin = anySolid() + Vector3(Uniform(rng, -3, 3), Uniform(rng, -3, 3), Uniform(rng, -3, 3));
    Vector3 d = RandomDirection(rng);
    const int plane = static_cast<int>(rng() % 3);
    origin[plane] = wholeInside(origin[plane]);
    d[plane] = 0;
    if (i % 4 == 0) {  // along a cell edge: two coordinates whole, along the third axis
      const int other = (plane + 1) % 3;
      origin[other] = wholeInside(origin[other]);
      d = Vector3(0);
      d[3 - plane - other] = rng() % 2 ? 1.0f : -1.0f;
    }
    rays.push_back({"along a face", origin, d, 30});
  }
  for (int i = 0; i < 300; ++i) {
    const Vector3 inside{Uniform(rng, -8, 16), Uniform(rng, 0, 16), Uniform(rng, 0, 24)};
    const Vector3 far = inside + RandomDirection(rng) * Uniform(rng, 50, 200);
    rays.push_back({"out of bounds", far, i % 2 ? inside - far : far - inside, Mathf::Infinity});
  }
  return rays;
}

// Two hits may differ in normal and collider only on a cell edge, where faces of two cells meet.
bool OnCellEdge(const Vector3& p) {
  int whole = 0;
  for (int a = 0; a < 3; ++a) whole += std::abs(p[a] - std::round(p[a])) < 1e-3f;
  return whole >= 2;
}

// Bullet's box tests (broad phase, triangle tree) drop a ray lying in the side of a box, so the
// triangle path is no reference for rays in the side plane of a mesh's bounds.
bool InMeshBoundsSide(const TwoWorlds& worlds, const Ray& r) {
  for (const auto& [collider, chunk] : worlds.chunkOf) {
    if (!dynamic_cast<const MeshCollider*>(collider)) continue;
    const Bounds b = collider->bounds();
    for (int a = 0; a < 3; ++a)
      if (r.direction[a] == 0 && (std::abs(r.origin[a] - b.min()[a]) < 1e-3f || std::abs(r.origin[a] - b.max()[a]) < 1e-3f))
        return true;
  }
  return false;
}

void ExpectSameHits(const char* world, const Cells& cells) {
  TwoWorlds worlds(cells);
  int hits = 0;
  for (const Ray& r : SeededRays(cells, 17)) {
    if (InMeshBoundsSide(worlds, r)) continue;
    RaycastHit g, m;
    const bool hitGrid = worlds.InGrid([&] { return Physics::Raycast(r.origin, r.direction, g, r.maxDistance); });
    const bool hitMesh = worlds.InMesh([&] { return Physics::Raycast(r.origin, r.direction, m, r.maxDistance); });
    SCOPED_TRACE(::testing::Message() << world << ", " << r.kind << ": from (" << r.origin.x << ", " << r.origin.y
                                      << ", " << r.origin.z << ") along (" << r.direction.x << ", " << r.direction.y
                                      << ", " << r.direction.z << ")");
    // Bullet's triangle test takes points up to about 1e-4 outside a triangle's edge, so a ray
    // that passes that close to a cell edge may meet a face the grid walk rightly passes by (the
    // rounding of the ray moves with fused multiply-adds). Only there may the two disagree.
    const bool sameHit = hitGrid == hitMesh && (!hitGrid || std::abs(g.distance - m.distance) < 1e-3f);
    if (!sameHit) {
      const RaycastHit& nearer = !hitMesh || (hitGrid && g.distance < m.distance) ? g : m;
      ASSERT_TRUE(OnCellEdge(nearer.point)) << "grid " << (hitGrid ? "hit" : "missed") << " at distance "
                                            << g.distance << ", mesh " << (hitMesh ? "hit" : "missed")
                                            << " at " << m.distance;
      continue;
    }
    if (!hitGrid) continue;
    ++hits;
    EXPECT_NEAR(g.distance, m.distance, 1e-3f);
    EXPECT_LT(glm::length(g.point - m.point), 2e-3f);
    if (::testing::Test::HasFailure()) return;
    if (OnCellEdge(g.point)) continue;
    EXPECT_EQ(g.normal, m.normal);
    EXPECT_EQ(worlds.chunkOf.at(g.collider), worlds.chunkOf.at(m.collider));
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(hits, 1000) << "the rays should mostly hit";
}

TEST(VoxelRays, GridWalkHitsWhatTheTriangleMeshHits) {
  {
    Cells cells(8);
    RandomWorld(cells, 5);
    ExpectSameHits("random", cells);
  }
  {
    Cells cells(8);
    HouseWorld(cells);
    ExpectSameHits("house", cells);
  }
}

TEST(VoxelRays, RaycastAllAndLinecastAgreeWithTheTriangleMesh) {
  Cells cells(8);
  RandomWorld(cells, 9);
  TwoWorlds worlds(cells);
  std::mt19937 rng(3);
  for (int i = 0; i < 300; ++i) {
    const Vector3 origin{Uniform(rng, -14, 22), Uniform(rng, -5, 20), Uniform(rng, -14, 28)};
    const Vector3 d = RandomDirection(rng);
    const float range = Uniform(rng, 5, 50);
    auto g = worlds.InGrid([&] { return Physics::RaycastAll(origin, d, range); });
    auto m = worlds.InMesh([&] { return Physics::RaycastAll(origin, d, range); });
    ASSERT_EQ(g.size(), m.size()) << "ray " << i;
    for (size_t k = 0; k < g.size(); ++k) {
      EXPECT_NEAR(g[k].distance, m[k].distance, 1e-3f);
      EXPECT_EQ(worlds.chunkOf.at(g[k].collider), worlds.chunkOf.at(m[k].collider));
    }
    RaycastHit lg, lm;
    const Vector3 end = origin + d * range;
    ASSERT_EQ(worlds.InGrid([&] { return Physics::Linecast(origin, end, lg); }),
              worlds.InMesh([&] { return Physics::Linecast(origin, end, lm); }));
    EXPECT_NEAR(lg.distance, lm.distance, 1e-3f);
  }
}

TEST(VoxelRays, NearerBulletCollidersWhereverTheyAreNowMasksAndDisabledChunksCount) {
  Cells cells(8);
  cells.Fill({0, 0, 0}, {8, 1, 8}, 0);  // a floor with its top at y = 1
  PhysicsWorld world;
  PhysicsWorld::SetCurrent(&world);
  {
    Scene scene;
    std::map<const Collider*, Vector3Int> chunkOf;
    AddChunkColliders(scene, cells, true, chunkOf);
    Collider* floor = const_cast<Collider*>(chunkOf.begin()->first);
    floor->gameObject().SetLayer(12);
    auto& crate = scene.CreateObject("Crate");
    crate.transform().SetPosition({4, 3, 4});
    auto& box = crate.AddComponent<BoxCollider>();
    Physics::SyncTransforms();

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({4, 10, 4}, {0, -1, 0}, hit, 20));
    EXPECT_EQ(hit.collider, &box) << "the crate is nearer than the floor";
    EXPECT_NEAR(hit.distance, 6.5f, 1e-4f);
    ASSERT_TRUE(Physics::Raycast({6, 10, 6}, {0, -1, 0}, hit, 20));
    EXPECT_EQ(hit.collider, floor);
    EXPECT_NEAR(hit.distance, 9, 1e-4f);
    EXPECT_EQ(hit.normal, Vector3(0, 1, 0));
    EXPECT_FALSE(Physics::Raycast({6, 10, 6}, {0, -1, 0}, hit, 20, ~(1 << 12))) << "the floor's layer is masked";
    EXPECT_FALSE(Physics::Raycast({6, 10, 6}, {0, -1, 0}, hit, 8.5f)) << "too short";
    auto all = Physics::RaycastAll({4, 10, 4}, {0, -1, 0}, 20);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].collider, &box);
    EXPECT_EQ(all[1].collider, floor);

    // Moved by hand, then replaced by a new box: rays meet each where it is now.
    crate.transform().SetPosition({6, 3, 6});
    Physics::SyncTransforms();
    ASSERT_TRUE(Physics::Raycast({6, 10, 6}, {0, -1, 0}, hit, 20));
    EXPECT_EQ(hit.collider, &box);
    ASSERT_TRUE(Physics::Raycast({4, 10, 4}, {0, -1, 0}, hit, 20));
    EXPECT_EQ(hit.collider, floor);
    scene.DestroyImmediate(crate);
    auto& barrel = scene.CreateObject("Barrel");
    barrel.transform().SetPosition({2, 2, 2});
    auto& barrelBox = barrel.AddComponent<BoxCollider>();
    Physics::SyncTransforms();
    ASSERT_TRUE(Physics::Raycast({6, 10, 6}, {0, -1, 0}, hit, 20));
    EXPECT_EQ(hit.collider, floor) << "the destroyed crate is gone";
    ASSERT_TRUE(Physics::Raycast({2, 10, 2}, {0, -1, 0}, hit, 20));
    EXPECT_EQ(hit.collider, &barrelBox);

    floor->SetEnabled(false);
    EXPECT_FALSE(Physics::Raycast({6, 10, 6}, {0, -1, 0}, hit, 20)) << "a disabled chunk is not hit";
    floor->SetEnabled(true);
    EXPECT_TRUE(Physics::Raycast({6, 10, 6}, {0, -1, 0}, hit, 20));
    scene.DestroyAll();
  }
  EXPECT_EQ(world.collisionObjectCount(), 0);
  PhysicsWorld::SetCurrent(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Bodies, controllers and triggers

struct TriggerCounter : Component {
  int enters = 0;
  void OnTriggerEnter(Collider&) override { ++enters; }
};

struct Course {
  std::vector<Vector3> controller;
  std::vector<unsigned> flags;
  Vector3 box{0, 0, 0};
  bool boxSleeping = false;
  int triggerEnters = 0;
};

// A floor (top at y = 0) with a 1 m wall and a pit 3 m deep; a controller walks into the wall,
// slides along it and walks into the pit; a box settles onto the floor; a trigger sinks into it.
Course RunCourse(bool voxel) {
  Cells cells(8);
  cells.Fill({-16, -1, -16}, {16, 0, 16}, 0);
  cells.Fill({4, 0, -8}, {6, 1, 8}, 1);
  cells.Fill({-12, -1, -2}, {-8, 0, 2}, -1);
  cells.Fill({-12, -4, -2}, {-8, -3, 2}, 2);
  Time::Reset();
  PhysicsWorld world;
  Engine engine;
  PhysicsWorld::SetCurrent(&world);
  PhysicsWorld::Install(engine);
  Course out;
  {
    std::map<const Collider*, Vector3Int> chunkOf;
    AddChunkColliders(engine.scene(), cells, voxel, chunkOf);
    auto& player = engine.scene().CreateObject("Player");
    player.transform().SetPosition({0, 1.1f, -4});
    auto& cc = player.AddComponent<CharacterController>();
    auto& crate = engine.scene().CreateObject("Crate");
    crate.transform().SetPosition({8.3f, 0.6f, 8.6f});  // across two chunks and three cell edges
    crate.AddComponent<BoxCollider>();
    crate.AddComponent<Rigidbody>();
    auto& probe = engine.scene().CreateObject("Probe");
    probe.transform().SetPosition({-4.5f, 3, 5.5f});
    probe.AddComponent<SphereCollider>().SetIsTrigger(true);
    auto& probeBody = probe.AddComponent<Rigidbody>();
    probeBody.SetIsKinematic(true);
    auto& counter = probe.AddComponent<TriggerCounter>();
    struct Leg {
      Vector3 speed;
      int frames;
    } legs[] = {{{3, 0, 0}, 80}, {{2, 0, 3}, 60}, {{-5, 0, 0}, 150}, {{0, 0, 0}, 40}};
    int frame = 0;
    for (const Leg& leg : legs)
      for (int i = 0; i < leg.frames; ++i, ++frame) {
        cc.SimpleMove(leg.speed);
        probeBody.MovePosition({-4.5f, 3 - 0.02f * static_cast<float>(std::min(frame, 150)), 5.5f});
        engine.StepFrame(0.02);
        if (frame % 10 == 0) {
          out.controller.push_back(cc.transform().position());
          out.flags.push_back(static_cast<unsigned>(cc.collisionFlags()));
        }
      }
    out.box = crate.transform().position();
    out.boxSleeping = crate.GetComponent<Rigidbody>()->IsSleeping();
    out.triggerEnters = counter.enters;
  }
  engine.Shutdown();
  PhysicsWorld::SetCurrent(nullptr);
  return out;
}

TEST(VoxelBodies, ControllerBoxAndTriggerBehaveAsOnTheTriangleMesh) {
  const Course mesh = RunCourse(false);
  const Course grid = RunCourse(true);
  ASSERT_EQ(grid.controller.size(), mesh.controller.size());
  for (size_t i = 0; i < grid.controller.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "sample " << i);
    EXPECT_LT(glm::length(grid.controller[i] - mesh.controller[i]), 0.02f);
    EXPECT_EQ(grid.flags[i], mesh.flags[i]);
  }
  // What the course shows on either: stopped at the wall, slid along it, fell into the pit.
  EXPECT_NEAR(grid.controller[7].x, 4 - 0.5f, 0.1f);
  EXPECT_NEAR(grid.controller[13].x, grid.controller[7].x, 0.05f);
  EXPECT_GT(grid.controller[13].z, grid.controller[7].z + 2);
  EXPECT_LT(grid.controller.back().y, -1.5f);
  EXPECT_NEAR(grid.box.y, 0.5f, 0.02f);
  EXPECT_NEAR(glm::length(grid.box - mesh.box), 0, 0.02f);
  EXPECT_TRUE(grid.boxSleeping);
  EXPECT_EQ(grid.boxSleeping, mesh.boxSleeping);
  EXPECT_EQ(grid.triggerEnters, 1);
  EXPECT_EQ(grid.triggerEnters, mesh.triggerEnters);
}

TEST(VoxelBodies, ChangedCellsKeepARestingBoxUpUntilItsFloorGoes) {
  Cells cells(8);
  cells.Fill({0, 0, 0}, {8, 1, 8}, 0);
  Time::Reset();
  PhysicsWorld world;
  Engine engine;
  PhysicsWorld::SetCurrent(&world);
  PhysicsWorld::Install(engine);
  {
    std::map<const Collider*, Vector3Int> chunkOf;
    AddChunkColliders(engine.scene(), cells, true, chunkOf);
    auto* chunk = const_cast<VoxelCollider*>(static_cast<const VoxelCollider*>(chunkOf.begin()->first));
    auto& crate = engine.scene().CreateObject("Crate");
    crate.transform().SetPosition({4, 2, 4});
    crate.AddComponent<BoxCollider>();
    auto& body = crate.AddComponent<Rigidbody>();
    for (int i = 0; i < 200; ++i) engine.StepFrame(0.02);
    ASSERT_TRUE(body.IsSleeping());
    EXPECT_NEAR(crate.transform().position().y, 1.5f, 0.02f);

    // A change elsewhere in the chunk drops the box's contacts too: they come back at once.
    cells.Set({7, 1, 7}, 1);
    chunk->CellsChanged();
    for (int i = 0; i < 30; ++i) engine.StepFrame(0.02);
    EXPECT_NEAR(crate.transform().position().y, 1.5f, 0.02f) << "the floor still holds it";

    cells.Fill({0, 0, 0}, {8, 1, 8}, -1);
    chunk->CellsChanged();
    for (int i = 0; i < 30; ++i) engine.StepFrame(0.02);
    EXPECT_LT(crate.transform().position().y, 0.0f) << "nothing holds it up";
  }
  engine.Shutdown();
  PhysicsWorld::SetCurrent(nullptr);
}

// ---------------------------------------------------------------------------------------------
// The merged surface

TEST(VoxelSurface, FacesOfSolidCellsMergedPerSlice) {
  struct Case {
    const char* what;
    std::function<void(Cells&)> fill;
    int triangles;  // of chunk (0, 0, 0)
  } cases[] = {
      {"one cube", [](Cells& c) { c.Set({1, 1, 1}, 0); }, 12},
      {"a 2 x 2 x 2 block of two materials",
       [](Cells& c) {
         c.Fill({0, 0, 0}, {2, 2, 2}, 0);
         c.Set({1, 1, 1}, 2);
       },
       12},
      {"a full floor: one top, one bottom, four sides",
       [](Cells& c) { c.Fill({0, 0, 0}, {8, 1, 8}, 1); }, 12},
      {"the floor continues into the next chunk: no face on the shared side",
       [](Cells& c) { c.Fill({0, 0, 0}, {16, 1, 8}, 1); }, 10},
      {"a value no library has is not solid", [](Cells& c) {
         c.Set({1, 1, 1}, 0);
         c.Set({2, 1, 1}, Cells::kUnknown);
       }, 12},
      {"empty", [](Cells& c) { c.Set({1, 1, 1}, -1); }, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Cells cells(8);
    k.fill(cells);
    Scene scene;
    PhysicsWorld world;
    PhysicsWorld::SetCurrent(&world);
    auto& vc = scene.CreateObject("Chunk").AddComponent<VoxelCollider>();
    vc.SetCells(&cells, {0, 0, 0});
    std::vector<Vector3> positions;
    std::vector<uint32_t> indices;
    vc.CollectSurface(positions, indices);
    EXPECT_EQ(static_cast<int>(indices.size() / 3), k.triangles);
    // Every triangle lies on a cell boundary plane and faces along an axis.
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
      const Vector3 n = glm::cross(positions[indices[t + 1]] - positions[indices[t]],
                                   positions[indices[t + 2]] - positions[indices[t]]);
      EXPECT_EQ((n.x != 0) + (n.y != 0) + (n.z != 0), 1);
    }
    scene.DestroyAll();
    PhysicsWorld::SetCurrent(nullptr);
  }
}

// The surface's rectangles, cut into unit faces and each named by the solid cell behind it, are
// every side of a solid cell towards a cell that is not solid (in this chunk or the next; values
// no library has are not solid), each once and facing out of the solid.
TEST(VoxelSurface, CoversEveryOutsideFaceOnceOnSeededWorlds) {
  const Vector3Int kDirections[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  struct Case {
    const char* what;
    int chunkSize;
    std::function<void(Cells&)> fill;
  } cases[] = {
      {"random, seed 1", 16, [](Cells& c) { RandomWorld(c, 1); }},
      {"random, seed 2, 8-cell chunks", 8, [](Cells& c) { RandomWorld(c, 2); }},
      {"house across chunk borders and below zero", 16, [](Cells& c) { HouseWorld(c); }},
      {"dense with holes of unknown values", 16,
       [](Cells& c) {
         std::mt19937 rng(3);
         for (int x = -4; x < 20; ++x)
           for (int y = -4; y < 20; ++y)
             for (int z = -4; z < 20; ++z) c.Set({x, y, z}, rng() % 10 == 0 ? Cells::kUnknown : int32_t(rng() % 3));
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Cells cells(k.chunkSize);
    k.fill(cells);
    const auto solidCells = cells.solidCells();
    const std::set<std::tuple<int, int, int>> solid = [&] {
      std::set<std::tuple<int, int, int>> s;
      for (const Vector3Int& c : solidCells) s.insert({c.x, c.y, c.z});
      return s;
    }();
    auto isSolid = [&](const Vector3Int& c) { return solid.count({c.x, c.y, c.z}) > 0; };
    std::set<std::tuple<int, int, int, int>> want, got;  // world cell and direction index
    for (const Vector3Int& c : solidCells)
      for (int d = 0; d < 6; ++d)
        if (!isSolid(c + kDirections[d])) want.insert({c.x, c.y, c.z, d});
    Scene scene;
    PhysicsWorld world;
    PhysicsWorld::SetCurrent(&world);
    for (const Vector3Int& chunk : cells.chunkCoords()) {
      auto& vc = scene.CreateObject("Chunk").AddComponent<VoxelCollider>();
      vc.SetCells(&cells, chunk);
      std::vector<Vector3> positions;
      std::vector<uint32_t> indices;
      vc.CollectSurface(positions, indices);
      ASSERT_EQ(indices.size() % 6, 0u);
      const Vector3 origin(chunk * k.chunkSize);
      for (size_t q = 0; q < indices.size(); q += 6) {
        const Vector3 &a = positions[indices[q]], &b = positions[indices[q + 1]], &c = positions[indices[q + 2]];
        const Vector3Int normal(glm::round(glm::normalize(glm::cross(b - a, c - a))));
        const int d = static_cast<int>(std::find(std::begin(kDirections), std::end(kDirections), normal) -
                                       std::begin(kDirections));
        ASSERT_LT(d, 6);
        Vector3 lo = a, hi = a;
        for (size_t i = q; i < q + 6; ++i) {
          lo = glm::min(lo, positions[indices[i]]);
          hi = glm::max(hi, positions[indices[i]]);
        }
        const int axis = normal.x ? 0 : (normal.y ? 1 : 2);
        Vector3Int from(glm::round(lo + origin)), to(glm::round(hi + origin));
        to[axis] = from[axis] + 1;
        if (normal[axis] > 0) --from[axis], --to[axis];  // the cell behind the face
        for (int x = from.x; x < to.x; ++x)
          for (int y = from.y; y < to.y; ++y)
            for (int z = from.z; z < to.z; ++z) EXPECT_TRUE(got.insert({x, y, z, d}).second) << "a face twice";
      }
    }
    EXPECT_EQ(got, want);
    scene.DestroyAll();
    PhysicsWorld::SetCurrent(nullptr);
  }
}

}  // namespace
