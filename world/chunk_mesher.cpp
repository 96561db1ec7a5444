// Chunk meshing. The mesher reads faces from the chunks' occupancy bit rows (one AND-NOT per row
// of faces), AO counts from the same rows (bit-sliced sums per corner line), merges on row masks
// under the look-preserving condition and writes each quad straight into presized buffers. The
// rules themselves, cell by cell, are MeshByRules at the end: the reference and the fallback.
#include "world/chunk_mesher.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/core/half.h"
#include "engine/core/log.h"

namespace voxel {
namespace {

constexpr uint8_t kGlass = 1;
constexpr uint8_t kRoadPoint = 2;

// tempDirs order: up, down, left, right, forward, back.
constexpr int kDirCount = 6;
constexpr std::array<Vector3Int, kDirCount> kDirs = {
    Vector3Int{0, 1, 0}, Vector3Int{0, -1, 0}, Vector3Int{-1, 0, 0},
    Vector3Int{1, 0, 0}, Vector3Int{0, 0, 1},  Vector3Int{0, 0, -1}};
// Per direction: the axes of u and v and of the normal.
struct DirAxes {
  int u, v, n;
};
constexpr std::array<DirAxes, kDirCount> kAxes = {
    DirAxes{0, 2, 1}, DirAxes{0, 2, 1}, DirAxes{1, 2, 0}, DirAxes{1, 2, 0}, DirAxes{0, 1, 2}, DirAxes{0, 1, 2}};
enum Dir { kUp = 0, kDown, kLeft, kRight, kForward, kBack };
// The unit vectors of u and v per direction (the same axes as kAxes).
constexpr std::array<Vector3Int, kDirCount> kUnitU = {
    Vector3Int{1, 0, 0}, Vector3Int{1, 0, 0}, Vector3Int{0, 1, 0}, Vector3Int{0, 1, 0}, Vector3Int{1, 0, 0}, Vector3Int{1, 0, 0}};
constexpr std::array<Vector3Int, kDirCount> kUnitV = {
    Vector3Int{0, 0, 1}, Vector3Int{0, 0, 1}, Vector3Int{0, 0, 1}, Vector3Int{0, 0, 1}, Vector3Int{0, 1, 0}, Vector3Int{0, 1, 0}};
// The face each direction packs as.
constexpr std::array<engine::VoxelFace, kDirCount> kFaces = {engine::VoxelFace::PosY, engine::VoxelFace::NegY,
                                                             engine::VoxelFace::NegX, engine::VoxelFace::PosX,
                                                             engine::VoxelFace::PosZ, engine::VoxelFace::NegZ};
// Faces towards up, right and forward lie on the far side of their cell.
constexpr bool FarSide(int dir) { return dir == kUp || dir == kRight || dir == kForward; }

int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The AO and light arithmetic is compiled once, out of line: compilers that fuse multiply-adds
// (aarch64) may round differently per call site, and the mesher and the rules must agree to the
// bit, as must two corners compared for a merge.
[[gnu::noinline]] float AoOfCount(float strength, int count) {
  const float base = 1.0f - strength;
  return base + engine::Mathf::Clamp01((8 - count) * 0.125f) * (1.0f - base);
}

// A sight line's direction and sample count (half-cell steps); false when it is too short to test.
[[gnu::noinline]] bool SightLine(const Vector3& start, const Vector3& end, Vector3& direction, int& steps) {
  const Vector3 delta = end - start;
  const float distance = std::sqrt(glm::dot(delta, delta));
  if (distance < 0.5f) return false;
  direction = delta / distance;
  steps = engine::Mathf::CeilToInt(distance * 2.0f);
  return true;
}

Vector3Int CellOf(const Vector3& p) {
  return {engine::Mathf::FloorToInt(p.x), engine::Mathf::FloorToInt(p.y), engine::Mathf::FloorToInt(p.z)};
}

[[gnu::noinline]] Vector3Int SampleCell(const Vector3& start, const Vector3& direction, int i) {
  return CellOf(start + direction * (static_cast<float>(i) * 0.5f));
}

// Half-cell samples between the two points; a voxel blocks unless it is the start's or end's cell.
template <class HasVoxel>
bool LineOfSightClear(const Vector3& start, const Vector3& end, const HasVoxel& hasVoxel) {
  Vector3 direction;
  int steps = 0;
  if (!SightLine(start, end, direction, steps)) return true;
  const Vector3Int startCell = CellOf(start), endCell = CellOf(end);
  for (int i = 1; i < steps; ++i) {
    const Vector3Int cell = SampleCell(start, direction, i);
    if (cell == startCell || cell == endCell) continue;
    if (hasVoxel(cell)) return false;
  }
  return true;
}

// How much of the light reaches the corner by distance (negative: out of reach).
[[gnu::noinline]] float Falloff(const Vector3& corner, const LightSourceData& light, float reach) {
  const Vector3 delta = corner - light.worldPos;
  const float sq = glm::dot(delta, delta);
  if (!(sq < reach * reach)) return -1.0f;
  return 1.0f - std::sqrt(sq) / reach;
}

[[gnu::noinline]] void AddLight(Color& sum, const LightSourceData& light, float falloff) {
  sum.g += light.intensity * light.color.r * falloff;
  sum.b += light.intensity * light.color.g * falloff;
  sum.a += light.intensity * light.color.b * falloff;
}

// The light at a corner (world position): colour channels g, b, a, unclamped.
template <class HasVoxel>
Color LightAt(const Vector3& corner, std::span<const LightSourceData> lights, float reach, const HasVoxel& hasVoxel) {
  Color sum{0, 0, 0, 0};
  for (const LightSourceData& light : lights) {
    const float falloff = Falloff(corner, light, reach);
    if (falloff < 0.0f || !LineOfSightClear(corner, light.worldPos, hasVoxel)) continue;
    AddLight(sum, light, falloff);
  }
  return sum;
}

// The exposure table for a drawn cell a beside b (road point a is handled by the caller).
bool ShowsFace(int a, int b, const std::vector<uint8_t>& traits, int libSize) {
  if (b < 0) return true;
  if (b >= libSize) return false;
  if (traits[b] & kRoadPoint) return true;
  const bool ga = traits[a] & kGlass, gb = traits[b] & kGlass;
  return (ga || gb) && !(ga && gb && a == b);
}

}  // namespace

void ChunkMeshBuffers::Clear(int materialCount) {
  vertices.clear();
  if (static_cast<int>(triangles16.size()) != materialCount) triangles16.resize(materialCount);
  if (static_cast<int>(triangles32.size()) != materialCount) triangles32.resize(materialCount);
  for (auto& list : triangles16) list.clear();
  for (auto& list : triangles32) list.clear();
}

int ChunkMeshBuffers::triangleCount() const {
  size_t n = 0;
  for (const auto& list : triangles16) n += list.size();
  for (const auto& list : triangles32) n += list.size();
  return static_cast<int>(n / 3);
}

std::vector<uint32_t> ChunkMeshBuffers::Triangles(int material) const {
  if (material < 0) return {};
  const auto m = static_cast<size_t>(material);
  if (use32BitIndices()) return m < triangles32.size() ? triangles32[m] : std::vector<uint32_t>{};
  if (m >= triangles16.size()) return {};
  return {triangles16[m].begin(), triangles16[m].end()};
}

// ---------------------------------------------------------------------------------------------
// Build

void ChunkMesher::Build(const ChunkMeshInput& in, ChunkMeshBuffers& out) {
  PrepareTraits(in);
  if (!in.cells || in.cells->size() <= 0) {
    out.Clear(libSize_);
    return;
  }
  if (!in.cells->hasRows()) {
    MeshByRules(in, out);
    return;
  }
  cells_ = in.cells;
  chunkSize_ = in.cells->size();
  origin_ = in.chunkCoord * chunkSize_;
  ao_ = in.settings.vertexAO;
  GatherNeighbours(in);
  special_ = SpecialAround();
  int materials = 0;
  for (int m = 0; m < cells_->materialsSeen(); ++m) materials += cells_->CountOf(m) > 0;
  uniform_ = materials == 1 && cells_->uncountedCells() == 0;
  quads_.clear();
  FaceRowsFromOccupancy();
  if (special_) FixSpecialFaces();
  if (ao_) ComputeAmbientOcclusion();
  if (!in.lights.empty()) {
    const int side = chunkSize_ + 1;
    cornerLight_.resize(static_cast<size_t>(side) * side * side);
    cornerLightDone_.assign(cornerLight_.size(), 0);
  }
  CollectQuads(in);
  Emit(in, out);
}

// ---------------------------------------------------------------------------------------------
// Preparation

void ChunkMesher::PrepareTraits(const ChunkMeshInput& in) {
  libSize_ = in.library ? in.library->size() : 0;
  traits_.assign(libSize_, 0);
  for (int i = 0; i < libSize_; ++i) {
    const VoxelMaterialInfo* m = in.library->Find(i);
    if (!m) continue;
    if (m->isGlass) traits_[i] |= kGlass;
    if (m->voxelType == VoxelType::RoadPoint) traits_[i] |= kRoadPoint;
  }
  const float strength = in.settings.aoStrength;
  aoExact_ = aoFlat_ = true;
  for (int count = 0; count <= 8; ++count) {
    aoByCount_[count] = AoOfCount(strength, count);
    aoClass_[count] = static_cast<uint8_t>(count);
    for (int lower = 0; lower < count; ++lower)
      if (aoByCount_[lower] == aoByCount_[count]) {
        aoClass_[count] = static_cast<uint8_t>(lower);
        break;
      }
    aoExact_ = aoExact_ && aoClass_[count] == count;
    aoFlat_ = aoFlat_ && aoClass_[count] == 0;
  }
}

// The chunk and its 26 neighbours (neighbours of another size cannot be read cell for cell).
void ChunkMesher::GatherNeighbours(const ChunkMeshInput& in) {
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dz = -1; dz <= 1; ++dz) {
        const ChunkCells* c = nullptr;
        if (dx == 0 && dy == 0 && dz == 0) c = in.cells;
        else if (in.world) c = in.world->Chunk(in.chunkCoord + Vector3Int(dx, dy, dz));
        if (c && c->size() != chunkSize_) c = nullptr;
        near_[(dx + 1) * 9 + (dy + 1) * 3 + dz + 1] = c;
      }
}

