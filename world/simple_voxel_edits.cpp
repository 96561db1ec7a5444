// The voxel world's edits and their undo history: single cells, batches and fills, each recorded
// as one entry, and Undo putting an entry's cells back with the same rebuilds as the edit.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "world/simple_voxel_system.h"

// A supplied realtimeClock replaces the steady clock, and with it the source of the undo timings.
double SimpleVoxelSystem::RealSeconds() const { return realtimeClock ? realtimeClock() : voxel::SteadySeconds(); }

void SimpleVoxelSystem::PlayClip(const engine::AudioClipPtr& clip) {
  if (auto* source = audioSource.get(); source && clip) source->PlayOneShot(clip);
}

// Keeps the road and light sets in step with one cell. The material decides which sets are
// touched, so a removal must pass the material the cell had before it was cleared. The result says
// whether that material is emissive, not whether a set changed, and callers use it to decide on a
// light-radius rebuild. An unknown material or a missing library changes nothing and returns
// false.
bool SimpleVoxelSystem::TrackCell(const engine::Vector3Int& pos, int materialIndex, bool add) {
  if (!materialLibrary || !materialLibrary->Find(materialIndex)) return false;
  if (materialLibrary->IsRoadPoint(materialIndex)) add ? (void)roadPointPositions.insert(pos) : (void)roadPointPositions.erase(pos);
  const bool emissive = materialLibrary->IsEmissive(materialIndex);
  if (emissive) add ? (void)lightSourcePositions.insert(pos) : (void)lightSourcePositions.erase(pos);
  return emissive;
}

// Works on the shared tempAffectedChunks_, which the caller must have cleared and filled for the
// current edit; leftovers from an earlier edit would be rebuilt again.
void SimpleVoxelSystem::RebuildCollected() {
  for (const engine::Vector3Int& c : tempAffectedChunks_) RebuildIfPresent(c);
}

void SimpleVoxelSystem::CreateVoxel(const engine::Vector3Int& pos, int materialIndex) {
  // Read before the write, because the undo entry needs the material that is about to be replaced.
  const VoxelData previous = GetVoxelData(pos);
  GetOrCreateChunk(GetChunkCoord(pos)).AddVoxel(GetLocalPos(pos), materialIndex, true);
  tempAffectedChunks_.clear();
  CollectAffectedChunks(pos, tempAffectedChunks_);
  RebuildCollected();
  // The member vectors are refilled with one element each, so a single-cell edit is recorded in
  // the same form as a batch.
  tempPositions.assign(1, pos);
  tempOriginalData.assign(1, previous);
  tempNewData.assign(1, VoxelData(materialIndex));
  RecordPlaceOperation(tempPositions, tempOriginalData, tempNewData);
  // Chunks read the light set while rebuilding, and a newly placed light joins it only here, after
  // the rebuild above. The radius rebuild is what brings its light into the surrounding meshes.
  if (TrackCell(pos, materialIndex, true)) RebuildChunksInLightRadius(pos, lightMaxDistance);
  PlayClip(buildVoxelClip);
}

void SimpleVoxelSystem::DestroyVoxel(const engine::Vector3Int& pos) {
  const VoxelData previous = GetVoxelData(pos);
  // Without a chunk there is nothing to remove or record, and only the sound plays.
  if (SimpleVoxelChunk* chunk = FindChunk(GetChunkCoord(pos))) {
    // The position leaves the light set before any chunk is rebuilt, or the new meshes would still
    // look it up as a source. The result is kept so that chunks farther off can be rebuilt too.
    const bool wasLight = previous.materialIndex >= 0 && TrackCell(pos, previous.materialIndex, false);
    chunk->RemoveVoxel(GetLocalPos(pos), true);
    tempAffectedChunks_.clear();
    CollectAffectedChunks(pos, tempAffectedChunks_);
    RebuildCollected();
    if (wasLight) RebuildChunksInLightRadius(pos, lightMaxDistance);
    tempPositions.assign(1, pos);
    tempOriginalData.assign(1, previous);
    RecordDestroyOperation(tempPositions, tempOriginalData);
  }
  PlayClip(destroyVoxelClip);
}

