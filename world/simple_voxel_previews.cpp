// The editor's placement preview (a wireframe cube on the empty cell in front of the aimed face)
// and the help text.
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/render/components.h"
#include "engine/render/line_bars.h"
#include "world/simple_voxel_system.h"

namespace {

// Keeps one wireframe cube object in step with the aim: it is made hidden, moved and shown when a
// cell is aimed at, and destroyed when the preview is disabled. isPreviewActive and lastPreviewPos
// are the shared state, and the position counts only while the flag is set. The control help is
// separate and goes to the log.
constexpr const char* kLineAlgorithmNames[] = {"Improved", "Manhattan", "Plane", "Sphere"};

}  // namespace

// The 12 edges of the unit cube, each a bar of the line width.
std::shared_ptr<engine::Mesh> SimpleVoxelSystem::CreateWireframeMesh() const {
  std::vector<engine::LineSegment> edges;
  engine::AppendCubeEdges(engine::Vector3(0), 1, edges);
  auto mesh = engine::CreateLineBarsMesh(edges, wireframeLineWidth);
  mesh->name = "VoxelPreviewWireframe";
  return mesh;
}

void SimpleVoxelSystem::InitPreviewCube() {
  // StartMap and SetPreviewEnabled(true) both come here, so a second call must not make a second
  // cube.
  if (previewCube) return;
  engine::GameObject& cube = gameObject().scene().CreateObject("VoxelPreviewCube");
  cube.AddComponent<engine::MeshFilter>().sharedMesh = CreateWireframeMesh();
  previewRenderer = cube.AddComponent<engine::MeshRenderer>();
  previewMaterial = std::make_shared<engine::Material>(engine::Shader::Find("Unlit/Color"));
  previewMaterial->SetColor(previewColor);
  previewMaterial->renderQueue = 3000;
  previewRenderer->SetSharedMaterial(previewMaterial);
  cube.SetActive(false);
  previewCube = cube;
  isPreviewActive = false;
}

void SimpleVoxelSystem::SetPreviewEnabled(bool enabled) {
  if (enabled) return InitPreviewCube();
  if (auto* cube = previewCube.get()) gameObject().scene().Destroy(*cube);
  // With the reference empty, UpdatePreview returns at once until InitPreviewCube makes a new
  // cube.
  previewCube = nullptr;
  previewRenderer = nullptr;
  previewMaterial.reset();
  isPreviewActive = false;
}

void SimpleVoxelSystem::HidePreview() {
  if (auto* cube = previewCube.get()) cube->SetActive(false);
  isPreviewActive = false;
}

void SimpleVoxelSystem::UpdatePreview() {
  engine::GameObject* cube = previewCube.get();
  if (!cube || !engine::Camera::main()) return;
  // The cell a click would place into.
  const std::optional<engine::Vector3Int> aimed = AimedCell(/*place=*/true);
  if (!aimed) return HidePreview();
  const engine::Vector3Int cell = *aimed;
  // The flag is tested too because HidePreview leaves lastPreviewPos as it was: aiming at the same
  // cell again must still show the cube.
  if (cell == lastPreviewPos && isPreviewActive) return;
  // The colour is applied only when the cube goes from hidden to shown, so a changed previewColor
  // waits for that moment.
  if (!isPreviewActive && previewMaterial) previewMaterial->SetColor(previewColor);
  cube->transform().SetPosition(engine::Vector3(cell));
  cube->SetActive(true);
  isPreviewActive = true;
  lastPreviewPos = cell;
}

std::optional<engine::Vector3Int> SimpleVoxelSystem::GetPreviewPosition() const {
  if (!isPreviewActive) return std::nullopt;
  return lastPreviewPos;
}

void SimpleVoxelSystem::ShowControls() const {
  for (const char* line : {"=== Chunk分区体素系统控制说明 ===", "左键点击: 放置方块", "右键点击: 删除方块",
                           "E键: 切换方块材质", "数字键1-9: 快速选择材质", "L键: 切换连线模式", "O键: 切换连线算法",
                           "连线模式: 第一次点击设置起点，第二次点击创建连线，右键取消连线",
                           "连线模式支持建造和销毁: 左键建造连线，右键销毁连线"})
    engine::Log::Info(line);
  // The enum value is the index, so it must stay within 0 to 3.
  engine::Log::Info(engine::Format("当前连线算法: {0}", kLineAlgorithmNames[static_cast<int>(lineAlgorithm)]));
  if (enableHighlight) engine::Log::Info("方块高亮: 已启用");
  engine::Log::Info("========================");
}