// Glass, road points or unknown indices in the chunk or a face neighbour: faces then follow the
// exposure table cell by cell. Without them a face shows exactly where its neighbour is empty.
bool ChunkMesher::ChunkSpecial(const ChunkCells* c) const {
  if (!c) return false;
  if (c->uncountedCells() > 0) return true;
  for (int m = 0; m < c->materialsSeen(); ++m)
    if (c->CountOf(m) > 0 && (m >= libSize_ || traits_[m])) return true;
  return false;
}

bool ChunkMesher::SpecialAround() const {
  if (ChunkSpecial(cells_)) return true;
  for (int d = 0; d < kDirCount; ++d)
    if (ChunkSpecial(Near(kDirs[d].x, kDirs[d].y, kDirs[d].z))) return true;
  return false;
}

int32_t ChunkMesher::CellAt(int x, int y, int z) const {
  const int s = chunkSize_;
  const int dx = x < 0 ? -1 : (x >= s ? 1 : 0), dy = y < 0 ? -1 : (y >= s ? 1 : 0), dz = z < 0 ? -1 : (z >= s ? 1 : 0);
  const ChunkCells* c = Near(dx, dy, dz);
  return c ? c->Get(x - dx * s, y - dy * s, z - dz * s) : -1;
}

// ---------------------------------------------------------------------------------------------
// Faces as bit rows

