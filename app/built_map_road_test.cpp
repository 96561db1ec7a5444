// A map of one's own, from the library through a whole editing session and back: created in the
// library, opened with "编辑" and a difficulty, built with the mouse (voxels and a lamp), given a
// cover, saved, left for the menu, found again with its cover, edited again with everything in
// place, and played with "试玩".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/editor_test_support.h"
#include "app/match_scenes.h"
#include "engine/core/dev_tools.h"
#include "engine/core/scene_manager.h"
#include "engine/core/wall_clock.h"
#include "engine/input/input.h"
#include "engine/platform/files.h"
#include "engine/platform/prefs.h"
#include "engine/render/render.h"
#include "engine/ui/dropdown.h"
#include "mapeditor/custom_prefab_system.h"
#include "mapeditor/map_data_saver.h"
#include "mapeditor/map_manager.h"
#include "mapeditor/simple_voxel_ui.h"
#include "match/game.h"
#include "match/main_menu.h"
#include "match/session/configuration.h"
#include "world/map_file.h"
#include "world/simple_voxel_system.h"

namespace app {
namespace {

using namespace engine;

constexpr const char* kMap = "我的地图";

class BuiltMapRoad : public ::testing::Test {
 protected:
  BuiltMapRoad() {
    DevTools::SetEnabled(false);  // the debug windows would lie over the editor's tool bar
    WallClock::SetNowForTesting(LocalDateTime{2025, 1, 1, 0, 0, 0});
  }
  ~BuiltMapRoad() override {
    WallClock::SetNowForTesting(std::nullopt);
    DevTools::SetEnabled(true);
  }
  void OpenLibrary() {
    ASSERT_TRUE(p.Click("MainButtons/MapButton"));
    p.app.Step(2);
    ASSERT_TRUE(p.Shown("MapListPanel"));
  }
  // The library's entry of the map, clicked: its detail panel opens.
  void Select() {
    GameObject* content = MapManager::instance->mapListContent.get();
    ASSERT_NE(content, nullptr);
    Canvas::ForceUpdateCanvases();
    for (Transform* entry : content->transform().children()) {
      Transform* label = entry->Find("MapName");
      if (label && label->gameObject().GetComponent<Text>()->text() == kMap) {
        p.ClickAt(UiDriver::ScreenCenter(entry->gameObject()));
        p.app.Step();
        ASSERT_TRUE(p.Shown("MapDetailPanel"));
        return;
      }
    }
    FAIL() << "no entry for the map";
  }
  // "编辑", a difficulty, then the editor in create mode with the cursor freed for its panels.
  void Edit() {
    Select();
    ASSERT_TRUE(p.Click("MapDetailPanel/Box/EditButton"));
    p.app.Step();
    ASSERT_TRUE(p.Click("DifficultyPanel/Box/Difficulty0"));
    for (int i = 0; i < 900 && !Building(); ++i) p.app.Step();
    ASSERT_TRUE(Building());
    p.app.StepSeconds(1);
    p.Tap(KeyCode::Escape);
  }
  static bool Building() {
    return SceneManager::GetActiveScene().name() == "自建地图" && SimpleVoxelUI::Instance &&
           SimpleVoxelUI::Instance->isCreateMode && SimpleVoxelSystem::Instance &&
           SimpleVoxelSystem::Instance->GetVoxelCount() > 0;
  }
  GameObject* EntryOf(const std::string& prop) const {
    const CustomPrefabLibrary& library = *CustomPrefabSystem::Instance->prefabLibrary;
    for (CustomPrefabItemUI* item : Scene::Active()->FindObjectsOfType<CustomPrefabItemUI>())
      if (library.prefabs[item->prefabIndex].displayName == prop) return &item->gameObject();
    return nullptr;
  }