// Cells go straight into the tables (prop instances appear at the rebuild); emissive cells join
// the lights without a light-radius rebuild.
void SimpleVoxelSystem::FillCells(const std::vector<engine::Vector3Int>& positions, int materialIndex,
                                  UndoOperationType type) {
  // An empty list leaves no undo entry and plays no sound.
  if (positions.empty()) return;
  tempOriginalData.clear();
  tempNewData.clear();
  tempOriginalData.reserve(positions.size());
  tempNewData.reserve(positions.size());
  tempAffectedChunks_.clear();
  // Both data lists grow in step with positions: index i describes the same cell in all three, and
  // Undo relies on that.
  for (const engine::Vector3Int& p : positions) {
    tempOriginalData.push_back(GetVoxelData(p));
    tempNewData.emplace_back(materialIndex);
    GetOrCreateChunk(GetChunkCoord(p)).SetVoxelRaw(GetLocalPos(p), materialIndex);
    CollectAffectedChunks(p, tempAffectedChunks_);
  }
  RebuildCollected();
  for (const engine::Vector3Int& p : positions) TrackCell(p, materialIndex, true);
  // The two kinds differ only in the type stored with the entry; Undo restores them the same way.
  if (type == UndoOperationType::Fill) RecordFillOperation(positions, tempOriginalData, tempNewData);
  else RecordPlaceOperation(positions, tempOriginalData, tempNewData);
  PlayClip(buildVoxelClip);
}

void SimpleVoxelSystem::CreateVoxelsBatch(const std::vector<engine::Vector3Int>& positions, int materialIndex) {
  FillCells(positions, materialIndex, UndoOperationType::Place);
}

void SimpleVoxelSystem::CreateFillOperation(const std::vector<engine::Vector3Int>& positions, int materialIndex) {
  FillCells(positions, materialIndex, UndoOperationType::Fill);
}

void SimpleVoxelSystem::DestroyCells(const std::vector<engine::Vector3Int>& positions, bool skipEmpty) {
  if (positions.empty()) return;
  tempOriginalData.clear();
  tempOriginalData.reserve(positions.size());
  tempAffectedChunks_.clear();
  for (const engine::Vector3Int& p : positions) {
    const VoxelData previous = GetVoxelData(p);
    // Stored before the skip below, so the list stays aligned with positions. For an empty cell A
    // and a cell B of material 3, the originals are empty and 3; Undo then passes over A and
    // restores B.
    tempOriginalData.push_back(previous);
    SimpleVoxelChunk* chunk = FindChunk(GetChunkCoord(p));
    // With skipEmpty off, an empty cell in an existing chunk still goes through removal and marks
    // its chunks for a rebuild. A cell without a chunk is skipped in both modes.
    if (!chunk || (skipEmpty && previous.materialIndex < 0)) continue;
    TrackCell(p, previous.materialIndex, false);
    chunk->RemoveVoxel(GetLocalPos(p), true);
    CollectAffectedChunks(p, tempAffectedChunks_);
  }
  RebuildCollected();
  RecordDestroyOperation(positions, tempOriginalData);
  PlayClip(destroyVoxelClip);
}

void SimpleVoxelSystem::DestroyVoxelsBatch(const std::vector<engine::Vector3Int>& positions) {
  DestroyCells(positions, /*skipEmpty=*/true);
}

void SimpleVoxelSystem::DestroyFillOperation(const std::vector<engine::Vector3Int>& positions) {
  DestroyCells(positions, /*skipEmpty=*/false);
}

// ---------------------------------------------------------------------------------------------
// Undo history

void SimpleVoxelSystem::RecordPlaceOperation(const std::vector<engine::Vector3Int>& positions,
                                             const std::vector<VoxelData>& originals,
                                             const std::vector<VoxelData>& news) {
  AddToUndoHistory(UndoOperation(UndoOperationType::Place, positions, originals, news, engine::Time::time()));
}

void SimpleVoxelSystem::RecordFillOperation(const std::vector<engine::Vector3Int>& positions,
                                            const std::vector<VoxelData>& originals,
                                            const std::vector<VoxelData>& news) {
  AddToUndoHistory(UndoOperation(UndoOperationType::Fill, positions, originals, news, engine::Time::time()));
}

void SimpleVoxelSystem::RecordDestroyOperation(const std::vector<engine::Vector3Int>& positions,
                                               const std::vector<VoxelData>& originals) {
  // A destroy leaves no new material, so default data of the same length fills that list and keeps
  // the entry's lists parallel.
  const std::vector<VoxelData> none(positions.size(), VoxelData());
  AddToUndoHistory(UndoOperation(UndoOperationType::Destroy, positions, originals, none, engine::Time::time()));
}

// The oldest entries leave at the front, while Undo takes the newest from the back. A negative
// limit counts as 0, which keeps no history, not even the entry just added.
void SimpleVoxelSystem::TrimUndoHistory() {
  while (static_cast<int>(undoHistory.size()) > std::max(maxUndoSteps, 0)) undoHistory.pop_front();
}