// Each row of faces is the occupancy row AND-NOT the row beside it (from the neighbour's rows at
// the chunk's border).
void ChunkMesher::FaceRowsFromOccupancy() {
  const int g = chunkSize_;
  const ChunkCells& own = *cells_;
  const ChunkCells *xLo = Near(-1, 0, 0), *xHi = Near(1, 0, 0), *yLo = Near(0, -1, 0), *yHi = Near(0, 1, 0),
                   *zLo = Near(0, 0, -1), *zHi = Near(0, 0, 1);
  const size_t plane = static_cast<size_t>(g) * g;
  rowMasks_.resize(kDirCount * plane);
  uint64_t* m = rowMasks_.data();
  for (int d = 0; d < g; ++d)
    for (int v = 0; v < g; ++v) {
      const size_t row = static_cast<size_t>(d) * g + v;
      // up, down: u = x, v = z, slice y = d
      const uint64_t alongX = own.RowX(d, v);
      const uint64_t above = d + 1 < g ? own.RowX(d + 1, v) : (yHi ? yHi->RowX(0, v) : 0);
      const uint64_t below = d > 0 ? own.RowX(d - 1, v) : (yLo ? yLo->RowX(g - 1, v) : 0);
      m[kUp * plane + row] = alongX & ~above;
      m[kDown * plane + row] = alongX & ~below;
      // left, right: u = y, v = z, slice x = d
      const uint64_t alongY = own.RowY(d, v);
      const uint64_t left = d > 0 ? own.RowY(d - 1, v) : (xLo ? xLo->RowY(g - 1, v) : 0);
      const uint64_t right = d + 1 < g ? own.RowY(d + 1, v) : (xHi ? xHi->RowY(0, v) : 0);
      m[kLeft * plane + row] = alongY & ~left;
      m[kRight * plane + row] = alongY & ~right;
      // forward, back: u = x, v = y, slice z = d
      const uint64_t facing = own.RowX(v, d);
      const uint64_t front = d + 1 < g ? own.RowX(v, d + 1) : (zHi ? zHi->RowX(v, 0) : 0);
      const uint64_t behind = d > 0 ? own.RowX(v, d - 1) : (zLo ? zLo->RowX(v, g - 1) : 0);
      m[kForward * plane + row] = facing & ~front;
      m[kBack * plane + row] = facing & ~behind;
    }
}

// Glass, road points and indices the library lacks change faces only between themselves and
// their six neighbours: the occupancy faces stand everywhere else. The render faces follow the
// exposure table there (unknown indices are kept but never drawn, and as neighbours they still
// hide faces).
void ChunkMesher::FixSpecialFaces() {
  const int g = chunkSize_;
  auto special = [this](int m) { return m >= 0 && (m >= libSize_ || traits_[m]); };
  auto solid = [this](int m) { return m >= 0 && m < libSize_; };
  // The face of chunk cell (x, y, z) towards dir.
  auto fix = [&](int x, int y, int z, int dir) {
    if (x < 0 || y < 0 || z < 0 || x >= g || y >= g || z >= g) return;
    const int a = cells_->Get(x, y, z);
    if (a < 0) return;
    const Vector3Int n = kDirs[dir];
    const int b = CellAt(x + n.x, y + n.y, z + n.z);
    const bool drawn = solid(a) && ((traits_[a] & kRoadPoint) || ShowsFace(a, b, traits_, libSize_));
    const int cell[3] = {x, y, z};
    const DirAxes ax = kAxes[dir];
    const size_t row = (static_cast<size_t>(dir) * g + cell[ax.n]) * g + cell[ax.v];
    const uint64_t bit = uint64_t{1} << cell[ax.u];
    rowMasks_[row] = drawn ? rowMasks_[row] | bit : rowMasks_[row] & ~bit;
  };
  // Every face between special cell (x, y, z) (in the chunk or just outside) and its neighbours.
  auto around = [&](int x, int y, int z) {
    for (int dir = 0; dir < kDirCount; ++dir) {
      const Vector3Int n = kDirs[dir];
      fix(x, y, z, dir);
      fix(x - n.x, y - n.y, z - n.z, dir);
    }
  };
  if (ChunkSpecial(cells_)) {
    const int32_t* c = cells_->data();
    for (int x = 0; x < g; ++x)
      for (int y = 0; y < g; ++y)
        for (uint64_t r = cells_->RowZ(x, y); r; r &= r - 1) {  // the voxels only
          const int z = std::countr_zero(r);
          if (special(c[(x * g + y) * g + z])) around(x, y, z);
        }
  }
  // The face neighbours' layers against this chunk.
  for (int dir = 0; dir < kDirCount; ++dir) {
    const Vector3Int n = kDirs[dir];
    if (!ChunkSpecial(Near(n.x, n.y, n.z))) continue;
    const DirAxes ax = kAxes[dir];
    for (int u = 0; u < g; ++u)
      for (int v = 0; v < g; ++v) {
        int cell[3];
        cell[ax.u] = u;
        cell[ax.v] = v;
        cell[ax.n] = FarSide(dir) ? g : -1;
        if (special(CellAt(cell[0], cell[1], cell[2]))) fix(cell[0] - n.x, cell[1] - n.y, cell[2] - n.z, dir);
      }
  }
}

