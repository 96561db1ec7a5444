// The editor's outline of the aimed voxel: a slightly larger see-through cube on the voxel the
// frame's camera looks at within reach, hidden when it looks at no voxel or the world plays.
#pragma once

#include <optional>

#include "engine/core/object.h"
#include "engine/render/components.h"
#include "engine/render/render.h"

class VoxelHighlightSystem : public engine::Component {
 public:
  static constexpr const char* kShader = "Custom/VoxelHighlight";

  engine::MaterialPtr highlightMaterial;
  engine::Color highlightColor{1, 1, 0, 0.3f};
  float highlightThickness = 0.05f;
  float pulseSpeed = 1;
  float pulseIntensity = 0.2f;
  int voxelLayerMask = 4096;
  float maxDistance = 10;
  // The camera object found at start (the aim itself follows the frame's camera).
  engine::Ref<engine::GameObject> cameraTransform;
  engine::Ref<engine::GameObject> highlightCube;
  engine::MeshRenderer* highlightRenderer = nullptr;
  engine::Vector3Int lastHighlightedPos{0, 0, 0};
  bool isHighlighted = false;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // None whenever the cube is hidden.
  std::optional<engine::Vector3Int> GetCurrentHighlightedPosition() const;
  void SetHighlightColor(const engine::Color& color);
  void SetHighlightThickness(float thickness);

 private:
  void Hide();
  void ApplyMaterialProperties();
  engine::MaterialPtr material_;
};
