// One chunk of the voxel world: a scene object on layer 12 holding chunkSize^3 cells, the mesh
// built from them (packed voxel vertices, one sub-mesh per library material), its collider (a voxel collider reading the
// cells, so a rebuild builds nothing for it), and the instances of materials that place an object
// on their cell ("customPrefab").
//
// Cells are a dense array of material indices (-1 empty) with occupancy bit rows kept up to date by
// every write, so the mesher reads neighbours as array reads and faces as row operations;
// GetAllVoxels walks it in x, y, z order.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "engine/core/object.h"
#include "engine/physics/physics.h"
#include "engine/physics/voxel_collider.h"
#include "engine/render/components.h"
#include "world/chunk_cells.h"
#include "world/chunk_mesher.h"
#include "world/voxel_types.h"

class SimpleVoxelSystem;

class SimpleVoxelChunk : public engine::Component {
 public:
  static constexpr int kChunkLayer = 12;

  engine::Vector3Int chunkCoord{0, 0, 0};
  std::vector<engine::MaterialPtr> voxelMaterials;  // submesh i draws with library material i
  engine::MeshFilter* meshFilter = nullptr;
  engine::MeshRenderer* meshRenderer = nullptr;
  engine::VoxelCollider* voxelCollider = nullptr;
  SimpleVoxelSystem* systemInstance = nullptr;  // the world that made the chunk

  void Awake() override;
  void OnDestroy() override;

  // Sizes the cell array; the world calls it once, right after adding the component.
  void Initialise(SimpleVoxelSystem& world, const engine::Vector3Int& coord, int chunkSize);

  // Stores the material (negative indices are no voxel and are refused); places the cell's
  // customPrefab instance when its material has one. Does not rebuild.
  void AddVoxel(const engine::Vector3Int& localPos, int materialIndex, bool editMode = false);
  // Removes the cell and its customPrefab instance. Does not rebuild.
  void RemoveVoxel(const engine::Vector3Int& localPos, bool editMode = false);
  // Writes the cell table directly (map loading, ground): no instance, no rebuild.
  void SetVoxelRaw(const engine::Vector3Int& localPos, int materialIndex);

  VoxelData GetVoxelData(const engine::Vector3Int& localPos) const;
  bool HasVoxel(const engine::Vector3Int& localPos) const { return GetVoxelData(localPos).materialIndex >= 0; }
  std::vector<std::pair<engine::Vector3Int, int>> GetAllVoxels() const;
  int voxelCount() const { return cells_.voxelCount(); }
  int chunkSize() const { return chunkSize_; }
  const voxel::ChunkCells& cells() const { return cells_; }

  void SetVoxelVisible(const engine::Vector3Int& localPos, bool visible);
  void SetMaterials(std::vector<engine::MaterialPtr> materials) { voxelMaterials = std::move(materials); }

  // Rebuilds mesh and customPrefab instances from the cells and tells the collider they changed
  // (editMode has no effect).
  void RebuildMesh(bool editMode = false);
  // The chunk's mesh (made with the chunk, empty until the first rebuild).
  const engine::Mesh& mesh() const;
  int rebuildCount() const { return rebuildCount_; }

  void SetCustomPrefabCollidersEnabled(bool enabled);
  void UpdateCustomPrefabCollidersState();
  int prefabInstanceCount() const { return static_cast<int>(prefabInstances_.size()); }

 private:
  int Index(const engine::Vector3Int& p) const { return cells_.Index(p.x, p.y, p.z); }
  bool InRange(const engine::Vector3Int& p) const;
  void CollectLights(std::vector<voxel::LightSourceData>& out) const;
  void ShowMesh(voxel::ChunkMeshBuffers& data);
  void ClearMesh();
  void PlacePrefabInstance(const engine::Vector3Int& localPos, const VoxelMaterialInfo& info, bool templateRotation);
  void DestroyPrefabInstances();
  void ApplyPrefabColliderState(engine::GameObject& instance, bool createMode, bool logEach);

  voxel::ChunkCells cells_;
  int chunkSize_ = 0;
  int rebuildCount_ = 0;
  std::vector<voxel::LightSourceData> lights_;
  std::map<int, engine::Ref<engine::GameObject>> prefabInstances_;  // by cell index
};
