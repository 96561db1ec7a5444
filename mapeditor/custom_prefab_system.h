// The editor's ready-made props: the prop library, the placed props in placement order, their
// records and light values, and restoring them from a map file.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>


#include "engine/audio/audio.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/prefab.h"
#include "mapeditor/light_data.h"

namespace engine {
class Camera;
class Collider;
class Light;
class Material;
class Renderer;
class Text;
class Texture2D;
}  // namespace engine
class CapturePoint;
class SliderControl;

// One prop of the library. Its position in the library is its index in every map file.
struct CustomPrefabInfo {
  engine::Prefab prefab;
  std::shared_ptr<engine::Texture2D> icon;
  std::string displayName;
  std::string description;
  bool snapToGrid = true;
  engine::Vector3 gridOffset{0, 0, 0};
  bool allowRotation = true;
  bool allowScaling = true;
  engine::Vector3 defaultScale{1, 1, 1};
  bool forceGridSnap = false;
  bool disableRotation = false;
  bool disableScaling = false;
  bool hasLight = false;
};

// Append-only: saved maps name props by their position here.
struct CustomPrefabLibrary {
  std::vector<CustomPrefabInfo> prefabs;
  int Count() const { return static_cast<int>(prefabs.size()); }
  const CustomPrefabInfo* GetPrefabInfo(int index) const {
    return index >= 0 && index < Count() ? &prefabs[index] : nullptr;
  }
};

// What a placed prop is: its library index, its editor-only parts and the markers a played map
// reads (start points, capture point, navigation point).
class customPrefabItem : public engine::Component {
 public:
  engine::Ref<engine::Collider> meshCollider;  // on only in create mode
  int prefabIndex = 0;
  std::vector<engine::Ref<engine::GameObject>> showModels;  // editor-only marker models
  bool bluePoint = false;
  bool redPoint = false;
  engine::Ref<CapturePoint> capturePoint;
  engine::Ref<engine::Light> light;
  bool isFindPath = false;  // a navigation point

  void ChangeMode(bool editor);
};

class CustomPrefabSystem : public engine::Component {
 public:
  struct PlacedPrefabData {
    int prefabIndex = 0;
    engine::Vector3 position{0, 0, 0};
    engine::Quaternion rotation = engine::Quat::identity;
    engine::Vector3 scale{1, 1, 1};
    bool hasLightData = false;
    float lightRange = 1.0f;
    float lightIntensity = 1.0f;
  };

  std::shared_ptr<CustomPrefabLibrary> prefabLibrary;

  // Nothing for an index outside the library, or without a library.
  const CustomPrefabInfo* GetPrefabInfo(int index) const {
    return prefabLibrary ? prefabLibrary->GetPrefabInfo(index) : nullptr;
  }

  // One record per placed prop, in placement order.
  std::vector<PlacedPrefabData> GetAllPlacedPrefabData() const;
  // One record per placed prop that carries a light.
  std::vector<LightData> GetAllPlacedPrefabLightData() const;
  // Destroys every placed prop, then recreates those whose index the library knows, each with a
  // collider (a unit box when its template has none). Records with a non-finite number are skipped.
  void RestorePlacedPrefabs(const std::vector<PlacedPrefabData>& list);
  // The two halves of it, so that a load can spread the props over frames.
  void ClearPlacedPrefabs();
  void RestorePlacedPrefab(const PlacedPrefabData& data);
  std::vector<engine::GameObject*> GetAllPlacedPrefabs() const;
  // Each placed prop with a light takes the first finite record of its index closer than 0.01.
  void ApplyLightDataToPrefabs(const std::vector<LightData>& list);

  // The built map's start, after the voxel world's: the instance, the nudge buttons (pressed and
  // held through pointer events), the step slider and the two toggles.
  void StartMap();
  void Update() override;
  void OnDestroy() override;
  // Adds an object to the placed list (placement by aim uses it; tests and scene set-up too).
  void AddPlacedPrefab(engine::GameObject& prop);
  // Places a copy of the current prop where the preview stands (nothing while no preview exists).
  void PlacePrefab();
  // Destroys a listed prop (others are left alone) and takes it off the list.
  void DestroyPrefab(engine::GameObject& prop);
  void DestroyAllPrefabs();

  static inline CustomPrefabSystem* Instance = nullptr;

  // The six nudge buttons (+x, -x, +y, -y, +z, -z), the toggles and the nudge panel (scene).
  engine::Ref<engine::GameObject> addXButton, reduceXButton, addYButton, reduceYButton, addZButton, reduceZButton;
  engine::Ref<engine::GameObject> toggleFixedPreviewButton, togglePositionAdjustButton, positionAdjustPanel;
  engine::Ref<engine::Text> fixedPreviewLabel, positionAdjustLabel;  // the two toggles' captions
  engine::Ref<SliderControl> positionAdjustStepSlider;