void SimpleVoxelSystem::AddToUndoHistory(UndoOperation op) {
  InvalidateAim();  // every edit records: the cells the aim met may have changed
  undoHistory.push_back(std::move(op));
  TrimUndoHistory();
  // The estimate only warns and drops nothing, so the message comes with each recorded edit while
  // the total stays above the threshold. The division is whole: 3,000,000 bytes are shown as 2MB.
  const int64_t bytes = voxel::EstimateUndoMemory(undoHistory);
  if (bytes > voxel::kUndoMemoryWarningBytes)
    engine::Log::Warning(engine::Format("撤回历史内存占用过高: {0}MB，建议清理", bytes / 1048576));
}

// The cells go back through the chunks' writers, each touched chunk and its border neighbours are
// rebuilt once, and the road and light sets follow the restored materials.
void SimpleVoxelSystem::Undo() {
  if (undoHistory.empty()) {
    engine::Log::Info("没有可撤回的操作");
    return;
  }
  const double started = RealSeconds();
  // Undo records no entry of its own, so the invalidation in AddToUndoHistory does not cover it.
  InvalidateAim();
  // Moved out before pop_back destroys the element. The entry is gone from then on and cannot be
  // redone.
  UndoOperation op = std::move(undoHistory.back());
  undoHistory.pop_back();
  tempAffectedChunks_.clear();
  bool lightChanged = false;
  for (size_t i = 0; i < op.positions.size(); ++i) {
    const engine::Vector3Int& p = op.positions[i];
    // An entry with fewer originals than positions treats the remaining cells as formerly empty.
    const int original = i < op.originalData.size() ? op.originalData[i].materialIndex : -1;
    // Taken from the world rather than from the entry's new data, so the sets are cleared for the
    // material that is in the cell now.
    const int current = GetVoxelData(p).materialIndex;
    // The cell was empty before the destroy, so there is nothing to put back. Skipping it here
    // also keeps GetOrCreateChunk from making a chunk for it.
    if (op.type == UndoOperationType::Destroy && original < 0) continue;
    SimpleVoxelChunk& chunk = GetOrCreateChunk(GetChunkCoord(p));
    // The current material is untracked before the original is tracked. When one light replaced
    // another, the erase followed by the insert leaves the position in the set; the reverse order
    // would lose it.
    if (current >= 0) lightChanged |= TrackCell(p, current, false);
    if (original < 0) chunk.RemoveVoxel(GetLocalPos(p), true);
    else {
      chunk.AddVoxel(GetLocalPos(p), original, true);
      lightChanged |= TrackCell(p, original, true);
    }
    CollectAffectedChunks(p, tempAffectedChunks_);
  }
  RebuildCollected();
  // Only a single-cell entry gets the wider light rebuild, matching CreateVoxel and DestroyVoxel;
  // batches and fills rebuild just the collected chunks.
  if (op.positions.size() == 1 && lightChanged) RebuildChunksInLightRadius(op.positions[0], lightMaxDistance);
  lastUndoTime = static_cast<float>(RealSeconds() - started);
  ++totalUndoOperations;
  totalUndoTime += lastUndoTime;
  if (lastUndoTime > voxel::kSlowUndoSeconds)
    engine::Log::Warning(
        engine::Format("撤回操作耗时过长: {0:F3}ms，建议减少撤回步数或优化操作", lastUndoTime * 1000.0f));
}

// Only the entries go; the undo counters and timings shown by GetUndoPerformanceStats are kept.
void SimpleVoxelSystem::ClearUndoHistory() {
  undoHistory.clear();
  engine::Log::Info("撤回历史已清空");
}

void SimpleVoxelSystem::GetUndoPerformanceStats() const {
  // Counts recorded positions, so a cell edited in two entries counts twice.
  size_t cells = 0, largest = 0;
  for (const UndoOperation& op : undoHistory) {
    cells += op.positions.size();
    largest = std::max(largest, op.positions.size());
  }
  // Before the first undo the average is shown as 0 instead of dividing by zero.
  const float average = totalUndoOperations > 0 ? totalUndoTime / totalUndoOperations : 0.0f;
  engine::Log::Info("=== 撤回性能统计 ===");
  engine::Log::Info(engine::Format("当前撤回历史数量: {0}", GetUndoHistoryCount()));
  engine::Log::Info(engine::Format("最大撤回步数: {0}", maxUndoSteps));
  engine::Log::Info(engine::Format("总撤回操作数: {0}", totalUndoOperations));
  engine::Log::Info(engine::Format("总撤回耗时: {0:F3}ms", totalUndoTime * 1000.0f));
  engine::Log::Info(engine::Format("平均撤回耗时: {0:F3}ms", average * 1000.0f));
  engine::Log::Info(engine::Format("上次撤回耗时: {0:F3}ms", lastUndoTime * 1000.0f));
  engine::Log::Info(engine::Format("撤回历史内存占用: {0}KB", voxel::EstimateUndoMemory(undoHistory) / 1024));
  engine::Log::Info(engine::Format("撤回历史总方块数: {0}", static_cast<int64_t>(cells)));
  engine::Log::Info(engine::Format("单次操作最大方块数: {0}", static_cast<int64_t>(largest)));
  engine::Log::Info("=====================");
}

