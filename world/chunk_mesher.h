// Turns one chunk's voxels into quads: the exposure test, greedy merging (or one quad per face),
// and per corner the ambient-occlusion count and the emissive light (never clamped), written as
// packed voxel vertices (engine::PackedVoxelVertex). Pure CPU work with no scene objects, so it is
// tested and benchmarked on its own.
//
//   ChunkMesher mesher;                       // keeps its scratch between rebuilds
//   ChunkMeshBuffers out;                     // packed vertices, one triangle list per material
//   mesher.Build(input, out);
//
// Merging never changes the look: two faces merge only where their corner AO and light let the
// merged quad interpolate exactly what the single faces would.
//
// Sections: settings and inputs, output buffers, the mesher.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/render.h"
#include "world/chunk_cells.h"
#include "world/voxel_types.h"

namespace voxel {

using engine::Color;
using engine::Vector2;
using engine::Vector3;
using engine::Vector3Int;

// ---------------------------------------------------------------------------------------------
// Settings and inputs

inline constexpr int kMaxVerticesFor16BitIndices = engine::Mesh::kMax16BitVertices;
// Corners are stored in bytes: wider chunks are not meshed.
inline constexpr int kMaxMeshedChunkSize = 255;

struct MeshSettings {
  bool greedy = true;            // UiControl::greedyMeshingEnabled
  bool vertexAO = true;          // enableVertexAO
  float aoStrength = 0.8f;
  int maxGreedyQuadSize = 8;
  float lightMaxDistance = 8.0f;
};

// A light that reaches the chunk: the centre of an emissive cell.
struct LightSourceData {
  Vector3 worldPos{0, 0, 0};
  float intensity = 1.0f;
  Color color = Color::white();
};

// Where the mesher reads cells outside the chunk: a neighbouring chunk's cells, or nullptr.
class ChunkCellSource {
 public:
  virtual ~ChunkCellSource() = default;
  virtual const ChunkCells* Chunk(const Vector3Int& chunkCoord) const = 0;
};

struct ChunkMeshInput {
  const ChunkCells* cells = nullptr;  // this chunk's
  Vector3Int chunkCoord{0, 0, 0};
  const ChunkCellSource* world = nullptr;  // nullptr: everything outside the chunk is empty
  const VoxelMaterialLibrary* library = nullptr;
  std::span<const LightSourceData> lights;
  MeshSettings settings;
};

// ---------------------------------------------------------------------------------------------
// Output: what the chunk hands to its mesh.

struct ChunkMeshBuffers {
  std::vector<engine::PackedVoxelVertex> vertices;  // chunk-local corners, four per quad
  // One list per library material (submesh i = material i) in each width; the lists of the
  // width use32BitIndices() names hold the triangles, the others stay empty.
  std::vector<std::vector<uint16_t>> triangles16;
  std::vector<std::vector<uint32_t>> triangles32;

  // Empties everything but keeps the capacity; makes one list per material in each width.
  void Clear(int materialCount);
  int quadCount() const { return static_cast<int>(vertices.size() / 4); }
  int triangleCount() const;
  bool use32BitIndices() const { return vertices.size() > kMaxVerticesFor16BitIndices; }
  // Material m's triangles, widened: for tests and tools, not the rebuild.
  std::vector<uint32_t> Triangles(int material) const;
};

// ---------------------------------------------------------------------------------------------
// The mesher

// The meshing rules written out cell by cell, corner by corner, with every neighbour looked up in
// the world: slow, and the reference the mesher is held to. Chunks too wide for bit rows use it.
void MeshByRules(const ChunkMeshInput& input, ChunkMeshBuffers& out);

// Faces from the occupancy rows, AO from the rows, merging on row masks. Scratch persists, so a
// rebuild allocates nothing once the buffers have grown.
class ChunkMesher {
 public:
  void Build(const ChunkMeshInput& input, ChunkMeshBuffers& out);

 private:
  // A quad found by merging (or one face), emitted once all are known.
  struct PendingQuad {
    int16_t x, y, z;
    uint8_t dir, w, h;
    int32_t material;
  };

  void PrepareTraits(const ChunkMeshInput& input);
  void GatherNeighbours(const ChunkMeshInput& input);
  bool ChunkSpecial(const ChunkCells* c) const;
  bool SpecialAround() const;
  const ChunkCells* Near(int dx, int dy, int dz) const { return near_[(dx + 1) * 9 + (dy + 1) * 3 + dz + 1]; }
  int32_t CellAt(int x, int y, int z) const;  // chunk-local, -1 .. size
  void FaceRowsFromOccupancy();
  void FixSpecialFaces();
  void ComputeAmbientOcclusion();
  uint64_t ExtendedRow(int axis, int i, int j) const;
  int AoCount(int cx, int cy, int cz) const;
  const uint64_t* CornerLine(int dir, int cn, int cv) const;
  void CornerEquality(int dir, int cn);
  void CollectQuads(const ChunkMeshInput& input);
  template <bool Lit>
  void MergeSlice(const ChunkMeshInput& input, int dir, int d, int q);
  void Emit(const ChunkMeshInput& input, ChunkMeshBuffers& out);
  template <bool Lit, class Index>
  void EmitDirection(const ChunkMeshInput& input, ChunkMeshBuffers& out, int dir, size_t first, size_t last);
  template <int Dir, bool Lit, class Index>
  void EmitQuads(const ChunkMeshInput& input, ChunkMeshBuffers& out, size_t first, size_t last);
  template <class Index>
  std::vector<Index*>& Cursors();
  const Color& CornerLight(const ChunkMeshInput& input, int cx, int cy, int cz);
  bool HasVoxelAt(const ChunkMeshInput& input, const Vector3Int& worldCell) const;

  const ChunkCells* cells_ = nullptr;
  std::array<const ChunkCells*, 27> near_{};  // the chunk and its 26 neighbours
  int chunkSize_ = 0;
  Vector3Int origin_{0, 0, 0};  // world cell of local (0, 0, 0)
  bool ao_ = true;
  int libSize_ = 0;
  std::vector<uint8_t> traits_;  // per library material: glass, road point
  bool special_ = false;         // glass, road points or unknown indices in or beside the chunk
  bool uniform_ = false;         // the chunk's voxels are all of one material
  std::array<float, 9> aoByCount_{};
  std::array<uint8_t, 9> aoClass_{};  // counts with equal AO share a class
  bool aoExact_ = true;               // every count its own AO value
  bool aoFlat_ = false;               // one AO value for every count
  // Per corner line along x (at y, z) and along y (at x, z): the AO counts as four bit planes,
  // summed from the cells' occupancy rows with one cell of the neighbours around.
  std::array<std::vector<uint64_t>, 2> aoPlanes_;
  std::vector<uint64_t> extRows_;
  std::array<uint64_t, 65> sameU_{}, sameV_{};  // the slice being merged: see CornerEquality
  std::vector<Color> cornerLight_;  // per corner, valid where cornerLightDone_ is set
  std::vector<uint8_t> cornerLightDone_;
  // The drawn faces of each direction, slice and row as bits along u (merging clears the bits it takes).
  std::vector<uint64_t> rowMasks_;
  std::vector<PendingQuad> quads_;
  std::vector<int> quadsPerMaterial_;
  std::vector<uint16_t*> cursors16_;  // per material: where its next triangle goes
  std::vector<uint32_t*> cursors32_;
};

}  // namespace voxel
