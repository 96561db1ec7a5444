// Mesh data of chunks, computed without a window: exposure, greedy merging, AO, light, the
// diagonal of each quad and the index width.
#include "world/chunk_mesher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "world/voxel_coords.h"

namespace voxel {
namespace {

enum Mat { kStone = 0, kDirt = 1, kGlass = 2, kBlueGlass = 3, kRoad = 4, kLamp = 5, kLibrarySize = 6 };

VoxelMaterialLibrary MakeLibrary() {
  VoxelMaterialLibrary lib;
  lib.materials.resize(kLibrarySize);
  for (int i = 0; i < kLibrarySize; ++i) lib.materials[i].emplace();
  lib.materials[kGlass]->isGlass = true;
  lib.materials[kBlueGlass]->isGlass = true;
  lib.materials[kRoad]->voxelType = VoxelType::RoadPoint;
  lib.materials[kLamp]->isEmissive = true;
  return lib;
}

// A sparse world of dense chunks, as the voxel world keeps them.
class TestWorld : public ChunkCellSource {
 public:
  explicit TestWorld(int chunkSize = 16) : cs_(chunkSize), library(MakeLibrary()) {}

  void Set(const Vector3Int& cell, int m) {
    auto& cells = chunks_[Key(GetChunkCoord(cell, cs_))];
    if (cells.empty()) cells.assign(static_cast<size_t>(cs_) * cs_ * cs_, -1);
    const Vector3Int l = GetLocalPos(cell, cs_);
    cells[(l.x * cs_ + l.y) * cs_ + l.z] = m;
  }
  void Box(const Vector3Int& lo, const Vector3Int& hi, int m) {  // inclusive
    for (int x = lo.x; x <= hi.x; ++x)
      for (int y = lo.y; y <= hi.y; ++y)
        for (int z = lo.z; z <= hi.z; ++z) Set({x, y, z}, m);
  }
  const int32_t* ChunkCells(const Vector3Int& c) const override {
    auto it = chunks_.find(Key(c));
    return it == chunks_.end() ? nullptr : it->second.data();
  }
  ChunkMeshBuffers Mesh(const Vector3Int& chunk = {0, 0, 0}, MeshSettings settings = {},
                        std::vector<LightSourceData> lights = {}) {
    ChunkMeshInput in;
    in.cells = ChunkCells(chunk);
    in.chunkSize = cs_;
    in.chunkCoord = chunk;
    in.world = this;
    in.library = &library;
    in.lights = lights;
    in.settings = settings;
    ChunkMeshBuffers out;
    mesher.Build(in, out);
    return out;
  }

  ChunkMesher mesher;

 private:
  static std::tuple<int, int, int> Key(const Vector3Int& c) { return {c.x, c.y, c.z}; }
  int cs_;
  std::map<std::tuple<int, int, int>, std::vector<int32_t>> chunks_;