// ---------------------------------------------------------------------------------------------
// Ambient occlusion from the rows

// Occupancy along `axis` (x or y) of the cell column through (i - 1, j - 1) on the other two axes
// in order, with one cell of the neighbours on each end: bit k is the cell at k - 1.
uint64_t ChunkMesher::ExtendedRow(int axis, int i, int j) const {
  const int g = chunkSize_, a = i - 1, b = j - 1;
  const int da = a < 0 ? -1 : (a >= g ? 1 : 0), db = b < 0 ? -1 : (b >= g ? 1 : 0);
  const int la = a - da * g, lb = b - db * g;
  auto rowOf = [&](int along) -> uint64_t {
    const ChunkCells* c = axis == 0 ? Near(along, da, db) : Near(da, along, db);
    if (!c) return 0;
    return axis == 0 ? c->RowX(la, lb) : c->RowY(la, lb);
  };
  return (rowOf(0) << 1) | ((rowOf(-1) >> (g - 1)) & 1) | ((rowOf(1) & 1) << (g + 1));
}

// Corner (x, y, z) counts the voxels among cells (x-i, y-j, z-k), i, j, k in {0, 1}. Per corner
// line along x (and along y) the four cell rows around it are summed in pairs along the line and
// then added bit-sliced, so each line's counts are four bit planes: merging compares 64 corners
// in one step.
void ChunkMesher::ComputeAmbientOcclusion() {
  const int g = chunkSize_, s = g + 1, e = g + 2;
  extRows_.resize(static_cast<size_t>(e) * e);
  auto pair = [](uint64_t r, uint64_t& lo, uint64_t& hi) {
    const uint64_t next = r >> 1;
    lo = r ^ next;
    hi = r & next;
  };
  // (a1 a0) + (b1 b0) into three bits.
  auto add2 = [](uint64_t a0, uint64_t a1, uint64_t b0, uint64_t b1, uint64_t* sum) {
    const uint64_t c = a0 & b0;
    sum[0] = a0 ^ b0;
    sum[1] = a1 ^ b1 ^ c;
    sum[2] = (a1 & b1) | (c & (a1 ^ b1));
  };
  for (int axis = 0; axis < 2; ++axis) {
    std::vector<uint64_t>& planes = aoPlanes_[axis];
    planes.resize(static_cast<size_t>(s) * s * 4);
    for (int i = 0; i < e; ++i)
      for (int j = 0; j < e; ++j) extRows_[i * e + j] = ExtendedRow(axis, i, j);
    for (int ci = 0; ci < s; ++ci)
      for (int cj = 0; cj < s; ++cj) {
        uint64_t lo[4], hi[4];
        pair(extRows_[ci * e + cj], lo[0], hi[0]);
        pair(extRows_[(ci + 1) * e + cj], lo[1], hi[1]);
        pair(extRows_[ci * e + cj + 1], lo[2], hi[2]);
        pair(extRows_[(ci + 1) * e + cj + 1], lo[3], hi[3]);
        uint64_t a[3], b[3];
        add2(lo[0], hi[0], lo[1], hi[1], a);
        add2(lo[2], hi[2], lo[3], hi[3], b);
        uint64_t* out = &planes[(static_cast<size_t>(ci) * s + cj) * 4];
        uint64_t c = a[0] & b[0];
        out[0] = a[0] ^ b[0];
        out[1] = a[1] ^ b[1] ^ c;
        c = (a[1] & b[1]) | (c & (a[1] ^ b[1]));
        out[2] = a[2] ^ b[2] ^ c;
        out[3] = (a[2] & b[2]) | (c & (a[2] ^ b[2]));
      }
  }
}

int ChunkMesher::AoCount(int cx, int cy, int cz) const {
  const uint64_t* p = &aoPlanes_[0][(static_cast<size_t>(cy) * (chunkSize_ + 1) + cz) * 4];
  return static_cast<int>(((p[0] >> cx) & 1) | (((p[1] >> cx) & 1) << 1) | (((p[2] >> cx) & 1) << 2) |
                          (((p[3] >> cx) & 1) << 3));
}

// The four count planes of the corner line along the slice's u axis at corner row cv.
const uint64_t* ChunkMesher::CornerLine(int dir, int cn, int cv) const {
  const int s = chunkSize_ + 1;
  switch (dir) {
    case kUp:
    case kDown: return &aoPlanes_[0][(static_cast<size_t>(cn) * s + cv) * 4];  // along x at (y, z)
    case kForward:
    case kBack: return &aoPlanes_[0][(static_cast<size_t>(cv) * s + cn) * 4];
    default: return &aoPlanes_[1][(static_cast<size_t>(cn) * s + cv) * 4];  // along y at (x, z)
  }
}

// Per corner row cv of the slice: bit cu of sameU_[cv] says corners (cu, cv) and (cu + 1, cv) have
// the same AO count, bit cu of sameV_[cv] that (cu, cv) and (cu, cv + 1) have.
void ChunkMesher::CornerEquality(int dir, int cn) {
  const int g = chunkSize_;
  const uint64_t* prev = CornerLine(dir, cn, 0);
  for (int cv = 0; cv <= g; ++cv) {
    const uint64_t* p = prev;
    sameU_[cv] = ~(((p[0] >> 1) ^ p[0]) | ((p[1] >> 1) ^ p[1]) | ((p[2] >> 1) ^ p[2]) | ((p[3] >> 1) ^ p[3]));
    if (cv == g) break;
    const uint64_t* n = CornerLine(dir, cn, cv + 1);
    sameV_[cv] = ~((n[0] ^ p[0]) | (n[1] ^ p[1]) | (n[2] ^ p[2]) | (n[3] ^ p[3]));
    prev = n;
  }
}

