/*
 * Checks SimpleVoxelUI in a headless scene, with the parts beyond the editor's reach replaced by
 * lambdas that count or record what they are asked. `BuiltMap` sets up the smallest scene in which
 * the interface runs; `Flight` and `Editing` hold one and add their own hooks and controls to it.
 * Game time moves only through StepSeconds, so the delayed match start and the auto-save interval
 * are crossed on purpose, just before and just after their limit. Table-driven tests build a fresh
 * fixture for each case when the interface would otherwise carry state from one case to the next.
 */
#include "mapeditor/simple_voxel_ui.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "economy/log_capture.h"
#include "engine/core/log.h"
#include "engine/render/components.h"
#include "engine/testing/headless_app.h"
#include "engine/ui/text.h"
#include "match/camp_select.h"
#include "match/capture_point.h"
#include "match/game.h"
#include "match/session/configuration.h"
#include "mapeditor/map_data_saver.h"
#include "mapeditor/map_folder_test_support.h"
#include "ui/ui_control.h"

namespace {

// The raw pointers lead to components owned by the scene of `app`, so they are valid only while
// the fixture lives. `app` is declared first and therefore destroyed last.
struct BuiltMap {
  engine::HeadlessApp app;
  Game* game = nullptr;
  SimpleVoxelUI* ui = nullptr;
  CustomPrefabSystem* props = nullptr;
  DropdownControl* modes = nullptr;

  BuiltMap() {
    // Two of them, because the play test expects exactly these back as the blue start points when
    // no placed marker counts as blue.
    for (int i = 0; i < 2; ++i) app.scene().CreateObject("BluePoint").SetTag(Game::kBluePointTag);
    game = &app.scene().CreateObject("Game").AddComponent<Game>();
    game->mc = true;
    // A single name on purpose: a second capture point runs out of names and has to take its
    // number.
    game->capturePointNames = {"A点"};
    props = &app.scene().CreateObject("Props").AddComponent<CustomPrefabSystem>();
    ui = &app.scene().CreateObject("SimpleVoxelUI").AddComponent<SimpleVoxelUI>();
    ui->customPrefabSystem = *props;
    modes = &app.scene().CreateObject("Modes").AddComponent<DropdownControl>();
    ui->modeDropdown = *modes;
    // Must come after the dropdown is assigned, since StartUi fills it; the tests then choose a
    // mode by its index.
    ui->StartUi();
  }
  engine::GameObject& Prop(const char* tag) {
    engine::GameObject& go = app.scene().CreateObject("Prop");
    go.SetTag(tag);
    props->AddPlacedPrefab(go);
    return go;
  }
};

}  // namespace

// Follows three plays of one scene: the first sorts the markers, the second must not add them
// again, the third runs with the navigation marker gone and another mode chosen.
TEST(SimpleVoxelUIPlay, PlayerGameTakesModeAndPointsFromTheMarkers) {
  BuiltMap m;
  m.modes->SetValueWithoutNotify(2);
  // Places one marker with any mix of flags, so that the order of precedence can be tested with
  // markers that claim several roles at once.
  auto marker = [&](bool capture, bool redPoint, bool bluePoint, bool nav) -> engine::GameObject& {
    engine::GameObject& go = m.app.scene().CreateObject("Marker");
    auto& item = go.AddComponent<customPrefabItem>();
    if (capture) item.capturePoint = go.AddComponent<CapturePoint>();
    item.redPoint = redPoint;
    item.bluePoint = bluePoint;
    item.isFindPath = nav;
    m.props->AddPlacedPrefab(go);
    return go;
  };
  auto* a = marker(true, true, false, false).GetComponent<CapturePoint>();  // capture wins over red
  auto* b = marker(true, false, false, false).GetComponent<CapturePoint>();
  // A name of its own must not survive: PlayerGame overwrites it, here with "2", because the only
  // configured name went to the first point.
  b->capturePointName = "自带名";
  engine::GameObject& red = marker(false, true, true, false);  // red wins over blue
  engine::GameObject& nav = marker(false, false, false, true);
  m.ui->PlayerGame();
  EXPECT_EQ(m.game->gameMode, Game::GameMode::CapturePoint);
  ASSERT_EQ(m.game->capturePoints.size(), 2u);
  EXPECT_EQ(a->capturePointName, "A点");
  EXPECT_EQ(a->index, 0);
  EXPECT_EQ(b->capturePointName, "2");  // more points than names: its number
  EXPECT_EQ(b->index, 1);
  ASSERT_EQ(Game::redPoints.size(), 1u);
  EXPECT_EQ(Game::redPoints[0].get(), &red);
  EXPECT_EQ(Game::bluePoints.size(), 2u);  // none placed: the loaded blue points
  // One navigation marker serves both sides: the same marker count is expected in the blue and the
  // red list.
  ASSERT_EQ(Game::blueNavPoints.size(), 1u);
  EXPECT_EQ(Game::blueNavPoints[0].get(), &nav);
  EXPECT_EQ(Game::redNavPoints.size(), 1u);
  m.ui->PlayerGame();  // a second play lists each point once
  EXPECT_EQ(m.game->capturePoints.size(), 2u);
  // Takes away the only navigation marker, so the next play must empty both lists instead of
  // keeping what the last one found.
  m.props->DestroyPrefab(nav);
  m.modes->SetValueWithoutNotify(1);
  m.ui->PlayerGame();
  EXPECT_EQ(m.game->gameMode, Game::GameMode::Td);
  EXPECT_TRUE(Game::blueNavPoints.empty());  // no navigation markers: none at all
  EXPECT_TRUE(Game::redNavPoints.empty());
}

