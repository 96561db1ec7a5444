// Mesh data of chunks, computed without a window: exposure, greedy merging, AO, light, the
// diagonal of each quad and the index width, all read back through the packed vertices' Unpack.
#include "world/chunk_mesher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "world/voxel_coords.h"

namespace voxel {
namespace {

// The values serve as indices twice: into the library's slots, and into the per-material triangle
// lists that come back. kLibrarySize has to stay last, since it sizes the library and bounds the
// loops over materials. The tests use 40 for an index beyond it, so the enum must stay shorter
// than that.
enum Mat { kStone = 0, kDirt = 1, kGlass = 2, kBlueGlass = 3, kRoad = 4, kLamp = 5, kLibrarySize = 6 };

VoxelMaterialLibrary MakeLibrary() {
  VoxelMaterialLibrary lib;
  lib.materials.resize(kLibrarySize);
  // Each slot has to hold a material before the arrow accesses below can reach into it. A plain
  // material is thus an ordinary opaque one, and the four lines that follow mark the exceptions.
  for (int i = 0; i < kLibrarySize; ++i) lib.materials[i].emplace();
  lib.materials[kGlass]->isGlass = true;
  lib.materials[kBlueGlass]->isGlass = true;
  lib.materials[kRoad]->voxelType = VoxelType::RoadPoint;
  lib.materials[kLamp]->isEmissive = true;
  return lib;
}

// A chunk mesh as the voxel shader draws it: each packed vertex through engine::Unpack, the AO
// count as shade, the triangles widened.
struct Drawn {
  // Parallel to vertices, normals, uvs and colors: entry i of each describes the same vertex. The
  // seeded comparison reads this array for exact equality, while the derived ones suit the
  // geometric checks.
  std::vector<engine::VoxelVertex> unpacked;
  std::vector<Vector3> vertices, normals;
  std::vector<Vector2> uvs;
  std::vector<Color> colors;  // (AO, light r, light g, light b)
  std::vector<std::vector<uint32_t>> triangles;
  bool wide = false;  // the mesher wrote 32-bit indices
  // Counts on four vertices per quad that no other quad shares; Quads() steps through the vertices
  // on the same assumption.
  int quadCount() const { return static_cast<int>(vertices.size() / 4); }
  int triangleCount() const {
    size_t n = 0;
    for (const auto& list : triangles) n += list.size();
    return static_cast<int>(n / 3);
  }
};

// Keeps the mesher's vertex order, so the indices in the triangle lists stay valid. aoStrength has
// to be the one the mesh was built with, because the shade in colors is worked out here and not
// stored ready-made in the packed vertex.
Drawn Unpacked(const ChunkMeshBuffers& m, float aoStrength) {
  Drawn d;
  for (const engine::PackedVoxelVertex& p : m.vertices) {
    const engine::VoxelVertex v = engine::Unpack(p);
    d.unpacked.push_back(v);
    d.vertices.push_back(v.position);
    d.normals.push_back(v.normal);
    d.uvs.push_back(v.uv);
    // AO takes the first channel, so the light moves along by one: a test reads red light from g,
    // green from b and blue from a.
    d.colors.emplace_back(v.Ao(aoStrength), v.light.x, v.light.y, v.light.z);
  }
  d.wide = m.use32BitIndices();
  for (int mat = 0; mat < static_cast<int>(m.triangles16.size()); ++mat) {
    d.triangles.push_back(m.Triangles(mat));
    // Only the lists of the width in use hold anything.
    EXPECT_TRUE(d.wide ? m.triangles16[mat].empty() : m.triangles32[mat].empty());
  }
  return d;
}

// A sparse world of dense chunks, as the voxel world keeps them.
class TestWorld : public ChunkCellSource {
 public:
  explicit TestWorld(int chunkSize = 16) : cs_(chunkSize), library(MakeLibrary()) {}

