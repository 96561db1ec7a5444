// The editor's panels of a new built map, used as a person uses them: Escape frees the held
// cursor, then every control is reached by moving the mouse over it and clicking.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/match_scenes.h"
#include "app/editor_test_support.h"
#include "engine/core/dev_tools.h"
#include "engine/core/scene_manager.h"
#include "engine/input/input.h"
#include "engine/render/components.h"
#include "engine/render/render.h"
#include "engine/ui/widgets.h"
#include "mapeditor/custom_prefab_system.h"
#include "mapeditor/map_data_saver.h"
#include "mapeditor/simple_voxel_ui.h"
#include "match/game.h"
#include "match/session/configuration.h"
#include "player/fp_input.h"
#include "ui/input_config_manager.h"
#include "ui/ui_control.h"
#include "world/simple_voxel_system.h"

namespace app {
namespace {

using namespace engine;

// A plain C string, so each use wraps it in std::string before appending a control's name; two
// char pointers cannot be joined with +.
constexpr const char* kBar = "EditorPanels/ToolBar/";

class EditorPanels : public ::testing::Test {
 protected:
  // Loads the built map as an editor and waits for it. ASSERT macros cannot be used in a
  // constructor, so a map that never comes up just ends the wait, and each test starts with
  // ASSERT_TRUE(Ready()) to stop there.
  EditorPanels() {
    // The development build's debug windows would lie over the tool bar on this screen.
    DevTools::SetEnabled(false);
    // Has to exist with isPlayer false before the scene is loaded and stepped, because the map
    // comes up in whichever role the configuration gives by then.
    auto& config = p.app.scene().CreateObject("configuration").AddComponent<configuration>();
    config.isPlayer = false;
    SceneManager::LoadScene(kBuiltMapSceneIndex);
    p.app.Step();
    // Capped at 600 frames, so a map that fails to load turns into a failed assertion and not an
    // endless loop.
    for (int i = 0; i < 600 && !Ready(); ++i) p.app.Step();
    p.app.StepSeconds(1);
    p.Tap(KeyCode::Escape);  // the panels need the pointer
  }
  // Puts back process-wide state that would leak into the next test: the touch test leaves the
  // input mode on Touch, and the constructor turned the debug windows off. The members are still
  // alive while this body runs, so the input manager may still be there to be reset.
  ~EditorPanels() override {
    if (InputConfigManager::Instance)
      InputConfigManager::Instance->SetInputMode(InputConfigManager::InputMode::MouseKeyboard);
    // Reset directly as well, so the flag is cleared even when there is no manager left to do it.
    FP_Input::UseMobileInputStatic = false;
    DevTools::SetEnabled(true);
  }
  // The instances are tested before they are used, so this can be polled from the first frame on.
  // The voxel count keeps it false until the map has some ground, even if the editor is already in
  // create mode.
  static bool Ready() {
    return SimpleVoxelSystem::Instance && SimpleVoxelUI::Instance && SimpleVoxelUI::Instance->isCreateMode &&
           SimpleVoxelSystem::Instance->GetVoxelCount() > 0;
  }
  // Dereferences without a check, which is why a test asserts Ready() before calling it.
  static SimpleVoxelUI& ui() { return *SimpleVoxelUI::Instance; }
  static CustomPrefabSystem& props() { return *CustomPrefabSystem::Instance; }
  // Reads the Text on the object or below it. A missing object or label gives an empty string, so
  // a wrong path shows up as a failed comparison and not as a crash.
  std::string Caption(std::string_view path) const {
    GameObject* go = p.Find(path);
    Text* t = go ? go->GetComponentInChildren<Text>() : nullptr;
    return t ? t->text() : "";
  }
  // Opens the dropdown and clicks its option.
  bool Choose(std::string_view dropdown, int index, std::string_view text) {
    // An open dropdown names its rows by index and label: index 2 with "天空2" clicks "Item 2: 天空2".
    // A label that moved to another index therefore fails the click instead of choosing the wrong
    // option.
    if (!p.Click(dropdown)) return false;
    return p.Click("Item " + std::to_string(index) + ": " + std::string(text));
  }
  // The palette entry of an index, as the last rebuild made it.
  template <typename Item>
  static GameObject* Entry(int index, int Item::*field) {
    // The pointer to member lets one search serve both kinds of palette entry. Inactive entries
    // are passed over, so nullptr also means that the palette is showing the other list.
    for (Item* item : Scene::Active()->FindObjectsOfType<Item>())
      if (item->*field == index && item->gameObject().activeInHierarchy()) return &item->gameObject();
    return nullptr;
  }
  static GameObject* MaterialEntry(int i) { return Entry(i, &MaterialItemUI::materialIndex); }
  static GameObject* PrefabEntry(int i) { return Entry(i, &CustomPrefabItemUI::prefabIndex); }
  // ClickAt takes only a point and cannot tell what it hit, so the entry must exist and be
  // reachable first; otherwise the false result stops the caller's ASSERT.
  bool ClickEntry(GameObject* entry) {
    if (!entry || !p.driver.Reachable(*entry)) return false;
    p.ClickAt(UiDriver::ScreenCenter(*entry));
    return true;
  }