// ---------------------------------------------------------------------------------------------
// Light

// The light at a corner, computed once per build.
const Color& ChunkMesher::CornerLight(const ChunkMeshInput& in, int cx, int cy, int cz) {
  const int side = chunkSize_ + 1;
  const size_t i = (static_cast<size_t>(cx) * side + cy) * side + cz;
  if (!cornerLightDone_[i]) {
    const Vector3 corner(origin_ + Vector3Int(cx, cy, cz));
    cornerLight_[i] = LightAt(corner, in.lights, in.settings.lightMaxDistance,
                              [&](const Vector3Int& cell) { return HasVoxelAt(in, cell); });
    cornerLightDone_[i] = 1;
  }
  return cornerLight_[i];
}

bool ChunkMesher::HasVoxelAt(const ChunkMeshInput& in, const Vector3Int& cell) const {
  const int g = chunkSize_;
  const Vector3Int l = cell - origin_;
  const Vector3Int c{FloorDiv(l.x, g), FloorDiv(l.y, g), FloorDiv(l.z, g)};
  const ChunkCells* chunk = nullptr;
  if (c.x >= -1 && c.x <= 1 && c.y >= -1 && c.y <= 1 && c.z >= -1 && c.z <= 1) chunk = Near(c.x, c.y, c.z);
  else if (in.world) chunk = in.world->Chunk(in.chunkCoord + c);
  if (!chunk || chunk->size() != g) return false;
  const Vector3Int local = l - c * g;
  return chunk->Occupied(local.x, local.y, local.z);
}

// ---------------------------------------------------------------------------------------------
// Merging

// Directions in order, then slices, then v, then u: merged quads, or one per face.
void ChunkMesher::CollectQuads(const ChunkMeshInput& in) {
  const int q = in.settings.greedy ? std::max(1, in.settings.maxGreedyQuadSize) : 1;
  for (int dir = 0; dir < kDirCount; ++dir)
    for (int d = 0; d < chunkSize_; ++d) {
      if (in.lights.empty()) MergeSlice<false>(in, dir, d, q);
      else MergeSlice<true>(in, dir, d, q);
    }
}

