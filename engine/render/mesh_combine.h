// Mesh combining: pieces of meshes (one sub-mesh each, with a transform) into one mesh, either
// merged into one sub-mesh or kept one sub-mesh a piece. Indices are 32-bit throughout, so a
// combined mesh may pass 65,000 vertices.
//
//   std::vector<CombineInstance> parts = {{chunkMesh, 0, chunk.transform().localToWorldMatrix()}};
//   MeshPtr one = CombineMeshes(parts, /*mergeSubMeshes=*/true, /*useMatrices=*/true);
#pragma once

#include <memory>
#include <span>

#include "engine/core/math.h"
#include "engine/render/render.h"

namespace engine {

struct CombineInstance {
  std::shared_ptr<const Mesh> mesh;
  int subMeshIndex = 0;
  Matrix4x4 transform{1.0f};
};

// Only the vertices a piece's sub-mesh uses are copied. A stream (normals, colours, UVs) is kept
// when any piece has it; pieces without it get zero normals, white, (0, 0). A piece of packed
// voxel vertices gives its positions, normals and UVs (its AO and light are not float streams).
// With useMatrices the positions (and normals) are transformed. Pieces without a mesh or with a
// sub-mesh it lacks are skipped.
std::shared_ptr<Mesh> CombineMeshes(std::span<const CombineInstance> pieces, bool mergeSubMeshes, bool useMatrices);

// A sub-mesh of packed voxel vertices moved by whole cells.
struct PackedVoxelPiece {
  std::shared_ptr<const Mesh> mesh;
  int subMeshIndex = 0;
  Vector3Int offset{0, 0, 0};
};

// One packed voxel mesh with a sub-mesh per group, so what is merged keeps its face, AO and light
// data. None when a moved corner leaves the packed range (0..255 cells) or a piece is not packed.
std::shared_ptr<Mesh> CombinePackedVoxelMeshes(std::span<const std::vector<PackedVoxelPiece>> groups);

}  // namespace engine
