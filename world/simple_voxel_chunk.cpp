/*
 * Holds one cube of cells and turns it into a mesh, a list of nearby lights, collider notices and
 * placed objects. Cell writes change the table at once, and AddVoxel and RemoveVoxel also adjust
 * the object on the cell, but the mesh follows only when RebuildMesh runs. Awake has to come
 * before Initialise, which uses the collider that Awake finds or adds. The size stored by
 * Initialise bounds the range checks and scans, so until then no position is in range. Placed
 * objects are keyed by cell index, which is how later writes and rebuilds find them.
 */
#include "world/simple_voxel_chunk.h"

#include <algorithm>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/prefab.h"
#include "mapeditor/simple_voxel_ui.h"
#include "world/chunk_nav_source.h"
#include "world/simple_voxel_system.h"

namespace {

using voxel::CellText;

}  // namespace

void SimpleVoxelChunk::Awake() {
  gameObject().SetLayer(kChunkLayer);
  engine::GameObject& go = gameObject();
  meshFilter = go.GetComponent<engine::MeshFilter>();
  if (!meshFilter) meshFilter = &go.AddComponent<engine::MeshFilter>();
  // ShowMesh, ClearMesh and mesh() dereference the shared mesh without a null test, so one has to
  // exist from here on.
  if (!meshFilter->sharedMesh) meshFilter->sharedMesh = std::make_shared<engine::Mesh>();
  meshRenderer = go.GetComponent<engine::MeshRenderer>();
  if (!meshRenderer) meshRenderer = &go.AddComponent<engine::MeshRenderer>();
  voxelCollider = go.GetComponent<engine::VoxelCollider>();
  if (!voxelCollider) voxelCollider = &go.AddComponent<engine::VoxelCollider>();
  // The back pointer is set only on a source added here; one already on the object keeps the chunk
  // it has.
  if (!go.GetComponent<ChunkNavSource>()) go.AddComponent<ChunkNavSource>().chunk = this;
}

// The instances are children of the chunk: they go with it.
void SimpleVoxelChunk::OnDestroy() { prefabInstances_.clear(); }

void SimpleVoxelChunk::Initialise(SimpleVoxelSystem& world, const engine::Vector3Int& coord, int size) {
  systemInstance = &world;
  chunkCoord = coord;
  chunkSize_ = size;
  cells_.Reset(size);
  // The collider gets the world's collision cells and this chunk's coordinate, not cells_ itself.
  voxelCollider->SetCells(&world.collisionCells(), coord);
}

// Works on local positions: with a size of 16, 0 to 15 pass on each axis while -1 and 16 fail.
bool SimpleVoxelChunk::InRange(const engine::Vector3Int& p) const {
  return p.x >= 0 && p.y >= 0 && p.z >= 0 && p.x < chunkSize_ && p.y < chunkSize_ && p.z < chunkSize_;
}

// A negative material is refused rather than taken as a clear, so emptying a cell goes through
// RemoveVoxel.
void SimpleVoxelChunk::SetVoxelRaw(const engine::Vector3Int& localPos, int materialIndex) {
  if (!InRange(localPos) || materialIndex < 0) return;
  cells_.Set(localPos.x, localPos.y, localPos.z, materialIndex);
}

void SimpleVoxelChunk::AddVoxel(const engine::Vector3Int& localPos, int materialIndex, bool /*editMode*/) {
  // Repeats the test in SetVoxelRaw because a refused write must also stop the instance code
  // below, which would otherwise key an object by an index outside the chunk.
  if (!InRange(localPos) || materialIndex < 0) return;
  SetVoxelRaw(localPos, materialIndex);
  const VoxelMaterialLibrary* library = systemInstance ? systemInstance->materialLibrary.get() : nullptr;
  const VoxelMaterialInfo* info = library ? library->Find(materialIndex) : nullptr;
  // An instance already on the cell stays, so a repeated add does not stack a second object; the
  // next RebuildMesh destroys and remakes it from the cell's material.
  if (info && info->customPrefab && !prefabInstances_.count(Index(localPos)))
    PlacePrefabInstance(localPos, *info, /*templateRotation=*/true);
}

void SimpleVoxelChunk::RemoveVoxel(const engine::Vector3Int& localPos, bool /*editMode*/) {
  if (!InRange(localPos)) return;
  cells_.Set(localPos.x, localPos.y, localPos.z, -1);
  auto it = prefabInstances_.find(Index(localPos));
  if (it == prefabInstances_.end()) return;
  // The reference may be empty by now. The entry is erased either way, or the count test in
  // AddVoxel would keep a new object off this cell.
  if (auto* go = it->second.get()) engine::Destroy(*go);
  prefabInstances_.erase(it);
}