// Grows each quad along u while the next face has the same material, then along v while the whole
// next row does; road points stay 1 x 1. A face joins only where the quad stays flat in the
// direction it grows: along u the corners of each edge stay equal, along v those of each side, so
// the quad's interpolation draws exactly what its faces would. Where AO values differ exactly where
// counts do, the AO part of that test is on corner-equality bit rows; light, and AO settings that
// give counts equal values, are compared corner by corner. Merging clears the face rows it takes.
template <bool Lit>
void ChunkMesher::MergeSlice(const ChunkMeshInput& in, int dir, int d, int q) {
  const int g = chunkSize_;
  uint64_t* masks = &rowMasks_[(static_cast<size_t>(dir) * g + d) * g];
  uint64_t any = 0;
  for (int v = 0; v < g; ++v) any |= masks[v];
  if (!any) return;
  const DirAxes ax = kAxes[dir];
  const int stride[3] = {g * g, g, 1};
  const int su = stride[ax.u], sv = stride[ax.v];
  const int32_t* sliceCells = cells_->data() + d * stride[ax.n];
  const int cn = d + (FarSide(dir) ? 1 : 0);
  const bool byBits = ao_ && aoExact_;  // AO on bit rows; the rest (light, odd AO classes) per corner
  const bool aoByCorner = ao_ && !aoExact_ && !aoFlat_;
  const bool byCorner = Lit || aoByCorner;
  if (byBits) CornerEquality(dir, cn);
  // Corner (cu, cv) of the slice's plane equals corner (bu, bv).
  auto same = [&](int cu, int cv, int bu, int bv) {
    int a[3], b[3];
    a[ax.u] = cu, a[ax.v] = cv, a[ax.n] = cn;
    b[ax.u] = bu, b[ax.v] = bv, b[ax.n] = cn;
    if (aoByCorner && aoClass_[AoCount(a[0], a[1], a[2])] != aoClass_[AoCount(b[0], b[1], b[2])]) return false;
    if constexpr (Lit) return CornerLight(in, a[0], a[1], a[2]) == CornerLight(in, b[0], b[1], b[2]);
    return true;
  };
  for (int v = 0; v < g; ++v) {
    const int32_t* row = sliceCells + v * sv;
    while (masks[v]) {
      const int u = std::countr_zero(masks[v]);
      const int m = row[u * su];
      const bool road = traits_[m] & kRoadPoint;
      int limit = road ? 1 : std::min(q, g - u);
      if (byBits && limit > 1) {
        // Two faces or more need corners u .. u + w equal along both edges.
        const int flat = std::countr_zero(~((sameU_[v] & sameU_[v + 1]) >> u));
        limit = std::min(limit, flat >= 2 ? flat : 1);
      }
      const int run = std::countr_zero(~(masks[v] >> u));  // faces present from u on
      int w = 1;
      while (w < limit && w < run && (uniform_ || row[(u + w) * su] == m)) {
        if (byCorner) {
          const int k = u + w;
          if (!same(k + 1, v, u, v) || !same(k + 1, v + 1, u, v + 1)) break;
          if (w == 1 && (!same(k, v, u, v) || !same(k, v + 1, u, v + 1))) break;
        }
        ++w;
      }
      const uint64_t bits = (w == 64 ? ~uint64_t{0} : (uint64_t{1} << w) - 1) << u;
      const uint64_t corners = bits | (bits << 1);  // corner columns u .. u + w
      int h = 1;
      while (!road && v + h < g && h < q && (masks[v + h] & bits) == bits) {
        bool joins = true;
        if (!uniform_) {
          const int32_t* next = sliceCells + (v + h) * sv + u * su;
          for (int k = 0; k < w && joins; ++k) joins = next[k * su] == m;
        }
        if (byBits)
          joins = joins && (sameV_[v + h] & corners) == corners && (h != 1 || (sameV_[v] & corners) == corners);
        if (byCorner)
          for (int x = u; x <= u + w && joins; ++x)
            joins = same(x, v + h + 1, x, v) && (h != 1 || same(x, v + 1, x, v));
        if (!joins) break;
        ++h;
      }
      for (int dv = 0; dv < h; ++dv) masks[v + dv] &= ~bits;
      int cell[3];
      cell[ax.u] = u;
      cell[ax.v] = v;
      cell[ax.n] = d;
      quads_.push_back({static_cast<int16_t>(cell[0]), static_cast<int16_t>(cell[1]), static_cast<int16_t>(cell[2]),
                        static_cast<uint8_t>(dir), static_cast<uint8_t>(w), static_cast<uint8_t>(h), m});
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Emission

template <>
std::vector<uint16_t*>& ChunkMesher::Cursors<uint16_t>() { return cursors16_; }
template <>
std::vector<uint32_t*>& ChunkMesher::Cursors<uint32_t>() { return cursors32_; }

// Sizes every buffer once, then writes the quads straight into them.
void ChunkMesher::Emit(const ChunkMeshInput& in, ChunkMeshBuffers& out) {
  quadsPerMaterial_.assign(libSize_, 0);
  for (const PendingQuad& q : quads_) ++quadsPerMaterial_[q.material];
  // Resized, not cleared first: only storage beyond the last build's is zero-filled.
  out.vertices.resize(quads_.size() * 4);
  if (static_cast<int>(out.triangles16.size()) != libSize_) out.triangles16.resize(libSize_);
  if (static_cast<int>(out.triangles32.size()) != libSize_) out.triangles32.resize(libSize_);
  const bool wide = out.use32BitIndices();
  cursors16_.resize(libSize_);
  cursors32_.resize(libSize_);
  for (int m = 0; m < libSize_; ++m) {
    const size_t indices = static_cast<size_t>(quadsPerMaterial_[m]) * 6;
    if (wide) {
      out.triangles16[m].clear();
      out.triangles32[m].resize(indices);
      cursors32_[m] = out.triangles32[m].data();
    } else {
      out.triangles32[m].clear();
      out.triangles16[m].resize(indices);
      cursors16_[m] = out.triangles16[m].data();
    }
  }
  // Quads come grouped by direction; each group is written by code made for its direction.
  size_t first = 0;
  while (first < quads_.size()) {
    const int dir = quads_[first].dir;
    size_t last = first;
    while (last < quads_.size() && quads_[last].dir == dir) ++last;
    const bool lit = !in.lights.empty();
    if (wide) {
      if (lit) EmitDirection<true, uint32_t>(in, out, dir, first, last);
      else EmitDirection<false, uint32_t>(in, out, dir, first, last);
    } else {
      if (lit) EmitDirection<true, uint16_t>(in, out, dir, first, last);
      else EmitDirection<false, uint16_t>(in, out, dir, first, last);
    }
    first = last;
  }
}

template <bool Lit, class Index>
void ChunkMesher::EmitDirection(const ChunkMeshInput& in, ChunkMeshBuffers& out, int dir, size_t first, size_t last) {
  switch (dir) {
    case kUp: EmitQuads<kUp, Lit, Index>(in, out, first, last); break;
    case kDown: EmitQuads<kDown, Lit, Index>(in, out, first, last); break;
    case kLeft: EmitQuads<kLeft, Lit, Index>(in, out, first, last); break;
    case kRight: EmitQuads<kRight, Lit, Index>(in, out, first, last); break;
    case kForward: EmitQuads<kForward, Lit, Index>(in, out, first, last); break;
    default: EmitQuads<kBack, Lit, Index>(in, out, first, last); break;
  }
}

// Quads facing one direction. Vertex and UV order per normal are the format's:
//   up, left: P0, Pv, Puv, Pu;  down: Pu, Puv, Pv, P0;  right, forward: P0, Pu, Puv, Pv;
//   back: Pv, Puv, Pu, P0;  each corner's UV is its offset in cells ((0,0), (w,0), (w,h), (0,h)).
// The diagonal follows one rule on every face: split along the corner pair with the lower AO sum
// (ties: along P0-Puv), so the darker corners interpolate symmetrically.
template <int Dir, bool Lit, class Index>
void ChunkMesher::EmitQuads(const ChunkMeshInput& in, ChunkMeshBuffers& out, size_t first, size_t last) {
  enum { P0, Pu, Puv, Pv };
  static constexpr int kOrder[kDirCount][4] = {
      {P0, Pv, Puv, Pu}, {Pu, Puv, Pv, P0}, {P0, Pv, Puv, Pu}, {P0, Pu, Puv, Pv}, {P0, Pu, Puv, Pv}, {Pv, Puv, Pu, P0}};
  constexpr const int* order = kOrder[Dir];
  constexpr Vector3Int unitU = kUnitU[Dir], unitV = kUnitV[Dir];
  constexpr Vector3Int shift = FarSide(Dir) ? kDirs[Dir] : Vector3Int{0, 0, 0};
  // P0 and Puv sit at n and n+2 on every face but down and back.
  constexpr bool p0PuvAtN = Dir != kDown && Dir != kBack;
  constexpr engine::VoxelFace face = kFaces[Dir];
  static constexpr uint32_t kPatterns[2][6] = {{0, 1, 3, 1, 2, 3}, {0, 1, 2, 0, 2, 3}};
  const bool ao = ao_;
  // Plain scalars throughout: glm's small vectors built field by field and read whole stall the
  // store buffer here, the hottest loop of a rebuild.
  for (size_t i = first; i < last; ++i) {
    const PendingQuad& q = quads_[i];
    const int w = q.w, h = q.h;
    const int x0 = q.x + shift.x, y0 = q.y + shift.y, z0 = q.z + shift.z;
    int cx[4], cy[4], cz[4], count[4] = {0, 0, 0, 0};
    float a[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (int k = 0; k < 4; ++k) {
      const int du = (k == Pu || k == Puv) ? w : 0, dv = (k == Puv || k == Pv) ? h : 0;
      cx[k] = x0 + unitU.x * du + unitV.x * dv;
      cy[k] = y0 + unitU.y * du + unitV.y * dv;
      cz[k] = z0 + unitU.z * du + unitV.z * dv;
      if (ao) {
        count[k] = AoCount(cx[k], cy[k], cz[k]);
        a[k] = aoByCount_[count[k]];
      }
    }
    engine::PackedVoxelVertex* v = &out.vertices[4 * i];
    for (int k = 0; k < 4; ++k) {
      const int which = order[k];
      const int du = (which == Pu || which == Puv) ? w : 0, dv = (which == Puv || which == Pv) ? h : 0;
      engine::PackedVoxelVertex& p = v[k];
      p.x = static_cast<uint8_t>(cx[which]);
      p.y = static_cast<uint8_t>(cy[which]);
      p.z = static_cast<uint8_t>(cz[which]);
      p.normalAo = engine::PackedVoxelVertex::NormalAo(face, count[which]);
      p.u = static_cast<uint8_t>(du);
      p.v = static_cast<uint8_t>(dv);
      if constexpr (Lit) {
        const Color& l = CornerLight(in, cx[which], cy[which], cz[which]);
        p.light[0] = engine::FloatToHalf(l.g);
        p.light[1] = engine::FloatToHalf(l.b);
        p.light[2] = engine::FloatToHalf(l.a);
      } else {
        p.light[0] = p.light[1] = p.light[2] = 0;
      }
    }
    const bool splitPuPv = ao && a[P0] + a[Puv] > a[Pv] + a[Pu];
    const uint32_t* pattern = kPatterns[splitPuPv != p0PuvAtN];
    const auto n = static_cast<uint32_t>(4 * i);
    Index*& tris = Cursors<Index>()[q.material];
    for (int t = 0; t < 6; ++t) tris[t] = static_cast<Index>(n + pattern[t]);
    tris += 6;
  }
}

// ---------------------------------------------------------------------------------------------
// The rules, cell by cell

namespace {

// One build by the rules: every cell, neighbour and corner looked up in the world.
class RuleMesher {
 public:
  RuleMesher(const ChunkMeshInput& in, ChunkMeshBuffers& out)
      : in_(in), out_(out), g_(in.cells->size()), lib_(in.library ? in.library->size() : 0) {}

  void Run() {
    const int q = in_.settings.greedy ? std::max(1, in_.settings.maxGreedyQuadSize) : 1;
    std::vector<uint8_t> visited(static_cast<size_t>(g_) * g_ * g_ * kDirCount, 0);
    auto seen = [&](const Vector3Int& c, int dir) -> uint8_t& {
      return visited[((static_cast<size_t>(c.x) * g_ + c.y) * g_ + c.z) * kDirCount + dir];
    };
    for (int dir = 0; dir < kDirCount; ++dir) {
      const DirAxes ax = kAxes[dir];
      auto cellAt = [&](int d, int u, int v) {
        Vector3Int c;
        c[ax.u] = u, c[ax.v] = v, c[ax.n] = d;
        return c;
      };
      for (int d = 0; d < g_; ++d)
        for (int v = 0; v < g_; ++v)
          for (int u = 0; u < g_; ++u) {
            const Vector3Int cell = cellAt(d, u, v);
            if (Local(cell) < 0 || seen(cell, dir) || !Exposed(cell, dir)) continue;
            const int m = Local(cell);
            auto corner = [&](int cu, int cv) {
              Vector3Int c;
              c[ax.u] = cu, c[ax.v] = cv, c[ax.n] = d + (FarSide(dir) ? 1 : 0);
              return CornerColour(c);
            };
            auto joins = [&](int cu, int cv) {
              const Vector3Int c = cellAt(d, cu, cv);
              return !seen(c, dir) && Local(c) == m && Exposed(c, dir) && !IsRoad(Local(c));
            };
            int w = 1;
            while (u + w < g_ && w < q && joins(u + w, v)) {
              bool flat = true;  // along u both edges keep their corner values
              for (int k = u; k <= u + w + 1 && flat; ++k)
                flat = corner(k, v) == corner(u, v) && corner(k, v + 1) == corner(u, v + 1);
              if (!flat) break;
              ++w;
            }
            int h = 1;
            while (v + h < g_ && h < q) {
              bool ok = true;
              for (int k = 0; k < w && ok; ++k) ok = joins(u + k, v + h);
              for (int x = u; x <= u + w && ok; ++x)  // along v both sides keep theirs
                ok = corner(x, v + h + 1) == corner(x, v) && corner(x, v + h) == corner(x, v);
              if (!ok) break;
              ++h;
            }
            for (int dv = 0; dv < h; ++dv)
              for (int du = 0; du < w; ++du) seen(cellAt(d, u + du, v + dv), dir) = 1;
            AddFace(cell, w, h, dir, m);
          }
    }
  }

 private:
  int World(const Vector3Int& cell) const {
    const Vector3Int cc{FloorDiv(cell.x, g_), FloorDiv(cell.y, g_), FloorDiv(cell.z, g_)};
    const ChunkCells* c = cc == in_.chunkCoord ? in_.cells : (in_.world ? in_.world->Chunk(cc) : nullptr);
    if (!c || c->size() != g_) return -1;
    const Vector3Int l = cell - cc * g_;
    return c->Get(l.x, l.y, l.z);
  }
  int Local(const Vector3Int& c) const { return in_.cells->Get(c.x, c.y, c.z); }
  const VoxelMaterialInfo* Info(int m) const { return in_.library ? in_.library->Find(m) : nullptr; }
  bool IsRoad(int m) const { return Info(m) && Info(m)->voxelType == VoxelType::RoadPoint; }
  bool IsGlass(int m) const { return Info(m) && Info(m)->isGlass; }

  bool Exposed(const Vector3Int& local, int dir) const {
    const int a = Local(local);
    if (a < 0 || a >= lib_) return false;  // indices the library lacks are never drawn
    if (IsRoad(a)) return true;
    const int b = World(in_.chunkCoord * g_ + local + kDirs[dir]);
    if (b < 0 || IsRoad(b)) return true;
    if (b >= lib_) return false;
    const bool ga = IsGlass(a), gb = IsGlass(b);
    if (!ga && !gb) return false;
    return !(ga && gb && a == b);
  }

  // The cells around the corner that hold a voxel (0 without vertex AO).
  int CornerCount(const Vector3Int& localCorner) const {
    if (!in_.settings.vertexAO) return 0;
    const Vector3Int w = in_.chunkCoord * g_ + localCorner;
    int count = 0;
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j)
        for (int k = 0; k < 2; ++k) count += World(w - Vector3Int(i, j, k)) >= 0;
    return count;
  }

  // What a corner draws: its AO (from its count) and light.
  Color CornerColour(const Vector3Int& localCorner) const { return CornerColour(localCorner, CornerCount(localCorner)); }
  Color CornerColour(const Vector3Int& localCorner, int count) const {
    const Vector3Int w = in_.chunkCoord * g_ + localCorner;
    const float ao = in_.settings.vertexAO ? AoOfCount(in_.settings.aoStrength, count) : 1.0f;
    const Color light = LightAt(Vector3(w), in_.lights, in_.settings.lightMaxDistance,
                                [this](const Vector3Int& cell) { return World(cell) >= 0; });
    return {ao, light.g, light.b, light.a};
  }

  void AddFace(const Vector3Int& pos, int w, int h, int dir, int m) {
    const DirAxes ax = kAxes[dir];
    Vector3Int u(0), v(0);
    u[ax.u] = w;
    v[ax.v] = h;
    const Vector3Int p0 = pos + (FarSide(dir) ? kDirs[dir] : Vector3Int(0));
    enum { P0, Pu, Puv, Pv };
    const Vector3Int corners[4] = {p0, p0 + u, p0 + u + v, p0 + v};
    const int uvs[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    static constexpr int kOrder[kDirCount][4] = {
        {P0, Pv, Puv, Pu}, {Pu, Puv, Pv, P0}, {P0, Pv, Puv, Pu}, {P0, Pu, Puv, Pv}, {P0, Pu, Puv, Pv}, {Pv, Puv, Pu, P0}};
    const auto n = static_cast<uint32_t>(out_.vertices.size());
    float ao[4];
    int slot[4];
    for (int k = 0; k < 4; ++k) {
      const int which = kOrder[dir][k];
      slot[which] = k;
      const Vector3Int& at = corners[which];
      const int count = CornerCount(at);
      const Color c = CornerColour(at, count);
      ao[which] = c.r;
      out_.vertices.push_back({static_cast<uint8_t>(at.x), static_cast<uint8_t>(at.y), static_cast<uint8_t>(at.z),
                               engine::PackedVoxelVertex::NormalAo(kFaces[dir], count),
                               static_cast<uint8_t>(uvs[which][0]), static_cast<uint8_t>(uvs[which][1]),
                               {engine::FloatToHalf(c.g), engine::FloatToHalf(c.b), engine::FloatToHalf(c.a)}});
    }
    // Split along the corner pair with the lower AO sum, ties along P0-Puv, keeping the winding.
    const bool alongPuPv = in_.settings.vertexAO && ao[P0] + ao[Puv] > ao[Pv] + ao[Pu];
    const int s1 = alongPuPv ? slot[Pu] : slot[P0], s2 = alongPuPv ? slot[Pv] : slot[Puv];
    const bool diagonal02 = std::min(s1, s2) == 0 && std::max(s1, s2) == 2;
    static constexpr uint32_t k02[6] = {0, 1, 2, 0, 2, 3}, k13[6] = {0, 1, 3, 1, 2, 3};
    for (uint32_t t : diagonal02 ? k02 : k13) out_.triangles32[m].push_back(n + t);
  }

  const ChunkMeshInput& in_;
  ChunkMeshBuffers& out_;
  int g_, lib_;
};

}  // namespace

void MeshByRules(const ChunkMeshInput& in, ChunkMeshBuffers& out) {
  out.Clear(in.library ? in.library->size() : 0);
  if (!in.cells || in.cells->size() <= 0) return;
  if (in.cells->size() > kMaxMeshedChunkSize) {
    engine::Log::Error("体素区块过大, 无法生成网格: " + std::to_string(in.cells->size()));
    return;
  }
  RuleMesher(in, out).Run();
  if (out.use32BitIndices()) return;
  for (size_t m = 0; m < out.triangles32.size(); ++m) {
    out.triangles16[m].assign(out.triangles32[m].begin(), out.triangles32[m].end());
    out.triangles32[m].clear();
  }
}

}  // namespace voxel
