// The line tool: its switches, and the two clicks of a line, a plane or a ball, placing or
// removing, each shape recorded as one undo entry (a destroy line of up to ten cells as one entry
// a cell).
#include <iterator>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "ui/ui_control.h"
#include "world/simple_voxel_system.h"
#include "world/voxel_line_paths.h"

namespace {

// The first click stores a start and edits that cell at once; the second computes the path between
// the two cells, edits it, forgets the start and hides the preview. Placing and removing keep
// separate starts but share the algorithm. For lines, the first click's undo entry is taken back
// and its cell restored before the path is applied, so that edit does not remain as a separate
// step. These names are indexed by the LineAlgorithm value and must keep the enum's order.
constexpr const char* kAlgorithmNames[] = {"Improved", "Manhattan", "Plane", "Sphere"};
constexpr int kAlgorithmCount = static_cast<int>(std::size(kAlgorithmNames));
// Catches a missing name as long as Sphere stays the last value; it cannot catch names in the
// wrong order.
static_assert(kAlgorithmCount == static_cast<int>(LineAlgorithm::Sphere) + 1, "a name per algorithm");
constexpr size_t kCellByCellDestroyLimit = 10;

const char* AlgorithmName(LineAlgorithm a) { return kAlgorithmNames[static_cast<int>(a)]; }

bool IsLine(LineAlgorithm a) { return a == LineAlgorithm::Improved || a == LineAlgorithm::Manhattan; }

}  // namespace

void SimpleVoxelSystem::OnLineAlgorithmChanged(int value) {
  // 0 switches the tool off and 1 to 4 choose an algorithm, so kAlgorithmCount itself is valid: 4
  // becomes 3, Sphere.
  if (value < 0 || value > kAlgorithmCount) return;
  if (value == 0) {
    enableLineMode = false;
    CancelLineMode();
    HideLinePreview();
    return;
  }
  enableLineMode = true;
  lineAlgorithm = static_cast<LineAlgorithm>(value - 1);
}

void SimpleVoxelSystem::SetLineMode(bool enabled) {
  enableLineMode = enabled;
  if (!enabled) CleanupLineMode();
  engine::Log::Info(std::string("连线模式: ") + (enabled ? "开启" : "关闭"));
}

void SimpleVoxelSystem::ToggleLineMode() { SetLineMode(!enableLineMode); }

void SimpleVoxelSystem::CycleLineAlgorithm() {
  // Wraps round: Sphere is 3, and (3 + 1) % 4 gives 0, Improved.
  lineAlgorithm = static_cast<LineAlgorithm>((static_cast<int>(lineAlgorithm) + 1) % kAlgorithmCount);
  engine::Log::Info(engine::Format("连线算法切换为: {0}", AlgorithmName(lineAlgorithm)));
}

void SimpleVoxelSystem::SetLineAlgorithm(LineAlgorithm algorithm) {
  lineAlgorithm = algorithm;
  engine::Log::Info(engine::Format("连线算法设置为: {0}", AlgorithmName(lineAlgorithm)));
}

void SimpleVoxelSystem::CancelLineMode() {
  lineStartPoint.reset();
  engine::Log::Info("连线模式已取消");
}

void SimpleVoxelSystem::CancelDestroyLineMode() {
  destroyLineStartPoint.reset();
  engine::Log::Info("销毁连线模式已取消");
}

// Drops both starts but leaves enableLineMode to the caller; SetLineMode changes it first, so
// HideLinePreview sees the new value.
void SimpleVoxelSystem::CleanupLineMode() {
  lineStartPoint.reset();
  destroyLineStartPoint.reset();
  HideLinePreview();
}

void SimpleVoxelSystem::ForceCleanupLineMode() {
  enableLineMode = false;
  lineStartPoint.reset();
  destroyLineStartPoint.reset();
  HideLinePreview();
  engine::Log::Info("连线模式状态已强制清理");
}

std::vector<engine::Vector3Int> SimpleVoxelSystem::CalculateLinePath(const engine::Vector3Int& start,
                                                                     const engine::Vector3Int& end) const {
  return voxel::CalculateLinePath(start, end, lineAlgorithm);
}

// Asked before CalculateLinePath, so an oversized shape is turned down without its cell list being
// built. A count equal to the cap still fits.
bool SimpleVoxelSystem::LinePathFits(const engine::Vector3Int& start, const engine::Vector3Int& end) const {
  return voxel::LinePathCellCount(start, end, lineAlgorithm) <= maxLinePathCells;
}

namespace {

void RefuseOversizedShape() {
  if (UiControl::Instance) UiControl::Instance->ShowTip(SimpleVoxelSystem::kLineTooLargeTip);
}

}  // namespace

