#include "mapeditor/simple_voxel_ui.h"

#include "engine/render/components.h"
#include "match/configuration.h"

void SimpleVoxelUI::Awake() { engine::ClaimSingleton(this, Instance); }

void SimpleVoxelUI::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

bool SimpleVoxelUI::OnMessage(std::string_view name, const std::any& arg) {
  if (name != "OnWeatherDropdownChanged") return false;
  if (const int* index = std::any_cast<int>(&arg)) OnWeatherDropdownChanged(*index);
  return true;
}

void SimpleVoxelUI::SetmodeDropdownValue() {
  auto* dropdown = modeDropdown.get();
  if (!dropdown) return;
  dropdown->ClearOptions();
  dropdown->AddOptions({"自由模式", "团队竞技", "占领模式"});
  const int mode = configuration::instance ? configuration::instance->mapData.mapMode : 0;
  dropdown->SetValueWithoutNotify(mode);
}

void SimpleVoxelUI::SwitchToCreateMode(bool createMode, bool /*saveWhenLeaving*/) {
  isCreateMode = createMode;
  createModeChanged.Invoke(createMode);
}

void SimpleVoxelUI::RefreshMaterialList() { ++materialListRefreshCount_; }

SimpleVoxelUI::EnvironmentInfo& SimpleVoxelUI::Environment() {
  if (!environmentInfo) environmentInfo.emplace();
  return *environmentInfo;
}

void SimpleVoxelUI::OnSkyboxDropdownChanged(int index) { Environment().skyboxIndex = index - 1; }

void SimpleVoxelUI::OnLightIntensitySliderChanged(float value) { Environment().lightIntensity = value; }

void SimpleVoxelUI::OnWeatherDropdownChanged(int index) { Environment().weatherIndex = index; }

void SimpleVoxelUI::SyncPlacedPrefabLightData() {
  auto* props = customPrefabSystem.get();
  if (!props) return;
  for (engine::GameObject* prop : props->GetAllPlacedPrefabs()) {
    const auto* index = prop->GetComponent<PlacedPrefabIndex>();
    const auto* light = prop->GetComponentInChildren<engine::Light>(true);
    if (!index || !light || index->prefabIndex != currentPrefabIndex) continue;
    if (auto* s = prefabLightRangeSlider.get()) s->SetValueWithoutNotify(light->range);
    if (auto* s = prefabLightIntensitySlider.get()) s->SetValueWithoutNotify(light->intensity);
    return;
  }
}