  void Set(const Vector3Int& cell, int m) {
    auto [it, fresh] = chunks_.try_emplace(Key(GetChunkCoord(cell, cs_)));
    // Reset only for a chunk just created; on an existing one it would discard the cells set
    // before.
    if (fresh) it->second.Reset(cs_);
    const Vector3Int l = GetLocalPos(cell, cs_);
    it->second.Set(l.x, l.y, l.z, m);
  }
  void Box(const Vector3Int& lo, const Vector3Int& hi, int m) {  // inclusive
    for (int x = lo.x; x <= hi.x; ++x)
      for (int y = lo.y; y <= hi.y; ++y)
        for (int z = lo.z; z <= hi.z; ++z) Set({x, y, z}, m);
  }
  // Returns null for a chunk in which no cell was ever set, which is how the mesher learns that a
  // neighbour is absent. The pointer goes into the map's own entry, and map entries stay in place
  // while other chunks are added.
  const ChunkCells* Chunk(const Vector3Int& c) const override {
    auto it = chunks_.find(Key(c));
    return it == chunks_.end() ? nullptr : &it->second;
  }
  // Passes this world as the cell source, so the mesher can look past the chunk's borders. The
  // output buffers are new on each call but the mesher member is reused, so tests that mesh twice
  // also run it with whatever state it keeps from the first time.
  Drawn Mesh(const Vector3Int& chunk = {0, 0, 0}, MeshSettings settings = {}, std::vector<LightSourceData> lights = {}) {
    ChunkMeshInput in;
    in.cells = Chunk(chunk);
    in.chunkCoord = chunk;
    in.world = this;
    in.library = &library;
    in.lights = lights;
    in.settings = settings;
    ChunkMeshBuffers out;
    mesher.Build(in, out);
    return Unpacked(out, settings.aoStrength);
  }

  ChunkMesher mesher;

 private:
  // std::map needs an ordering, which a tuple supplies by comparing x, then y, then z.
  static std::tuple<int, int, int> Key(const Vector3Int& c) { return {c.x, c.y, c.z}; }
  int cs_;
  std::map<std::tuple<int, int, int>, ChunkCells> chunks_;