// Pops the newest undo entry only if it is the first click's: same type, one position, same cell.
// If another edit came in between, it returns nullopt and leaves the history alone. Otherwise it
// returns the material the cell held before, with -1 for an empty cell, so callers must tell -1
// from nullopt.
std::optional<int> SimpleVoxelSystem::TakeStartEntry(UndoOperationType type, const engine::Vector3Int& start) {
  if (undoHistory.empty()) return std::nullopt;
  const UndoOperation& last = undoHistory.back();
  if (last.type != type || last.positions.size() != 1 || last.positions[0] != start) return std::nullopt;
  const int original = last.originalData.empty() ? -1 : last.originalData[0].materialIndex;
  undoHistory.pop_back();
  return original;
}

// The start's own entry is folded into a line's: the start cell goes back to what it held and
// the line's entry records it.
void SimpleVoxelSystem::HandleLineModePlacement(const engine::Vector3Int& pos) {
  if (!lineStartPoint) {
    lineStartPoint = pos;
    CreateVoxel(pos, currentMaterialIndex);
    return;
  }
  const engine::Vector3Int start = *lineStartPoint;
  // Returns before the start is reset, so a nearer second click can still finish the shape.
  if (!LinePathFits(start, pos)) return RefuseOversizedShape();
  const std::vector<engine::Vector3Int> path = CalculateLinePath(start, pos);
  if (IsLine(lineAlgorithm)) {
    // Has to run before the path is placed. If the start held material 3 and the first click put 5
    // there, the cell goes back to 3 first; otherwise the line would meet 5 and take that for the
    // original.
    if (const std::optional<int> original = TakeStartEntry(UndoOperationType::Place, start)) {
      SimpleVoxelChunk& chunk = GetOrCreateChunk(GetChunkCoord(start));
      if (*original >= 0) chunk.AddVoxel(GetLocalPos(start), *original, true);
      else chunk.RemoveVoxel(GetLocalPos(start), true);
      chunk.RebuildMesh();
    }
    // Both clicks on one cell give a path of a single cell, which goes through the ordinary single
    // placement.
    if (path.size() > 1) CreateVoxelsBatch(path, currentMaterialIndex);
    else CreateVoxel(path.front(), currentMaterialIndex);
  } else {
    CreateFillOperation(path, currentMaterialIndex);
  }
  lineStartPoint.reset();
  HideLinePreview();
}

void SimpleVoxelSystem::HandleDestroyLineMode(const engine::Vector3Int& pos) {
  if (!destroyLineStartPoint) {
    destroyLineStartPoint = pos;
    DestroyVoxel(pos);
    return;
  }
  const engine::Vector3Int start = *destroyLineStartPoint;
  if (!LinePathFits(start, pos)) return RefuseOversizedShape();
  const std::vector<engine::Vector3Int> path = CalculateLinePath(start, pos);
  if (IsLine(lineAlgorithm)) {
    // Only a start that held a voxel is put back; the path below then removes it again along with
    // the rest.
    if (const std::optional<int> original = TakeStartEntry(UndoOperationType::Destroy, start); original && *original >= 0) {
      SimpleVoxelChunk& chunk = GetOrCreateChunk(GetChunkCoord(start));
      chunk.AddVoxel(GetLocalPos(start), *original, true);
      chunk.RebuildMesh();
    }
    // Ten cells still go one by one; eleven go through the batch.
    if (path.size() > kCellByCellDestroyLimit) DestroyVoxelsBatch(path);
    else
      for (const engine::Vector3Int& p : path) DestroyVoxel(p);
  } else {
    DestroyFillOperation(path);
  }
  destroyLineStartPoint.reset();
  HideLinePreview();
}

void SimpleVoxelSystem::DebugLinePreviewState() const {
  const auto cell = [](const std::optional<engine::Vector3Int>& p) { return p ? voxel::CellText(*p) : std::string("无"); };
  const engine::GameObject* cube = linePreviewCube.get();
  engine::Log::Info("=== 连线预览状态调试 ===");
  engine::Log::Info(engine::Format("连线模式启用: {0}", enableLineMode));
  engine::Log::Info(engine::Format("连线算法: {0}", AlgorithmName(lineAlgorithm)));
  engine::Log::Info("建造连线起始点: " + cell(lineStartPoint));
  engine::Log::Info("销毁连线起始点: " + cell(destroyLineStartPoint));
  engine::Log::Info(engine::Format("连线预览方块存在: {0}", cube != nullptr));
  engine::Log::Info(engine::Format("连线预览方块激活: {0}", cube && cube->activeSelf()));
  engine::Log::Info(engine::Format("连线预览材质存在: {0}", linePreviewMaterial != nullptr));
  engine::Log::Info("=== 调试结束 ===");
}