  // Placing and removing a prop are heard (the scene's clips; none: silent).
  engine::Ref<engine::AudioSource> audioSource;
  engine::AudioClipPtr placeSound, destroySound;

  int groundLayerMask = 4096;  // layer 12: the ground and the placed props
  float maxPlaceDistance = 10;
  float positionAdjustStep = 0.1f;
  static constexpr float minPositionAdjustStep = 0.01f, maxPositionAdjustStep = 1.0f;
  engine::Color validPlacementColor{0, 1, 0, 0.5f};
  engine::Color activeColor{0, 0, 0, 0.4f};
  engine::Color inactiveColor{0, 0, 0, 2};  // above 1: shown opaque
  int currentPrefabIndex = -1;
  float currentRotation = 0;
  engine::Vector3 currentScale{1, 1, 1};
  engine::Vector3 positionOffset{0, 0, 0};
  engine::Vector3 lastPreviewPos{0, 0, 0};
  bool isPreviewActive = false;
  float longPressThreshold = 0.5f;
  float longPressInterval = 0.1f;

  void SetCurrentPrefab(int index);
  // The see-through base the preview's lit materials are drawn with (made at StartMap).
  const std::shared_ptr<engine::Material>& previewMaterial() const { return previewMaterial_; }
  const CustomPrefabInfo* GetCurrentPrefabInfo() const { return GetPrefabInfo(currentPrefabIndex); }
  engine::GameObject* previewObject() const { return preview_.get(); }
  engine::GameObject* highlightedPrefab() const { return highlighted_.get(); }
  void ClearPreview();
  void SetPreviewRotationY(float degrees);
  void SetPreviewScale(float s);
  // One frame of the line of sight from the frame's camera: highlight, target, snapping, preview.
  void SyncPreviewWithHighlight();
  // Rounds each coordinate half to even with forceGridSnap, else adds the prop's gridOffset.
  static engine::Vector3 Snap(const CustomPrefabInfo& info, engine::Vector3 target);
  bool IsValidPlacement(const engine::Vector3&) const { return true; }
  void SetPrefabAlpha(engine::GameObject& prop, float alpha);

  void SetEnabled(bool enabled);
  void SetAllPlacedPrefabEditMode(bool editor);

  void ToggleFixedPreview();
  void SetFixedPreview(bool fixed);
  bool IsFixedPreview() const { return isFixedPreview_; }

  void AdjustPositionOffset(const engine::Vector3& direction);
  void SetPositionOffset(const engine::Vector3& offset);
  void ResetPositionOffset();
  void ManualResetPositionOffset();
  void SetPositionAdjustStep(float step);
  void OnPositionAdjustStepChanged(float step);

  void SetLongPressThreshold(float seconds) { longPressThreshold = std::max(seconds, 0.1f); }
  void SetLongPressInterval(float seconds) { longPressInterval = std::max(seconds, 0.05f); }
  bool IsLongPressActive() const { return isLongPressActive_; }
  void OnButtonPointerDown(const engine::Vector3& direction);
  void OnButtonPointerUp();
  void HandleLongPressAdjustment();

  void TogglePositionAdjustPanel();
  void SetPositionAdjustPanelActive(bool active);
  bool IsPositionAdjustPanelActive() const { return isPositionAdjustActive_; }
  void UpdateButtonVisibilityByMode();

 private:
  static constexpr float kLightMatchDistance = 0.01f;
  void PlaySound(const engine::AudioClipPtr& clip);
  void CreatePreviewMaterial();
  std::shared_ptr<engine::Material> PreviewMaterialFor(const std::shared_ptr<engine::Material>& own) const;
  std::shared_ptr<engine::Material> previewMaterial_;
  void ShowPreviewAt(const engine::Vector3& at);
  void WireNudgeButton(engine::GameObject* button, engine::Vector3 direction);
  void ShowToggles();
  void FreezePreview(bool fixed, const char* verb, const char* onLog, const char* offLog);
  engine::GameObject& EnsureColliders(engine::GameObject& prop);
  engine::GameObject& BuildAt(const engine::Prefab& prefab, const engine::Vector3& position,
                              const engine::Quaternion& rotation, const engine::Vector3& scale);
  engine::Ref<engine::GameObject> staging_;
  std::vector<engine::Ref<engine::GameObject>> placed_;
  std::unordered_set<const engine::GameObject*> placedRoots_;  // membership of a hit, walking up
  engine::Ref<engine::GameObject> preview_;
  engine::Ref<engine::GameObject> highlighted_;
  std::unordered_map<const engine::Renderer*, std::vector<std::shared_ptr<engine::Material>>> ownMaterials_;
  engine::EventToken stepSliderToken_;
  bool isFixedPreview_ = false;
  engine::Vector3 fixedPreviewPosition_{0, 0, 0};
  bool isPositionAdjustActive_ = false;
  bool isLongPressActive_ = false;
  engine::Vector3 longPressDirection_{0, 0, 0};
  float longPressStartTime_ = 0, lastLongPressTime_ = 0;
};
