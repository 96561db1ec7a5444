/*
 * Runs the map editor's panel and its switch between building and trial play. StartUi fills the
 * controls; after that SwitchToCreateMode directs the flow. Leaving create mode can save the map,
 * then starts play with a delayed StartGame, which turns the placed props into the match's points;
 * going back ends that match. The palette is rebuilt for each build mode, while the environment
 * handlers write their values into one shared record. The voxel world and the observer are reached
 * through callbacks that may be unset, so each is tested before use.
 */
#include "mapeditor/simple_voxel_ui.h"

#include <cmath>

#include "ai/soldier/advanced_nav_mesh_link_generator.h"
#include "ai/soldier/ai.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/render/components.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_factory.h"
#include "engine/ui/widgets.h"
#include "match/camp_select.h"
#include "match/capture_point.h"
#include "match/game.h"
#include "mapeditor/map_data_saver.h"
#include "mapeditor/map_manager.h"
#include "match/session/configuration.h"
#include "ui/model_ui.h"
#include "ui/ui_control.h"

void SimpleVoxelUI::Awake() { engine::ClaimSingleton(this, Instance); }

void SimpleVoxelUI::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

// The player reaches the editor by name: it sits above the editor and links none of it.
bool SimpleVoxelUI::OnMessage(std::string_view name, const std::any& arg) {
  if (name == "OnWeatherDropdownChanged") {
    // any_cast wants the exact type: an argument that is not an int changes nothing, yet the
    // message still counts as handled.
    if (const int* index = std::any_cast<int>(&arg)) OnWeatherDropdownChanged(*index);
    return true;
  }
  if (name == "SwitchObserverMode") {
    // The message carries a pointer, so the cast yields a pointer to that pointer. Without a label
    // the flight mode is still switched, and the caption stored earlier is used.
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
  // The numbers are positions in the option list above; SaveMap and PlayerGame read them the same
  // way, so all three must change together. An unknown or empty mode falls to 0, "自由模式".
  dropdown->SetValueWithoutNotify(mode == "团队竞技" ? 1 : mode == "占领模式" ? 2 : 0);
}

void SimpleVoxelUI::SwitchToCreateMode(bool createMode, bool saveWhenLeaving) {
  engine::Log::Info(std::string("切换模式") + (createMode ? "True" : "False"));
  // Must be taken before isCreateMode is overwritten below. It keeps a call for play mode while
  // already in play from saving again.
  const bool leaving = isCreateMode && !createMode;
  if (auto* props = customPrefabSystem.get()) {
    props->SetEnabled(createMode);
    props->SetAllPlacedPrefabEditMode(createMode);
  }
  isCreateMode = createMode;
  ShowSwitchCaption();
  createModeChanged.Invoke(createMode);
  // The build mode outlasts a trial, and SwitchBuildMode leaves the aids alone during play. Coming
  // back with prefabs chosen therefore has to hide them here.
  if (createMode && currentMode == BuildMode::CustomPrefab && setVoxelAids) setVoxelAids(false);
  // The routine restarts with every entry into create mode and is forgotten in play mode.
  autoSaving_ = createMode;
  autoSaveTimer_ = 0;
  if (createMode) return EnterCreateMode();
  // The result is dropped on purpose of the cast: play begins whether or not the save succeeded.
  if (leaving && saveWhenLeaving) (void)SaveMap();
  SetEnterObserverMode(false);  // play mode never starts in flight
  ShowFlight();
  EnterPlayMode();
}

// The editor's objects in create mode, the match's interface and the weapon holder in play mode.
void SimpleVoxelUI::ShowBuildingSet(bool create) {
  for (auto& v : vocels)
    if (auto* go = v.get()) go->SetActive(create);
  // Switched off, not scaled away: it hangs under the view, and aiming moves it.
  if (auto* holder = weaponHolder.get()) holder->SetActive(!create);
  for (auto& u : uis)
    if (auto* go = u.get()) go->SetActive(!create);
}

// Building: what play mode started ends, so that the next play opens a fresh match.
void SimpleVoxelUI::EnterCreateMode() {
  // StartGame is still pending during the first second of play; going back to building within it
  // would otherwise start a match in the editor.
  CancelInvoke(&SimpleVoxelUI::StartGame);
  ShowBuildingSet(true);
  // The side choice would open a match over the editor, baking a world that is still changing.
  if (auto* camp = campSelect::Instance) {
    if (auto* panel = camp->panel.get()) panel->SetActive(false);
    for (auto& u : camp->tdUis)
      if (auto* go = u.get()) go->SetActive(false);
  }
  if (auto* hud = ModelUi::instance) hud->SetCapturePointUi(false, 0);
  if (clearScores) clearScores();
  if (auto* icons = CapturePointUIManager::Instance) icons->Clear();
  Game* game = Game::Instance;
  if (!game || !game->mc) return;
  // No match runs while building: no clock, no settlement; its soldiers go with it.
  if (game->isOpen()) game->GameInit();
  // The points are reset while the list still reaches them. PlayerGame fills the list again from
  // the placed props at the next play.
  for (auto& point : game->capturePoints)
    if (auto* p = point.get()) p->Reset();
  game->capturePoints.clear();
  // Both sides lose all their entries, but the object named "Player" is not destroyed, only
  // unlisted.
  for (const DamageableListPtr& list : {game->redList, game->blueList}) {
    for (auto& fighter : *list)
      if (auto* f = fighter.get(); f && f->gameObject().name() != "Player") f->gameObject().scene().Destroy(f->gameObject());
    list->clear();
  }
  // Editing a loaded map: the body was never placed, so nobody would fly.
  if (auto* body = game->playerObject.get(); body && !body->activeSelf()) game->InitPlayer();
}

// The match is initialised at once and StartGame follows a second later, unless EnterCreateMode
// cancels it. Without a game, or without its mc, only the visible objects change.
void SimpleVoxelUI::EnterPlayMode() {
  ShowBuildingSet(false);
  Game* game = Game::Instance;
  if (!game || !game->mc) return;
  game->GameInit();
  Invoke(&SimpleVoxelUI::StartGame, 1.0f);
}

// The dropdown's mode goes into the configuration first, then the map record is written, then the
// voxel file. The first failure ends the save, so a failing voxel write leaves the new record on
// disk. A missing dropdown counts as mode 0.
engine::Status SimpleVoxelUI::SaveMap() {
  configuration* config = configuration::instance;
  if (!config) return engine::Status::Fail("没有地图配置");
  const int mode = modeDropdown.get() ? modeDropdown->value() : 0;
  config->mapData.mapMode = mode == 1 ? "团队竞技" : mode == 2 ? "占领模式" : "自由模式";
  if (!MapDataSaver::SaveMapData(config->mapData)) return engine::Status::Fail("地图信息保存失败");
  if (!saveVoxelMap) return engine::Status::Fail("没有体素世界");
  return saveVoxelMap(config->mapData.mapName);
}

void SimpleVoxelUI::Update() {
  if (!autoSaving_ || !isCreateMode) return;
  autoSaveTimer_ += engine::Time::deltaTime();
  if (autoSaveTimer_ < autoSaveInterval) return;
  // The timer restarts from zero instead of keeping the excess: with an interval of 60, a sum of
  // 60.4 goes to 0, not 0.4. It restarts before the save, so a failed save is tried again only
  // after a full interval.
  autoSaveTimer_ = 0;
  AutoSave();
}

// The voxel file only: mapdata.json changes only when the map is saved by hand or left.
void SimpleVoxelUI::AutoSave() {
  const configuration* config = configuration::instance;
  if (!config || !saveVoxelMap) return;
  if (!saveVoxelMap(config->mapData.mapName)) return;  // the writer tipped its failure
  engine::Log::Info("[自动保存] 地图已自动保存");
  if (UiControl::Instance) UiControl::Instance->ShowTip("地图已自动保存");
}

void SimpleVoxelUI::SwitchMode() { SwitchToCreateMode(!isCreateMode); }

// The caption names the mode a press leads to, not the present one: "试玩" while building, "编辑"
// while playing.
void SimpleVoxelUI::ShowSwitchCaption() {
  if (auto* t = switchModeText.get()) t->SetText(isCreateMode ? "试玩" : "编辑");
}

void SimpleVoxelUI::StartUi() {
  engine::Log::Info("SimpleVoxelUI.StartUi");
  SetmodeDropdownValue();
  // The token guard lets StartUi run again without subscribing a second time, which would send
  // each change twice.
  if (auto* s = flightSpeedSlider.get(); s && !flightSpeedToken_)
    flightSpeedToken_ = s->onValueChanged.Subscribe([this](float) { FlightSpeedSliderChanged(); });
  InitEnvironment();
  // Both stay hidden until SelectCustomPrefab finds a prefab that may be turned or scaled.
  for (auto* s : {rotationSlider.get(), scaleSlider.get()})
    if (s) s->gameObject().SetActive(false);
  // The environment is set up before these checks, so a missing voxel world or prefab system costs
  // only the palette.
  if (!hasVoxelWorld || !hasVoxelWorld()) return engine::Log::Error("找不到SimpleVoxelSystem实例！");
  if (!customPrefabSystem) return engine::Log::Error("找不到CustomPrefabSystem实例！");
  RefreshMaterialList();
}

// ---------------------------------------------------------------------------------------------
// Cover

void SimpleVoxelUI::ShowCoverFrame(bool show) {
  for (auto* b : {coverConfirmButton.get(), coverCancelButton.get()})
    if (b) b->SetActive(show);
  if (auto* shot = cameraScreenshot.get()) {
    shot->SetShowDarkOverlay(show);
    shot->SetShowReferenceLines(show);
  }
}

void SimpleVoxelUI::OpenCoverSetting() {
  auto* shot = cameraScreenshot.get();
  if (!shot) return;
  if (const configuration* config = configuration::instance) shot->SetMapName(config->mapData.mapName);
  ShowCoverFrame(true);
}

void SimpleVoxelUI::ConfirmScreenshot() {
  auto* shot = cameraScreenshot.get();
  if (!shot) return;
  // Subscribing comes before the capture starts, so its completion cannot be missed. Only a
  // successful picture makes the library refresh its list.
  coverToken_ = shot->OnScreenshotComplete.Subscribe([this](const std::string&, bool ok) {
    if (ok)
      if (MapManager* library = MapManager::instance) library->RefreshMapList();
    coverToken_ = {};  // once per capture
  });
  // The buttons, overlay and reference lines go before the capture is asked for, not when it
  // completes.
  ShowCoverFrame(false);
  shot->CaptureScreenshotMethod1();
}

void SimpleVoxelUI::CancelScreenshot() { ShowCoverFrame(false); }

// ---------------------------------------------------------------------------------------------
// Flight

void SimpleVoxelUI::SwitchObserverMode(engine::Text* label) {
  // The label is remembered, so the caption can also be corrected when SwitchToCreateMode ends the
  // flight without passing one.
  if (label) _observerModeText = *label;
  // The new state is the opposite of what Flying() reports, and ShowFlight asks again afterwards
  // instead of assuming that the request worked.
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

// The links are cleared and generated anew because the map may have changed since the last trial.
// PlayerGame must run before the side choice starts, since it sets the game mode and the points of
// both sides.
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

// Turns the editor's props into match data: the dropdown gives the game mode, and each marked prop
// joins one list. Without a prefab system only the mode is set.
void SimpleVoxelUI::PlayerGame() {
  Game* game = Game::Instance;
  if (!game) return;
  const int mode = modeDropdown.get() ? modeDropdown->value() : 0;
  game->gameMode = mode == 2 ? Game::GameMode::CapturePoint : mode == 1 ? Game::GameMode::Td : Game::GameMode::freeCam;
  CustomPrefabSystem* props = customPrefabSystem.get();
  if (!props) return;
  std::vector<engine::Ref<engine::GameObject>> blue, red, nav;
  // Emptied here as well, so that a repeated call does not list the same points twice.
  game->capturePoints.clear();
  // Each placed marker is one thing: capture before red before blue before navigation.
  for (engine::GameObject* prop : props->GetAllPlacedPrefabs()) {
    const auto* item = prop->GetComponent<customPrefabItem>();
    if (!item) continue;
    if (CapturePoint* point = item->capturePoint.get()) {
      // Read before the point is added, so numbering starts at 0. With three names available, the
      // fourth point has i = 3 and is called "4".
      const size_t i = game->capturePoints.size();
      game->AddCapturePoint(*point);
      point->index = static_cast<int>(i);
      // Past the end of the names a point takes its number, so that no two share a name.
      point->capturePointName =
          i < game->capturePointNames.size() ? game->capturePointNames[i] : std::to_string(i + 1);
    } else if (item->redPoint) {
      red.emplace_back(*prop);
    } else if (item->bluePoint) {
      blue.emplace_back(*prop);
    } else if (item->isFindPath) {
      nav.emplace_back(*prop);
    }
  }
  Game::bluePoints = blue.empty() ? Game::_bluePoints : blue;
  Game::redPoints = red.empty() ? Game::_bluePoints : red;
  // Both sides share the same navigation markers; with none placed, both lists are empty.
  Game::blueNavPoints = nav;
  Game::redNavPoints = nav;
  // Comes last, when the points already have the index and the name set above.
  if (auto* icons = CapturePointUIManager::Instance) icons->StartGame(game->capturePoints);
}

namespace {

// An entry of the palette: a button with a picture and a caption, its index kept for the click.
engine::Button& PaletteEntry(engine::Transform& parent, const std::string& name, const std::string& caption,
                             engine::Color color) {
  engine::Button& button = engine::UiFactory::CreateButton(parent, name, caption);
  auto& picture = engine::UiFactory::CreateImage(button.transform(), "Icon", color);
  engine::UiFactory::Place(picture.gameObject(), {0, 8}, {36, 36});
  // The picture lies over the button, so it is taken out of hit testing to leave the pointer to
  // the button.
  picture.raycastTarget = false;
  if (auto* label = button.GetComponentInChildren<engine::Text>()) {
    label->fontSize = 14;
    label->color = {0.1f, 0.1f, 0.12f, 1};  // on the entry's light face
    engine::UiFactory::Place(label->gameObject(), {0, -22}, {60, 18});
  }
  return button;
}

}  // namespace

// The flag is stored as well as painted because the pointer handlers consult it: a selected entry
// keeps its colour while the pointer comes and goes.
void CustomPrefabItemUI::SetSelected(bool selected) {
  isSelected = selected;
  Paint(selected ? selectedColor : normalColor);
}

void CustomPrefabItemUI::OnPointerEnter(engine::PointerEventData&) {
  if (!isSelected) Paint(hoverColor);
}

void CustomPrefabItemUI::OnPointerExit(engine::PointerEventData&) {
  if (!isSelected) Paint(normalColor);
}

void CustomPrefabItemUI::Paint(const engine::Color& c) {
  if (auto* background = gameObject().GetComponent<engine::Image>()) background->color = c;
}

// The display name wins, then the asset name, then a number counted from one: index 0 with both
// names empty gives "材质 1".
std::string SimpleVoxelUI::MaterialCaption(const PaletteMaterial& m, int index) {
  if (!m.displayName.empty()) return m.displayName;
  if (!m.assetName.empty()) return m.assetName;
  return "材质 " + std::to_string(index + 1);
}

// Rebuilds the palette from nothing: old entries go, the grid is measured again, and entries for
// the current build mode are added and marked. It must run after currentMode changes, or it would
// list the wrong kind.
void SimpleVoxelUI::RefreshMaterialList() {
  // Counts calls, including those that return at once for want of a parent.
  ++materialListRefreshCount_;
  engine::GameObject* parent = materialListParent.get();
  if (!parent) return;
  engine::Transform& content = parent->transform();
  // Going backwards keeps the remaining indices valid if a child leaves the parent at once;
  // switching it off first hides it if it leaves later.
  for (int i = content.childCount() - 1; i >= 0; --i) {
    engine::GameObject& old = content.GetChild(i)->gameObject();
    old.SetActive(false);
    engine::Destroy(old);
  }
  if (auto* grid = parent->GetComponent<engine::GridLayoutGroup>()) {
    grid->cellSize = {itemSize, itemSize};
    grid->spacing = {spacing, spacing};
    grid->constraint = engine::GridLayoutGroup::Constraint::FixedColumnCount;
    const engine::Transform* viewport = content.parent();
    const auto* rect = viewport ? viewport->gameObject().GetComponent<engine::RectTransform>() : nullptr;
    // Without a viewport rectangle the width is taken as a single item, which gives one column.
    grid->constraintCount = PaletteColumns(rect ? rect->size().x : itemSize, itemSize, spacing);
  }
  if (currentMode == BuildMode::CustomPrefab) {
    const CustomPrefabSystem* props = customPrefabSystem.get();
    // A missing system or library counts as zero entries, so the loop body never runs with a null
    // props.
    const int count = props && props->prefabLibrary ? props->prefabLibrary->Count() : 0;
    for (int i = 0; i < count; ++i) {
      const CustomPrefabInfo* info = props->GetPrefabInfo(i);
      engine::Button& b = PaletteEntry(content, "Prefab " + std::to_string(i), info->displayName, engine::Color::white());
      b.gameObject().AddComponent<CustomPrefabItemUI>().prefabIndex = i;
      // The index is captured by value because the click comes long after the loop variable has
      // gone.
      b.onClick.AddListener(*this, [this, i] { SelectCustomPrefab(i); });
    }
  } else if (materialEntries) {
    const std::vector<PaletteMaterial> materials = materialEntries();
    for (int i = 0; i < static_cast<int>(materials.size()); ++i) {
      engine::Button& b =
          PaletteEntry(content, "Material " + std::to_string(i), MaterialCaption(materials[i], i), materials[i].color);
      b.gameObject().AddComponent<MaterialItemUI>().materialIndex = i;
      b.onClick.AddListener(*this, [this, i] { SelectMaterial(i); });
    }
  }
  // The entries are new and carry no marking yet, so the current choice has to be applied again.
  MarkSelectedEntry();
}

// The chosen entry stands out: the editor's colours and a tenth larger.
void SimpleVoxelUI::MarkSelectedEntry() {
  engine::GameObject* parent = materialListParent.get();
  if (!parent) return;
  const bool props = currentMode == BuildMode::CustomPrefab;
  // With no callback to ask, -1 stands for no choice; it matches nothing, since entries with a
  // negative index are skipped below.
  const int selected = props ? currentSelectedCustomPrefabIndex : currentMaterial ? currentMaterial() : -1;
  engine::Transform& content = parent->transform();
  for (int i = 0; i < content.childCount(); ++i) {
    engine::GameObject& entry = content.GetChild(i)->gameObject();
    int index = -1;
    // Only the component that fits the build mode supplies an index. An entry of the other kind
    // still under the parent stays at -1 and is passed over.
    if (auto* m = entry.GetComponent<MaterialItemUI>(); m && !props) index = m->materialIndex;
    if (auto* c = entry.GetComponent<CustomPrefabItemUI>(); c && props) index = c->prefabIndex;
    if (index < 0) continue;
    const bool on = index == selected;
    // Prefab entries are painted through their own component so that its hover handling knows the
    // selection; material entries have their image coloured directly.
    if (auto* c = entry.GetComponent<CustomPrefabItemUI>(); c && props) {
      c->selectedColor = selectedColor;
      c->normalColor = normalColor;
      c->SetSelected(on);
    } else if (auto* image = entry.GetComponent<engine::Image>()) {
      image->color = on ? selectedColor : normalColor;
    }
    // The scale is written for unselected entries too, which shrinks the one chosen before.
    const float scale = on ? 1.1f : 1.0f;
    entry.transform().SetLocalScale({scale, scale, 1});
  }
}

// An index outside the current list is ignored. The world is told first because MarkSelectedEntry
// reads the choice back through currentMaterial.
void SimpleVoxelUI::SelectMaterial(int index) {
  const int count = materialEntries ? static_cast<int>(materialEntries().size()) : 0;
  if (index < 0 || index >= count) return;
  if (setCurrentMaterial) setCurrentMaterial(index);
  MarkSelectedEntry();
}

// Counts the items that fit with a gap on both sides of each, and never answers less than 1. A
// width of 300 with items of 60 and gaps of 10 gives 290 / 70 = 4.14, so 4 columns; a width of 50
// gives 0, raised to 1. Item size and gap together must be above zero.
int SimpleVoxelUI::PaletteColumns(float viewportWidth, float itemSize, float spacing) {
  const int columns = static_cast<int>(std::floor((viewportWidth - spacing) / (spacing + itemSize)));
  return columns < 2 ? 1 : columns;
}

// Choosing the present mode again does nothing, so the selected prefab is kept. currentMode is set
// first because the selection and the palette rebuild below both read it.
void SimpleVoxelUI::SwitchBuildMode(BuildMode mode) {
  if (mode == currentMode) return;
  currentMode = mode;
  const bool props = mode == BuildMode::CustomPrefab;
  for (auto* go : {undoButton.get(), lineAlgorithmDropdown.get()})
    if (go) go->SetActive(!props);
  if (setVoxelAids && isCreateMode) setVoxelAids(!props);
  if (auto* system = customPrefabSystem.get()) {
    system->SetEnabled(props);
    system->UpdateButtonVisibilityByMode();
  }
  if (auto* t = modeDisplayText.get()) t->SetText(props ? "预制体模式" : "体素模式");
  // Entering prefab mode starts with the first prefab whatever was chosen before. It comes before
  // the rebuild, which then marks the new entries by that choice.
  if (props) SelectCustomPrefab(0);
  RefreshMaterialList();
  engine::Log::Info(std::string("切换到") + (props ? "自定义预制体" : "体素") + "模式");
}

void SimpleVoxelUI::SelectCustomPrefab(int index) {
  CustomPrefabSystem* system = customPrefabSystem.get();
  const CustomPrefabInfo* info = system ? system->GetPrefabInfo(index) : nullptr;
  // Nothing changes for an index without a prefab: the previous choice and its sliders stay. The
  // test also covers a missing system, so system can be used freely below.
  if (!info) return;
  currentSelectedCustomPrefabIndex = index;
  system->SetCurrentPrefab(index);
  auto show = [](const engine::Ref<SliderControl>& s, bool on) {
    if (auto* slider = s.get()) slider->gameObject().SetActive(on);
  };
  // The first two flags forbid, so they are negated; the light sliders show only for a prefab that
  // has a light.
  show(rotationSlider, !info->disableRotation);
  show(scaleSlider, !info->disableScaling);
  show(lightObjRangeSlider, info->hasLight);
  show(lightObjIntensitySlider, info->hasLight);
  MarkSelectedEntry();
}

// The record is created on first use, so a handler can store its own value before InitEnvironment
// has run, with the other fields at their defaults.
SimpleVoxelUI::EnvironmentInfo& SimpleVoxelUI::Environment() {
  if (!environmentInfo) environmentInfo.emplace();
  return *environmentInfo;
}

// The three controls filled and listening; a record the map reader already put in place stays
// (a small map may be read before the interface starts), else the defaults {-1, 1, 0}.
void SimpleVoxelUI::InitEnvironment() {
  if (auto* sky = skyboxDropdown.get()) {
    // Entry 0 is the default sky, so the dropdown runs one ahead of the skybox index: "天空3" is
    // entry 3 and index 2, and the default is index -1.
    std::vector<std::string> names{"默认天空"};
    for (int k = 1; k <= skyboxCount; ++k) names.push_back("天空" + std::to_string(k));
    sky->ClearOptions();
    sky->AddOptions(names);
    if (!skyToken_) skyToken_ = sky->onValueChanged.Subscribe([this](int v) { OnSkyboxDropdownChanged(v); });
  }
  if (auto* weather = weatherDropdown.get()) {
    weather->ClearOptions();
    weather->AddOptions({"无", "雨天", "雪天", "沙尘暴"});
    if (!weatherToken_)
      weatherToken_ = weather->onValueChanged.Subscribe([this](int v) { OnWeatherDropdownChanged(v); });
  }
  if (auto* light = lightIntensitySlider.get(); light && !lightToken_)
    lightToken_ = light->onValueChanged.Subscribe([this](float v) { OnLightIntensitySliderChanged(v); });
  // This is a copy, so the handlers called below can write to the record without disturbing the
  // values still to be applied. The controls are set silently and the handlers called directly, so
  // each value is applied once, even where its control is missing.
  const EnvironmentInfo env = environmentInfo.value_or(EnvironmentInfo{});
  if (auto* sky = skyboxDropdown.get()) sky->SetValueWithoutNotify(env.skyboxIndex + 1);
  if (auto* light = lightIntensitySlider.get()) light->SetValueWithoutNotify(env.lightIntensity);
  if (auto* weather = weatherDropdown.get()) weather->SetValueWithoutNotify(env.weatherIndex);
  OnSkyboxDropdownChanged(env.skyboxIndex + 1);
  OnLightIntensitySliderChanged(env.lightIntensity);
  OnWeatherDropdownChanged(env.weatherIndex);
}

void SimpleVoxelUI::OnSkyboxDropdownChanged(int index) {
  Environment().skyboxIndex = index - 1;
  if (applySkybox) applySkybox(index - 1);
}

void SimpleVoxelUI::OnLightIntensitySliderChanged(float value) {
  // The value is recorded even when there is no sun to light, so the choice is not lost.
  Environment().lightIntensity = value;
  const Game* game = Game::Instance;
  if (auto* sun = game && game->light ? game->light->GetComponent<engine::Light>() : nullptr) sun->intensity = value;
}

// Exactly one weather shows: none for 0.
void SimpleVoxelUI::OnWeatherDropdownChanged(int index) {
  // Recorded before the game is looked up, so the choice holds without one.
  Environment().weatherIndex = index;
  const Game* game = Game::Instance;
  if (!game) return;
  // The order must follow the dropdown, where 0 is none: index 2 switches on the snow at i = 1 and
  // switches the other two off.
  const engine::Ref<engine::GameObject>* effects[] = {&game->_rain, &game->_snow, &game->_dustStorm};
  for (int i = 0; i < 3; ++i)
    if (auto* effect = effects[i]->get()) effect->SetActive(index == i + 1);
}

// Shows the light values of the first placed prop that uses the selected prefab and has a light;
// later ones are not consulted. Without such a prop the sliders keep their values. Setting them
// silently keeps this reading from being taken for a user's change.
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