// The steps of 0.9 and 0.2 seconds add up to 1.1 and so enclose the one second delay.
// `isCreateMode` is still false at the first switch, which shows that play mode starts the match
// even if create mode was never on.
TEST(SimpleVoxelUIPlay, LeavingCreateModeStartsTheMatchASecondLater) {
  BuiltMap m;
  auto& camp = m.app.scene().CreateObject("camp").AddComponent<campSelect>();
  m.ui->SwitchToCreateMode(false, false);
  m.app.StepSeconds(0.9);
  EXPECT_FALSE(camp.started());
  m.app.StepSeconds(0.2);
  EXPECT_TRUE(camp.started());
  // Gives the red list something to lose, so that the check after the switch to create mode cannot
  // pass on a list that was empty anyway.
  m.game->redList->push_back(m.game->player);
  m.ui->SwitchToCreateMode(true, false);
  EXPECT_TRUE(m.game->redList->empty());
}

namespace {

// The editor's flight against a controller that may refuse it (flight disabled), as the scene
// wires the hooks to the player's controller.
struct Flight {
  // The hooks below capture `this`, so a Flight has to stay where it was built; a copy would still
  // drive the fields of the first one.
  BuiltMap m;
  bool flying = false;
  bool allowed = true;
  float speed = 0;
  engine::Text* caption = nullptr;
  SliderControl* slider = nullptr;

  Flight() {
    m.ui->isObserverMode = [this] { return flying; };
    // A refusal is silent: the call returns and `flying` stays false. The interface therefore has
    // to ask isObserverMode afterwards and cannot take its own request for the result.
    m.ui->setObserverMode = [this](bool on) { flying = on && allowed; };
    m.ui->setObserverSpeed = [this](float v) { speed = v; };
    caption = &m.app.scene().CreateObject("FlightCaption").AddComponent<engine::Text>();
    slider = &m.app.scene().CreateObject("FlightSpeed").AddComponent<SliderControl>();
    slider->maxValue = 20;
    m.ui->flightSpeedSlider = *slider;
    // BuiltMap has already run StartUi, but before there was a speed slider; this second run is
    // the one that finds it.
    m.ui->StartUi();
  }
  bool SliderShown() const { return slider->gameObject().activeSelf(); }
};

}  // namespace