 public:
  VoxelMaterialLibrary library;
};

MeshSettings PerFace() {
  MeshSettings s;
  s.greedy = false;
  return s;
}

// Merging by material alone: what the quad counts of flat shapes are about.
MeshSettings NoAO() {
  MeshSettings s;
  s.vertexAO = false;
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

// Rebuilds the quads from the flat vertex list, four vertices at a time. The material is not in
// the vertices, so the triangle lists are first inverted into a map from vertex to material.
std::vector<Quad> Quads(const Drawn& m) {
  std::map<int, int> materialOfVertex;
  for (int mat = 0; mat < static_cast<int>(m.triangles.size()); ++mat)
    for (uint32_t i : m.triangles[mat]) materialOfVertex[static_cast<int>(i)] = mat;
  std::vector<Quad> out;
  for (int q = 0; q < m.quadCount(); ++q) {
    const Vector3* v = &m.vertices[4 * q];
    const Vector3 n = glm::cross(v[1] - v[0], v[2] - v[0]);
    Quad quad;
    // The cross product's length grows with the quad, and sign reduces it to a unit axis: an 8 x 8
    // top quad gives (0, 64, 0) and ends up as (0, 1, 0). This works because every quad lies in an
    // axis plane, leaving the other two components at zero.
    quad.normal = Vector3Int(glm::sign(n));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(m.normals[4 * q + k], Vector3(quad.normal)) << "the packed face, quad " << q;
    quad.lo = glm::min(glm::min(v[0], v[1]), glm::min(v[2], v[3]));
    quad.hi = glm::max(glm::max(v[0], v[1]), glm::max(v[2], v[3]));
    // A quad whose first vertex no triangle uses gets -1, which matches no material, so it fails
    // the material checks instead of passing as stone.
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
  // With merges limited to 8 cells, a 16 x 16 floor splits into 2 x 2 quads. AO is off because the
  // floor ends at the chunk's border, where the corners would be shaded differently from those
  // inside and stop some merges.
  w.Box({0, 0, 0}, {15, 0, 15}, kStone);
  const auto quads = Quads(w.Mesh({0, 0, 0}, NoAO()));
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
  const auto merged = Quads(w.Mesh({0, 0, 0}, NoAO()));
  ASSERT_EQ(merged.size(), 6u);
  std::set<std::tuple<int, int, int>> normals;
  for (const Quad& q : merged) {
    normals.insert({q.normal.x, q.normal.y, q.normal.z});
    const Vector3 s = q.Size();
    // One extent is zero, the one along the normal, so a full 2 x 2 face sums to 2 + 2 + 0 = 4.
    // Together with the six distinct normals this means one complete quad per side.
    EXPECT_EQ(s.x + s.y + s.z, 4.0f);  // 2 x 2 in its plane
  }
  EXPECT_EQ(normals.size(), 6u);
  const Drawn faces = w.Mesh({0, 0, 0}, PerFace());
  // Eight voxels have 48 faces. Each shows three and hides three against its neighbours, which
  // leaves 24 faces of two triangles each.
  EXPECT_EQ(faces.quadCount(), 24);
  EXPECT_EQ(faces.triangleCount(), 48);
}

TEST(ChunkMesher, MergesStopAtTheQuadLimitAndAtTheChunkBorder) {
  TestWorld w;
  // Only x = 0 to 15 belongs to the meshed chunk, so the row's top gives two quads of 8 cells. The
  // cells from 16 on are solid and of the same material, so nothing but the border can end the
  // second quad at x = 16.
  w.Box({0, 0, 0}, {31, 0, 0}, kStone);  // a 32-cell row across two chunks
  const auto top = Facing(Quads(w.Mesh({0, 0, 0}, NoAO())), kUp);
  ASSERT_EQ(top.size(), 2u);
  for (const Quad& q : top) {
    EXPECT_EQ(q.Size(), Vector3(8, 0, 1));
    EXPECT_LE(q.hi.x, 16.0f);
  }
  MeshSettings wide = NoAO();
  // The limit now spans the whole chunk, so a single quad remains. It still ends at the border
  // even though the row goes on.
  wide.maxGreedyQuadSize = 16;
  EXPECT_EQ(Facing(Quads(w.Mesh({0, 0, 0}, wide)), kUp).size(), 1u);
}

TEST(ChunkMesher, DifferentMaterialsDoNotMergeAndFillTheirOwnTriangleLists) {
  TestWorld w;
  for (int x = 0; x < 8; ++x) w.Set({x, 0, 0}, x % 2 ? kDirt : kStone);
  const Drawn m = w.Mesh();
  const auto top = Facing(Quads(m), kUp);
  EXPECT_EQ(top.size(), 8u);
  for (const Quad& q : top) EXPECT_EQ(q.material, static_cast<int>(q.lo.x) % 2 ? kDirt : kStone);
  // There is one list per library entry, including materials that do not occur in the chunk, so a
  // material index can be used on the lists without a lookup.
  ASSERT_EQ(m.triangles.size(), static_cast<size_t>(kLibrarySize));
  EXPECT_TRUE(m.triangles[kGlass].empty());
  EXPECT_EQ(m.triangleCount(), 2 * m.quadCount());
}

// ---------------------------------------------------------------------------------------------
// Exposure

TEST(ChunkMesher, FaceBetweenTwoCellsFollowsTheExposureTable) {
  constexpr int kOutside = 40;  // an index the library lacks
  // Both cells share the plane x = 5, so a's right face and b's left face each have lo.x == 5 and
  // only the normal tells them apart. The unknown index hides the stone's face and shows none of
  // its own.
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
  // Setting the cell creates the chunk, so the zero below comes from the material and not from a
  // missing chunk.
  w.Set({3, 3, 3}, 40);
  EXPECT_EQ(w.Mesh().quadCount(), 0);
}

TEST(ChunkMesher, NeighbourInTheNextChunkHidesTheFace) {
  TestWorld w;
  w.Set({15, 0, 0}, kStone);
  // This cell lies in the next chunk, so the stone's right face is hidden only if the mesher asks
  // the world for it. Five of the six faces remain.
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
      // A unit face measures 1 + 1 + 0 = 2.
      EXPECT_EQ(s.x + s.y + s.z, 2.0f);  // 1 x 1
    } else if (q.lo.x >= 2 && q.hi.x <= 3 && q.lo.y >= 2 && q.hi.y <= 3 && q.lo.z >= 2 && q.hi.z <= 3) {
      ++facesTowardsRoad;
    }
  }
  EXPECT_EQ(roadFaces, 6);
  EXPECT_EQ(facesTowardsRoad, 6);

  TestWorld row;
  row.Box({0, 0, 0}, {2, 0, 0}, kRoad);
  // Three equal road points in a row would give one 3 x 1 top if they merged; each keeps its own.
  EXPECT_EQ(Facing(Quads(row.Mesh()), kUp).size(), 3u);
}

// ---------------------------------------------------------------------------------------------
// Ambient occlusion and the diagonal

TEST(ChunkMesher, FloorVerticesGetPointSixAndAnOuterCornerPointNine) {
  TestWorld floor;
  // The floor covers three chunks by three, so each floor vertex of the middle chunk has the same
  // surroundings and the same AO. That lets the faces merge up to the size limit with AO on: four
  // quads on top and four below.
  floor.Box({-16, 0, -16}, {31, 0, 31}, kStone);  // the chunk's floor continues in its neighbours
  const Drawn m = floor.Mesh();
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
    // Taking the next two axes in cyclic order lets one loop body handle all six faces, with bit 0
    // of corner choosing the side along t1 and bit 1 the side along t2.
    const int t1 = (axisN + 1) % 3, t2 = (axisN + 2) % 3;
    for (int corner = 0; corner < 4; ++corner) {
      SCOPED_TRACE(testing::Message() << "normal " << n.x << "," << n.y << "," << n.z << " corner " << corner);
      // The face's corner K and the outside cell that touches only that corner.
      Vector3 k(cell);
      // A face with a positive normal lies on the cell's far plane, one with a negative normal on
      // the cell's own coordinate. For the normal +x and corner 1, k becomes (5, 5, 4) and the
      // occluder (5, 5, 3), a cell that meets the voxel at that point alone.
      if (n[axisN] > 0) k[axisN] += 1;
      Vector3Int occluder = cell + n;
      const int b1 = corner & 1, b2 = corner >> 1;
      k[t1] += static_cast<float>(b1);
      k[t2] += static_cast<float>(b2);
      occluder[t1] += b1 ? 1 : -1;
      occluder[t2] += b2 ? 1 : -1;
      TestWorld w;
      w.Set(cell, kStone);
      // The occluder differs from the voxel on all three axes, so it darkens one corner without
      // hiding a face. Its other material keeps its triangles out of the stone list searched
      // below.
      w.Set(occluder, kDirt);
      const Drawn m = w.Mesh();
      const auto quads = Quads(m);
      auto it = std::find_if(quads.begin(), quads.end(), [&](const Quad& q) {
        return q.material == kStone && q.normal == n;
      });
      ASSERT_NE(it, quads.end());
      const std::vector<uint32_t>& tris = m.triangles[kStone];
      // Finds the first use of the quad's first vertex and rounds down to the start of that
      // triangle, so position 13 gives 12. It relies on the first of the quad's two triangles
      // using that vertex and on the second following directly.
      const int firstTri = static_cast<int>(std::find(tris.begin(), tris.end(), it->first) - tris.begin()) / 3 * 3;
      // The two triangles share their diagonal: the vertices both use.
      std::vector<int> a(tris.begin() + firstTri, tris.begin() + firstTri + 3);
      std::vector<int> b(tris.begin() + firstTri + 3, tris.begin() + firstTri + 6);
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      std::vector<int> shared;
      std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(shared));
      // Two triangles of one quad have exactly the diagonal's ends in common. This has to stop the
      // test on failure, because shared[0] and shared[1] are read next.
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
    // The falloff alone, before intensity and colour. The values follow 1 - distance / 8, so
    // distance 7 gives 0.125, and with intensity 2 the red channel expects 0.25.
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
    // This cell spans z = 2 to 3, between the vertex at z = 0 and the light at z = 4. The straight
    // line between them only runs along the cell's edge at x = 0, y = 1, and that is still
    // expected to block.
    if (c.blocker) w.Set({0, 1, 2}, kStone);
    // Measured at the top face's corner (0, 1, 0).
    const std::vector<LightSourceData> lights = {{{0.0f, 1.0f, c.lightZ}, 2.0f, Color(1.0f, 0.5f, 0.25f)}};
    const Drawn m = w.Mesh({0, 0, 0}, {}, lights);
    bool found = false;
    for (size_t i = 0; i < m.vertices.size(); ++i) {
      // Three faces of the voxel meet at this point, each with a vertex of its own, and all of
      // them have to carry the same light. The found flag keeps the test from passing when no
      // vertex matches.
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
  const Drawn m = w.Mesh({0, 0, 0}, {}, {lamp, lamp});
  float brightest = 0;
  for (const Color& c : m.colors) brightest = std::max(brightest, c.g);
  // The packed light has to keep values above 1, so a clamp in the mesher or in the packing would
  // fail here.
  EXPECT_GT(brightest, 1.0f);
}

// ---------------------------------------------------------------------------------------------
// The mesher against the rules, and merged quads against single faces

// A seeded world around chunk (0, 0, 0): its 26 neighbours filled too, so borders, AO across
// chunks and sight lines all matter.
struct SeededWorld {
  const char* name;
  uint32_t seed;
  int chunkSize;
  // How it counts depends on the shape: the share of filled cells for random worlds, the share of
  // wall cells left standing for houses, and one fifth of it for loose cells above terrain.
  float density;
  enum Palette { kOpaque, kOneMaterial, kEverything } palette;
  enum Shape { kRandom, kTerrain, kHouse } shape;
  int lights;
};

// The world depends on the order of the random draws, so an added or removed draw changes
// everything generated after it. The comparisons stay valid even so, since both sides mesh the
// same filled world.
void Fill(TestWorld& w, const SeededWorld& s) {
  std::mt19937 rng(s.seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto material = [&]() {
    switch (s.palette) {
      case SeededWorld::kOneMaterial: return static_cast<int>(kStone);
      case SeededWorld::kOpaque: return static_cast<int>(rng() % 2 ? kStone : kDirt);
      default: {
        // Stone is listed twice and so comes up in a quarter of the draws, the others in an eighth
        // each. The last entry is an index the library lacks.
        static constexpr int kAll[] = {kStone, kStone, kDirt, kGlass, kBlueGlass, kRoad, kLamp, 40};
        return kAll[rng() % 8];
      }
    }
  };
  const int g = s.chunkSize;
  // Runs from one chunk below zero to one chunk past the middle one, for example -16 to 31 with
  // chunks of 16.
  for (int x = -g; x < 2 * g; ++x)
    for (int z = -g; z < 2 * g; ++z) {
      const int ground = 2 + static_cast<int>(rng() % 3);
      for (int y = -g; y < 2 * g; ++y) {
        bool solid = false;
        switch (s.shape) {
          case SeededWorld::kRandom: solid = unit(rng) < s.density; break;
          // Solid below the ground height of 2 to 4, with scattered cells in the four layers above
          // it. A density of 0.5 fills a tenth of those, which gives overhangs and single blocks
          // for AO to work on.
          case SeededWorld::kTerrain: solid = y < ground || (y < ground + 4 && unit(rng) < s.density * 0.2f); break;
          case SeededWorld::kHouse: {
            const bool wall = (x % 7 == 0 || z % 9 == 0) && y < 9;
            // Ground up to y = 0, then walls to y = 8 with random holes, then a roof at y = 9 over
            // the rooms but not over the walls. The remainder of a negative multiple is zero too,
            // so the pattern continues into the neighbours on the negative side.
            solid = y < 1 || (wall && unit(rng) < s.density) || (y == 9 && x % 7 && z % 9);
            break;
          }
        }
        if (solid) w.Set({x, y, z}, material());
      }
    }
}

std::vector<LightSourceData> Lights(const SeededWorld& s) {
  // A different seed from Fill's, so the light positions do not repeat the draws that shaped the
  // world.
  std::mt19937 rng(s.seed + 1);
  std::vector<LightSourceData> out;
  for (int i = 0; i < s.lights; ++i) {
    // Cell centres from -1.5 to 17.5 on each axis, so some lights may stand outside a chunk of 16
    // and shine in across its border.
    const Vector3 at(static_cast<float>(rng() % 20) - 2.0f + 0.5f, static_cast<float>(rng() % 20) - 2.0f + 0.5f,
                     static_cast<float>(rng() % 20) - 2.0f + 0.5f);
    out.push_back({at, 1.0f + static_cast<float>(i), Color(1.0f, 0.6f, 0.3f)});
  }
  return out;
}

// Runs MeshByRules on the input Mesh() would pass and unpacks the result the same way, so that any
// difference comes from the meshers. It reads chunk (0, 0, 0) only.
Drawn ByRules(TestWorld& w, MeshSettings settings, const std::vector<LightSourceData>& lights) {
  ChunkMeshInput in;
  in.cells = w.Chunk({0, 0, 0});
  in.world = &w;
  in.library = &w.library;
  in.lights = lights;
  in.settings = settings;
  ChunkMeshBuffers out;
  MeshByRules(in, out);
  return Unpacked(out, settings.aoStrength);
}

// The chunks of 20 and of 5 check that nothing depends on 16. Their entries are left out where
// single faces are compared with merged quads.
const SeededWorld kSeededWorlds[] = {
    {"sparse, two materials", 1, 16, 0.2f, SeededWorld::kOpaque, SeededWorld::kRandom, 0},
    {"half full, one material", 2, 16, 0.5f, SeededWorld::kOneMaterial, SeededWorld::kRandom, 0},
    {"dense, two materials", 3, 16, 0.8f, SeededWorld::kOpaque, SeededWorld::kRandom, 0},
    {"glass, road points, lamps and unknown indices", 4, 16, 0.4f, SeededWorld::kEverything, SeededWorld::kRandom, 0},
    {"terrain", 5, 16, 0.5f, SeededWorld::kOneMaterial, SeededWorld::kTerrain, 0},
    {"terrain of everything", 6, 16, 0.5f, SeededWorld::kEverything, SeededWorld::kTerrain, 0},
    {"houses", 7, 16, 0.8f, SeededWorld::kOpaque, SeededWorld::kHouse, 0},
    {"lit houses", 8, 16, 0.7f, SeededWorld::kOneMaterial, SeededWorld::kHouse, 3},
    {"lit terrain of everything", 9, 16, 0.5f, SeededWorld::kEverything, SeededWorld::kTerrain, 2},
    {"chunks of 20", 10, 20, 0.5f, SeededWorld::kOpaque, SeededWorld::kRandom, 0},
    {"chunks of 5", 11, 5, 0.5f, SeededWorld::kEverything, SeededWorld::kRandom, 1},
};

// Variant 0 is the default, 1 turns merging off, 2 turns AO off, and 3 and 4 change one number
// each. The loop in the test below has to run as far as the highest variant handled here.
MeshSettings Variant(int i) {
  MeshSettings s;
  s.greedy = i != 1;
  s.vertexAO = i != 2;
  if (i == 3) s.maxGreedyQuadSize = 16;
  if (i == 4) s.aoStrength = 0.0f;  // every count gives the same AO: merging may ignore it
  return s;
}

TEST(ChunkMesher, DrawsExactlyWhatTheRulesDrawOnSeededWorlds) {
  for (const SeededWorld& s : kSeededWorlds)
    for (int variant = 0; variant < 5; ++variant) {
      SCOPED_TRACE(testing::Message() << s.name << ", settings " << variant);
      TestWorld w(s.chunkSize);
      Fill(w, s);
      const auto lights = Lights(s);
      const Drawn lean = w.Mesh({0, 0, 0}, Variant(variant), lights);
      const Drawn rules = ByRules(w, Variant(variant), lights);
      // Two empty meshes would agree on everything, so the reference has to have drawn something.
      ASSERT_GT(rules.quadCount(), 0);
      // Compares in order, so the mesher has to emit its quads in the same sequence as the rules
      // and not merely the same set. The assertions stop at the first difference, since one
      // missing quad would shift all the vertices after it.
      ASSERT_EQ(lean.vertices, rules.vertices);
      ASSERT_EQ(lean.unpacked.size(), rules.unpacked.size());
      for (size_t i = 0; i < lean.unpacked.size(); ++i) ASSERT_EQ(lean.unpacked[i], rules.unpacked[i]) << "vertex " << i;
      EXPECT_EQ(lean.wide, rules.wide);
      EXPECT_EQ(lean.triangles, rules.triangles);
    }
}

// The colour a quad's triangles interpolate at point p of its plane, or nothing when p is outside.
std::optional<Color> Interpolate(const Drawn& m, const std::vector<uint32_t>& tris, size_t firstTri,
                                 const Vector3& p, int axisN) {
  const int a0 = (axisN + 1) % 3, a1 = (axisN + 2) % 3;
  for (size_t t = firstTri; t < firstTri + 6; t += 3) {
    const Vector3 &A = m.vertices[tris[t]], &B = m.vertices[tris[t + 1]], &C = m.vertices[tris[t + 2]];
    // Barycentric weights in the quad's plane, with the normal's axis dropped. For A (0, 0), B (8,
    // 0), C (8, 8) and p (2, 1), det is 64, l1 and l2 are 8 / 64 = 0.125 and l0 is 0.75. The
    // opposite winding flips the sign of det and of both numerators, so the weights come out the
    // same.
    const float det = (B[a0] - A[a0]) * (C[a1] - A[a1]) - (C[a0] - A[a0]) * (B[a1] - A[a1]);
    const float l1 = ((p[a0] - A[a0]) * (C[a1] - A[a1]) - (C[a0] - A[a0]) * (p[a1] - A[a1])) / det;
    const float l2 = ((B[a0] - A[a0]) * (p[a1] - A[a1]) - (p[a0] - A[a0]) * (B[a1] - A[a1])) / det;
    const float l0 = 1.0f - l1 - l2;
    // The small tolerance keeps points on an edge or on the diagonal from falling between the
    // triangles through rounding. On the diagonal both triangles give the same colour, so taking
    // the first match is enough.
    if (l0 < -1e-5f || l1 < -1e-5f || l2 < -1e-5f) continue;
    const Color &ca = m.colors[tris[t]], &cb = m.colors[tris[t + 1]], &cc = m.colors[tris[t + 2]];
    return Color(ca.r * l0 + cb.r * l1 + cc.r * l2, ca.g * l0 + cb.g * l1 + cc.g * l2,
                 ca.b * l0 + cb.b * l1 + cc.b * l2, ca.a * l0 + cb.a * l1 + cc.a * l2);
  }
  return std::nullopt;
}

// Each single face, drawn alone, against the merged quad that covers it: at its corners and at
// points inside it, the merged triangles must give the face's own colours.
TEST(ChunkMesher, MergedQuadsDrawWhatTheirSingleFacesDraw) {
  for (const SeededWorld& s : kSeededWorlds) {
    if (s.chunkSize != 16) continue;
    SCOPED_TRACE(s.name);
    TestWorld w;
    Fill(w, s);
    const auto lights = Lights(s);
    const Drawn merged = w.Mesh({0, 0, 0}, {}, lights);
    const Drawn faces = w.Mesh({0, 0, 0}, PerFace(), lights);
    // Without at least one real merge the comparison below would set single faces against
    // themselves.
    ASSERT_LT(merged.quadCount(), faces.quadCount());
    const auto mergedQuads = Quads(merged);
    // Where each merged quad's triangles start in its material's list.
    std::map<int, size_t> firstTriangle;
    // Each quad takes six entries in a row, so t steps from quad to quad. Whichever corner comes
    // first, dividing by 4 and multiplying back gives the quad's first vertex, for example 14 / 4
    // * 4 = 12, which is the key that Quad::first looks up.
    for (int mat = 0; mat < kLibrarySize; ++mat)
      for (size_t t = 0; t < merged.triangles[mat].size(); t += 6)
        firstTriangle[static_cast<int>(merged.triangles[mat][t]) / 4 * 4] = t;
    int checked = 0;
    for (const Quad& f : Quads(faces)) {
      const int axisN = f.normal.x ? 0 : (f.normal.y ? 1 : 2);
      auto covers = [&](const Quad& q) {
        return q.normal == f.normal && q.material == f.material && q.lo[axisN] == f.lo[axisN] &&
               glm::all(glm::lessThanEqual(q.lo, f.lo)) && glm::all(glm::greaterThanEqual(q.hi, f.hi));
      };
      auto it = std::find_if(mergedQuads.begin(), mergedQuads.end(), covers);
      ASSERT_NE(it, mergedQuads.end());
      const auto& mergedTris = merged.triangles[it->material];
      const auto& faceTris = faces.triangles[f.material];
      // Finds where the face's first vertex is used and rounds down to its group of six, so
      // position 9 gives 6.
      const size_t faceFirst = static_cast<size_t>(
          std::find(faceTris.begin(), faceTris.end(), static_cast<uint32_t>(f.first)) - faceTris.begin()) / 6 * 6;
      // Twelve points per face: its four corners, others on its edges and some inside. They fall
      // on both sides of either diagonal, so a merged quad split the other way shows up wherever
      // its colours are not linear across the face.
      for (float a : {0.0f, 0.25f, 0.5f, 1.0f})
        for (float b : {0.0f, 0.75f, 1.0f}) {
          Vector3 p = f.lo;
          p[(axisN + 1) % 3] += a;
          p[(axisN + 2) % 3] += b;
          const auto want = Interpolate(faces, faceTris, faceFirst, p, axisN);
          const auto got = Interpolate(merged, mergedTris, firstTriangle[it->first], p, axisN);
          ASSERT_TRUE(want && got);
          EXPECT_NEAR(got->r, want->r, 1e-5f);
          EXPECT_NEAR(got->g, want->g, 1e-5f);
          EXPECT_NEAR(got->b, want->b, 1e-5f);
          EXPECT_NEAR(got->a, want->a, 1e-5f);
          ++checked;
        }
    }
    EXPECT_GT(checked, 0);
  }
}

// The floor of the spawn: faces along a wall are darker at the wall and may merge only along it.
TEST(ChunkMesher, AFloorBesideAWallMergesAlongTheWallOnly) {
  TestWorld w;
  w.Box({-16, 0, -16}, {31, 0, 31}, kStone);
  w.Box({0, 1, 4}, {15, 3, 4}, kStone);  // a wall along x at z = 4
  const auto top = Facing(Quads(w.Mesh()), kUp);
  for (const Quad& q : top) {
    if (q.lo.y != 1.0f) continue;  // the floor's top, not the wall's
    // The wall fills z = 4 to 5, so the floor rows next to it are z = 3, ending at 4, and z = 5,
    // starting at 5. A quad there may be long in x but only one cell deep, because its vertices at
    // the wall are darker than those a row away.
    const bool touchesWall = q.hi.z == 4.0f || q.lo.z == 5.0f;
    if (touchesWall) EXPECT_EQ(q.Size().z, 1.0f) << "a strip beside the wall is one cell deep";
    else EXPECT_TRUE(q.hi.z <= 3.0f || q.lo.z >= 6.0f);
  }
  EXPECT_FALSE(top.empty());
}

// ---------------------------------------------------------------------------------------------
// Index width

TEST(ChunkMesher, ChunksPastSixtyFiveThousandVerticesNeedThirtyTwoBitIndices) {
  // A chunk of 16 holds 2048 voxels with 24 vertices each, 49152 in all, which 16-bit indices can
  // address. A chunk of 20 holds 4000 voxels and 96000 vertices, which they cannot.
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
    // Merging stays on but finds nothing to do: in any plane the exposed faces facing one way
    // touch only at their corners, so the vertex counts above are exact.
    const Drawn m = w.Mesh();
    EXPECT_EQ(static_cast<int>(m.vertices.size()), c.vertices);
    EXPECT_EQ(m.wide, c.wide);
    // The highest index has to reach the last vertex. Indices cut to 16 bits would wrap in the
    // larger chunk and never get to 95999.
    const uint32_t top = *std::max_element(m.triangles[kStone].begin(), m.triangles[kStone].end());
    EXPECT_EQ(top, static_cast<uint32_t>(c.vertices - 1));
  }
}

}  // namespace
}  // namespace voxel
