#include "mapeditor/simple_voxel_ui.h"

#include "ai/soldier/ai.h"
#include "engine/core/log.h"
#include "engine/render/components.h"
#include "match/camp_select.h"
#include "match/capture_point.h"
#include "match/game.h"
#include "match/session/configuration.h"

void SimpleVoxelUI::Awake() { engine::ClaimSingleton(this, Instance); }

void SimpleVoxelUI::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

// The player reaches the editor by name: it sits above the editor and links none of it.
bool SimpleVoxelUI::OnMessage(std::string_view name, const std::any& arg) {
  if (name == "OnWeatherDropdownChanged") {
    if (const int* index = std::any_cast<int>(&arg)) OnWeatherDropdownChanged(*index);
    return true;
  }
  if (name == "SwitchObserverMode") {
    engine::Text* const* label = std::any_cast<engine::Text*>(&arg);
    SwitchObserverMode(label ? *label : nullptr);
    return true;
  }
  return false;
}

void SimpleVoxelUI::SetmodeDropdownValue() {
  auto* dropdown = modeDropdown.get();
  if (!dropdown) return;
  dropdown->ClearOptions();
  dropdown->AddOptions({"自由模式", "团队竞技", "占领模式"});
  const std::string mode = configuration::instance ? configuration::instance->mapData.mapMode : "";
  dropdown->SetValueWithoutNotify(mode == "团队竞技" ? 1 : mode == "占领模式" ? 2 : 0);
}

void SimpleVoxelUI::SwitchToCreateMode(bool createMode, bool /*saveWhenLeaving*/) {
  isCreateMode = createMode;
  createModeChanged.Invoke(createMode);
  if (!createMode) {  // play mode never starts in flight
    SetEnterObserverMode(false);
    ShowFlight();
  }
  Game* game = Game::Instance;
  if (!game || !game->mc) return;
  if (createMode) {  // building: no fighters
    game->redList->clear();
    game->blueList->clear();
    return;
  }
  game->GameInit();
  Invoke(&SimpleVoxelUI::StartGame, 1.0f);
}

void SimpleVoxelUI::StartUi() {
  engine::Log::Info("SimpleVoxelUI.StartUi");
  SetmodeDropdownValue();
  if (auto* s = flightSpeedSlider.get(); s && !flightSpeedToken_)
    flightSpeedToken_ = s->onValueChanged.Subscribe([this](float) { FlightSpeedSliderChanged(); });
}

// ---------------------------------------------------------------------------------------------
// Flight

void SimpleVoxelUI::SwitchObserverMode(engine::Text* label) {
  if (label) _observerModeText = *label;
  SetEnterObserverMode(!Flying());
  ShowFlight();
}

void SimpleVoxelUI::SetEnterObserverMode(bool enter) {
  if (setObserverMode) setObserverMode(enter);
}

// The caption tells what the controller did: a controller without flight stays "关".
void SimpleVoxelUI::ShowFlight() {
  const bool flying = Flying();
  if (auto* t = _observerModeText.get()) t->SetText(flying ? "飞行(开)" : "飞行(关)");
  if (auto* s = flightSpeedSlider.get()) s->gameObject().SetActive(flying);
}

void SimpleVoxelUI::FlightSpeedSliderChanged() {
  if (auto* s = flightSpeedSlider.get(); s && setObserverSpeed) setObserverSpeed(s->value());
}

void SimpleVoxelUI::StartGame() {
  Game* game = Game::Instance;
  if (!game) return;
  if (auto* links = game->advancedNavMeshLinkGenerator.get()) {
    links->ClearAllLinks();
    links->GenerateNavLinks();
  }
  PlayerGame();
  if (auto* camp = campSelect::Instance) camp->StartGame();
}

void SimpleVoxelUI::PlayerGame() {
  Game* game = Game::Instance;
  if (!game) return;
  const int mode = modeDropdown.get() ? modeDropdown->value() : 0;
  game->gameMode = mode == 2 ? Game::GameMode::CapturePoint : mode == 1 ? Game::GameMode::Td : Game::GameMode::freeCam;
  CustomPrefabSystem* props = customPrefabSystem.get();
  if (!props) return;
  std::vector<engine::Ref<engine::GameObject>> blue, red, blueNav, redNav;
  game->capturePoints.clear();
  for (engine::GameObject* prop : props->GetAllPlacedPrefabs()) {
    if (auto* point = prop->GetComponentInChildren<CapturePoint>(true)) game->AddCapturePoint(*point);
    if (prop->CompareTag(Game::kBluePointTag)) blue.push_back(*prop);
    else if (prop->CompareTag(Game::kRedPointTag)) red.push_back(*prop);
    else if (prop->CompareTag(Game::kBlueNavPointTag)) blueNav.push_back(*prop);
    else if (prop->CompareTag(Game::kRedNavPointTag)) redNav.push_back(*prop);
  }
  Game::bluePoints = blue.empty() ? Game::_bluePoints : blue;
  Game::redPoints = red.empty() ? Game::_bluePoints : red;
  if (!blueNav.empty()) Game::blueNavPoints = blueNav;
  if (!redNav.empty()) Game::redNavPoints = redNav;
  if (auto* icons = CapturePointUIManager::Instance) icons->StartGame(game->capturePoints);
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
    const auto* index = prop->GetComponent<customPrefabItem>();
    const auto* light = prop->GetComponentInChildren<engine::Light>(true);
    if (!index || !light || index->prefabIndex != currentSelectedCustomPrefabIndex) continue;
    if (auto* s = lightObjRangeSlider.get()) s->SetValueWithoutNotify(light->range);
    if (auto* s = lightObjIntensitySlider.get()) s->SetValueWithoutNotify(light->intensity);
    return;
  }
}
