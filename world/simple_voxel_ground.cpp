// Ground generation: the flat square floor of a new map, laid over several frames with progress
// (yielding whenever the frame's work budget is spent) or in one call, and clearing the world.
#include <algorithm>

#include "engine/core/log.h"
#include "world/simple_voxel_system.h"

namespace {

// Floor cells are first sorted into per-chunk buckets in tempChunkData_, then written raw into
// their chunks, and only then is each touched chunk meshed, once. A single work budget runs
// through these three phases and restarts after a yield. Collecting fills the progress range up to
// 0.5 and rebuilding the rest. The one-call path goes through CreateVoxel cell by cell instead.
// Clearing empties the tables first and destroys the detached chunk objects afterwards.
constexpr int kGroundBatch = 200;       // voxels between progress reports
constexpr int kGroundChunkBatch = 8;    // chunk rebuilds between progress reports
constexpr int kGroundMaterial = 0;

}  // namespace

engine::Routine SimpleVoxelSystem::GenerateGroundAsyncWithProgress(std::function<void(float)> onProgress,
                                                                   std::function<void()> onComplete) {
  auto report = [&onProgress](float p) {
    if (onProgress) onProgress(p);
  };
  engine::Log::Info("开始收集地面体素数据...");
  voxel::WorkBudget budget(frameWorkBudgetSeconds, workClock);
  // Leftover buckets would make try_emplace report a chunk as known, and it would then never enter
  // affected.
  tempChunkData_.clear();
  std::vector<engine::Vector3Int> affected;
  // Integer halving: mapSize 7 gives h = 3 and cells -3 to 2, a 6 x 6 floor, while total stays 49.
  // With an odd size the collecting reports therefore end below 0.5.
  const int h = mapSize / 2;
  const int total = mapSize * mapSize;
  int count = 0;
  for (int x = -h; x < h; ++x)
    for (int z = -h; z < h; ++z) {
      const engine::Vector3Int pos{x, groundHeight, z};
      const engine::Vector3Int c = GetChunkCoord(pos);
      auto [it, isNew] = tempChunkData_.try_emplace(c);
      if (isNew) affected.push_back(c);
      it->second.push_back({GetLocalPos(pos), kGroundMaterial});
      if (++count % kGroundBatch == 0) report(static_cast<float>(count) / static_cast<float>(total) * 0.5f);
      if (count % world_settings::kRecordsPerBudgetCheck == 0 && budget.Spent()) {
        co_await engine::NextFrame();
        budget.Restart();
      }
    }
  for (const engine::Vector3Int& c : affected) {
    WriteBucket(tempChunkData_, c);
    if (budget.Spent()) {
      co_await engine::NextFrame();
      budget.Restart();
    }
  }
  tempChunkData_.clear();

  int done = 0;
  const int chunkTotal = static_cast<int>(affected.size());
  for (const engine::Vector3Int& c : affected) {
    // Looked up afresh, since a yield may have let other code remove the chunk.
    SimpleVoxelChunk* chunk = FindChunk(c);
    if (!chunk) continue;
    chunk->RebuildMesh();
    // With 16 chunks this reports 0.75 after 8 and 1.0 after 16, before the closing 1.0 below.
    if (++done % kGroundChunkBatch == 0) report(static_cast<float>(done) / static_cast<float>(chunkTotal) * 0.5f + 0.5f);
    if (budget.Spent()) {
      co_await engine::NextFrame();
      budget.Restart();
    }
  }
  report(1.0f);
  engine::Log::Info("地面异步生成完成");
  if (onComplete) onComplete();
}

// Leaves meshing to the caller, who must rebuild the chunk afterwards. A coordinate without a
// bucket creates no chunk.
void SimpleVoxelSystem::WriteBucket(const BucketTable& table, const engine::Vector3Int& chunkCoord) {
  InvalidateAim();
  auto it = table.find(chunkCoord);
  if (it == table.end()) return;
  SimpleVoxelChunk& chunk = GetOrCreateChunk(chunkCoord);
  for (const Bucket& b : it->second) chunk.SetVoxelRaw(b.local, b.material);
}

void SimpleVoxelSystem::GenerateGround() {
  const int h = mapSize / 2;
  for (int x = -h; x < h; ++x)
    for (int z = -h; z < h; ++z) CreateVoxel({x, groundHeight, z}, kGroundMaterial);
  engine::Log::Info("地面生成完成");
}

void SimpleVoxelSystem::RegenerateGround() {
  ClearAllVoxels();
  GenerateGround();
}

void SimpleVoxelSystem::ClearAllVoxels() {
  for (const engine::Ref<engine::GameObject>& go : DetachAllChunks())
    if (go) engine::Destroy(*go.get());
}

// The returned objects still stand in the scene, and destroying them is the caller's job. Pending
// rebuild requests are left alone.
std::vector<engine::Ref<engine::GameObject>> SimpleVoxelSystem::DetachAllChunks() {
  std::vector<engine::Ref<engine::GameObject>> objects;
  objects.reserve(chunkOrder_.size());
  InvalidateAim();
  for (const engine::Vector3Int& c : chunkOrder_)
    if (SimpleVoxelChunk* chunk = FindChunk(c)) objects.emplace_back(chunk->gameObject());
  chunks_.clear();
  chunkOrder_.clear();
  lightSourcePositions.clear();
  roadPointPositions.clear();
  engine::Log::Info("已清除所有方块");
  return objects;
}