// The third case asks for flight and is refused, so caption and slider must show "off". In the
// last case flight does start, but a fresh fixture has no remembered label, so the text stays
// empty while the slider still appears.
TEST(SimpleVoxelUIFlight, TheSwitchTogglesFlightAndTheCaptionTellsTheResult) {
  struct Case {
    const char* name;
    bool allowed, flyingBefore, passLabel;
    bool flyingAfter;
    const char* caption;
  };
  const Case cases[] = {
      {"off to on", true, false, true, true, "飞行(开)"},
      {"on to off", true, true, true, false, "飞行(关)"},
      {"controller without flight", false, false, true, false, "飞行(关)"},
      {"no label: caption untouched", true, false, false, true, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Flight f;
    f.allowed = k.allowed;
    f.flying = k.flyingBefore;
    f.m.ui->SwitchObserverMode(k.passLabel ? f.caption : nullptr);
    EXPECT_EQ(f.flying, k.flyingAfter);
    EXPECT_EQ(f.caption->text(), k.caption);
    EXPECT_EQ(f.SliderShown(), k.flyingAfter);
  }
}

TEST(SimpleVoxelUIFlight, ThePlayersMessageFliesAndPlayModeEndsTheFlight) {
  Flight f;
  engine::Text* label = f.caption;
  // The argument travels as std::any, whose cast needs the exact type, so what is sent must be an
  // `engine::Text*`.
  EXPECT_TRUE(f.m.ui->gameObject().SendMessage("SwitchObserverMode", label));
  EXPECT_TRUE(f.flying);
  EXPECT_EQ(f.caption->text(), "飞行(开)");
  // No label is passed here; the caption can change only because the interface remembered the one
  // from the message.
  f.m.ui->SwitchToCreateMode(false, false);
  EXPECT_FALSE(f.flying);
  EXPECT_EQ(f.caption->text(), "飞行(关)");
  EXPECT_FALSE(f.SliderShown());
}

TEST(SimpleVoxelUIFlight, TheSpeedSliderSetsTheFlightSpeed) {
  Flight f;
  // SetValue raises the slider's change event, unlike SetValueWithoutNotify, and that event is
  // what carries 12 to setObserverSpeed.
  f.slider->SetValue(12);
  EXPECT_FLOAT_EQ(f.speed, 12);
}

// Calling an empty std::function throws, so the switch has to test both hooks first. It still
// writes the "off" caption to the label it was given.
TEST(SimpleVoxelUIFlight, WithoutAPlayerNothingFlies) {
  Flight f;
  f.m.ui->isObserverMode = nullptr;
  f.m.ui->setObserverMode = nullptr;
  f.m.ui->SwitchObserverMode(f.caption);
  EXPECT_EQ(f.caption->text(), "飞行(关)");
  EXPECT_FALSE(f.SliderShown());
}

namespace {

// A built map opened for editing whose voxel file writer is counted, not run.
struct Editing {
  // BuiltMap's StartUi runs before the configuration object below exists, so a test that needs the
  // stored mode in the dropdown calls SetmodeDropdownValue itself.
  BuiltMap m;
  configuration* config = nullptr;
  UiControl* hud = nullptr;
  int voxelWrites = 0;
  bool writeFails = false;

  Editing() {
    config = &m.app.scene().CreateObject("configuration").AddComponent<configuration>();
    config->mapData.mapName = "小镇";
    hud = &m.app.scene().CreateObject("UiControl").AddComponent<UiControl>();
    // The name check runs inside the hook, so each voxel write in each test using this fixture
    // also proves that the map's name was passed on.
    m.ui->saveVoxelMap = [this](const std::string& name) {
      EXPECT_EQ(name, "小镇");
      ++voxelWrites;
      return writeFails ? engine::Status::Fail("磁盘已满") : engine::Status::Ok();
    };
  }
  // Gives "<missing>" when the file does not exist, so a test can tell an unwritten map from one
  // with other content.
  std::string MapDataFile() const { return map_folder_test::Read(MapDataSaver::MapsPath() / "小镇" / "mapdata.json"); }
};

}  // namespace

// A write needs both conditions, create mode on before the switch and saveWhenLeaving; the four
// cases are their four combinations.
TEST(SimpleVoxelUISaving, OnlyLeavingCreateModeWithSavingOnWritesTheMap) {
  struct Case {
    const char* what;
    bool startInCreate;
    bool saveWhenLeaving;
    int writes;
  };
  const Case cases[] = {
      {"leaving create mode of an edited map", true, true, 1},
      {"the start road of a played map", false, false, 0},
      {"leaving create mode on the start road", true, false, 0},
      {"play mode again", false, true, 0},
  };
  for (const Case& c : cases) {
    Editing e;
    e.m.ui->isCreateMode = c.startInCreate;
    // Picks the mode whose text is searched for below: finding "占领模式" in mapdata.json shows that
    // the dropdown's choice reached the file.
    e.m.modes->SetValueWithoutNotify(2);
    e.m.ui->SwitchToCreateMode(false, c.saveWhenLeaving);
    EXPECT_EQ(e.voxelWrites, c.writes) << c.what;
    EXPECT_EQ(e.MapDataFile().find("占领模式") != std::string::npos, c.writes == 1) << c.what;
  }
}

TEST(SimpleVoxelUISaving, TheModeDropdownReadsAndWritesTheModeText) {
  struct Case {
    const char* stored;
    int value;
    const char* saved;
  };
  // The last two cases hold a text the dropdown does not offer and an empty one. Both select entry
  // 0, and saving then replaces the stored text with "自由模式".
  for (const Case& c : {Case{"自由模式", 0, "自由模式"}, Case{"团队竞技", 1, "团队竞技"}, Case{"占领模式", 2, "占领模式"},
                        Case{"创造模式", 0, "自由模式"}, Case{"", 0, "自由模式"}}) {
    Editing e;
    e.config->mapData.mapMode = c.stored;
    e.m.ui->SetmodeDropdownValue();
    EXPECT_EQ(e.m.modes->value(), c.value) << c.stored;
    ASSERT_TRUE(e.m.ui->SaveMap()) << c.stored;
    EXPECT_EQ(e.config->mapData.mapMode, c.saved) << c.stored;
  }
}

// Seconds 119 and 121 enclose the first write, and 120 more bring the second one, which is made to
// fail. The 300 seconds after leaving would be enough for two further writes if the timer still
// ran.
TEST(SimpleVoxelUISaving, TheAutoSaveWritesTheVoxelFileEvery120SecondsOfCreateMode) {
  Editing e;
  std::vector<std::string> log;
  engine::LogSubscription sub = engine::Log::Subscribe([&](const engine::LogEntry& l) { log.push_back(l.message); });
  e.m.ui->SwitchToCreateMode(true, false);
  e.m.app.StepSeconds(119);
  EXPECT_EQ(e.voxelWrites, 0);
  e.m.app.StepSeconds(2);
  EXPECT_EQ(e.voxelWrites, 1);
  EXPECT_EQ(e.MapDataFile(), "<missing>");  // the voxel file only
  EXPECT_EQ(std::count(log.begin(), log.end(), "[自动保存] 地图已自动保存"), 1);
  EXPECT_EQ(e.hud->currentTip(), "地图已自动保存");
  e.writeFails = true;
  // Clears the success tip of the first write; otherwise it could still be on show and be mistaken
  // for a report of the failed one.
  e.hud->ShowTip("");
  e.m.app.StepSeconds(120);
  EXPECT_EQ(e.voxelWrites, 2);
  EXPECT_NE(e.hud->currentTip(), "地图已自动保存");  // a failed write is never reported as saved
  EXPECT_EQ(std::count(log.begin(), log.end(), "[自动保存] 地图已自动保存"), 1);
  e.m.ui->SwitchToCreateMode(false, false);
  e.m.app.StepSeconds(300);
  EXPECT_EQ(e.voxelWrites, 2);  // nothing outside create mode
}

TEST(SimpleVoxelUIPlay, EnteringCreateModeEndsWhatPlayModeStarted) {
  BuiltMap m;
  auto& camp = m.app.scene().CreateObject("camp").AddComponent<campSelect>();
  m.ui->SwitchToCreateMode(false, false);
  // Both objects go into the match lists, but only the soldier is to be removed from the scene.
  // The player has to outlive the emptying of the lists.
  auto& soldier = m.app.scene().CreateObject("Soldier_3");
  auto& player = m.app.scene().CreateObject("Player");
  m.game->redList->push_back(soldier.AddComponent<IDamageable>());
  m.game->blueList->push_back(player.AddComponent<IDamageable>());
  m.app.StepSeconds(0.5);
  m.ui->SwitchToCreateMode(true, false);  // back within the second
  // Runs well past the moment the pending start was due, 0.5 seconds after the return, so a start
  // that was not cancelled would show.
  m.app.StepSeconds(2);
  EXPECT_FALSE(camp.started());
  EXPECT_TRUE(m.game->redList->empty());
  EXPECT_TRUE(m.game->blueList->empty());
  EXPECT_TRUE(soldier.destroyRequested() || !m.app.scene().FindObject("Soldier_3"));
  EXPECT_NE(m.app.scene().FindObject("Player"), nullptr);
}

TEST(SimpleVoxelUIPlay, EachModeShowsItsOwnSetAndTheWeaponOnlyInPlay) {
  BuiltMap m;
  auto& palette = m.app.scene().CreateObject("Palette");
  auto& hud = m.app.scene().CreateObject("Hud");
  auto& holder = m.app.scene().CreateObject("WeaponHolder");
  // Differs from zero on each axis, so a switch that hid the weapon by moving it or reset its
  // place would be noticed.
  const engine::Vector3 hip{0.2f, -0.2f, 0.4f};
  holder.transform().SetLocalPosition(hip);
  m.ui->vocels.emplace_back(palette);
  m.ui->uis.emplace_back(hud);
  m.ui->weaponHolder = holder;
  // Ends on create mode again, so the switch is tested in both directions and not just from the
  // initial state.
  for (bool create : {true, false, true}) {
    m.ui->SwitchToCreateMode(create, false);
    EXPECT_EQ(palette.activeSelf(), create);
    EXPECT_EQ(hud.activeSelf(), !create);
    EXPECT_EQ(holder.activeSelf(), !create);
    // Its place is the aim's: play mode finds the weapon where it was held.
    EXPECT_EQ(holder.transform().localScale(), engine::Vector3(1, 1, 1));
    EXPECT_EQ(holder.transform().localPosition(), hip);
  }
}

TEST(SimpleVoxelUIPalette, ColumnsAreWhatFitsAndNeverFewerThanOne) {
  // With the default sizes n columns need 65n + 5: two need 135, so 134 still gives one; three
  // need 200; at 1000 fifteen take 980 and sixteen would need 1045. A width of 60 is too small
  // even for one by this sum, yet gives 1.
  for (auto [width, columns] : {std::pair{60.0f, 1}, {134.0f, 1}, {135.0f, 2}, {199.0f, 2}, {200.0f, 3}, {1000.0f, 15}})
    EXPECT_EQ(SimpleVoxelUI::PaletteColumns(width), columns) << width;
}

TEST(SimpleVoxelUIPalette, PropModeSelectsTheFirstPropAndShowsTheSlidersItsFlagsAllow) {
  BuiltMap m;
  m.props->prefabLibrary = std::make_shared<CustomPrefabLibrary>();
  auto& lib = m.props->prefabLibrary->prefabs;
  lib.resize(3);
  for (auto& info : lib)
    info.prefab = [](engine::Scene& s, engine::Transform* parent) -> engine::GameObject& {
      auto& go = s.CreateObject("Lamp", parent);
      s.CreateObject("Light", &go.transform()).AddComponent<engine::Light>();  // a lamp in every template
      return go;
    };
  // The first two flags forbid and the third allows, so prop 2, with none set, shows rotation and
  // scale but no light sliders.
  lib[0].disableRotation = true;
  lib[1].disableScaling = true;
  lib[1].hasLight = true;
  auto slider = [&](const char* name) { return &m.app.scene().CreateObject(name).AddComponent<SliderControl>(); };
  SliderControl *rotation = slider("Rotation"), *scale = slider("Scale"), *range = slider("Range"),
                *intensity = slider("Intensity");
  m.ui->rotationSlider = *rotation;
  m.ui->scaleSlider = *scale;
  m.ui->lightObjRangeSlider = *range;
  m.ui->lightObjIntensitySlider = *intensity;
  auto& undo = m.app.scene().CreateObject("Undo");
  m.ui->undoButton = undo;
  m.ui->isCreateMode = true;
  m.ui->SwitchBuildMode(SimpleVoxelUI::BuildMode::CustomPrefab);
  EXPECT_FALSE(undo.activeSelf());
  EXPECT_EQ(m.ui->currentSelectedCustomPrefabIndex, 0);
  EXPECT_EQ(m.props->currentPrefabIndex, 0);
  struct Case {
    int index;
    bool rotation, scale, light;
  };
  // Prop 0 comes last because the ignored indices below are expected to leave the selection at 0.
  for (const Case& c : {Case{1, true, false, true}, Case{2, true, true, false}, Case{0, false, true, false}}) {
    m.ui->SelectCustomPrefab(c.index);
    EXPECT_EQ(rotation->gameObject().activeSelf(), c.rotation) << c.index;
    EXPECT_EQ(scale->gameObject().activeSelf(), c.scale) << c.index;
    EXPECT_EQ(range->gameObject().activeSelf(), c.light) << c.index;  // by the flag, not by the template's light
    EXPECT_EQ(intensity->gameObject().activeSelf(), c.light) << c.index;
  }
  // The nearest indices on either side of the valid range 0 to 2.
  for (int ignored : {-1, 3}) {
    m.ui->SelectCustomPrefab(ignored);
    EXPECT_EQ(m.ui->currentSelectedCustomPrefabIndex, 0) << ignored;
  }
  // Read only now, as the earlier mode switch and selections may have refreshed the list
  // themselves.
  const int refreshes = m.ui->materialListRefreshCount();
  m.ui->SwitchBuildMode(SimpleVoxelUI::BuildMode::CustomPrefab);  // the current mode: nothing rebuilt
  EXPECT_EQ(m.ui->materialListRefreshCount(), refreshes);
  m.ui->SwitchBuildMode(SimpleVoxelUI::BuildMode::Voxel);
  EXPECT_TRUE(undo.activeSelf());
  EXPECT_EQ(m.props->currentPrefabIndex, -1);
}

// The interface's start: the environment's defaults and controls, the palette only when both the
// world and the prop system are there (else the error names the one missing).
TEST(SimpleVoxelUIStart, MissingPartsStopTheSetUpWithTheirError) {
  struct Case {
    bool world, props;
    const char* error;
  };
  for (const Case c : {Case{false, true, "找不到SimpleVoxelSystem实例！"}, Case{true, false, "找不到CustomPrefabSystem实例！"},
                       Case{true, true, nullptr}}) {
    SCOPED_TRACE(c.error ? c.error : "both");
    engine::HeadlessApp app;
    auto& ui = app.scene().CreateObject("SimpleVoxelUI").AddComponent<SimpleVoxelUI>();
    auto& sky = app.scene().CreateObject("Sky").AddComponent<DropdownControl>();
    auto& weather = app.scene().CreateObject("Weather").AddComponent<DropdownControl>();
    ui.skyboxDropdown = sky;
    ui.weatherDropdown = weather;
    ui.skyboxCount = 2;
    if (c.props) ui.customPrefabSystem = app.scene().CreateObject("Props").AddComponent<CustomPrefabSystem>();
    // Captures the loop's `c` by reference, which holds because `app`, and with it the interface,
    // is destroyed before `c` at the end of each pass.
    ui.hasVoxelWorld = [&c] { return c.world; };
    ui.materialEntries = [] { return std::vector<SimpleVoxelUI::PaletteMaterial>(3); };
    auto& list = app.scene().CreateObject("List");
    ui.materialListParent = list;
    // Has to exist before StartUi, whose error would otherwise go unrecorded.
    LogCapture log;
    ui.StartUi();
    if (c.error) {
      EXPECT_TRUE(log.HasType(c.error, engine::LogType::Error));
    }
    EXPECT_EQ(list.transform().childCount(), c.error ? 0 : 3);
    ASSERT_TRUE(ui.environmentInfo);  // the controls were built before the checks
    EXPECT_EQ(ui.environmentInfo->skyboxIndex, -1);
    EXPECT_FLOAT_EQ(ui.environmentInfo->lightIntensity, 1);
    EXPECT_EQ(ui.environmentInfo->weatherIndex, 0);
    EXPECT_EQ(sky.options(), (std::vector<std::string>{"默认天空", "天空1", "天空2"}));
    EXPECT_EQ(weather.options(), (std::vector<std::string>{"无", "雨天", "雪天", "沙尘暴"}));
    // Entry 0 is the default sky, stored as -1, so entry 2 is stored as 1. This runs in the error
    // cases too and shows that the dropdown was already connected when the set-up stopped.
    sky.SetValue(2);
    EXPECT_EQ(ui.environmentInfo->skyboxIndex, 1);
  }
}

// The material captions: the display name, else the asset's name, else the number from one.
TEST(SimpleVoxelUIPalette, MaterialCaptions) {
  struct Case {
    const char *displayName, *assetName;
    int index;
    const char* caption;
  };
  // The index counts only when both names are empty: 4 leaves no trace in the first two captions,
  // while 9 becomes "材质 10".
  for (const Case c : {Case{"石头", "stone.png", 4, "石头"}, Case{"", "stone.png", 4, "stone.png"},
                       Case{"", "", 0, "材质 1"}, Case{"", "", 9, "材质 10"}})
    EXPECT_EQ(SimpleVoxelUI::MaterialCaption({c.displayName, c.assetName}, c.index), c.caption);
}
