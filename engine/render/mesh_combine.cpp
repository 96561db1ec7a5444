/*
 * Joins sub-meshes of several meshes into one mesh, copying just the vertices their triangles use.
 * Both functions walk a piece's indices and use a remap table to give each vertex a new number
 * when it is first met. One writes float streams and can apply a transform; the other keeps the
 * packed voxel format and moves it by whole cells.
 */
#include "engine/render/mesh_combine.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace engine {

std::shared_ptr<Mesh> CombineMeshes(std::span<const CombineInstance> pieces, bool mergeSubMeshes, bool useMatrices) {
  // The streams are settled before any copying, because each kept stream needs one entry for every
  // vertex, including those of pieces copied before the first one that has it.
  bool withNormals = false, withColors = false, withUV = false;
  for (const CombineInstance& p : pieces)
    if (p.mesh) {
      const bool packed = p.mesh->hasPackedVoxelVertices();
      withNormals |= packed || !p.mesh->normals().empty();
      withColors |= !p.mesh->colors().empty();
      withUV |= packed || !p.mesh->uv().empty();
    }
  std::vector<Vector3> vertices, normals;
  std::vector<Color> colors;
  std::vector<Vector2> uv;
  std::vector<std::vector<uint32_t>> subMeshes;
  std::vector<int64_t> remap;  // piece vertex -> combined vertex, -1 while unused
  for (const CombineInstance& p : pieces) {
    if (!p.mesh || p.subMeshIndex < 0 || p.subMeshIndex >= p.mesh->subMeshCount()) continue;
    const Mesh& m = *p.mesh;
    // The inverse transpose keeps normals at right angles to their surface under uneven scaling.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(p.transform)));
    // Without merging, each piece that is not skipped opens its own sub-mesh; a skipped one leaves
    // no empty slot, so later numbers move down.
    if (subMeshes.empty() || !mergeSubMeshes) subMeshes.emplace_back();
    std::vector<uint32_t>& out = subMeshes.back();
    const bool packed = m.hasPackedVoxelVertices();
    // Reset for each piece, as the same source vertex may land elsewhere under another transform.
    remap.assign(static_cast<size_t>(m.vertexCount()), -1);
    for (uint32_t i : m.GetTriangles(p.subMeshIndex)) {
      if (remap[i] < 0) {
        remap[i] = static_cast<int64_t>(vertices.size());
        const VoxelVertex unpacked = packed ? Unpack(m.packedVoxelVertices()[i]) : VoxelVertex{};
        const Vector3 v = packed ? unpacked.position : m.vertices()[i];
        vertices.push_back(useMatrices ? Vector3(p.transform * glm::vec4(v, 1.0f)) : v);
        if (withNormals) {
          Vector3 n = packed ? unpacked.normal : m.normals().empty() ? Vector3(0) : m.normals()[i];
          // A zero normal stands for a missing one and is left alone, since normalising it would
          // give NaN.
          if (useMatrices && n != Vector3(0)) n = glm::normalize(normalMatrix * n);
          normals.push_back(n);
        }
        if (withColors) colors.push_back(packed || m.colors().empty() ? Color::white() : m.colors()[i]);
        if (withUV) uv.push_back(packed ? unpacked.uv : m.uv().empty() ? Vector2(0) : m.uv()[i]);
      }
      out.push_back(static_cast<uint32_t>(remap[i]));
    }
  }
  auto combined = std::make_shared<Mesh>();
  combined->SwapStreams(vertices, normals, colors, uv, subMeshes);
  combined->RecalculateBounds();
  return combined;
}

std::shared_ptr<Mesh> CombinePackedVoxelMeshes(std::span<const std::vector<PackedVoxelPiece>> groups) {
  std::vector<PackedVoxelVertex> vertices;
  std::vector<std::vector<uint32_t>> lists;
  std::vector<int64_t> remap;
  for (const std::vector<PackedVoxelPiece>& group : groups) {
    // Added before the pieces are looked at, so an empty group still gets its sub-mesh and
    // sub-mesh numbers match group numbers.
    std::vector<uint32_t>& out = lists.emplace_back();
    for (const PackedVoxelPiece& p : group) {
      if (!p.mesh || !p.mesh->hasPackedVoxelVertices()) return nullptr;
      if (p.subMeshIndex < 0 || p.subMeshIndex >= p.mesh->subMeshCount()) continue;
      const std::vector<PackedVoxelVertex>& source = p.mesh->packedVoxelVertices();
      remap.assign(source.size(), -1);
      for (uint32_t i : p.mesh->GetTriangles(p.subMeshIndex)) {
        if (remap[i] < 0) {
          PackedVoxelVertex v = source[i];
          // Added as int so that leaving the byte range shows: 250 + 10 gives 260 and is refused,
          // where a byte would wrap to 4.
          const int x = v.x + p.offset.x, y = v.y + p.offset.y, z = v.z + p.offset.z;
          if (std::min({x, y, z}) < 0 || std::max({x, y, z}) > 255) return nullptr;
          v.x = static_cast<uint8_t>(x);
          v.y = static_cast<uint8_t>(y);
          v.z = static_cast<uint8_t>(z);
          remap[i] = static_cast<int64_t>(vertices.size());
          vertices.push_back(v);
        }
        out.push_back(static_cast<uint32_t>(remap[i]));
      }
    }
  }
  // The index width the mesh keeps for this many vertices.
  std::vector<std::vector<uint16_t>> lists16;
  // Only one of the two index lists is handed over filled.
  if (static_cast<int>(vertices.size()) <= Mesh::kMax16BitVertices) {
    for (const std::vector<uint32_t>& l : lists) lists16.emplace_back(l.begin(), l.end());
    lists.clear();
  }
  auto combined = std::make_shared<Mesh>();
  combined->SwapPackedVoxelVertices(vertices, lists16, lists);
  combined->RecalculateBounds();
  return combined;
}

}  // namespace engine