VoxelData SimpleVoxelChunk::GetVoxelData(const engine::Vector3Int& localPos) const {
  if (!InRange(localPos)) return VoxelData();
  return VoxelData(cells_.Get(localPos.x, localPos.y, localPos.z));
}

std::vector<std::pair<engine::Vector3Int, int>> SimpleVoxelChunk::GetAllVoxels() const {
  std::vector<std::pair<engine::Vector3Int, int>> out;
  // The occupied count is the expected length, which spares the vector from regrowing during the
  // walk.
  out.reserve(cells_.voxelCount());
  for (int x = 0; x < chunkSize_; ++x)
    for (int y = 0; y < chunkSize_; ++y)
      for (int z = 0; z < chunkSize_; ++z)
        if (const int m = cells_.Get(x, y, z); m >= 0) out.emplace_back(engine::Vector3Int(x, y, z), m);
  return out;
}

void SimpleVoxelChunk::SetVoxelVisible(const engine::Vector3Int& localPos, bool visible) {
  engine::Log::Info(engine::Format("SetVoxelVisible {0} {1} => {2}", CellText(chunkCoord), CellText(localPos), visible));
}

// ---------------------------------------------------------------------------------------------
// Rebuild

// Emissive cells near enough to light this chunk, with their centres, intensities and colours.
void SimpleVoxelChunk::CollectLights(std::vector<voxel::LightSourceData>& out) const {
  out.clear();
  const SimpleVoxelSystem* world = systemInstance;
  if (!world || world->lightSourcePositions.empty() || !world->materialLibrary) return;
  const float half = static_cast<float>(chunkSize_) * 0.5f;
  // Chunk (1, 0, 0) of size 16 starts at (16, 0, 0) and has its centre at (24, 8, 8).
  const engine::Vector3 centre = engine::Vector3(chunkCoord * chunkSize_) + engine::Vector3(half);
  // 0.866 is about half the square root of 3, so the second term is the distance from the chunk's
  // centre to a corner. With a light reach of 10 and a size of 16 the cutoff is about 23.86, which
  // keeps lights that reach only a corner cell.
  const float cutoff = world->lightMaxDistance + static_cast<float>(chunkSize_) * 0.866f;
  for (const engine::Vector3Int& pos : world->lightSourcePositions) {
    const engine::Vector3 cell = engine::Vector3(pos) + engine::Vector3(0.5f);
    if (!(engine::Vec3::Distance(cell, centre) < cutoff)) continue;
    // The light set stores positions only, so the material is read from the cell, and a position
    // that no longer holds an emissive material is skipped.
    const VoxelData data = world->GetVoxelData(pos);
    const VoxelMaterialInfo* info = world->materialLibrary->Find(data.materialIndex);
    if (!info || !info->isEmissive) continue;
    out.push_back({cell, info->emissionIntensity * world->lightIntensityMultiplier, info->emissionColor});
  }
}

void SimpleVoxelChunk::RebuildMesh(bool /*editMode*/) {
  ++rebuildCount_;
  // Comes before the early return for an empty chunk, since the collider must also hear that the
  // last cell has gone.
  voxelCollider->CellsChanged();
  // Old objects go first; the placing loop at the end overwrites map entries without destroying
  // what they refer to.
  DestroyPrefabInstances();
  CollectLights(lights_);
  if (cells_.voxelCount() == 0 || !systemInstance) {
    ClearMesh();
    return;
  }
  ShowMesh(systemInstance->MeshChunk(*this, lights_));

  const VoxelMaterialLibrary* library = systemInstance->materialLibrary.get();
  if (!library) return;
  // The material counts tell whether any cell places an object, without a walk over the cells.
  bool placesObjects = cells_.uncountedCells() > 0;
  // Uncounted cells skip this loop and force the full walk, because the counts cannot say what
  // those cells hold. If material 5 places an object but its count is 0, it does not trigger the
  // walk.
  for (int m = 0; m < cells_.materialsSeen() && !placesObjects; ++m) {
    const VoxelMaterialInfo* info = cells_.CountOf(m) > 0 ? library->Find(m) : nullptr;
    placesObjects = info && info->customPrefab;
  }
  if (!placesObjects) return;
  for (int x = 0; x < chunkSize_; ++x)
    for (int y = 0; y < chunkSize_; ++y)
      for (int z = 0; z < chunkSize_; ++z) {
        const VoxelMaterialInfo* info = library->Find(cells_.Get(x, y, z));
        if (info && info->customPrefab) PlacePrefabInstance({x, y, z}, *info, /*templateRotation=*/false);
      }
}

const engine::Mesh& SimpleVoxelChunk::mesh() const { return *meshFilter->sharedMesh; }

