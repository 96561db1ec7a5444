// Turns one chunk's voxels into quads: the exposure test, greedy merging (or one quad per face),
// and the vertex colours (ambient occlusion in channel 0, emissive light in channels 1-3, never
// clamped). Pure CPU work with no scene objects, so it is tested and benchmarked on its own.
//
//   ChunkMesher mesher;                       // keeps its scratch between rebuilds
//   ChunkMeshBuffers out;                     // vertices, UVs, colours, one triangle list per material
//   mesher.Build(input, out);
//
// Sections: settings and inputs, output buffers, the mesher.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/math.h"
#include "world/voxel_types.h"

namespace voxel {

using engine::Color;
using engine::Vector2;
using engine::Vector3;
using engine::Vector3Int;

// ---------------------------------------------------------------------------------------------
// Settings and inputs

inline constexpr int kMaxVerticesFor16BitIndices = 65000;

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

// Where the mesher reads cells outside the chunk: the dense cell array of a neighbouring chunk
// (chunkSize^3 material indices, -1 empty, index (x * size + y) * size + z), or nullptr.
class ChunkCellSource {
 public:
  virtual ~ChunkCellSource() = default;
  virtual const int32_t* ChunkCells(const Vector3Int& chunkCoord) const = 0;
};

struct ChunkMeshInput {
  const int32_t* cells = nullptr;  // this chunk's dense array
  int chunkSize = 16;
  Vector3Int chunkCoord{0, 0, 0};
  const ChunkCellSource* world = nullptr;  // nullptr: everything outside the chunk is empty
  const VoxelMaterialLibrary* library = nullptr;
  std::span<const LightSourceData> lights;
  MeshSettings settings;
};

// ---------------------------------------------------------------------------------------------
// Output: what the chunk hands to its mesh and collider.

struct ChunkMeshBuffers {
  std::vector<Vector3> vertices;  // chunk-local
  std::vector<Vector3> normals;   // the face's axis (what recalculating the normals gives)
  std::vector<Vector2> uvs;       // in cells, so textures repeat
  std::vector<Color> colors;      // (AO, light r, light g, light b)
  std::vector<std::vector<int>> triangles;  // one list per library material (submesh i = material i)
  // The collider's surface: the outside of the solid cells, merged across materials.
  std::vector<Vector3> colliderVertices;
  std::vector<uint32_t> colliderIndices;

  // Empties everything but keeps the capacity; makes one list per material.
  void Clear(int materialCount);
  int quadCount() const { return static_cast<int>(vertices.size() / 4); }
  int triangleCount() const;
  bool use32BitIndices() const { return vertices.size() > kMaxVerticesFor16BitIndices; }
};

// ---------------------------------------------------------------------------------------------
// The mesher

class ChunkMesher {
 public:
  void Build(const ChunkMeshInput& input, ChunkMeshBuffers& out);

 private:
  // A quad found by the greedy or per-face pass, emitted once all are known.
  struct PendingQuad {
    int16_t x, y, z;
    uint8_t dir, w, h;
    int32_t material;
  };

  void PrepareTraits(const ChunkMeshInput& input);
  void PrepareWindow(const ChunkMeshInput& input);
  void ComputeExposureGeneral(const ChunkMeshInput& input);
  void RowMasksFromOccupancy(const ChunkMeshInput& input, const std::vector<uint8_t>& occupied);
  void BuildCollider(const ChunkMeshInput& input, ChunkMeshBuffers& out);
  void EmitColliderQuads(ChunkMeshBuffers& out) const;
  void RowMasksFromExposure(const ChunkMeshInput& input);
  void ComputeAmbientOcclusion(const ChunkMeshInput& input);
  void CollectFromRowMasks(const ChunkMeshInput& input);
  void MergeSlice(const ChunkMeshInput& input, int dir, int d, int q);
  void CollectWide(const ChunkMeshInput& input);
  void Emit(const ChunkMeshInput& input, ChunkMeshBuffers& out);
  template <bool Lit>
  void EmitDirection(const ChunkMeshInput& input, ChunkMeshBuffers& out, int dir, size_t first, size_t last);
  template <int Dir, bool Lit>
  void EmitQuads(const ChunkMeshInput& input, ChunkMeshBuffers& out, size_t first, size_t last);
  Color LitCorner(const ChunkMeshInput& input, const Vector3Int& localCorner, size_t index, float ao);
  Color LightAt(const ChunkMeshInput& input, const Vector3& worldCorner);
  bool LineOfSightClear(const ChunkMeshInput& input, const Vector3& start, const Vector3& end) const;
  bool HasVoxelAt(const ChunkMeshInput& input, const Vector3Int& worldCell) const;
  int WindowIndex(int x, int y, int z) const {
    return ((x - windowLo_.x) * windowSize_.y + (y - windowLo_.y)) * windowSize_.z + (z - windowLo_.z);
  }

  // Material indices of the chunk, one cell around it and the room to the lights, so neighbour,
  // AO and sight-line lookups are array reads.
  std::vector<int32_t> window_;
  std::vector<uint8_t> occupied_;  // window_ >= 0
  std::vector<uint8_t> solid_;     // drawn cells only, for the collider
  bool special_ = false;           // the window holds glass, road points or unknown indices
  bool uniform_ = false;           // the chunk's own voxels are all of one material
  Vector3Int windowLo_{-1, -1, -1};  // chunk-local cell of the window's first entry
  Vector3Int windowSize_{0, 0, 0};
  int chunkSize_ = 0;
  Vector3Int origin_{0, 0, 0};     // world cell of local (0, 0, 0)
  int libSize_ = 0;
  std::vector<uint8_t> traits_;    // per library material: glass, road point
  std::vector<uint8_t> exposed_;   // per cell: bit i = its face towards direction i is drawn
  std::vector<uint8_t> aoCount_;   // per corner: voxels among its eight cells
  std::vector<float> aoValue_;     // per corner: its AO
  std::vector<uint8_t> aoScratch_;
  std::array<float, 9> aoByCount_{};
  std::vector<Color> cornerLight_;  // per corner, valid where cornerLightDone_ is set
  std::vector<uint8_t> cornerLightDone_;
  // The drawn faces of each direction, slice and row as bits along u (merging clears the bits it
  // takes), and the occupancy bit rows they are made from.
  std::vector<uint64_t> rowMasks_;
  std::vector<uint64_t> occAlongX_, occAlongY_;
  std::vector<int32_t> faces_;  // chunks wider than 64: one slice's face materials
  std::vector<PendingQuad> quads_;
  std::vector<PendingQuad> colliderQuads_;
  std::vector<int> quadsPerMaterial_;
  std::vector<int*> triangleCursor_;
};

}  // namespace voxel
