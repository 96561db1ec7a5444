// The map editor's interface, as far as the voxel world calls it: the create/play flag and switch,
// the build mode, the map-mode dropdown, the palette refresh, the environment (skybox, light,
// weather) with its three optional controls, and the player's flight. The map editor's issue adds
// the panels, palette, auto-save and the match start when create mode is left.
#pragma once

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/result.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text.h"
#include "mapeditor/camera_screenshot.h"
#include "mapeditor/custom_prefab_system.h"
#include "ui/control_values.h"

// Palette entries: the index a click selects.
class MaterialItemUI : public engine::Component {
 public:
  int materialIndex = -1;
};
// A prop entry greys under the pointer unless it is the chosen one.
class CustomPrefabItemUI : public engine::Component,
                           public engine::IPointerEnterHandler,
                           public engine::IPointerExitHandler {
 public:
  int prefabIndex = -1;
  engine::Color selectedColor{1, 0.92156863f, 0.015686275f, 1};
  engine::Color normalColor{1, 1, 1, 1};
  engine::Color hoverColor{0.5f, 0.5f, 0.5f, 1};
  bool isSelected = false;
  void SetSelected(bool selected);
  void OnPointerEnter(engine::PointerEventData&) override;
  void OnPointerExit(engine::PointerEventData&) override;

 private:
  void Paint(const engine::Color& c);
};

class SimpleVoxelUI : public engine::Component {
 public:
  static inline SimpleVoxelUI* Instance = nullptr;

  enum class BuildMode { Voxel = 0, CustomPrefab = 1 };

  struct EnvironmentInfo {
    int skyboxIndex = -1;  // -1: the default skybox
    float lightIntensity = 1.0f;
    int weatherIndex = 0;
  };

  bool isCreateMode = false;
  BuildMode currentMode = BuildMode::Voxel;
  std::optional<EnvironmentInfo> environmentInfo;

  engine::Ref<engine::GameObject> switchModeButton;
  engine::Ref<DropdownControl> modeDropdown;
  engine::Ref<DropdownControl> skyboxDropdown;
  engine::Ref<SliderControl> lightIntensitySlider;
  engine::Ref<DropdownControl> weatherDropdown;
  engine::Ref<SliderControl> lightObjRangeSlider;
  engine::Ref<SliderControl> lightObjIntensitySlider;
  engine::Ref<CustomPrefabSystem> customPrefabSystem;
  int currentSelectedCustomPrefabIndex = -1;
  engine::Ref<engine::Text> _observerModeText;   // caption of the flight button last used
  engine::Ref<SliderControl> flightSpeedSlider;  // shown only while flying

  // The player's flight (its controller's observer mode), wired by the scene: the player's room
  // sits above the editor. Unwired, the editor flies nothing.
  std::function<bool()> isObserverMode;
  std::function<void(bool)> setObserverMode;
  std::function<void(float)> setObserverSpeed;

  // What create mode shows (`vocels`) and hides (`uis`), and the weapon holder switched off.
  std::vector<engine::Ref<engine::GameObject>> vocels, uis;
  engine::Ref<engine::GameObject> weaponHolder;
  float autoSaveInterval = 120;  // seconds of create mode between two writes of the voxel file
  // Wired by the scene: the world's voxel file writer and the player's score reset sit beyond the
  // editor's reach.
  std::function<engine::Status(const std::string&)> saveVoxelMap;
  std::function<void()> clearScores;

  // Raised by SwitchToCreateMode after the flag is set; the voxel world listens, so that the
  // editor need not know the world.
  engine::Event<bool> createModeChanged;

  void Awake() override;
  void OnDestroy() override;
  bool OnMessage(std::string_view name, const std::any& arg) override;

  // Fills the map-mode dropdown ("自由模式", "团队竞技", "占领模式") and selects the map's mode.
  void SetmodeDropdownValue();
  // Leaving create mode saves the map only when saveWhenLeaving is set; the map start passes
  // false, so that starting a map in play mode never writes it.
  void SwitchToCreateMode(bool createMode, bool saveWhenLeaving = true);
  void RefreshMaterialList();