  PointerApp p;
};

TEST_F(EditorPanels, FlightButtonCaptionsAndSpeedSlider) {
  ASSERT_TRUE(Ready());
  ASSERT_FALSE(PointerApp::CursorHeld());
  EXPECT_EQ(Caption(std::string(kBar) + "FlightButton"), "飞行(关)");
  EXPECT_FALSE(p.Shown(std::string(kBar) + "FlightSpeedSlider"));
  // Flight is off at the start, so the first click turns it on. The caption, the observer flag and
  // the slider's visibility must all change together, and change back on the second click below.
  ASSERT_TRUE(p.Click(std::string(kBar) + "FlightButton"));
  EXPECT_TRUE(FP_Input::isObserverMode);
  EXPECT_EQ(Caption(std::string(kBar) + "FlightButton"), "飞行(开)");
  ASSERT_TRUE(p.Shown(std::string(kBar) + "FlightSpeedSlider"));
  // A click near the slider's right end sets a fast flight.
  GameObject* slider = p.Find(std::string(kBar) + "FlightSpeedSlider");
  const Vector2 centre = UiDriver::ScreenCenter(*slider);
  p.ClickAt({centre.x + 80, centre.y});
  // Only a lower bound, because the exact speed depends on how wide the slider is drawn.
  EXPECT_GT(ui().flightSpeedSlider->value(), 20.0f);
  ASSERT_TRUE(p.Click(std::string(kBar) + "FlightButton"));
  EXPECT_FALSE(FP_Input::isObserverMode);
  EXPECT_EQ(Caption(std::string(kBar) + "FlightButton"), "飞行(关)");
  EXPECT_FALSE(p.Shown(std::string(kBar) + "FlightSpeedSlider"));
}

TEST_F(EditorPanels, PaletteEntriesSelectMaterialsAndProps) {
  ASSERT_TRUE(Ready());
  SimpleVoxelSystem& world = *SimpleVoxelSystem::Instance;
  ASSERT_TRUE(world.materialLibrary);
  // Entries 2 and 3 are both used below, so the library must reach past them.
  ASSERT_GT(world.materialLibrary->size(), 4);
  ASSERT_TRUE(ClickEntry(MaterialEntry(3)));
  p.app.Step();
  EXPECT_EQ(world.currentMaterialIndex, 3);
  // Looked up afresh and not kept from before the click, so a palette rebuilt in between makes no
  // difference.
  GameObject* chosen = MaterialEntry(3);
  ASSERT_NE(chosen, nullptr);
  // The chosen entry is drawn a tenth larger; its neighbour at 1.0 shows that the enlargement is
  // not given to the whole list.
  EXPECT_FLOAT_EQ(chosen->transform().localScale().x, 1.1f);
  EXPECT_FLOAT_EQ(MaterialEntry(2)->transform().localScale().x, 1.0f);

  // Prop mode: the undo button and the line tool go, the palette lists the props, prop 0 chosen.
  ASSERT_TRUE(p.Click("EditorPanels/PalettePanel/PrefabModeButton"));
  EXPECT_EQ(ui().currentMode, SimpleVoxelUI::BuildMode::CustomPrefab);
  EXPECT_EQ(Caption("EditorPanels/PalettePanel/ModeText"), "预制体模式");
  EXPECT_FALSE(p.Shown(std::string(kBar) + "UndoButton"));
  EXPECT_FALSE(p.Shown(std::string(kBar) + "LineAlgorithmDropdown"));
  EXPECT_EQ(props().currentPrefabIndex, 0);
  // The material entries must be gone or inactive here, as the search ignores inactive ones.
  EXPECT_EQ(MaterialEntry(0), nullptr);
  EXPECT_EQ(world.previewCube.get(), nullptr) << "the voxel preview only while building voxels";
  // Each prop's entry shows the sliders its flags allow.
  const CustomPrefabLibrary& library = *props().prefabLibrary;
  // Goes through the whole library, so props with a disabled rotation or scaling and props with a
  // light are all met, and a slider left over from the previous choice is caught.
  for (int i = 0; i < library.Count(); ++i) {
    const CustomPrefabInfo& info = library.prefabs[i];
    SCOPED_TRACE(info.displayName);
    ASSERT_TRUE(ClickEntry(PrefabEntry(i)));
    EXPECT_EQ(props().currentPrefabIndex, i);
    EXPECT_EQ(Caption(std::string("EditorPanels/PalettePanel/MaterialList/Viewport/Content/Prefab ") +
                      std::to_string(i)),
              info.displayName);
    EXPECT_EQ(p.Shown("EditorPanels/PrefabSliders/RotationSlider"), !info.disableRotation);
    EXPECT_EQ(p.Shown("EditorPanels/PrefabSliders/ScaleSlider"), !info.disableScaling);
    EXPECT_EQ(p.Shown("EditorPanels/PrefabSliders/LightRangeSlider"), info.hasLight);
  }
  // The sliders reach the preview: dragged to their right ends.
  int lamp = -1;
  // The street lamp has a light and neither disable flag, so all four sliders are on show for it
  // at once.
  for (int i = 0; i < library.Count(); ++i)
    if (library.prefabs[i].displayName == "路灯") lamp = i;
  ASSERT_TRUE(ClickEntry(PrefabEntry(lamp)));
  for (const char* slider : {"RotationSlider", "ScaleSlider", "LightRangeSlider", "LightIntensityObjSlider"}) {
    GameObject* go = p.Find(std::string("EditorPanels/PrefabSliders/") + slider);
    ASSERT_NE(go, nullptr) << slider;
    const Vector2 centre = UiDriver::ScreenCenter(*go);
    // Move, press, drag and release each get a frame of their own, so the slider sees a real drag
    // and not several changes at once.
    p.app.input().MoveMouse(centre);
    p.app.Step();
    p.app.input().PressMouse(0);
    p.app.Step();
    // Far beyond the handle's travel, so the value is held at the slider's maximum and the checks
    // below can name exact numbers.
    p.app.input().MoveMouse({centre.x + 200, centre.y});
    p.app.Step();
    p.app.input().ReleaseMouse(0);
    p.app.Step();
  }
  EXPECT_FLOAT_EQ(props().currentRotation, 360);
  // The slider gives a factor on the prop's default scale and not the scale itself; its right end
  // is 3.
  EXPECT_FLOAT_EQ(props().currentScale.x, 3 * library.prefabs[lamp].defaultScale.x);
  // The true argument includes inactive children, so the light is found even if its object is
  // switched off.
  const Light* previewLight = props().previewObject()->GetComponentInChildren<Light>(true);
  ASSERT_NE(previewLight, nullptr);
  // The lamp is built with range 10 and intensity 1.5, so 30 and 5 can only have come from the
  // sliders.
  EXPECT_FLOAT_EQ(previewLight->range, 30);
  EXPECT_FLOAT_EQ(previewLight->intensity, 5);
  ASSERT_TRUE(p.Click("EditorPanels/PalettePanel/VoxelModeButton"));
  EXPECT_TRUE(p.Shown(std::string(kBar) + "UndoButton"));
  EXPECT_NE(world.previewCube.get(), nullptr);
  EXPECT_NE(MaterialEntry(0), nullptr);
}

// The pointer greys an unselected prop entry while over it; the chosen entry keeps its colour.
TEST_F(EditorPanels, PropEntriesGreyUnderThePointerUnlessChosen) {
  ASSERT_TRUE(Ready());
  ASSERT_TRUE(p.Click("EditorPanels/PalettePanel/PrefabModeButton"));
  ASSERT_EQ(props().currentPrefabIndex, 0);
  const auto colour = [](int i) { return PrefabEntry(i)->GetComponent<Image>()->color; };
  const Color grey{0.5f, 0.5f, 0.5f, 1}, white{1, 1, 1, 1}, chosen = ui().selectedColor;
  struct Case {
    int over;  // entry under the pointer, -1 for the empty middle of the screen
    Color first, second;
  };
  // Prop 0 stays chosen throughout. The pointer enters entry 1, leaves it for empty screen, rests
  // on the chosen entry, then goes straight between the two, so one entry is left in the same move
  // that enters the other.
  for (const Case& c : {Case{1, chosen, grey}, Case{-1, chosen, white}, Case{0, chosen, white}, Case{1, chosen, grey},
                        Case{0, chosen, white}}) {
    SCOPED_TRACE(c.over);
    ASSERT_NE(PrefabEntry(1), nullptr);
    p.app.input().MoveMouse(c.over < 0 ? Vector2{960, 600} : UiDriver::ScreenCenter(*PrefabEntry(c.over)));
    p.app.Step();
    EXPECT_EQ(colour(0), c.first);
    EXPECT_EQ(colour(1), c.second);
  }
  // Chosen under the pointer, then left: the new choice keeps the editor's colour.
  p.ClickAt(UiDriver::ScreenCenter(*PrefabEntry(1)));
  // Leaving an entry turns it back to white when it is not chosen; entry 1 was chosen while
  // hovered, so it must not get that white.
  p.app.input().MoveMouse({960, 600});
  p.app.Step();
  EXPECT_EQ(props().currentPrefabIndex, 1);
  EXPECT_EQ(colour(1), chosen);
  EXPECT_EQ(colour(0), white);
}

// The face the eye is on is lit only while building voxels, and stays dark in prop mode across
// a play.
TEST_F(EditorPanels, TheFaceHighlightShowsOnlyInVoxelMode) {
  ASSERT_TRUE(Ready());
  // Searches by name on every call, since the cube may be replaced between steps. One that is
  // inactive or already marked for destruction counts as dark.
  const auto lit = [] {
    GameObject* cube = Scene::Active()->FindObject("VoxelHighlight");
    return cube && cube->activeInHierarchy() && !cube->destroyRequested();
  };
  HoldCursorAndLookDown(p);
  EXPECT_TRUE(lit()) << "the ground ahead is aimed at";
  struct Step {
    const char* button;
    bool lit;
  };
  // Ends in prop mode on purpose: the play and return below must start from there to show that the
  // mode is kept.
  for (const Step& step : {Step{"PrefabModeButton", false}, Step{"VoxelModeButton", true},
                           Step{"PrefabModeButton", false}}) {
    SCOPED_TRACE(step.button);
    // The look down took the cursor, so it has to be freed before a palette button can be clicked.
    p.Tap(KeyCode::Escape);
    ASSERT_TRUE(p.Click(std::string("EditorPanels/PalettePanel/") + step.button));
    HoldCursorAndLookDown(p);
    EXPECT_EQ(lit(), step.lit);
  }
  p.Tap(KeyCode::Escape);
  ASSERT_TRUE(p.Click("SwitchModeButton"));
  p.app.StepSeconds(0.5);  // back before the match opens
  // The tap is made only if the short play took the cursor; the switch button needs a free pointer
  // either way.
  if (PointerApp::CursorHeld()) p.Tap(KeyCode::Escape);
  ASSERT_TRUE(p.Click("SwitchModeButton"));
  ASSERT_TRUE(ui().isCreateMode);
  EXPECT_EQ(ui().currentMode, SimpleVoxelUI::BuildMode::CustomPrefab);
  HoldCursorAndLookDown(p);
  EXPECT_FALSE(lit());
}

TEST_F(EditorPanels, EnvironmentControlsDriveSkyLightAndWeather) {
  ASSERT_TRUE(Ready());
  ASSERT_TRUE(ui().environmentInfo);
  // Sky options are shifted by one against the stored index: option 0 is the default sky and
  // stores -1, option 2 stores 1. Weather has no shift, its option 0 being no weather.
  EXPECT_EQ(ui().environmentInfo->skyboxIndex, -1);
  EXPECT_EQ(ui().environmentInfo->weatherIndex, 0);
  Game& game = *Game::Instance;
  ASSERT_TRUE(game._rain && game._snow && game._dustStorm && game.light);
  // Kept before the first change, so that choosing the default option can be shown to bring back
  // this very sky.
  const auto defaultSky = RenderSettings::skybox;
  ASSERT_TRUE(Choose("EditorPanels/EnvironmentPanel/SkyboxDropdown", 2, "天空2"));
  EXPECT_EQ(ui().environmentInfo->skyboxIndex, 1);
  EXPECT_NE(RenderSettings::skybox, defaultSky);
  ASSERT_TRUE(Choose("EditorPanels/EnvironmentPanel/SkyboxDropdown", 0, "默认天空"));
  EXPECT_EQ(ui().environmentInfo->skyboxIndex, -1);
  EXPECT_EQ(RenderSettings::skybox, defaultSky);

  struct Case {
    int index;
    const char* text;
  };
  // Each weather is chosen straight after another and "无" comes last, so the previous effect must
  // be switched off every time: after "雪天" only the snow is active, and at the end none is.
  for (const Case c : {Case{1, "雨天"}, Case{2, "雪天"}, Case{3, "沙尘暴"}, Case{0, "无"}}) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(Choose("EditorPanels/EnvironmentPanel/WeatherDropdown", c.index, c.text));
    EXPECT_EQ(ui().environmentInfo->weatherIndex, c.index);
    EXPECT_EQ(game._rain->activeSelf(), c.index == 1);
    EXPECT_EQ(game._snow->activeSelf(), c.index == 2);
    EXPECT_EQ(game._dustStorm->activeSelf(), c.index == 3);
  }

