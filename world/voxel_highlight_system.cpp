/*
 * Finds the voxel under the camera's aim each frame and keeps one translucent cube over it. Start
 * builds the cube hidden and picks its material; Update then moves, shows or hides it. Every exit
 * without a target goes through Hide, so the cube's active state tells whether a voxel is
 * highlighted. The setters may be called before Start, as they check for the material and the
 * cube.
 */
#include "world/voxel_highlight_system.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "world/simple_voxel_system.h"

void VoxelHighlightSystem::Start() {
  if (!cameraTransform)
    if (engine::Camera* camera = engine::Camera::main()) cameraTransform = camera->gameObject();
  engine::GameObject& cube = gameObject().scene().CreateObject("VoxelHighlight");
  // The cube shares the chunks' layer but gets no collider here, so the aim's ray passes through
  // it.
  cube.SetLayer(SimpleVoxelChunk::kChunkLayer);
  cube.AddComponent<engine::MeshFilter>().sharedMesh = engine::Mesh::CreateBox({1, 1, 1});
  highlightRenderer = &cube.AddComponent<engine::MeshRenderer>();
  if (highlightMaterial) {
    // A supplied material is used directly and not copied, so later colour and thickness changes
    // are written into it.
    material_ = highlightMaterial;
  } else if (auto shader = engine::Shader::Find(kShader); shader && shader->name() == kShader) {
    // Taken only when the shader found bears exactly this name. Otherwise the Standard one below
    // stands in, blended and without the pulse settings.
    material_ = std::make_shared<engine::Material>(shader);
    ApplyMaterialProperties();
  } else {
    material_ = std::make_shared<engine::Material>(engine::Shader::Find("Standard"));
    material_->SetColor(highlightColor);
    material_->blend = engine::MaterialBlend::Alpha;
    material_->renderQueue = 3000;
  }
  highlightRenderer->SetSharedMaterial(material_);
  // A thickness of 0.05 gives a scale of 1.05, so the cube stands out 0.025 on each side and does
  // not coincide with the voxel's faces.
  cube.transform().SetLocalScale(engine::Vector3(1 + highlightThickness));
  cube.SetActive(false);
  highlightCube = cube;
}

void VoxelHighlightSystem::ApplyMaterialProperties() {
  if (!material_ || !material_->shader || material_->shader->name() != kShader) return;
  material_->SetColor("_Color", highlightColor);
  material_->SetFloat("_Thickness", highlightThickness);
  material_->SetFloat("_PulseSpeed", pulseSpeed);
  material_->SetFloat("_PulseIntensity", pulseIntensity);
}

void VoxelHighlightSystem::Hide() {
  if (auto* cube = highlightCube.get()) cube->SetActive(false);
  isHighlighted = false;
}

void VoxelHighlightSystem::Update() {
  SimpleVoxelSystem* world = SimpleVoxelSystem::Instance;
  // A world without a voxelUI counts as playing, so the highlight stays off there too.
  const bool playing = world && !(world->voxelUI && world->voxelUI->isCreateMode);
  // The frame's camera: the one kept at start may be the overview camera switched off later.
  engine::Camera* camera = engine::Camera::main();
  engine::GameObject* cube = highlightCube.get();
  if (playing || !camera || !cube || !world) return Hide();
  // The world's aim of the frame when it is cast as this one would be, cut to this reach; else a
  // cast of its own.
  engine::RaycastHit hit;
  const SimpleVoxelChunk* chunk = nullptr;
  // The shared aim reaches no further than kEditReach, so a longer reach or another mask needs its
  // own cast.
  if (voxelLayerMask == world->layer && maxDistance <= SimpleVoxelSystem::kEditReach) {
    const std::optional<SimpleVoxelSystem::ChunkAim>& aim = world->AimOfFrame();
    if (!aim || aim->hit.distance > maxDistance) return Hide();
    hit = aim->hit;
    chunk = aim->chunk;
  } else {
    const engine::Transform& eye = camera->transform();
    if (!engine::Physics::Raycast(eye.position(), engine::Vec3::Normalized(eye.forward()), hit, maxDistance,
                                  voxelLayerMask))
      return Hide();
    engine::GameObject* go = hit.gameObject();
    chunk = go ? go->GetComponent<SimpleVoxelChunk>() : nullptr;
  }
  if (!chunk) return Hide();
  // The hit lies on a face, between two cells, so half a cell against the normal leads into the
  // voxel. A hit at local (3.4, 1, 2.7) on a top face becomes (3.4, 0.5, 2.7), cell (3, 0, 2);
  // without the step it would be the cell above.
  const engine::Vector3 inside = hit.point - chunk->transform().position() - hit.normal * 0.5f;
  const engine::Vector3Int cell =
      chunk->chunkCoord * world->chunkSize +
      engine::Vector3Int(static_cast<int>(std::floor(inside.x)), static_cast<int>(std::floor(inside.y)),
                         static_cast<int>(std::floor(inside.z)));
  if (!world->HasVoxel(cell)) return Hide();
  // Hide keeps the last position, so the active check is needed to show the cube again on the same
  // voxel, or at first on (0, 0, 0).
  if (cell != lastHighlightedPos || !cube->activeSelf()) {
    cube->transform().SetPosition(engine::Vector3(cell) + engine::Vector3(0.5f));
    cube->SetActive(true);
    lastHighlightedPos = cell;
  }
  isHighlighted = true;
}

std::optional<engine::Vector3Int> VoxelHighlightSystem::GetCurrentHighlightedPosition() const {
  const engine::GameObject* cube = highlightCube.get();
  if (!cube || !cube->activeSelf()) return std::nullopt;
  return lastHighlightedPos;
}

void VoxelHighlightSystem::SetHighlightColor(const engine::Color& color) {
  highlightColor = color;
  // The custom shader gets all its properties again, any other material just the colour.
  if (material_ && material_->shader && material_->shader->name() == kShader) ApplyMaterialProperties();
  else if (material_) material_->SetColor(color);
}

void VoxelHighlightSystem::SetHighlightThickness(float thickness) {
  highlightThickness = thickness;
  ApplyMaterialProperties();
  if (auto* cube = highlightCube.get()) cube->transform().SetLocalScale(engine::Vector3(1 + thickness));
}

void VoxelHighlightSystem::OnDestroy() {
  // Skips a cube whose destruction was already requested.
  if (auto* cube = highlightCube.get(); cube && !cube->destroyRequested()) gameObject().scene().Destroy(*cube);
  material_.reset();
}
