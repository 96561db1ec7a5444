#include "engine/render/mesh_combine.h"

#include <cstdint>
#include <vector>

namespace engine {

std::shared_ptr<Mesh> CombineMeshes(std::span<const CombineInstance> pieces, bool mergeSubMeshes, bool useMatrices) {
  bool withNormals = false, withColors = false, withUV = false;
  for (const CombineInstance& p : pieces)
    if (p.mesh) {
      withNormals |= !p.mesh->normals().empty();
      withColors |= !p.mesh->colors().empty();
      withUV |= !p.mesh->uv().empty();
    }
  std::vector<Vector3> vertices, normals;
  std::vector<Color> colors;
  std::vector<Vector2> uv;
  std::vector<std::vector<uint32_t>> subMeshes;
  std::vector<int64_t> remap;  // piece vertex -> combined vertex, -1 while unused
  for (const CombineInstance& p : pieces) {
    if (!p.mesh || p.subMeshIndex < 0 || p.subMeshIndex >= p.mesh->subMeshCount()) continue;
    const Mesh& m = *p.mesh;
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(p.transform)));
    if (subMeshes.empty() || !mergeSubMeshes) subMeshes.emplace_back();
    std::vector<uint32_t>& out = subMeshes.back();
    remap.assign(m.vertices().size(), -1);
    for (uint32_t i : m.GetTriangles(p.subMeshIndex)) {
      if (remap[i] < 0) {
        remap[i] = static_cast<int64_t>(vertices.size());
        const Vector3& v = m.vertices()[i];
        vertices.push_back(useMatrices ? Vector3(p.transform * glm::vec4(v, 1.0f)) : v);
        if (withNormals) {
          Vector3 n = m.normals().empty() ? Vector3(0) : m.normals()[i];
          if (useMatrices && n != Vector3(0)) n = glm::normalize(normalMatrix * n);
          normals.push_back(n);
        }
        if (withColors) colors.push_back(m.colors().empty() ? Color::white() : m.colors()[i]);
        if (withUV) uv.push_back(m.uv().empty() ? Vector2(0) : m.uv()[i]);
      }
      out.push_back(static_cast<uint32_t>(remap[i]));
    }
  }
  auto combined = std::make_shared<Mesh>();
  combined->SwapStreams(vertices, normals, colors, uv, subMeshes);
  combined->RecalculateBounds();
  return combined;
}

}  // namespace engine