  GameObject* slider = p.Find("EditorPanels/EnvironmentPanel/LightIntensitySlider");
  ASSERT_NE(slider, nullptr);
  const Vector2 centre = UiDriver::ScreenCenter(*slider);
  p.ClickAt({centre.x - 80, centre.y});  // well below the middle's 1
  const float light = ui().environmentInfo->lightIntensity;
  EXPECT_LT(light, 0.6f);
  // The stored value and the scene's light must agree, so the slider is shown to reach both and
  // not just the saved record.
  EXPECT_FLOAT_EQ(game.light->GetComponent<Light>()->intensity, light);
}

TEST_F(EditorPanels, UndoNudgeAndFreezeButtons) {
  ASSERT_TRUE(Ready());
  SimpleVoxelSystem& world = *SimpleVoxelSystem::Instance;
  const Vector3Int cell{3, 1, 3};
  // Built through the world and not by a click, yet undo must still know it. The check that
  // follows proves the voxel was there, so its absence after the undo means something.
  world.CreateVoxel(cell, 2);
  ASSERT_TRUE(world.HasVoxel(cell));
  ASSERT_TRUE(p.Click(std::string(kBar) + "UndoButton"));
  EXPECT_FALSE(world.HasVoxel(cell));

  ASSERT_TRUE(p.Click("EditorPanels/PalettePanel/PrefabModeButton"));
  ASSERT_TRUE(props().previewObject());
  // The caption names what the next click will do, not the present state; the freeze button below
  // works the same way.
  EXPECT_EQ(Caption("EditorPanels/PositionAdjustToggle"), "显示微调");
  ASSERT_TRUE(p.Click("EditorPanels/PositionAdjustToggle"));
  EXPECT_EQ(Caption("EditorPanels/PositionAdjustToggle"), "隐藏微调");
  ASSERT_TRUE(p.Shown("EditorPanels/PositionAdjustPanel"));
  ASSERT_TRUE(p.Click("EditorPanels/PositionAdjustPanel/AddX"));
  ASSERT_TRUE(p.Click("EditorPanels/PositionAdjustPanel/ReduceZ"));
  // One short click moves the preview by one step of 0.1. Two different axes with opposite signs
  // would reveal a button wired to the wrong axis or direction.
  EXPECT_NEAR(props().positionOffset.x, 0.1f, 1e-5f);
  EXPECT_NEAR(props().positionOffset.z, -0.1f, 1e-5f);
  ASSERT_TRUE(p.Click("EditorPanels/FixedPreviewButton"));
  EXPECT_TRUE(props().IsFixedPreview());
  EXPECT_EQ(Caption("EditorPanels/FixedPreviewButton"), "取消固定");
  ASSERT_TRUE(p.Click("EditorPanels/FixedPreviewButton"));
  EXPECT_FALSE(props().IsFixedPreview());
  EXPECT_EQ(Caption("EditorPanels/FixedPreviewButton"), "固定预览");
}

// The press-and-hold panel tells the hold state while a nudge button is held, and its sliders
// set the threshold and the interval within their spans.
TEST_F(EditorPanels, PressAndHoldPanelFollowsTheHoldAndItsSliders) {
  ASSERT_TRUE(Ready());
  ASSERT_TRUE(p.Click("EditorPanels/PalettePanel/PrefabModeButton"));
  ASSERT_TRUE(p.Click("EditorPanels/PositionAdjustToggle"));
  const std::string panel = "EditorPanels/PositionAdjustPanel/LongPressPanel/";
  EXPECT_EQ(Caption(panel + "StatusText"), "长按状态: 未激活");
  EXPECT_EQ(Caption(panel + "ThresholdText"), "阈值: 0.50s");
  EXPECT_EQ(Caption(panel + "IntervalText"), "间隔: 0.10s");
  GameObject* addX = p.Find("EditorPanels/PositionAdjustPanel/AddX");
  ASSERT_NE(addX, nullptr);
  p.app.input().MoveMouse(UiDriver::ScreenCenter(*addX));
  p.app.Step();
  p.app.input().PressMouse(0);
  // Held for less than the 0.50s threshold, and the status must read active already: it follows
  // the press itself and does not wait for the repeat to begin.
  p.app.StepSeconds(0.2);
  EXPECT_EQ(Caption(panel + "StatusText"), "长按状态: 激活中");
  p.app.input().ReleaseMouse(0);
  p.app.Step(2);
  EXPECT_EQ(Caption(panel + "StatusText"), "长按状态: 未激活");

  struct Case {
    const char* slider;
    float dx;
    // A pointer to member, so one loop can read whichever of the two settings the slider drives.
    float CustomPrefabSystem::*value;
    float low, high;
    const char* label;
  };
  // Each slider goes to its right end first and then to its left, so both limits are met and the
  // second drag has to change a value that was just set.
  for (const Case& c : {Case{"ThresholdSlider", 200, &CustomPrefabSystem::longPressThreshold, 0.1f, 2, "ThresholdText"},
                        Case{"ThresholdSlider", -200, &CustomPrefabSystem::longPressThreshold, 0.1f, 2, "ThresholdText"},
                        Case{"IntervalSlider", 200, &CustomPrefabSystem::longPressInterval, 0.05f, 0.5f, "IntervalText"},
                        Case{"IntervalSlider", -200, &CustomPrefabSystem::longPressInterval, 0.05f, 0.5f, "IntervalText"}}) {
    SCOPED_TRACE(std::string(c.slider) + (c.dx > 0 ? " right" : " left"));
    GameObject* slider = p.Find(panel + c.slider);
    ASSERT_NE(slider, nullptr);
    const Vector2 centre = UiDriver::ScreenCenter(*slider);
    // Pressed on the slider and dragged past its end: the end's value.
    p.app.input().MoveMouse(centre);
    p.app.Step();
    p.app.input().PressMouse(0);
    p.app.Step();
    // The pointer travels in four equal moves with a frame for each, for dx 200 at 50, 100, 150
    // and 200 pixels from the centre.
    for (int i = 1; i <= 4; ++i) {
      p.app.input().MoveMouse({centre.x + c.dx * i / 4, centre.y});
      p.app.Step();
    }
    p.app.input().ReleaseMouse(0);
    p.app.Step();
    const float v = props().*c.value;
    EXPECT_FLOAT_EQ(v, c.dx > 0 ? c.high : c.low);
    char text[32];
    // Formats the value as the label does, so 2 becomes "2.00s" and 0.05 becomes "0.05s". Only
    // this piece is searched for, as the label has a caption in front of it.
    std::snprintf(text, sizeof text, "%.2fs", v);
    EXPECT_NE(Caption(panel + c.label).find(text), std::string::npos) << Caption(panel + c.label);
  }
}

// "封面" shows the frame with its two buttons; "确认截图" writes the map's cover with the panels
// out of the picture and brings them back; "取消" only closes the frame.
TEST_F(EditorPanels, TheCoverButtonsFrameAndWriteTheCover) {
  ASSERT_TRUE(Ready());
  configuration::instance->mapData.mapName = "封面地图";  // a map of one's own
  // The path follows from the map's name, so it is asked for under the same name that was just
  // given to the configuration.
  const auto cover = MapDataSaver::GetMapCoverPath("封面地图");
  ASSERT_TRUE(cover);
  // Cancel comes first, so the frame must open a second time after being dismissed, and confirm
  // comes last, so its tip is the one still showing at the end.
  for (const char* close : {"CancelScreenshotButton", "ConfirmScreenshotButton"}) {
    SCOPED_TRACE(close);
    ASSERT_TRUE(p.Click(std::string(kBar) + "CoverButton"));
    EXPECT_TRUE(p.Shown("EditorPanels/ConfirmScreenshotButton"));
    EXPECT_TRUE(p.Shown("EditorPanels/CancelScreenshotButton"));
    EXPECT_TRUE(p.Shown("ScreenshotFrame/Line0"));
    EXPECT_TRUE(p.Shown("ScreenshotFrame/Strip0"));
    ASSERT_TRUE(p.Click(std::string("EditorPanels/") + close));
    p.app.Step(2);
    EXPECT_FALSE(p.Shown("EditorPanels/ConfirmScreenshotButton"));
    EXPECT_FALSE(p.Shown("ScreenshotFrame/Line0"));
    // The editor's canvas must be enabled again after both ways out, or the next round would find
    // no buttons to click.
    EXPECT_TRUE(p.Find("EditorCanvas")->GetComponent<Canvas>()->enabled());
  }
  // Reads the file back from disk, so the check covers what was written and not a texture still
  // held in memory.
  auto picture = Texture2D::Load(*cover);
  ASSERT_TRUE(picture) << "the confirmed capture wrote the cover";
  EXPECT_EQ((*picture)->width(), 256);
  EXPECT_EQ((*picture)->height(), 256);
  EXPECT_EQ(UiControl::Instance->currentTip(), "地图封面保存成功");
}

// Renderers of the weapon in hand that would be drawn.
int DrawnWeaponParts() {
  GameObject* aim = Scene::Active()->FindObject("WeaponAim");
  // No weapon object counts as nothing drawn, so the zero expected while editing holds whether the
  // weapon is absent or merely hidden.
  if (!aim) return 0;
  int drawn = 0;
  // A weapon can be hidden by deactivating its objects or by disabling its renderers; the false
  // argument leaves out the first and enabled() the second.
  for (Renderer* r : aim->GetComponentsInChildren<Renderer>(false)) drawn += r->enabled() ? 1 : 0;
  return drawn;
}

// "试玩" plays the map and hides the building panels; "编辑" brings them back, with no match.
// The weapon in hand and the match's display show only in play.
TEST_F(EditorPanels, TheSwitchPlaysAndEditsAgain) {
  ASSERT_TRUE(Ready());
  Game& game = *Game::Instance;
  EXPECT_EQ(DrawnWeaponParts(), 0);
  EXPECT_FALSE(p.Shown("Canvas/HUD"));
  ASSERT_TRUE(p.Shown("SwitchModeButton"));
  EXPECT_EQ(Caption("SwitchModeButton"), "试玩");
  ASSERT_TRUE(p.Shown("EditorPanels"));
  // The switch sits outside EditorPanels, so it can still be clicked once those panels are hidden.
  ASSERT_TRUE(p.Click("SwitchModeButton"));
  EXPECT_FALSE(ui().isCreateMode);
  EXPECT_EQ(Caption("SwitchModeButton"), "编辑");
  EXPECT_FALSE(p.Shown("EditorPanels"));
  // Waits up to ten half seconds, five in all, since a match opens some time after play begins.
  for (int i = 0; i < 10 && !game.isOpen(); ++i) p.app.StepSeconds(0.5);
  EXPECT_TRUE(game.isOpen());
  EXPECT_GT(DrawnWeaponParts(), 0);
  EXPECT_TRUE(p.Shown("Canvas/HUD"));
  p.Tap(KeyCode::Escape);
  ASSERT_TRUE(p.Click("SwitchModeButton"));
  EXPECT_TRUE(ui().isCreateMode);
  EXPECT_EQ(Caption("SwitchModeButton"), "试玩");
  EXPECT_TRUE(p.Shown("EditorPanels"));
  EXPECT_EQ(DrawnWeaponParts(), 0);
  EXPECT_FALSE(p.Shown("Canvas/HUD"));
}

// A prop placed by a click of the held cursor goes with the remover's button once the cursor is
// freed; the button shows only in prop mode.
TEST_F(EditorPanels, TheRemoverButtonTakesTheAimedProp) {
  ASSERT_TRUE(Ready());
  EXPECT_FALSE(p.Shown("EditorPanels/RemovePrefabButton"));
  ASSERT_TRUE(p.Click("EditorPanels/PalettePanel/PrefabModeButton"));
  p.app.Step();
  ASSERT_TRUE(p.Shown("EditorPanels/RemovePrefabButton"));
  const CustomPrefabLibrary& library = *props().prefabLibrary;
  int crate = -1;
  for (int i = 0; i < library.Count(); ++i)
    if (library.prefabs[i].displayName == "木箱") crate = i;
  ASSERT_GE(crate, 0);
  ASSERT_TRUE(ClickEntry(PrefabEntry(crate)));
  HoldCursorAndLookDown(p);
  ASSERT_TRUE(PointerApp::CursorHeld());
  ClickInPlace(p);
  ASSERT_EQ(props().GetAllPlacedPrefabs().size(), 1u);
  // Counting the playing sounds also catches a placement that ran twice: one click, one sound.
  EXPECT_EQ(p.app.audio().CountPlaying("place_prefab"), 1);
  p.Tap(KeyCode::Escape);
  // The remover takes the prop the eye is aimed at and not what lies under the pointer, so it
  // works although the pointer is now over the button.
  ASSERT_TRUE(p.Click("EditorPanels/RemovePrefabButton"));
  p.app.Step();
  EXPECT_TRUE(props().GetAllPlacedPrefabs().empty());
  EXPECT_EQ(p.app.audio().CountPlaying("destroy_prefab"), 1);
}

// The touch mode's place and remove buttons edit where the eye looks; they show only there.
TEST_F(EditorPanels, TouchButtonsPlaceAndRemove) {
  ASSERT_TRUE(Ready());
  EXPECT_FALSE(p.Shown("EditorPanels/TouchEditButtons"));
  // Look down at the ground while the cursor is held, then switch to touch.
  HoldCursorAndLookDown(p);
  ASSERT_NE(InputConfigManager::Instance, nullptr);
  InputConfigManager::Instance->SetInputMode(InputConfigManager::InputMode::Touch);
  p.app.Step(2);
  ASSERT_TRUE(p.Shown("EditorPanels/TouchEditButtons"));
  SimpleVoxelSystem& world = *SimpleVoxelSystem::Instance;
  // The map comes with ground voxels, so the checks compare with this count and not with fixed
  // numbers.
  const int voxels = world.GetVoxelCount();
  ASSERT_TRUE(p.Click("EditorPanels/TouchEditButtons/PlaceButton"));
  EXPECT_EQ(world.GetVoxelCount(), voxels + 1);
  EXPECT_EQ(p.app.audio().CountPlaying("build_voxel"), 1);
  // The eye has not moved, so the voxel just placed is now the nearest thing in view and is the
  // one removed, which brings the count back to where it began.
  ASSERT_TRUE(p.Click("EditorPanels/TouchEditButtons/RemoveButton"));
  EXPECT_EQ(world.GetVoxelCount(), voxels);
}

}  // namespace
}  // namespace app