// Not called by the game: a tuning aid that trades history length for undo speed.
void SimpleVoxelSystem::SmartAdjustUndoSteps() {
  // lastUndoTime is in seconds, so the limits are 33 ms and 5 ms; between them the step count
  // stays as it is.
  if (lastUndoTime > 0.033f) {
    const int old = maxUndoSteps;
    // Goes down in tens with a floor of 10: 50 becomes 40, and 15 becomes 10. The trim below
    // applies the lower limit at once instead of waiting for the next edit.
    maxUndoSteps = std::max(maxUndoSteps - 10, 10);
    engine::Log::Info(engine::Format("撤回操作过慢，将最大步数从 {0} 调整为 {1}", old, maxUndoSteps));
    TrimUndoHistory();
  } else if (lastUndoTime < 0.005f && maxUndoSteps <= 99) {
    // Goes up in tens with a ceiling of 100: 85 becomes 95, and anything from 90 to 99 becomes
    // 100.
    maxUndoSteps = maxUndoSteps >= 90 ? 100 : maxUndoSteps + 10;
    engine::Log::Info(engine::Format("撤回操作很快，将最大步数调整为 {0}", maxUndoSteps));
  }
}

// ---------------------------------------------------------------------------------------------
// Aimed edits

// The frame's camera ray, forward from the main camera.
bool SimpleVoxelSystem::CastCameraRay(float reach, int mask, engine::RaycastHit& hit) {
  engine::Camera* camera = engine::Camera::main();
  if (!camera) return false;
  engine::Vector3 forward = camera->transform().forward();
  // A forward vector this short has no usable direction, and normalising it would divide by almost
  // zero.
  if (engine::Vec3::Magnitude(forward) < 0.00001f) return false;
  forward = forward / engine::Vec3::Magnitude(forward);
  return engine::Physics::Raycast(camera->transform().position(), forward, hit, reach, mask);
}

// Caches the chunk hit by the camera ray, so several queries in one frame share one cast. The
// result is reused only while the frame, camera, position and direction all match and no edit has
// invalidated it.
const std::optional<SimpleVoxelSystem::ChunkAim>& SimpleVoxelSystem::AimOfFrame() const {
  const engine::Camera* camera = engine::Camera::main();
  const engine::Vector3 from = camera ? camera->transform().position() : engine::Vector3(0);
  const engine::Vector3 forward = camera ? camera->transform().forward() : engine::Vector3(0);
  if (aimValid_ && aimFrame_ == engine::Time::frameCount() && aimCamera_ == camera && aimFrom_ == from &&
      aimForward_ == forward)
    return aim_;
  // The key is stored before the outcome is known, so a miss is cached as an empty aim and does
  // not cast again in the same frame.
  aimValid_ = true;
  aimFrame_ = engine::Time::frameCount();
  aimCamera_ = camera;
  aimFrom_ = from;
  aimForward_ = forward;
  aim_.reset();
  if (!camera) return aim_;
  ++aimCasts_;
  ChunkAim out;
  if (!CastCameraRay(kEditReach, layer, out.hit)) return aim_;
  engine::GameObject* go = out.hit.gameObject();
  // A hit on an object without a chunk component leaves the aim empty, the same as a miss.
  out.chunk = go ? go->GetComponent<SimpleVoxelChunk>() : nullptr;
  if (out.chunk) aim_ = out;
  return aim_;
}

