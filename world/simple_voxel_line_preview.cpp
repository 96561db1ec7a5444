// The line tool's preview: a wireframe of the cells a pending shape would edit, green when
// placing and red when removing, from the shape's start to the cell in front of the aimed face.
#include "engine/render/components.h"
#include "engine/render/line_bars.h"
#include "world/simple_voxel_system.h"
#include "world/voxel_line_paths.h"

// One scene object carries the wireframe: it is created on first use, then hidden and shown again
// until CleanupLinePreview destroys it. UpdateLinePreview picks the start for the current mode,
// finds the aimed cell and builds a new mesh only when start, end, algorithm or mode differ from
// the stored key. Showing, hiding and cleaning up reset that key, so a stale one cannot suppress a
// needed redraw.
void SimpleVoxelSystem::InitLinePreviewCube() {
  if (linePreviewCube) return;
  engine::GameObject& cube = gameObject().scene().CreateObject("LinePreviewCube");
  cube.AddComponent<engine::MeshFilter>().sharedMesh = engine::Mesh::CreateBox({1, 1, 1});
  auto& renderer = cube.AddComponent<engine::MeshRenderer>();
  linePreviewMaterial = std::make_shared<engine::Material>(engine::Shader::Find("Unlit/Color"));
  linePreviewMaterial->SetColor(linePreviewColor);
  linePreviewMaterial->renderQueue = 3001;
  renderer.SetSharedMaterial(linePreviewMaterial);
  cube.SetActive(false);
  linePreviewCube = cube;
  linePreviewRenderer = renderer;
  linePreviewKey_.reset();
}

void SimpleVoxelSystem::UpdateLinePreview(bool isDestroyMode) {
  const std::optional<engine::Vector3Int>& start = isDestroyMode ? destroyLineStartPoint : lineStartPoint;
  if (!start || !engine::Camera::main()) return;
  const std::optional<engine::Vector3Int> end = AimedCell(/*place=*/true);
  // Over the cap no path is computed, as a click there is refused.
  if (!end || !LinePathFits(*start, *end)) return HideLinePreview();
  const LinePreviewKey key{*start, *end, lineAlgorithm, isDestroyMode};
  // The key alone is not enough: the object may have been deactivated since the key was stored.
  if (linePreviewKey_ == key && IsLinePreviewShown()) return;
  ShowLinePreview(CalculateLinePath(*start, *end), isDestroyMode);
  // Must follow ShowLinePreview, which resets the key; stored earlier it would be lost, and the
  // mesh would be rebuilt on the next call with nothing changed.
  linePreviewKey_ = key;
}

void SimpleVoxelSystem::ShowLinePreview(const std::vector<engine::Vector3Int>& linePath, bool isDestroyMode) {
  InitLinePreviewCube();
  engine::GameObject& cube = *linePreviewCube.get();
  cube.SetActive(true);
  linePreviewMaterial->SetColor(isDestroyMode ? destroyLinePreviewColor : linePreviewColor);
  // An empty path yields no mesh, and the previous one stays in place.
  if (auto mesh = CreateLinePreviewMesh(linePath)) cube.GetComponent<engine::MeshFilter>()->sharedMesh = mesh;
  linePreviewKey_.reset();
}

std::shared_ptr<engine::Mesh> SimpleVoxelSystem::CreateLinePreviewMesh(
    const std::vector<engine::Vector3Int>& linePath) const {
  if (linePath.empty()) return nullptr;
  std::vector<engine::LineSegment> edges;
  for (const engine::Vector3Int& cell : voxel::SampleLinePreview(linePath))
    engine::AppendCubeEdges(engine::Vector3(cell), 1, edges);
  auto mesh = engine::CreateLineBarsMesh(edges, wireframeLineWidth);
  mesh->name = "LinePreview";
  return mesh;
}

void SimpleVoxelSystem::HideLinePreview() {
  if (auto* cube = linePreviewCube.get()) cube->SetActive(false);
  linePreviewKey_.reset();
  // With line mode off, hiding also drops a pending placing start. With it on the start survives,
  // so aiming at nothing for a moment does not cancel the line.
  if (!enableLineMode) lineStartPoint.reset();
}

bool SimpleVoxelSystem::IsLinePreviewShown() const {
  const engine::GameObject* cube = linePreviewCube.get();
  return cube && cube->activeSelf();
}

void SimpleVoxelSystem::CleanupLinePreview() {
  // Skips an object already due for destruction. Clearing the reference below lets
  // InitLinePreviewCube build a new one later.
  if (auto* cube = linePreviewCube.get(); cube && !cube->destroyRequested()) gameObject().scene().Destroy(*cube);
  linePreviewCube = nullptr;
  linePreviewRenderer = nullptr;
  linePreviewMaterial.reset();
  linePreviewKey_.reset();
}
