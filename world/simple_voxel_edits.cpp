// The voxel world's edits and their undo history: single cells, batches and fills, each recorded
// as one entry, and Undo putting an entry's cells back with the same rebuilds as the edit.
#include <algorithm>
#include <chrono>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "world/simple_voxel_system.h"

double SimpleVoxelSystem::RealSeconds() const { return realtimeClock ? realtimeClock() : voxel::SteadySeconds(); }

void SimpleVoxelSystem::PlayClip(const engine::AudioClipPtr& clip) {
  if (auto* source = audioSource.get(); source && clip) source->PlayOneShot(clip);
}

bool SimpleVoxelSystem::TrackCell(const engine::Vector3Int& pos, int materialIndex, bool add) {
  if (!materialLibrary || !materialLibrary->Find(materialIndex)) return false;
  if (materialLibrary->IsRoadPoint(materialIndex)) add ? (void)roadPointPositions.insert(pos) : (void)roadPointPositions.erase(pos);
  const bool emissive = materialLibrary->IsEmissive(materialIndex);
  if (emissive) add ? (void)lightSourcePositions.insert(pos) : (void)lightSourcePositions.erase(pos);
  return emissive;
}

void SimpleVoxelSystem::RebuildCollected() {
  for (const engine::Vector3Int& c : tempAffectedChunks_) RebuildIfPresent(c);
}

void SimpleVoxelSystem::CreateVoxel(const engine::Vector3Int& pos, int materialIndex) {
  const VoxelData previous = GetVoxelData(pos);
  GetOrCreateChunk(GetChunkCoord(pos)).AddVoxel(GetLocalPos(pos), materialIndex, true);
  tempAffectedChunks_.clear();
  CollectAffectedChunks(pos, tempAffectedChunks_);
  RebuildCollected();
  tempPositions.assign(1, pos);
  tempOriginalData.assign(1, previous);
  tempNewData.assign(1, VoxelData(materialIndex));
  RecordPlaceOperation(tempPositions, tempOriginalData, tempNewData);
  if (TrackCell(pos, materialIndex, true)) RebuildChunksInLightRadius(pos, lightMaxDistance);
  PlayClip(buildVoxelClip);
}

void SimpleVoxelSystem::DestroyVoxel(const engine::Vector3Int& pos) {
  const VoxelData previous = GetVoxelData(pos);
  if (SimpleVoxelChunk* chunk = FindChunk(GetChunkCoord(pos))) {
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
  if (positions.empty()) return;
  tempOriginalData.clear();
  tempNewData.clear();
  tempOriginalData.reserve(positions.size());
  tempNewData.reserve(positions.size());
  tempAffectedChunks_.clear();
  for (const engine::Vector3Int& p : positions) {
    tempOriginalData.push_back(GetVoxelData(p));
    tempNewData.emplace_back(materialIndex);
    GetOrCreateChunk(GetChunkCoord(p)).SetVoxelRaw(GetLocalPos(p), materialIndex);
    CollectAffectedChunks(p, tempAffectedChunks_);
  }
  RebuildCollected();
  for (const engine::Vector3Int& p : positions) TrackCell(p, materialIndex, true);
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
    tempOriginalData.push_back(previous);
    SimpleVoxelChunk* chunk = FindChunk(GetChunkCoord(p));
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
  const std::vector<VoxelData> none(positions.size(), VoxelData());
  AddToUndoHistory(UndoOperation(UndoOperationType::Destroy, positions, originals, none, engine::Time::time()));
}

void SimpleVoxelSystem::TrimUndoHistory() {
  while (static_cast<int>(undoHistory.size()) > std::max(maxUndoSteps, 0)) undoHistory.pop_front();
}

void SimpleVoxelSystem::AddToUndoHistory(UndoOperation op) {
  undoHistory.push_back(std::move(op));
  TrimUndoHistory();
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
  UndoOperation op = std::move(undoHistory.back());
  undoHistory.pop_back();
  tempAffectedChunks_.clear();
  bool lightChanged = false;
  for (size_t i = 0; i < op.positions.size(); ++i) {
    const engine::Vector3Int& p = op.positions[i];
    const int original = i < op.originalData.size() ? op.originalData[i].materialIndex : -1;
    const int current = GetVoxelData(p).materialIndex;
    if (op.type == UndoOperationType::Destroy && original < 0) continue;
    SimpleVoxelChunk& chunk = GetOrCreateChunk(GetChunkCoord(p));
    if (current >= 0) lightChanged |= TrackCell(p, current, false);
    if (original < 0) chunk.RemoveVoxel(GetLocalPos(p), true);
    else {
      chunk.AddVoxel(GetLocalPos(p), original, true);
      lightChanged |= TrackCell(p, original, true);
    }
    CollectAffectedChunks(p, tempAffectedChunks_);
  }
  RebuildCollected();
  if (op.positions.size() == 1 && lightChanged) RebuildChunksInLightRadius(op.positions[0], lightMaxDistance);
  lastUndoTime = static_cast<float>(RealSeconds() - started);
  ++totalUndoOperations;
  totalUndoTime += lastUndoTime;
  if (lastUndoTime > voxel::kSlowUndoSeconds)
    engine::Log::Warning(
        engine::Format("撤回操作耗时过长: {0:F3}ms，建议减少撤回步数或优化操作", lastUndoTime * 1000.0f));
}

void SimpleVoxelSystem::ClearUndoHistory() {
  undoHistory.clear();
  engine::Log::Info("撤回历史已清空");
}

void SimpleVoxelSystem::GetUndoPerformanceStats() const {
  size_t cells = 0, largest = 0;
  for (const UndoOperation& op : undoHistory) {
    cells += op.positions.size();
    largest = std::max(largest, op.positions.size());
  }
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
  if (lastUndoTime > 0.033f) {
    const int old = maxUndoSteps;
    maxUndoSteps = std::max(maxUndoSteps - 10, 10);
    engine::Log::Info(engine::Format("撤回操作过慢，将最大步数从 {0} 调整为 {1}", old, maxUndoSteps));
    TrimUndoHistory();
  } else if (lastUndoTime < 0.005f && maxUndoSteps <= 99) {
    maxUndoSteps = maxUndoSteps >= 90 ? 100 : maxUndoSteps + 10;
    engine::Log::Info(engine::Format("撤回操作很快，将最大步数调整为 {0}", maxUndoSteps));
  }
}