std::optional<engine::Vector3Int> SimpleVoxelSystem::AimedCell(bool place) const {
  const std::optional<ChunkAim>& aim = AimOfFrame();
  if (!aim) return std::nullopt;
  // The hit point lies on a face between two cells, so it is moved half a cell along the normal:
  // outward to place, inward to destroy. For a chunk at the origin, a hit on a top face at (2.3,
  // 5, 4.7) gives y 5.5 and cell (2, 5, 4) for placing, or y 4.5 and cell (2, 4, 4) for
  // destroying.
  const engine::Vector3 inside = aim->hit.point - aim->chunk->transform().position() +
                                 aim->hit.normal * (place ? 0.5f : -0.5f);
  // Floor is needed because a plain cast rounds towards zero: placing against the face at x = 0
  // gives -0.5, which must become -1 and not 0.
  const engine::Vector3Int local(static_cast<int>(std::floor(inside.x)), static_cast<int>(std::floor(inside.y)),
                                 static_cast<int>(std::floor(inside.z)));
  // The local cell may lie just outside the chunk, and the sum is still right: x of -1 in chunk 1
  // of size 16 is world cell 15, in the neighbouring chunk.
  return local + aim->chunk->chunkCoord * chunkSize;
}

void SimpleVoxelSystem::PlaceVoxel() {
  auto* ui = voxelUI.get();
  // Without a UI the mode counts as Voxel, so editing works without one.
  const SimpleVoxelUI::BuildMode mode = ui ? ui->currentMode : SimpleVoxelUI::BuildMode::Voxel;
  if (mode == SimpleVoxelUI::BuildMode::CustomPrefab) {
    if (auto* props = customPrefabSystem.get()) props->PlacePrefab();
    return;
  }
  if (mode != SimpleVoxelUI::BuildMode::Voxel) return;
  const std::optional<engine::Vector3Int> cell = AimedCell(/*place=*/true);
  if (!cell) return;
  // In line mode the aimed cell goes to the line handler, and nothing is placed directly here.
  if (enableLineMode) HandleLineModePlacement(*cell);
  else CreateVoxel(*cell, currentMaterialIndex);
}

void SimpleVoxelSystem::DestroyVoxel() {
  auto* ui = voxelUI.get();
  const SimpleVoxelUI::BuildMode mode = ui ? ui->currentMode : SimpleVoxelUI::BuildMode::Voxel;
  // Props are found by a separate ray, so this branch leaves before a chunk cell is aimed at.
  if (mode == SimpleVoxelUI::BuildMode::CustomPrefab) return DestroyCustomPrefab();
  if (mode != SimpleVoxelUI::BuildMode::Voxel) return;
  const std::optional<engine::Vector3Int> cell = AimedCell(/*place=*/false);
  if (!cell) return;
  if (enableLineMode) HandleDestroyLineMode(*cell);
  else DestroyVoxel(*cell);
}

void SimpleVoxelSystem::HandleVoxelInteraction() {
  if (!engine::Camera::main() || (isTouchInput && isTouchInput())) return;
  // When both buttons go down in the same frame, placing wins and nothing is destroyed.
  if (engine::Input::GetMouseButtonDown(0)) PlaceVoxel();
  else if (engine::Input::GetMouseButtonDown(1)) DestroyVoxel();
}

// Walks up from the hit collider to the placed prop it belongs to.
void SimpleVoxelSystem::DestroyCustomPrefab() {
  auto* props = customPrefabSystem.get();
  if (!props) {
    engine::Log::Warning("CustomPrefabSystem未找到，无法销毁预制体");
    return;
  }
  engine::RaycastHit hit;
  // Casts its own ray on the default layers, because AimOfFrame keeps only hits on chunks.
  if (!CastCameraRay(kEditReach, engine::Physics::DefaultRaycastLayers, hit)) {
    engine::Log::Info("未检测到可销毁的对象");
    return;
  }
  engine::GameObject* go = hit.gameObject();
  engine::Log::Info(engine::Format("射线检测到对象: {0}, 层级: {1}", go->name(), go->layer()));
  const std::vector<engine::GameObject*> placed = props->GetAllPlacedPrefabs();
  engine::Log::Info(engine::Format("已摆放预制体数量: {0}", static_cast<int>(placed.size())));
  // The collider may sit on a child of the prop, so the hit object itself need not be in the list.
  // The climb stops at the first match, which for nested props is the innermost one, and returns
  // at once so that the parent of a destroyed object is not followed.
  for (engine::Transform* t = &go->transform(); t; t = t->parent()) {
    engine::GameObject* candidate = &t->gameObject();
    if (std::find(placed.begin(), placed.end(), candidate) != placed.end()) {
      props->DestroyPrefab(*candidate);
      return;
    }
  }
  // Reached only when neither the hit object nor any of its parents is a placed prop; the names
  // logged below show what could have matched.
  engine::Log::Info("点击的对象不是可销毁的预制体: " + go->name());
  std::string names;
  for (engine::GameObject* p : placed) names += (names.empty() ? "" : ", ") + p->name();
  engine::Log::Info("当前已摆放的预制体: " + names);
}
