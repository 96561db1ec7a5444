// Chunk meshing: a window of cells around the chunk, the exposure test per cell and direction,
// greedy or per-face quads, and per-corner AO and light (each corner is computed once per build).
#include "world/chunk_mesher.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "world/voxel_coords.h"

namespace voxel {
namespace {

constexpr uint8_t kGlass = 1;
constexpr uint8_t kRoadPoint = 2;
// The window reaches at most this far beyond the chunk; sight lines past it read the world source.
constexpr int kMaxWindowMargin = 16;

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

int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

void ChunkMeshBuffers::Clear(int materialCount) {
  vertices.clear();
  normals.clear();
  uvs.clear();
  colors.clear();
  if (static_cast<int>(triangles.size()) != materialCount) triangles.resize(materialCount);
  for (auto& list : triangles) list.clear();
}

int ChunkMeshBuffers::triangleCount() const {
  size_t n = 0;
  for (const auto& list : triangles) n += list.size();
  return static_cast<int>(n / 3);
}

// ---------------------------------------------------------------------------------------------
// Preparation

// The window covers the chunk and one cell around it, grown towards the lights so that every
// sight line from a corner to a light stays inside it.
void ChunkMesher::PrepareWindow(const ChunkMeshInput& in) {
  const int cs = in.chunkSize;
  chunkSize_ = cs;
  origin_ = in.chunkCoord * cs;
  Vector3Int wLo(-1), wHi(cs);  // inclusive, chunk-local
  for (const LightSourceData& light : in.lights) {
    const Vector3Int cell{engine::Mathf::FloorToInt(light.worldPos.x), engine::Mathf::FloorToInt(light.worldPos.y),
                          engine::Mathf::FloorToInt(light.worldPos.z)};
    wLo = glm::min(wLo, cell - origin_);
    wHi = glm::max(wHi, cell - origin_);
  }
  windowLo_ = glm::max(wLo, Vector3Int(-kMaxWindowMargin));
  windowSize_ = glm::min(wHi, Vector3Int(cs - 1 + kMaxWindowMargin)) - windowLo_ + Vector3Int(1);
  const size_t cells = static_cast<size_t>(windowSize_.x) * windowSize_.y * windowSize_.z;
  window_.assign(cells, -1);

  // Copy every overlapping chunk's block, z runs at a time.
  const Vector3Int lo = origin_ + windowLo_;
  const Vector3Int hi = lo + windowSize_;  // exclusive
  const Vector3Int cLo{FloorDiv(lo.x, cs), FloorDiv(lo.y, cs), FloorDiv(lo.z, cs)};
  const Vector3Int cHi{FloorDiv(hi.x - 1, cs), FloorDiv(hi.y - 1, cs), FloorDiv(hi.z - 1, cs)};
  for (int cx = cLo.x; cx <= cHi.x; ++cx)
    for (int cy = cLo.y; cy <= cHi.y; ++cy)
      for (int cz = cLo.z; cz <= cHi.z; ++cz) {
        const Vector3Int cc{cx, cy, cz};
        const int32_t* src = cc == in.chunkCoord ? in.cells : (in.world ? in.world->ChunkCells(cc) : nullptr);
        if (!src) continue;
        const Vector3Int base = cc * cs;
        const Vector3Int bLo = glm::max(lo, base) - base;
        const Vector3Int bHi = glm::min(hi, base + Vector3Int(cs)) - base;
        const int run = bHi.z - bLo.z;
        for (int x = bLo.x; x < bHi.x; ++x)
          for (int y = bLo.y; y < bHi.y; ++y) {
            const int32_t* from = src + (x * cs + y) * cs + bLo.z;
            const Vector3Int local = base + Vector3Int(x, y, bLo.z) - origin_;
            std::memcpy(&window_[WindowIndex(local.x, local.y, local.z)], from, sizeof(int32_t) * run);
          }
      }
  // One material in the whole chunk lets merging skip its material comparisons.
  int first = -1;
  uniform_ = true;
  const int own = cs * cs * cs;
  for (int i = 0; i < own; ++i) {
    const int32_t m = in.cells[i];
    if (m < 0) continue;
    if (first < 0) first = m;
    uniform_ &= m == first;
  }
  occupied_.resize(cells);
  special_ = false;
  for (size_t i = 0; i < cells; ++i) {
    const int32_t m = window_[i];
    occupied_[i] = m >= 0;
    if (m >= 0 && (m >= libSize_ || traits_[m])) special_ = true;
  }
}

void ChunkMesher::PrepareTraits(const ChunkMeshInput& in) {
  libSize_ = in.library ? in.library->size() : 0;
  traits_.assign(libSize_, 0);
  for (int i = 0; i < libSize_; ++i) {
    const VoxelMaterialInfo* m = in.library->Find(i);
    if (!m) continue;
    if (m->isGlass) traits_[i] |= kGlass;
    if (m->voxelType == VoxelType::RoadPoint) traits_[i] |= kRoadPoint;
  }
}

// The exposure rule, per cell and direction, for windows with glass, road points or unknown
// indices (and chunks wider than a row mask). Cells whose index the library lacks are kept in
// the world but never drawn; as neighbours they still hide faces, as the rule says.
void ChunkMesher::ComputeExposureGeneral(const ChunkMeshInput& in) {
  const int cs = in.chunkSize;
  exposed_.assign(static_cast<size_t>(cs) * cs * cs, 0);
  int offsets[kDirCount];
  for (int d = 0; d < kDirCount; ++d)
    offsets[d] = (kDirs[d].x * windowSize_.y + kDirs[d].y) * windowSize_.z + kDirs[d].z;
  for (int x = 0; x < cs; ++x)
    for (int y = 0; y < cs; ++y)
      for (int z = 0; z < cs; ++z) {
        const int w = WindowIndex(x, y, z);
        const int a = window_[w];
        if (a < 0 || a >= libSize_) continue;
        uint8_t mask = 0;
        if (traits_[a] & kRoadPoint) {
          mask = 0x3F;
        } else {
          for (int d = 0; d < kDirCount; ++d) {
            const int b = window_[w + offsets[d]];
            bool show;
            if (b < 0) show = true;
            else if (b >= libSize_) show = false;
            else if (traits_[b] & kRoadPoint) show = true;
            else {
              const bool ga = traits_[a] & kGlass, gb = traits_[b] & kGlass;
              show = (ga || gb) && !(ga && gb && a == b);
            }
            if (show) mask |= static_cast<uint8_t>(1u << d);
          }
        }
        exposed_[(x * cs + y) * cs + z] = mask;
      }
}

// Corner (x, y, z) counts the voxels among the cells (x-i, y-j, z-k), i, j, k in {0, 1}: three
// passes of pair sums over the occupancy (along z, then y, then x).
void ChunkMesher::ComputeAmbientOcclusion(const ChunkMeshInput& in) {
  const int cs = in.chunkSize, s = cs + 1, p = cs + 2;
  const float base = 1.0f - in.settings.aoStrength;
  for (int count = 0; count <= 8; ++count)
    aoByCount_[count] = base + engine::Mathf::Clamp01((8 - count) * 0.125f) * (1.0f - base);
  aoScratch_.resize(static_cast<size_t>(p) * p * s + static_cast<size_t>(p) * s * s);
  uint8_t* a = aoScratch_.data();            // [x' -1..cs][y' -1..cs][z 0..cs]
  uint8_t* b = a + static_cast<size_t>(p) * p * s;  // [x' -1..cs][y 0..cs][z 0..cs]
  aoCount_.resize(static_cast<size_t>(s) * s * s);
  const uint8_t* occ = occupied_.data();
  for (int x = 0; x < p; ++x)
    for (int y = 0; y < p; ++y) {
      const uint8_t* row = occ + WindowIndex(x - 1, y - 1, -1);
      uint8_t* out = a + (x * p + y) * s;
      for (int z = 0; z < s; ++z) out[z] = static_cast<uint8_t>(row[z] + row[z + 1]);
    }
  for (int x = 0; x < p; ++x)
    for (int y = 0; y < s; ++y) {
      const uint8_t* lo = a + (x * p + y) * s;
      uint8_t* out = b + (x * s + y) * s;
      for (int z = 0; z < s; ++z) out[z] = static_cast<uint8_t>(lo[z] + lo[z + s]);
    }
  aoValue_.resize(aoCount_.size());
  for (int x = 0; x < s; ++x)
    for (int y = 0; y < s; ++y) {
      const uint8_t* lo = b + (x * s + y) * s;
      uint8_t* out = &aoCount_[(x * s + y) * s];
      float* value = &aoValue_[(x * s + y) * s];
      for (int z = 0; z < s; ++z) {
        out[z] = static_cast<uint8_t>(lo[z] + lo[z + s * s]);
        value[z] = aoByCount_[out[z]];
      }
    }
}

// ---------------------------------------------------------------------------------------------
// Build

void ChunkMesher::Build(const ChunkMeshInput& in, ChunkMeshBuffers& out) {
  PrepareTraits(in);
  quads_.clear();
  if (in.cells && in.chunkSize > 0) {
    PrepareWindow(in);
    if (in.settings.vertexAO) ComputeAmbientOcclusion(in);
    if (!in.lights.empty()) {
      const int side = in.chunkSize + 1;
      cornerLight_.resize(static_cast<size_t>(side) * side * side);
      cornerLightDone_.assign(cornerLight_.size(), 0);
    }
    if (in.chunkSize > 64) {
      ComputeExposureGeneral(in);
      CollectWide(in);
    } else {
      if (special_) RowMasksFromExposure(in);
      else RowMasksFromOccupancy(in, occupied_);
      CollectFromRowMasks(in);
    }
  }
  Emit(in, out);
  BuildCollider(in, out);
}

// The collider needs only the outside of the solid cells: faces between drawn voxels and empty
// cells, merged across materials as far as the chunk allows (no AO, light or UVs). Glass and road
// points are solid; indices the library lacks are neither drawn nor solid.
void ChunkMesher::BuildCollider(const ChunkMeshInput& in, ChunkMeshBuffers& out) {
  out.colliderVertices.clear();
  out.colliderIndices.clear();
  if (!in.cells || in.chunkSize <= 0 || quads_.empty()) return;
  const int g = in.chunkSize;
  if (g > 64) {  // no row masks that wide: the render surface serves
    out.colliderVertices = out.vertices;
    for (const auto& list : out.triangles) out.colliderIndices.insert(out.colliderIndices.end(), list.begin(), list.end());
    return;
  }
  const std::vector<uint8_t>* solid = &occupied_;
  if (special_) {
    solid_.resize(window_.size());
    for (size_t i = 0; i < window_.size(); ++i) solid_[i] = window_[i] >= 0 && window_[i] < libSize_;
    solid = &solid_;
  }
  RowMasksFromOccupancy(in, *solid);
  colliderQuads_.clear();
  for (int dir = 0; dir < kDirCount; ++dir) {
    const DirAxes ax = kAxes[dir];
    for (int d = 0; d < g; ++d) {
      uint64_t* masks = &rowMasks_[(dir * g + d) * g];
      for (int v = 0; v < g; ++v)
        while (masks[v]) {
          const int u = std::countr_zero(masks[v]);
          const int w = std::countr_zero(~(masks[v] >> u));
          const uint64_t bits = (w == 64 ? ~uint64_t{0} : (uint64_t{1} << w) - 1) << u;
          int h = 1;
          while (v + h < g && (masks[v + h] & bits) == bits) ++h;
          for (int dv = 0; dv < h; ++dv) masks[v + dv] &= ~bits;
          int cell[3];
          cell[ax.u] = u;
          cell[ax.v] = v;
          cell[ax.n] = d;
          colliderQuads_.push_back({static_cast<int16_t>(cell[0]), static_cast<int16_t>(cell[1]),
                                    static_cast<int16_t>(cell[2]), static_cast<uint8_t>(dir), static_cast<uint8_t>(w),
                                    static_cast<uint8_t>(h), 0});
        }
    }
  }
  EmitColliderQuads(out);
}

// Corners P0, Pu, Puv, Pv of each quad; the triangles wind as the render faces do (P0, Pu, Puv,
// Pv runs one way round on right, forward and down faces, the other way on the rest).
void ChunkMesher::EmitColliderQuads(ChunkMeshBuffers& out) const {
  out.colliderVertices.resize(colliderQuads_.size() * 4);
  out.colliderIndices.resize(colliderQuads_.size() * 6);
  Vector3* v = out.colliderVertices.data();
  uint32_t* t = out.colliderIndices.data();
  for (size_t i = 0; i < colliderQuads_.size(); ++i, v += 4, t += 6) {
    const PendingQuad& q = colliderQuads_[i];
    const int dir = q.dir;
    const bool shift = dir == kUp || dir == kRight || dir == kForward;
    const int x = q.x + (shift ? kDirs[dir].x : 0), y = q.y + (shift ? kDirs[dir].y : 0),
              z = q.z + (shift ? kDirs[dir].z : 0);
    const int ux = kUnitU[dir].x * q.w, uy = kUnitU[dir].y * q.w, uz = kUnitU[dir].z * q.w;
    const int vx = kUnitV[dir].x * q.h, vy = kUnitV[dir].y * q.h, vz = kUnitV[dir].z * q.h;
    auto at = [](int px, int py, int pz) {
      return Vector3(static_cast<float>(px), static_cast<float>(py), static_cast<float>(pz));
    };
    v[0] = at(x, y, z);
    v[1] = at(x + ux, y + uy, z + uz);
    v[2] = at(x + ux + vx, y + uy + vy, z + uz + vz);
    v[3] = at(x + vx, y + vy, z + vz);
    const auto n = static_cast<uint32_t>(4 * i);
    const bool forwardWinding = dir == kRight || dir == kForward || dir == kDown;
    const uint32_t second = forwardWinding ? 1 : 3, fourth = forwardWinding ? 3 : 1;
    t[0] = n;
    t[1] = n + second;
    t[2] = n + 2;
    t[3] = n;
    t[4] = n + 2;
    t[5] = n + fourth;
  }
}

// Without glass, road points or unknown indices a face shows exactly when its neighbour is empty:
// with occupancy as bit rows along x and along y, each row of faces is one AND-NOT.
void ChunkMesher::RowMasksFromOccupancy(const ChunkMeshInput& in, const std::vector<uint8_t>& occupied) {
  const int g = in.chunkSize, p = g + 2;
  occAlongX_.assign(static_cast<size_t>(p) * p, 0);  // [y -1..g][z -1..g], bit x
  occAlongY_.assign(static_cast<size_t>(p) * p, 0);  // [x -1..g][z -1..g], bit y
  for (int x = -1; x <= g; ++x)
    for (int y = -1; y <= g; ++y) {
      const uint8_t* row = &occupied[WindowIndex(x, y, -1)];
      for (int z = 0; z < p; ++z) {
        const uint64_t o = row[z];
        if (x >= 0 && x < g) occAlongX_[(y + 1) * p + z] |= o << x;
        if (y >= 0 && y < g) occAlongY_[(x + 1) * p + z] |= o << y;
      }
    }
  rowMasks_.resize(static_cast<size_t>(kDirCount) * g * g);
  auto X = [&](int y, int z) { return occAlongX_[(y + 1) * p + z + 1]; };
  auto Y = [&](int x, int z) { return occAlongY_[(x + 1) * p + z + 1]; };
  uint64_t* m = rowMasks_.data();
  for (int d = 0; d < g; ++d)
    for (int v = 0; v < g; ++v) {
      const int row = d * g + v;
      m[(kUp * g * g) + row] = X(d, v) & ~X(d + 1, v);        // u = x, v = z
      m[(kDown * g * g) + row] = X(d, v) & ~X(d - 1, v);
      m[(kLeft * g * g) + row] = Y(d, v) & ~Y(d - 1, v);      // u = y, v = z
      m[(kRight * g * g) + row] = Y(d, v) & ~Y(d + 1, v);
      m[(kForward * g * g) + row] = X(v, d) & ~X(v, d + 1);   // u = x, v = y
      m[(kBack * g * g) + row] = X(v, d) & ~X(v, d - 1);
    }
}

void ChunkMesher::RowMasksFromExposure(const ChunkMeshInput& in) {
  ComputeExposureGeneral(in);
  const int g = in.chunkSize;
  rowMasks_.assign(static_cast<size_t>(kDirCount) * g * g, 0);
  for (int x = 0; x < g; ++x)
    for (int y = 0; y < g; ++y)
      for (int z = 0; z < g; ++z) {
        unsigned mask = exposed_[(x * g + y) * g + z];
        const int cell[3] = {x, y, z};
        while (mask) {
          const int dir = std::countr_zero(mask);
          mask &= mask - 1;
          const DirAxes ax = kAxes[dir];
          rowMasks_[(dir * g + cell[ax.n]) * g + cell[ax.v]] |= uint64_t{1} << cell[ax.u];
        }
      }
}

// Directions in order, then slices, then v, then u: merged quads, or one per face.
void ChunkMesher::CollectFromRowMasks(const ChunkMeshInput& in) {
  const int g = in.chunkSize;
  const int q = in.settings.greedy ? std::max(1, in.settings.maxGreedyQuadSize) : 1;
  for (int dir = 0; dir < kDirCount; ++dir)
    for (int d = 0; d < g; ++d) MergeSlice(in, dir, d, q);
}

// Grows each quad along u while the next face has the same material, then along v while the
// whole next row does; road points stay 1 x 1. Merged faces leave their row masks.
void ChunkMesher::MergeSlice(const ChunkMeshInput& in, int dir, int d, int q) {
  const int g = chunkSize_;
  uint64_t* masks = &rowMasks_[(dir * g + d) * g];
  const DirAxes ax = kAxes[dir];
  const int stride[3] = {g * g, g, 1};
  const int su = stride[ax.u], sv = stride[ax.v];
  const int32_t* sliceCells = in.cells + d * stride[ax.n];
  for (int v = 0; v < g; ++v) {
    const int32_t* row = sliceCells + v * sv;
    while (masks[v]) {
      const int u = std::countr_zero(masks[v]);
      const int m = row[u * su];
      const bool road = traits_[m] & kRoadPoint;
      const int limit = road ? 1 : std::min(q, g - u);
      const int run = std::countr_zero(~(masks[v] >> u));  // faces present from u on
      int w = 1;
      if (uniform_) w = std::min(limit, run);
      else
        while (w < limit && w < run && row[(u + w) * su] == m) ++w;
      const uint64_t bits = (w == 64 ? ~uint64_t{0} : (uint64_t{1} << w) - 1) << u;
      int h = 1;
      while (!road && v + h < g && h < q && (masks[v + h] & bits) == bits) {
        if (!uniform_) {
          const int32_t* next = sliceCells + (v + h) * sv + u * su;
          bool same = true;
          for (int k = 0; k < w && same; ++k) same = next[k * su] == m;
          if (!same) break;
        }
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

// Chunks wider than a row mask: the same passes, one slice at a time, with a face table.
void ChunkMesher::CollectWide(const ChunkMeshInput& in) {
  const int g = in.chunkSize;
  const int q = in.settings.greedy ? std::max(1, in.settings.maxGreedyQuadSize) : 1;
  const int stride[3] = {g * g, g, 1};
  faces_.resize(static_cast<size_t>(g) * g);
  for (int dir = 0; dir < kDirCount; ++dir) {
    const DirAxes ax = kAxes[dir];
    const uint8_t bit = static_cast<uint8_t>(1u << dir);
    for (int d = 0; d < g; ++d) {
      for (int v = 0; v < g; ++v)
        for (int u = 0; u < g; ++u) {
          const int c = d * stride[ax.n] + v * stride[ax.v] + u * stride[ax.u];
          faces_[v * g + u] = (exposed_[c] & bit) ? in.cells[c] : -1;
        }
      for (int v = 0; v < g; ++v)
        for (int u = 0; u < g; ++u) {
          int32_t* row = &faces_[v * g];
          const int m = row[u];
          if (m < 0) continue;
          const bool road = traits_[m] & kRoadPoint;
          int w = 1;
          while (!road && u + w < g && w < q && row[u + w] == m) ++w;
          int h = 1;
          while (!road && v + h < g && h < q) {
            const int32_t* next = &faces_[(v + h) * g + u];
            if (!std::all_of(next, next + w, [m](int32_t x) { return x == m; })) break;
            ++h;
          }
          for (int dv = 0; dv < h; ++dv) std::fill_n(&faces_[(v + dv) * g + u], w, -1);
          int cell[3];
          cell[ax.u] = u;
          cell[ax.v] = v;
          cell[ax.n] = d;
          quads_.push_back({static_cast<int16_t>(cell[0]), static_cast<int16_t>(cell[1]),
                            static_cast<int16_t>(cell[2]), static_cast<uint8_t>(dir), static_cast<uint8_t>(w),
                            static_cast<uint8_t>(h), m});
        }
    }
  }
}

// Sizes every buffer once, then writes the quads straight into them.
void ChunkMesher::Emit(const ChunkMeshInput& in, ChunkMeshBuffers& out) {
  if (static_cast<int>(out.triangles.size()) != libSize_) out.triangles.resize(libSize_);
  quadsPerMaterial_.assign(libSize_, 0);
  for (const PendingQuad& q : quads_) ++quadsPerMaterial_[q.material];
  const size_t vertices = quads_.size() * 4;
  out.vertices.resize(vertices);
  out.normals.resize(vertices);
  out.uvs.resize(vertices);
  out.colors.resize(vertices);
  triangleCursor_.resize(libSize_);
  for (int m = 0; m < libSize_; ++m) {
    out.triangles[m].resize(static_cast<size_t>(quadsPerMaterial_[m]) * 6);
    triangleCursor_[m] = out.triangles[m].data();
  }
  // Quads come grouped by direction; each group is written by code made for its direction.
  size_t first = 0;
  while (first < quads_.size()) {
    const int dir = quads_[first].dir;
    size_t last = first;
    while (last < quads_.size() && quads_[last].dir == dir) ++last;
    if (in.lights.empty()) EmitDirection<false>(in, out, dir, first, last);
    else EmitDirection<true>(in, out, dir, first, last);
    first = last;
  }
}

template <bool Lit>
void ChunkMesher::EmitDirection(const ChunkMeshInput& in, ChunkMeshBuffers& out, int dir, size_t first, size_t last) {
  switch (dir) {
    case kUp: EmitQuads<kUp, Lit>(in, out, first, last); break;
    case kDown: EmitQuads<kDown, Lit>(in, out, first, last); break;
    case kLeft: EmitQuads<kLeft, Lit>(in, out, first, last); break;
    case kRight: EmitQuads<kRight, Lit>(in, out, first, last); break;
    case kForward: EmitQuads<kForward, Lit>(in, out, first, last); break;
    default: EmitQuads<kBack, Lit>(in, out, first, last); break;
  }
}

// Quads facing one direction. Vertex and UV order per normal are the format's:
//   up, left: P0, Pv, Puv, Pu;  down: Pu, Puv, Pv, P0;  right, forward: P0, Pu, Puv, Pv;
//   back: Pv, Puv, Pu, P0;  each corner's UV is its offset in cells ((0,0), (w,0), (w,h), (0,h)).
// The diagonal follows one rule on every face: split along the corner pair with the lower AO sum
// (ties: along P0-Puv), so the darker corners interpolate symmetrically.
template <int Dir, bool Lit>
void ChunkMesher::EmitQuads(const ChunkMeshInput& in, ChunkMeshBuffers& out, size_t first, size_t last) {
  enum { P0, Pu, Puv, Pv };
  static constexpr int kOrder[kDirCount][4] = {
      {P0, Pv, Puv, Pu}, {Pu, Puv, Pv, P0}, {P0, Pv, Puv, Pu}, {P0, Pu, Puv, Pv}, {P0, Pu, Puv, Pv}, {Pv, Puv, Pu, P0}};
  constexpr const int* order = kOrder[Dir];
  constexpr Vector3Int unitU = kUnitU[Dir], unitV = kUnitV[Dir];
  constexpr Vector3Int shift = (Dir == kUp || Dir == kRight || Dir == kForward) ? kDirs[Dir] : Vector3Int{0, 0, 0};
  // P0 and Puv sit at n and n+2 on every face but down and back.
  constexpr bool p0PuvAtN = Dir != kDown && Dir != kBack;
  constexpr Vector3 faceNormal{static_cast<float>(kDirs[Dir].x), static_cast<float>(kDirs[Dir].y),
                               static_cast<float>(kDirs[Dir].z)};
  static constexpr int kPatterns[2][6] = {{0, 1, 3, 1, 2, 3}, {0, 1, 2, 0, 2, 3}};
  const int side = chunkSize_ + 1;
  const int stepU = (unitU.x * side + unitU.y) * side + unitU.z, stepV = (unitV.x * side + unitV.y) * side + unitV.z;
  const bool ao = in.settings.vertexAO;
  // Plain scalars throughout: glm's small vectors built field by field and read whole stall the
  // store buffer here, the hottest loop of a rebuild.
  for (size_t i = first; i < last; ++i) {
    const PendingQuad& q = quads_[i];
    const int w = q.w, h = q.h;
    const int x0 = q.x + shift.x, y0 = q.y + shift.y, z0 = q.z + shift.z;
    const int i0 = (x0 * side + y0) * side + z0;
    auto hasU = [](int which) { return which == Pu || which == Puv; };
    auto hasV = [](int which) { return which == Puv || which == Pv; };
    float a[4];
    for (int k = 0; k < 4; ++k) {
      const int index = i0 + (hasU(k) ? stepU * w : 0) + (hasV(k) ? stepV * h : 0);
      a[k] = ao ? aoValue_[index] : 1.0f;
    }
    Vector3* v = &out.vertices[4 * i];
    Vector3* normal = &out.normals[4 * i];
    Vector2* uv = &out.uvs[4 * i];
    Color* c = &out.colors[4 * i];
    for (int k = 0; k < 4; ++k) {
      const int which = order[k];
      const int du = hasU(which) ? w : 0, dv = hasV(which) ? h : 0;
      const int cx = x0 + unitU.x * du + unitV.x * dv, cy = y0 + unitU.y * du + unitV.y * dv,
                cz = z0 + unitU.z * du + unitV.z * dv;
      v[k] = Vector3(static_cast<float>(cx), static_cast<float>(cy), static_cast<float>(cz));
      normal[k] = faceNormal;
      uv[k] = Vector2(static_cast<float>(du), static_cast<float>(dv));
      if constexpr (Lit) {
        const int index = i0 + (du ? stepU * w : 0) + (dv ? stepV * h : 0);
        c[k] = LitCorner(in, {cx, cy, cz}, static_cast<size_t>(index), a[which]);
      } else {
        c[k] = Color(a[which], 0, 0, 0);
      }
    }
    const bool splitPuPv = ao && a[P0] + a[Puv] > a[Pv] + a[Pu];
    const int* pattern = kPatterns[splitPuPv != p0PuvAtN];
    const int n = static_cast<int>(4 * i);
    int*& tris = triangleCursor_[q.material];
    for (int t = 0; t < 6; ++t) tris[t] = n + pattern[t];
    tris += 6;
  }
}

// ---------------------------------------------------------------------------------------------
// Vertex colour: AO in r, light in g, b, a.

// The light at a corner, computed once per build.
Color ChunkMesher::LitCorner(const ChunkMeshInput& in, const Vector3Int& local, size_t i, float ao) {
  if (!cornerLightDone_[i]) {
    cornerLight_[i] = LightAt(in, Vector3(origin_ + local));
    cornerLightDone_[i] = 1;
  }
  const Color& l = cornerLight_[i];
  return {ao, l.g, l.b, l.a};
}

Color ChunkMesher::LightAt(const ChunkMeshInput& in, const Vector3& corner) {
  const float reach = in.settings.lightMaxDistance;
  Color sum{0, 0, 0, 0};
  for (const LightSourceData& light : in.lights) {
    const Vector3 delta = corner - light.worldPos;
    const float sq = glm::dot(delta, delta);
    if (!(sq < reach * reach)) continue;
    if (!LineOfSightClear(in, corner, light.worldPos)) continue;
    const float falloff = 1.0f - std::sqrt(sq) / reach;
    sum.g += light.intensity * light.color.r * falloff;
    sum.b += light.intensity * light.color.g * falloff;
    sum.a += light.intensity * light.color.b * falloff;
  }
  return sum;
}

bool ChunkMesher::HasVoxelAt(const ChunkMeshInput& in, const Vector3Int& cell) const {
  const Vector3Int l = cell - origin_;
  const Vector3Int w = l - windowLo_;
  if (w.x >= 0 && w.y >= 0 && w.z >= 0 && w.x < windowSize_.x && w.y < windowSize_.y && w.z < windowSize_.z)
    return occupied_[WindowIndex(l.x, l.y, l.z)];
  if (!in.world) return false;
  const int cs = in.chunkSize;
  const Vector3Int cc{FloorDiv(cell.x, cs), FloorDiv(cell.y, cs), FloorDiv(cell.z, cs)};
  const int32_t* cells = in.world->ChunkCells(cc);
  if (!cells) return false;
  const Vector3Int local = cell - cc * cs;
  return cells[(local.x * cs + local.y) * cs + local.z] >= 0;
}

// Half-cell samples between the two points; a voxel blocks unless it is the start's or end's cell.
bool ChunkMesher::LineOfSightClear(const ChunkMeshInput& in, const Vector3& start, const Vector3& end) const {
  const Vector3 delta = end - start;
  const float distance = std::sqrt(glm::dot(delta, delta));
  if (distance < 0.5f) return true;
  const Vector3 direction = delta / distance;
  const int steps = engine::Mathf::CeilToInt(distance * 2.0f);
  const Vector3Int startCell{engine::Mathf::FloorToInt(start.x), engine::Mathf::FloorToInt(start.y),
                             engine::Mathf::FloorToInt(start.z)};
  const Vector3Int endCell{engine::Mathf::FloorToInt(end.x), engine::Mathf::FloorToInt(end.y),
                           engine::Mathf::FloorToInt(end.z)};
  for (int i = 1; i < steps; ++i) {
    const Vector3 p = start + direction * (static_cast<float>(i) * 0.5f);
    const Vector3Int cell{engine::Mathf::FloorToInt(p.x), engine::Mathf::FloorToInt(p.y),
                          engine::Mathf::FloorToInt(p.z)};
    if (cell == startCell || cell == endCell) continue;
    if (HasVoxelAt(in, cell)) return false;
  }
  return true;
}

}  // namespace voxel
