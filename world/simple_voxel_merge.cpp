// The whole-map merge of a played map: every chunk's sub-meshes into one static mesh with a
// sub-mesh per library material, drawn with the world's render materials, and one mesh collider
// built from the cells' collision faces. The chunks go; the world then holds no voxel, and its
// map is no longer saved (that would write an empty map).
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/physics/voxel_collider.h"
#include "engine/render/components.h"
#include "engine/render/mesh_combine.h"
#include "match/session/configuration.h"
#include "world/simple_voxel_system.h"

namespace {

// Two triangles a face of a solid cell beside a cell that is not, as the voxel colliders see them.
void AppendCollisionFaces(const engine::VoxelCellSource& cells, const SimpleVoxelChunk& chunk,
                          std::vector<engine::Vector3>& positions, std::vector<uint32_t>& indices) {
  const engine::VoxelChunkCells own = cells.ChunkCells(chunk.chunkCoord);
  if (!own.cells) return;
  const int n = chunk.chunkSize();
  const engine::Vector3Int origin = chunk.chunkCoord * n;
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y)
      for (int z = 0; z < n; ++z) {
        if (!own.Solid((x * n + y) * n + z)) continue;
        const engine::Vector3Int cell = origin + engine::Vector3Int(x, y, z);
        for (int axis = 0; axis < 3; ++axis)
          for (int side : {-1, 1}) {
            engine::Vector3Int step(0);
            step[axis] = side;
            if (cells.IsSolid(cell + step)) continue;
            engine::Vector3 base(cell);
            if (side > 0) base[axis] += 1;
            engine::Vector3 du(0), dv(0);
            du[(axis + 1) % 3] = 1;
            dv[(axis + 2) % 3] = 1;
            const uint32_t first = static_cast<uint32_t>(positions.size());
            positions.insert(positions.end(), {base, base + du, base + du + dv, base + dv});
            indices.insert(indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
          }
      }
}

std::string MaterialName(const engine::MaterialPtr& material) { return material ? material->name : std::string(); }

}  // namespace

void SimpleVoxelSystem::MergeAllChunksToSingleMesh() {
  const configuration* config = configuration::instance;
  if (!config || !config->isPlayer) return;
  if (!materialLibrary || materialLibrary->size() == 0) {
    engine::Log::Error("材质库为空，无法合并Chunk");
    return;
  }
  engine::Scene& scene = gameObject().scene();
  engine::GameObject& merged = scene.CreateObject("MergedVoxelMesh");
  merged.SetLayer(SimpleVoxelChunk::kChunkLayer);
  merged.isStatic = true;
  auto& filter = merged.AddComponent<engine::MeshFilter>();
  auto& renderer = merged.AddComponent<engine::MeshRenderer>();

  // Sub-mesh s of a chunk draws library entry s: its pieces go to that entry's list.
  const std::vector<engine::MaterialPtr> materials = GetAllMaterials();
  std::vector<std::vector<engine::CombineInstance>> pieces(materials.size());
  const std::vector<SimpleVoxelChunk*> chunks = GetAllChunks();
  int used = 0;
  for (SimpleVoxelChunk* chunk : chunks) {
    const std::shared_ptr<engine::Mesh>& mesh = chunk->meshFilter->sharedMesh;
    if (!mesh || mesh->vertexCount() == 0 || chunk->voxelMaterials.empty() || mesh->subMeshCount() == 0) continue;
    const int count = std::min({mesh->subMeshCount(), static_cast<int>(chunk->voxelMaterials.size()),
                                static_cast<int>(materials.size())});
    bool any = false;
    for (int s = 0; s < count; ++s) {
      if (!chunk->voxelMaterials[s] || mesh->indexCount(s) == 0) continue;
      pieces[s].push_back({mesh, s, chunk->transform().localToWorldMatrix()});
      any = true;
    }
    used += any ? 1 : 0;
  }
  engine::Log::Info(engine::Format("处理了 {0}/{1} 个Chunk", used, static_cast<int>(chunks.size())));

  std::vector<size_t> usedIndices;
  std::vector<std::vector<engine::PackedVoxelPiece>> packedGroups;
  std::vector<engine::MaterialPtr> drawnWith;
  std::string names;
  engine::Vector3Int origin(std::numeric_limits<int>::max());
  for (const auto& list : pieces)
    for (const engine::CombineInstance& piece : list)
      for (int a = 0; a < 3; ++a) origin[a] = std::min(origin[a], static_cast<int>(std::floor(piece.transform[3][a])));
  for (size_t index = 0; index < pieces.size(); ++index) {
    if (pieces[index].empty()) continue;
    const std::string name = MaterialName(materials[index]);
    engine::Log::Info(engine::Format("材质索引 {0} ({1}) 有 {2} 个CombineInstance", static_cast<int>(index), name,
                                     static_cast<int>(pieces[index].size())));
    usedIndices.push_back(index);
    std::vector<engine::PackedVoxelPiece>& group = packedGroups.emplace_back();
    for (const engine::CombineInstance& piece : pieces[index])
      group.push_back({piece.mesh, piece.subMeshIndex,
                       engine::Vector3Int(engine::Vector3(piece.transform[3])) - origin});
    drawnWith.push_back(materials[index]);
    names += (names.empty() ? "" : ", ") + name;
  }
  if (usedIndices.empty()) {
    engine::Log::Warning("没有找到有效的材质进行合并");
    scene.DestroyImmediate(merged);
    return;
  }
  // Packed as the chunks are, so the voxel shader keeps faces, AO and light, when the map fits the
  // packed range from its lowest corner; else float streams placed in the world.
  std::shared_ptr<engine::Mesh> mesh = engine::CombinePackedVoxelMeshes(packedGroups);
  if (mesh) {
    merged.transform().SetPosition(engine::Vector3(origin));
  } else {
    std::vector<engine::CombineInstance> perMaterial;
    for (size_t index : usedIndices)
      perMaterial.push_back({engine::CombineMeshes(pieces[index], /*mergeSubMeshes=*/true, /*useMatrices=*/true), 0});
    mesh = engine::CombineMeshes(perMaterial, /*mergeSubMeshes=*/false, /*useMatrices=*/false);
  }
  mesh->name = "MergedVoxelMesh";
  filter.sharedMesh = mesh;
  renderer.SetSharedMaterials(drawnWith);

  std::vector<engine::Vector3> positions;
  std::vector<uint32_t> indices;
  for (const SimpleVoxelChunk* chunk : chunks) AppendCollisionFaces(collisionCells_, *chunk, positions, indices);
  if (engine::Status s = merged.AddComponent<engine::MeshCollider>().SetMesh(std::move(positions), std::move(indices)); !s)
    engine::Log::Error("合并网格碰撞体创建失败: " + s.error);

  // The chunks go at once: their meshes with them, and the registry is emptied so that neither
  // rays nor queries find a cell.
  std::vector<engine::Ref<engine::GameObject>> objects;
  for (SimpleVoxelChunk* chunk : chunks) {
    chunk->meshFilter->sharedMesh->Clear();
    objects.emplace_back(chunk->gameObject());
  }
  chunks_.clear();
  chunkOrder_.clear();
  InvalidateAim();
  for (const engine::Ref<engine::GameObject>& go : objects)
    if (engine::GameObject* object = go.get(); object && !object->destroyRequested()) scene.DestroyImmediate(*object);
  cachedMaterials.clear();
  areMaterialsCached = false;
  isMerged_ = true;
  engine::Log::Info(engine::Format("成功合并 {0} 种材质的Chunk为单个Mesh，材质顺序: {1}",
                                   static_cast<int>(drawnWith.size()), names));
}