  PointerApp p;
};

TEST_F(BuiltMapRoad, FromTheLibraryThroughAnEditingSessionAndBack) {
  p.OpenMenuAndLogIn();
  ASSERT_TRUE(Prefs::SetString(MapManager::kUserIdKey, "me"));
  OpenLibrary();
  ASSERT_TRUE(p.Click("MapListPanel/Box/CreateButton"));
  ASSERT_TRUE(p.Click("CreateMapPanel/Box/NameInput"));
  p.app.input().TypeText(kMap);
  p.app.Step();
  ASSERT_TRUE(p.Click("CreateMapPanel/Box/ConfirmButton"));
  p.app.Step();
  ASSERT_TRUE(MapDataSaver::MapExists(kMap));
  Edit();
  ASSERT_TRUE(p.Shown("EditorPanels/PalettePanel"));
  ASSERT_TRUE(p.Shown("EditorPanels/ToolBar/UndoButton"));
  ASSERT_TRUE(p.Shown("SwitchModeButton"));

  // A voxel by the mouse, then a lamp in prop mode.
  SimpleVoxelSystem* world = SimpleVoxelSystem::Instance;
  const int ground = world->GetVoxelCount();
  HoldCursorAndLookDown(p);
  ClickInPlace(p);
  ASSERT_EQ(world->GetVoxelCount(), ground + 1);
  p.Tap(KeyCode::Escape);
  ASSERT_TRUE(p.Click("EditorPanels/PalettePanel/PrefabModeButton"));
  GameObject* lamp = EntryOf("路灯");
  ASSERT_NE(lamp, nullptr);
  p.ClickAt(UiDriver::ScreenCenter(*lamp));
  HoldCursorAndLookDown(p);
  ClickInPlace(p);
  ASSERT_EQ(CustomPrefabSystem::Instance->GetAllPlacedPrefabs().size(), 1u);

  // The cover and the save, then back to the menu.
  p.Tap(KeyCode::Escape);
  ASSERT_TRUE(p.Click("EditorPanels/ToolBar/CoverButton"));
  ASSERT_TRUE(p.Click("EditorPanels/ConfirmScreenshotButton"));
  p.app.Step(3);
  ASSERT_TRUE(p.Click("EditorPanels/ToolBar/SaveButton"));
  const auto voxelFile = MapDataSaver::GetMapFilePath(kMap);
  ASSERT_TRUE(voxelFile && Files::Exists(*voxelFile));
  ASSERT_TRUE(p.Click("EditorPanels/ToolBar/BackButton"));
  for (int i = 0; i < 60 && SceneManager::GetActiveScene().name() != kMenuSceneName; ++i) p.app.Step();
  ASSERT_EQ(SceneManager::GetActiveScene().name(), kMenuSceneName);
  p.app.StepSeconds(0.6);

  // The library shows the cover; editing again finds the voxel and the lamp.
  OpenLibrary();
  EXPECT_TRUE(MapDataSaver::GetMapCoverPath(kMap) && Files::Exists(*MapDataSaver::GetMapCoverPath(kMap)));
  Edit();
  world = SimpleVoxelSystem::Instance;
  EXPECT_EQ(world->GetVoxelCount(), ground + 1);
  ASSERT_EQ(CustomPrefabSystem::Instance->GetAllPlacedPrefabs().size(), 1u);
  EXPECT_EQ(CustomPrefabSystem::Instance->GetAllPlacedPrefabs()[0]->name(), "路灯_0");

  // "试玩" plays it; "编辑" builds again.
  ASSERT_TRUE(p.Click("SwitchModeButton"));
  Game* game = Game::Instance;
  ASSERT_NE(game, nullptr);
  for (int i = 0; i < 10 && !game->isOpen(); ++i) p.app.StepSeconds(0.5);
  EXPECT_TRUE(game->isOpen());
  p.Tap(KeyCode::Escape);
  ASSERT_TRUE(p.Click("SwitchModeButton"));
  EXPECT_TRUE(SimpleVoxelUI::Instance->isCreateMode);
  EXPECT_FALSE(game->isOpen()) << "building closes the match";
}

// A small map (10 voxels: read within one frame) saved with sky 2, light 0.5 and rain, opened for
// editing: the interface's start keeps all three and shows them, and "试玩" writes them back.
TEST(BuiltMapEnvironment, ASmallMapOpenedForEditingKeepsItsSkyLightAndWeather) {
  PointerApp p;
  DevTools::SetEnabled(false);
  const std::string name = "小地图";
  MapData record;
  record.mapName = name;
  ASSERT_TRUE(MapDataSaver::SaveMapData(record));
  std::vector<voxel::MapVoxel> voxels;
  for (int i = 0; i < 10; ++i) voxels.push_back({{i, 0, 0}, 1});
  const voxel::MapEnvironment saved{2, 0.5f, 1};
  const auto file = MapDataSaver::GetMapFilePath(name);
  ASSERT_TRUE(file);
  ASSERT_TRUE(Files::WriteFileAtomic(*file, voxel::PackMapFile(voxel::EncodeMapBody(voxels, {}, saved, "")).bytes));
  auto& config = p.app.scene().CreateObject("configuration").AddComponent<configuration>();
  config.isPlayer = false;
  config.mapData = record;
  SceneManager::LoadScene(kBuiltMapSceneIndex);
  p.app.Step();
  for (int i = 0; i < 300 && !(SimpleVoxelUI::Instance && SimpleVoxelUI::Instance->isCreateMode); ++i) p.app.Step();
  SimpleVoxelUI& ui = *SimpleVoxelUI::Instance;
  ASSERT_TRUE(ui.isCreateMode);
  ASSERT_TRUE(ui.environmentInfo);
  EXPECT_EQ(ui.environmentInfo->skyboxIndex, 2);
  EXPECT_FLOAT_EQ(ui.environmentInfo->lightIntensity, 0.5f);
  EXPECT_EQ(ui.environmentInfo->weatherIndex, 1);
  p.app.Step(2);
  auto caption = [&](const char* dropdown) {
    GameObject* go = p.Find(std::string("EditorPanels/EnvironmentPanel/") + dropdown);
    Dropdown* d = go ? go->GetComponent<Dropdown>() : nullptr;
    return d && d->captionText ? d->captionText->text() : std::string();
  };
  EXPECT_EQ(caption("SkyboxDropdown"), "天空3");
  EXPECT_EQ(caption("WeatherDropdown"), "雨天");
  EXPECT_TRUE(Game::Instance->_rain->activeSelf());

  p.Tap(KeyCode::Escape);
  ASSERT_TRUE(p.Click("SwitchModeButton"));
  auto bytes = Files::ReadAllBytes(*file, voxel::kMaxMapBodyBytes);
  ASSERT_TRUE(bytes);
  auto body = voxel::UnpackMapFile(std::move(*bytes));
  ASSERT_TRUE(body);
  auto layout = voxel::ChooseMapLayout(*body);
  ASSERT_TRUE(layout);
  auto content = voxel::ParseMapBody(*body, *layout);
  ASSERT_TRUE(content);
  EXPECT_EQ(content->environment, saved);
  EXPECT_EQ(content->voxels.size(), 10u);
  DevTools::SetEnabled(true);
}

}  // namespace
}  // namespace app