 public:
  VoxelMaterialLibrary library;
};

MeshSettings PerFace() {
  MeshSettings s;
  s.greedy = false;
  return s;
}

// One quad of the output: its outward normal (from the winding), its corner box and material.
struct Quad {
  Vector3Int normal;
  Vector3 lo, hi;
  int material = -1;
  int first = 0;  // index of its first vertex
  Vector3 Size() const { return hi - lo; }
};

std::vector<Quad> Quads(const ChunkMeshBuffers& m) {
  std::map<int, int> materialOfVertex;
  for (int mat = 0; mat < static_cast<int>(m.triangles.size()); ++mat)
    for (int i : m.triangles[mat]) materialOfVertex[i] = mat;
  std::vector<Quad> out;
  for (int q = 0; q < m.quadCount(); ++q) {
    const Vector3* v = &m.vertices[4 * q];
    const Vector3 n = glm::cross(v[1] - v[0], v[2] - v[0]);
    Quad quad;
    quad.normal = Vector3Int(glm::sign(n));
    quad.lo = glm::min(glm::min(v[0], v[1]), glm::min(v[2], v[3]));
    quad.hi = glm::max(glm::max(v[0], v[1]), glm::max(v[2], v[3]));
    quad.material = materialOfVertex.count(4 * q) ? materialOfVertex[4 * q] : -1;
    quad.first = 4 * q;
    out.push_back(quad);
  }
  return out;
}

std::vector<Quad> Facing(const std::vector<Quad>& quads, const Vector3Int& normal) {
  std::vector<Quad> out;
  for (const Quad& q : quads)
    if (q.normal == normal) out.push_back(q);
  return out;
}

const Vector3Int kUp{0, 1, 0}, kDown{0, -1, 0}, kLeft{-1, 0, 0}, kRight{1, 0, 0}, kForward{0, 0, 1}, kBack{0, 0, -1};
const Vector3Int kAllDirs[] = {kUp, kDown, kLeft, kRight, kForward, kBack};

// ---------------------------------------------------------------------------------------------
// Greedy merging and quad counts

TEST(ChunkMesher, FlatFloorOfOneChunkMergesIntoFourTopQuadsOfEightByEight) {
  TestWorld w;
  w.Box({0, 0, 0}, {15, 0, 15}, kStone);
  const auto quads = Quads(w.Mesh());
  const auto top = Facing(quads, kUp);
  ASSERT_EQ(top.size(), 4u);
  for (const Quad& q : top) EXPECT_EQ(q.Size(), Vector3(8, 0, 8));
  EXPECT_EQ(Facing(quads, kDown).size(), 4u);
  // Each one-cell-high side is two 1 x 8 strips.
  for (const Vector3Int& side : {kLeft, kRight, kForward, kBack}) EXPECT_EQ(Facing(quads, side).size(), 2u);
}

TEST(ChunkMesher, BlockGivesSixMergedQuadsOrTwentyFourFacesWithoutGreedy) {
  TestWorld w;
  w.Box({0, 0, 0}, {1, 1, 1}, kStone);
  const auto merged = Quads(w.Mesh());
  ASSERT_EQ(merged.size(), 6u);
  std::set<std::tuple<int, int, int>> normals;
  for (const Quad& q : merged) {
    normals.insert({q.normal.x, q.normal.y, q.normal.z});
    const Vector3 s = q.Size();
    EXPECT_EQ(s.x + s.y + s.z, 4.0f);  // 2 x 2 in its plane
  }
  EXPECT_EQ(normals.size(), 6u);
  const ChunkMeshBuffers faces = w.Mesh({0, 0, 0}, PerFace());
  EXPECT_EQ(faces.quadCount(), 24);
  EXPECT_EQ(faces.triangleCount(), 48);
}

TEST(ChunkMesher, MergesStopAtTheQuadLimitAndAtTheChunkBorder) {
  TestWorld w;
  w.Box({0, 0, 0}, {31, 0, 0}, kStone);  // a 32-cell row across two chunks
  const auto top = Facing(Quads(w.Mesh()), kUp);
  ASSERT_EQ(top.size(), 2u);
  for (const Quad& q : top) {
    EXPECT_EQ(q.Size(), Vector3(8, 0, 1));
    EXPECT_LE(q.hi.x, 16.0f);
  }
  MeshSettings wide;
  wide.maxGreedyQuadSize = 16;
  EXPECT_EQ(Facing(Quads(w.Mesh({0, 0, 0}, wide)), kUp).size(), 1u);
}

TEST(ChunkMesher, DifferentMaterialsDoNotMergeAndFillTheirOwnTriangleLists) {
  TestWorld w;
  for (int x = 0; x < 8; ++x) w.Set({x, 0, 0}, x % 2 ? kDirt : kStone);
  const ChunkMeshBuffers m = w.Mesh();
  const auto top = Facing(Quads(m), kUp);
  EXPECT_EQ(top.size(), 8u);
  for (const Quad& q : top) EXPECT_EQ(q.material, static_cast<int>(q.lo.x) % 2 ? kDirt : kStone);
  ASSERT_EQ(m.triangles.size(), static_cast<size_t>(kLibrarySize));
  EXPECT_TRUE(m.triangles[kGlass].empty());
  EXPECT_EQ(m.triangleCount(), 2 * m.quadCount());
}

// ---------------------------------------------------------------------------------------------
// Exposure

TEST(ChunkMesher, FaceBetweenTwoCellsFollowsTheExposureTable) {
  constexpr int kOutside = 40;  // an index the library lacks
  struct Case {
    const char* name;
    int a, b;
    bool aShows, bShows;  // a's face towards b, b's face towards a
  };
  const Case cases[] = {
      {"opaque beside opaque", kStone, kDirt, false, false},
      {"opaque beside glass", kStone, kGlass, true, true},
      {"glass beside the same glass", kGlass, kGlass, false, false},
      {"glass beside other glass", kGlass, kBlueGlass, true, true},
      {"opaque beside a road point", kStone, kRoad, true, true},
      {"two road points", kRoad, kRoad, true, true},
      {"opaque beside an unknown index", kStone, kOutside, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestWorld w;
    w.Set({4, 4, 4}, c.a);
    w.Set({5, 4, 4}, c.b);
    const auto quads = Quads(w.Mesh({0, 0, 0}, PerFace()));
    auto shows = [&](const Vector3Int& n, float x) {
      return std::any_of(quads.begin(), quads.end(), [&](const Quad& q) { return q.normal == n && q.lo.x == x; });
    };
    EXPECT_EQ(shows(kRight, 5.0f), c.aShows);
    EXPECT_EQ(shows(kLeft, 5.0f), c.bShows);
  }
}

TEST(ChunkMesher, AnUnknownMaterialIsKeptButNeverDrawn) {
  TestWorld w;
  w.Set({3, 3, 3}, 40);
  EXPECT_EQ(w.Mesh().quadCount(), 0);
}

TEST(ChunkMesher, NeighbourInTheNextChunkHidesTheFace) {
  TestWorld w;
  w.Set({15, 0, 0}, kStone);
  w.Set({16, 0, 0}, kStone);
  const auto quads = Quads(w.Mesh());
  EXPECT_EQ(quads.size(), 5u);
  EXPECT_TRUE(Facing(quads, kRight).empty());
}

TEST(ChunkMesher, BuriedRoadPointShowsAllSixFacesAndNeverMerges) {
  TestWorld w;
  w.Box({0, 0, 0}, {4, 4, 4}, kStone);
  w.Set({2, 2, 2}, kRoad);
  const auto quads = Quads(w.Mesh());
  int roadFaces = 0, facesTowardsRoad = 0;
  for (const Quad& q : quads) {
    if (q.material == kRoad) {
      ++roadFaces;
      const Vector3 s = q.Size();
      EXPECT_EQ(s.x + s.y + s.z, 2.0f);  // 1 x 1
    } else if (q.lo.x >= 2 && q.hi.x <= 3 && q.lo.y >= 2 && q.hi.y <= 3 && q.lo.z >= 2 && q.hi.z <= 3) {
      ++facesTowardsRoad;
    }
  }
  EXPECT_EQ(roadFaces, 6);
  EXPECT_EQ(facesTowardsRoad, 6);

  TestWorld row;
  row.Box({0, 0, 0}, {2, 0, 0}, kRoad);
  EXPECT_EQ(Facing(Quads(row.Mesh()), kUp).size(), 3u);
}

// ---------------------------------------------------------------------------------------------
// Ambient occlusion and the diagonal

TEST(ChunkMesher, FloorVerticesGetPointSixAndAnOuterCornerPointNine) {
  TestWorld floor;
  floor.Box({-16, 0, -16}, {31, 0, 31}, kStone);  // the chunk's floor continues in its neighbours
  const ChunkMeshBuffers m = floor.Mesh();
  const auto quads = Quads(m);
  EXPECT_EQ(quads.size(), 8u);  // top and bottom only: the sides touch the neighbours
  for (const Color& c : m.colors) EXPECT_FLOAT_EQ(c.r, 0.6f);

  TestWorld cube;
  cube.Set({5, 5, 5}, kStone);
  for (const Color& c : cube.Mesh().colors) EXPECT_FLOAT_EQ(c.r, 0.9f);

  MeshSettings off;
  off.vertexAO = false;
  for (const Color& c : floor.Mesh({0, 0, 0}, off).colors) EXPECT_EQ(c.r, 1.0f);
}

// One darker corner on each face of a single voxel: the quad must split along the diagonal
// through it, on every face alike.
TEST(ChunkMesher, QuadSplitsAlongItsDarkerDiagonalOnAllSixFaces) {
  const Vector3Int cell{4, 4, 4};
  for (const Vector3Int& n : kAllDirs) {
    int axisN = n.x ? 0 : (n.y ? 1 : 2);
    const int t1 = (axisN + 1) % 3, t2 = (axisN + 2) % 3;
    for (int corner = 0; corner < 4; ++corner) {
      SCOPED_TRACE(testing::Message() << "normal " << n.x << "," << n.y << "," << n.z << " corner " << corner);
      // The face's corner K and the outside cell that touches only that corner.
      Vector3 k(cell);
      if (n[axisN] > 0) k[axisN] += 1;
      Vector3Int occluder = cell + n;
      const int b1 = corner & 1, b2 = corner >> 1;
      k[t1] += static_cast<float>(b1);
      k[t2] += static_cast<float>(b2);
      occluder[t1] += b1 ? 1 : -1;
      occluder[t2] += b2 ? 1 : -1;
      TestWorld w;
      w.Set(cell, kStone);
      w.Set(occluder, kDirt);
      const ChunkMeshBuffers m = w.Mesh();
      const auto quads = Quads(m);
      auto it = std::find_if(quads.begin(), quads.end(), [&](const Quad& q) {
        return q.material == kStone && q.normal == n;
      });
      ASSERT_NE(it, quads.end());
      const std::vector<int>& tris = m.triangles[kStone];
      const int firstTri = static_cast<int>(std::find(tris.begin(), tris.end(), it->first) - tris.begin()) / 3 * 3;
      // The two triangles share their diagonal: the vertices both use.
      std::vector<int> a(tris.begin() + firstTri, tris.begin() + firstTri + 3);
      std::vector<int> b(tris.begin() + firstTri + 3, tris.begin() + firstTri + 6);
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      std::vector<int> shared;
      std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(shared));
      ASSERT_EQ(shared.size(), 2u);
      const bool throughDark = m.vertices[shared[0]] == k || m.vertices[shared[1]] == k;
      EXPECT_TRUE(throughDark);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Emissive light

TEST(ChunkMesher, LightFallsOffWithDistanceAndStopsAtTheReachOrABlocker) {
  struct Case {
    const char* name;
    float lightZ;
    bool blocker;  // a voxel between the vertex and the light
    float expected;
  };
  const Case cases[] = {
      {"half the reach", 4.0f, false, 0.5f},
      {"just inside", 7.0f, false, 0.125f},
      {"at the reach", 8.0f, false, 0.0f},
      {"nine cells away", 9.0f, false, 0.0f},
      {"blocked", 4.0f, true, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestWorld w;
    w.Set({0, 0, 0}, kStone);
    if (c.blocker) w.Set({0, 1, 2}, kStone);
    // Measured at the top face's corner (0, 1, 0).
    const std::vector<LightSourceData> lights = {{{0.0f, 1.0f, c.lightZ}, 2.0f, Color(1.0f, 0.5f, 0.25f)}};
    const ChunkMeshBuffers m = w.Mesh({0, 0, 0}, {}, lights);
    bool found = false;
    for (size_t i = 0; i < m.vertices.size(); ++i) {
      if (m.vertices[i] != Vector3(0, 1, 0)) continue;
      found = true;
      EXPECT_FLOAT_EQ(m.colors[i].g, 2.0f * 1.0f * c.expected);
      EXPECT_FLOAT_EQ(m.colors[i].b, 2.0f * 0.5f * c.expected);
      EXPECT_FLOAT_EQ(m.colors[i].a, 2.0f * 0.25f * c.expected);
    }
    EXPECT_TRUE(found);
  }
}

TEST(ChunkMesher, LightsAddUpWithoutClampingAndTheLampsOwnCellDoesNotBlock) {
  TestWorld w;
  w.Set({0, 0, 0}, kStone);
  w.Set({0, 1, 3}, kLamp);  // its centre (0.5, 1.5, 3.5) is the light; its own cell never blocks
  const LightSourceData lamp{{0.5f, 1.5f, 3.5f}, 3.0f, Color::white()};
  const ChunkMeshBuffers m = w.Mesh({0, 0, 0}, {}, {lamp, lamp});
  float brightest = 0;
  for (const Color& c : m.colors) brightest = std::max(brightest, c.g);
  EXPECT_GT(brightest, 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Collider surface

TEST(ChunkMesher, TheColliderIsTheOutsideOfTheSolidCellsMergedAcrossMaterials) {
  struct Case {
    const char* name;
    std::function<void(TestWorld&)> build;
    int triangles;
  };
  const Case cases[] = {
      {"a 4 x 4 x 4 block of mixed materials",
       [](TestWorld& w) {
         for (int i = 0; i < 64; ++i) w.Set({i / 16, (i / 4) % 4, i % 4}, i % 2 ? kStone : kDirt);
       },
       12},
      {"a buried road point",
       [](TestWorld& w) {
         w.Box({0, 0, 0}, {2, 2, 2}, kStone);
         w.Set({1, 1, 1}, kRoad);
       },
       12},
      {"two glass kinds side by side", [](TestWorld& w) { w.Set({3, 3, 3}, kGlass); w.Set({4, 3, 3}, kBlueGlass); }, 12},
      {"stone beside an unknown index", [](TestWorld& w) { w.Set({3, 3, 3}, kStone); w.Set({4, 3, 3}, 40); }, 12},
      {"an L of three cells", [](TestWorld& w) { w.Set({0, 0, 0}, kStone); w.Set({1, 0, 0}, kLamp); w.Set({0, 1, 0}, kDirt); },
       // up 2, down 1, left 1, right 2, and the L-shaped front and back 2 each
       2 * (2 + 1 + 1 + 2 + 2 + 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestWorld w;
    c.build(w);
    const ChunkMeshBuffers m = w.Mesh();
    EXPECT_EQ(static_cast<int>(m.colliderIndices.size() / 3), c.triangles);
    // Every triangle faces out of the solid: a step along its normal from its centre is empty.
    auto solid = [&](Vector3 p) {
      const Vector3Int cell(glm::floor(p));
      const int32_t* cells = w.ChunkCells({0, 0, 0});
      if (glm::any(glm::lessThan(cell, Vector3Int(0))) || glm::any(glm::greaterThan(cell, Vector3Int(15)))) return false;
      const int mat = cells[(cell.x * 16 + cell.y) * 16 + cell.z];
      return mat >= 0 && mat < kLibrarySize;
    };
    for (size_t t = 0; t < m.colliderIndices.size(); t += 3) {
      const Vector3 a = m.colliderVertices[m.colliderIndices[t]], b = m.colliderVertices[m.colliderIndices[t + 1]],
                    d = m.colliderVertices[m.colliderIndices[t + 2]];
      const Vector3 n = glm::normalize(glm::cross(b - a, d - a));
      const Vector3 centre = (a + b + d) / 3.0f;
      EXPECT_FALSE(solid(centre + n * 0.25f));
      EXPECT_TRUE(solid(centre - n * 0.25f));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Index width

TEST(ChunkMesher, ChunksPastSixtyFiveThousandVerticesNeedThirtyTwoBitIndices) {
  struct Case {
    int chunkSize;
    int vertices;
    bool wide;
  };
  // A 3D checkerboard: no two voxels touch, so every voxel shows six faces.
  for (const Case& c : {Case{16, 16 * 16 * 16 / 2 * 24, false}, Case{20, 20 * 20 * 20 / 2 * 24, true}}) {
    SCOPED_TRACE(c.chunkSize);
    TestWorld w(c.chunkSize);
    for (int x = 0; x < c.chunkSize; ++x)
      for (int y = 0; y < c.chunkSize; ++y)
        for (int z = 0; z < c.chunkSize; ++z)
          if ((x + y + z) % 2 == 0) w.Set({x, y, z}, kStone);
    const ChunkMeshBuffers m = w.Mesh();
    EXPECT_EQ(static_cast<int>(m.vertices.size()), c.vertices);
    EXPECT_EQ(m.use32BitIndices(), c.wide);
    const int top = *std::max_element(m.triangles[kStone].begin(), m.triangles[kStone].end());
    EXPECT_EQ(top, c.vertices - 1);
  }
}

}  // namespace
}  // namespace voxel