// Hands the mesh data to the renderer (one sub-mesh per library material; the Mesh picks 32-bit
// indices above 65,000 vertices) by swapping buffers: the mesher gets the previous mesh's storage
// back to fill next time.
void SimpleVoxelChunk::ShowMesh(voxel::ChunkMeshBuffers& data) {
  engine::Mesh& mesh = *meshFilter->sharedMesh;
  if (mesh.name != gameObject().name()) mesh.name = gameObject().name();
  mesh.SwapPackedVoxelVertices(data.vertices, data.triangles16, data.triangles32);
  mesh.RecalculateBounds();
  // Set only when the lists differ. ClearMesh empties the renderer's list, so the first filled
  // rebuild after an empty one puts the materials back.
  if (meshRenderer->sharedMaterials() != voxelMaterials) meshRenderer->SetSharedMaterials(voxelMaterials);
}

void SimpleVoxelChunk::ClearMesh() {
  meshFilter->sharedMesh->Clear();
  meshRenderer->SetSharedMaterials({});
}

// ---------------------------------------------------------------------------------------------
// customPrefab instances

void SimpleVoxelChunk::PlacePrefabInstance(const engine::Vector3Int& p, const VoxelMaterialInfo& info,
                                           bool templateRotation) {
  const engine::Vector3 offset = info.customPrefabPosition;
  // The object is centred on the cell in x and z but stands on its floor in y: cell (2, 3, 4) of
  // chunk (1, 0, 0) with size 16 and no offset gives (18.5, 3, 4.5).
  const engine::Vector3 at = engine::Vector3(chunkCoord * chunkSize_) +
                             engine::Vector3(p.x + 0.5f + offset.x, p.y + offset.y, p.z + 0.5f + offset.z);
  engine::GameObject& instance = info.customPrefab(gameObject().scene(), &transform());
  // An object placed by AddVoxel keeps the local rotation it was created with, on top of the
  // chunk's; one placed by a rebuild gets the chunk's rotation alone.
  const engine::Quaternion rotation = templateRotation ? instance.transform().localRotation() : engine::Quat::identity;
  instance.transform().SetPosition(at);
  instance.transform().SetRotation(transform().rotation() * rotation);
  prefabInstances_[Index(p)] = instance;
  // Without a UI instance this is false, so the new object starts with its colliders disabled and
  // its bodies kinematic.
  const bool createMode = SimpleVoxelUI::Instance && SimpleVoxelUI::Instance->isCreateMode;
  const auto colliders = instance.GetComponentsInChildren<engine::Collider>(true);
  engine::Log::Info(engine::Format("创建customPrefab方块，位置: {0}, 创造模式: {1}, 碰撞体数量: {2}", CellText(p),
                                   createMode, static_cast<int>(colliders.size())));
  ApplyPrefabColliderState(instance, createMode, /*logEach=*/true);
}

void SimpleVoxelChunk::DestroyPrefabInstances() {
  // Empty references and objects whose destruction is already requested are passed over, so
  // nothing is destroyed twice.
  for (auto& [index, ref] : prefabInstances_)
    if (auto* go = ref.get(); go && !go->destroyRequested()) gameObject().scene().DestroyImmediate(*go);
  prefabInstances_.clear();
}

// Colliders follow the editor's create mode; bodies are simulated exactly while it is on.
void SimpleVoxelChunk::ApplyPrefabColliderState(engine::GameObject& instance, bool enabled, bool logEach) {
  for (engine::Collider* collider : instance.GetComponentsInChildren<engine::Collider>(true)) {
    collider->SetEnabled(enabled);
    if (logEach)
      engine::Log::Info(engine::Format("设置碰撞体 {0} enabled = {1}", collider->gameObject().name(), enabled));
  }
  for (engine::Rigidbody* body : instance.GetComponentsInChildren<engine::Rigidbody>(true)) {
    body->SetIsKinematic(!enabled);
    if (logEach) engine::Log::Info(engine::Format("设置Rigidbody isKinematic = {0}", !enabled));
  }
}

void SimpleVoxelChunk::SetCustomPrefabCollidersEnabled(bool enabled) {
  int count = 0;
  for (auto& [index, ref] : prefabInstances_)
    if (auto* go = ref.get()) {
      // Per-collider messages are left to fresh placements; a switch over all instances writes the
      // one summary line below.
      ApplyPrefabColliderState(*go, enabled, /*logEach=*/false);
      count += static_cast<int>(go->GetComponentsInChildren<engine::Collider>(true).size());
    }
  engine::Log::Info(engine::Format("CustomPrefab碰撞体已{0}，影响对象数: {1}", enabled ? "开启" : "关闭", count));
}

void SimpleVoxelChunk::UpdateCustomPrefabCollidersState() {
  SetCustomPrefabCollidersEnabled(SimpleVoxelUI::Instance && SimpleVoxelUI::Instance->isCreateMode);
}
