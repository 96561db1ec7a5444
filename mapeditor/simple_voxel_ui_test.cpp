#include "mapeditor/simple_voxel_ui.h"

#include <gtest/gtest.h>

#include "engine/testing/headless_app.h"
#include "engine/ui/text.h"
#include "match/camp_select.h"
#include "match/capture_point.h"
#include "match/game.h"

namespace {

struct BuiltMap {
  engine::HeadlessApp app;
  Game* game = nullptr;
  SimpleVoxelUI* ui = nullptr;
  CustomPrefabSystem* props = nullptr;
  DropdownControl* modes = nullptr;

  BuiltMap() {
    for (int i = 0; i < 2; ++i) app.scene().CreateObject("BluePoint").SetTag(Game::kBluePointTag);
    game = &app.scene().CreateObject("Game").AddComponent<Game>();
    game->mc = true;
    game->capturePointNames = {"A点"};
    props = &app.scene().CreateObject("Props").AddComponent<CustomPrefabSystem>();
    ui = &app.scene().CreateObject("SimpleVoxelUI").AddComponent<SimpleVoxelUI>();
    ui->customPrefabSystem = *props;
    modes = &app.scene().CreateObject("Modes").AddComponent<DropdownControl>();
    ui->modeDropdown = *modes;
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

TEST(SimpleVoxelUIPlay, PlayerGameTakesModeAndPointsFromTheMap) {
  BuiltMap m;
  m.modes->SetValueWithoutNotify(2);
  engine::GameObject& zoneA = m.Prop("Untagged");
  auto& a = zoneA.AddComponent<CapturePoint>();
  auto& b = m.Prop("Untagged").AddComponent<CapturePoint>();
  b.capturePointName = "自带名";
  engine::GameObject& red = m.Prop(Game::kRedPointTag);
  m.ui->PlayerGame();
  EXPECT_EQ(m.game->gameMode, Game::GameMode::CapturePoint);
  ASSERT_EQ(m.game->capturePoints.size(), 2u);
  EXPECT_EQ(a.capturePointName, "A点");
  EXPECT_EQ(b.capturePointName, "自带名");  // fewer names than points
  EXPECT_EQ(b.index, 1);
  ASSERT_EQ(Game::redPoints.size(), 1u);
  EXPECT_EQ(Game::redPoints[0].get(), &red);
  EXPECT_EQ(Game::bluePoints.size(), 2u);  // none placed: the loaded blue points
  m.modes->SetValueWithoutNotify(1);
  m.ui->PlayerGame();
  EXPECT_EQ(m.game->gameMode, Game::GameMode::Td);
}

TEST(SimpleVoxelUIPlay, LeavingCreateModeStartsTheMatchASecondLater) {
  BuiltMap m;
  auto& camp = m.app.scene().CreateObject("camp").AddComponent<campSelect>();
  m.ui->SwitchToCreateMode(false, false);
  m.app.StepSeconds(0.9);
  EXPECT_FALSE(camp.started());
  m.app.StepSeconds(0.2);
  EXPECT_TRUE(camp.started());
  m.game->redList->push_back(m.game->player);
  m.ui->SwitchToCreateMode(true, false);
  EXPECT_TRUE(m.game->redList->empty());
}

namespace {

// The editor's flight against a controller that may refuse it (flight disabled), as the scene
// wires the hooks to the player's controller.
struct Flight {
  BuiltMap m;
  bool flying = false;
  bool allowed = true;
  float speed = 0;
  engine::Text* caption = nullptr;
  SliderControl* slider = nullptr;

  Flight() {
    m.ui->isObserverMode = [this] { return flying; };
    m.ui->setObserverMode = [this](bool on) { flying = on && allowed; };
    m.ui->setObserverSpeed = [this](float v) { speed = v; };
    caption = &m.app.scene().CreateObject("FlightCaption").AddComponent<engine::Text>();
    slider = &m.app.scene().CreateObject("FlightSpeed").AddComponent<SliderControl>();
    slider->maxValue = 20;
    m.ui->flightSpeedSlider = *slider;
    m.ui->StartUi();
  }
  bool SliderShown() const { return slider->gameObject().activeSelf(); }
};

}  // namespace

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
  EXPECT_TRUE(f.m.ui->gameObject().SendMessage("SwitchObserverMode", label));
  EXPECT_TRUE(f.flying);
  EXPECT_EQ(f.caption->text(), "飞行(开)");
  f.m.ui->SwitchToCreateMode(false, false);
  EXPECT_FALSE(f.flying);
  EXPECT_EQ(f.caption->text(), "飞行(关)");
  EXPECT_FALSE(f.SliderShown());
}

TEST(SimpleVoxelUIFlight, TheSpeedSliderSetsTheFlightSpeed) {
  Flight f;
  f.slider->SetValue(12);
  EXPECT_FLOAT_EQ(f.speed, 12);
}

TEST(SimpleVoxelUIFlight, WithoutAPlayerNothingFlies) {
  Flight f;
  f.m.ui->isObserverMode = nullptr;
  f.m.ui->setObserverMode = nullptr;
  f.m.ui->SwitchObserverMode(f.caption);
  EXPECT_EQ(f.caption->text(), "飞行(关)");
  EXPECT_FALSE(f.SliderShown());
}