  // Palette: fixed columns of `itemSize` cells `spacing` apart, one when fewer than two fit.
  float itemSize = 60, spacing = 5;
  static int PaletteColumns(float viewportWidth, float itemSize = 60, float spacing = 5);
  // Build modes: prop mode hides the undo button and the line tool and selects prop 0.
  engine::Ref<engine::GameObject> undoButton, lineAlgorithmDropdown;
  engine::Ref<SliderControl> rotationSlider, scaleSlider;
  void SwitchBuildMode(BuildMode mode);
  engine::Ref<engine::Text> modeDisplayText;  // "体素模式" / "预制体模式"
  // The world's voxel preview and face highlight, shown only while building voxels (wired by the scene).
  std::function<void(bool)> setVoxelAids;
  std::function<bool()> hasVoxelWorld;  // the scene's world exists (the editor cannot see it)

  // The palette: one container whose entries are rebuilt for the build mode. The world's
  // materials reach the editor through the scene's hooks (the editor does not link the world).
  struct PaletteMaterial {
    std::string displayName, assetName;
    engine::Color color = engine::Color::white();
  };
  std::function<std::vector<PaletteMaterial>()> materialEntries;
  std::function<void(int)> setCurrentMaterial;
  std::function<int()> currentMaterial;
  engine::Ref<engine::GameObject> materialListParent;  // a grid layout's content
  engine::Color selectedColor{1, 0.92156863f, 0.015686275f, 1}, normalColor = engine::Color::white();
  // displayName, else the asset name, else "材质 n" by the 1-based index.
  static std::string MaterialCaption(const PaletteMaterial& m, int index);
  void SelectMaterial(int index);

  // The create/play switch: its caption names where a press goes ("试玩" while building).
  engine::Ref<engine::Text> switchModeText;
  void SwitchMode();

  // The cover: the frame shown with its confirm and cancel buttons; a confirmed capture writes the
  // map's cover and refreshes a map library in the scene.
  engine::Ref<CameraScreenshot> cameraScreenshot;
  engine::Ref<engine::GameObject> coverConfirmButton, coverCancelButton;
  void OpenCoverSetting();
  void ConfirmScreenshot();
  void CancelScreenshot();

  // Environment: the skies the scene authored (the dropdown reads "默认天空", "天空1", ...) and
  // the effects the driver holds (its light and the three weather objects).
  int skyboxCount = 0;
  std::function<void(int)> applySkybox;  // -1: the default sky
  // A palette entry: indices outside the library are ignored; the sliders follow the prop's flags.
  void SelectCustomPrefab(int index);
  // The dropdown's mode into the map's record, then mapdata.json, then the voxel file.
  engine::Status SaveMap();
  void Update() override;

  // The built map's start: the mode drop-down filled from the map.
  void StartUi();
  // Play mode, 1 s after the driver's GameInit: navigation links, the mode's points, the start panel.
  void StartGame();
  // The mode from the drop-down (2 CapturePoint, 1 Td, 0 freeCam); capture points, start and
  // navigation points from the placed props; a side without start points uses the loaded blue ones.
  void PlayerGame();
  int materialListRefreshCount() const { return materialListRefreshCount_; }

  void OnSkyboxDropdownChanged(int index);  // 0: default skybox, k: the k-th skybox
  void OnLightIntensitySliderChanged(float value);
  void OnWeatherDropdownChanged(int index);
  void SyncPlacedPrefabLightData();

  // The flight button, and the player's second fall while editing: flight off when on, else on;
  // the caption (remembered from `label` when one is given) and the speed slider follow.
  void SwitchObserverMode(engine::Text* label);
  void SetEnterObserverMode(bool enter);
  void FlightSpeedSliderChanged();

 private:
  bool Flying() const { return isObserverMode && isObserverMode(); }
  void ShowFlight();
  engine::EventToken flightSpeedToken_, skyToken_, weatherToken_, lightToken_;
  EnvironmentInfo& Environment();
  int materialListRefreshCount_ = 0;
  void InitEnvironment();
  void ShowSwitchCaption();
  void MarkSelectedEntry();
  void ShowCoverFrame(bool show);
  engine::EventToken coverToken_;
  void EnterCreateMode();
  void ShowBuildingSet(bool create);
  void EnterPlayMode();
  void AutoSave();
  bool autoSaving_ = false;
  float autoSaveTimer_ = 0;
};
