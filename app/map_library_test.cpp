// The map library screen over the real menu, taken as a person does: 地图 opens it, names are typed
// into the create and rename panels, entries and buttons are clicked. Covers the name rules of
// create and rename, the new record, copy names and contents, renaming whole or not at all, the
// delete confirmation and delete-all, the detail panel's buttons by author, and play and edit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pointer_test_support.h"
#include "economy/coin_manager.h"
#include "economy/wallets.h"
#include "engine/core/wall_clock.h"
#include "engine/platform/ad_sdk.h"
#include "engine/platform/file_picker.h"
#include "engine/platform/files.h"
#include "engine/platform/json.h"
#include "engine/platform/prefs.h"
#include "engine/render/render.h"
#include "engine/testing/local_test_server.h"
#include "engine/testing/raw_zip.h"
#include "mapeditor/map_data_saver.h"
#include "mapeditor/map_folder_test_support.h"
#include "mapeditor/map_manager.h"
#include "mapeditor/purchased_map_saver.h"
#include "match/main_menu.h"
#include "match/session/configuration.h"
#include "persistence/platform/ad_limit_manager.h"
#include "persistence/platform/example.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using namespace engine;
using map_folder_test::Read;
using map_folder_test::Tree;
using map_folder_test::Write;

// Fixture that runs the whole menu through PointerApp, logs in as author "me" and opens the map
// library. Tests act by clicking objects by path, step the app so the result takes effect, then
// compare shown panels, the tip line, prefs and the map folder. A few call the library directly
// where a button is hidden or unusable.
class MapLibraryTest : public ::testing::Test {
 protected:
  MapLibraryTest() {
    // The clock is fixed before the menu opens, so dates written during a test are known exactly:
    // a new map's record says 2025-01-01 and an ad count starts with 20250101.
    WallClock::SetNowForTesting(LocalDateTime{2025, 1, 1, 0, 0, 0});
    p.OpenMenuAndLogIn();
    EXPECT_TRUE(Prefs::SetString(MapManager::kUserIdKey, "me"));
    EXPECT_TRUE(Prefs::SetString(MapManager::kUserNameKey, "玩家"));
    EXPECT_TRUE(p.Click("MainButtons/MapButton"));
    p.app.Step(2);
  }
  ~MapLibraryTest() override {
    // The clock and both fault hooks are global and would outlive the test. Resetting them here
    // also covers a test that an ASSERT ended halfway, which would otherwise hand its fault to the
    // next one.
    WallClock::SetNowForTesting(std::nullopt);
    Files::SetWriteFaultForTesting(nullptr);
    Files::SetMoveFaultForTesting(nullptr);
  }

  fs::path Maps() const { return MapDataSaver::MapsPath(); }
  MapManager& Library() { return *MapManager::instance; }
  // The tip line keeps its text until something replaces it, so an equal tip alone does not prove
  // a fresh answer. A test that expects no tip has to empty the line first, as the upload checks
  // do.
  std::string LastTip() const { return main::Instance && main::Instance->tipText ? main::Instance->tipText->text() : ""; }

  // A map on disk with a record, a voxel file and a cover, then listed.
  void MakeMap(const std::string& name, const std::string& author = "me") {
    // The defaults matter to other tests: author "me" makes the map the player's own, and level 2
    // is what the detail panel must print. The cover is deliberately no picture, which brings up
    // the no-cover sign while its bytes can still be followed through copies and renames. The
    // refresh comes after the files are written, so that Select finds an entry to click.
    MapData m;
    m.mapName = name;
    m.authorId = author;
    m.authorName = "作者";
    m.mapMode = "团队竞技";
    m.createTime = "2024-05-06 07:08:09";
    m.createTimestamp = 638506000000000000;
    m.level = 2;
    ASSERT_TRUE(MapDataSaver::SaveMapData(m));
    Write(Maps() / name / (name + ".map"), "voxels of " + name);
    Write(Maps() / name / (name + "_screenshot.jpg"), "not a picture");
    Library().RefreshMapList();
    p.app.Step();
  }

  void Type(std::string_view field, const std::string& text) {
    // The click gives the field the focus; the typed text goes wherever the focus is. A failed
    // ASSERT leaves only this helper, and the calling test runs on.
    ASSERT_TRUE(p.Click(field));
    p.app.input().TypeText(text);
    p.app.Step();
  }
  std::string Create(const std::string& typed) {
    // Nothing clears the field here, so this relies on the create panel opening with an empty one.
    // After a refused name the panel is still up and the caller has to cancel it before calling
    // again.
    EXPECT_TRUE(p.Click("MapListPanel/Box/CreateButton"));
    Type("CreateMapPanel/Box/NameInput", typed);
    EXPECT_TRUE(p.Click("CreateMapPanel/Box/ConfirmButton"));
    p.app.Step();
    return LastTip();
  }
  // Clicks the list entry of the map, which opens its detail panel.
  void Select(const std::string& name) {
    GameObject* content = Library().mapListContent.get();
    ASSERT_NE(content, nullptr);
    // The click lands on a screen position, which is only right once the layout is computed;
    // entries built a moment ago may not have been placed yet.
    Canvas::ForceUpdateCanvases();
    for (Transform* entry : content->transform().children()) {
      Transform* label = entry->Find("MapName");
      // Entries are told apart by their visible label alone, and the first match is clicked. This
      // works for the local and the online list alike.
      if (label && label->gameObject().GetComponent<Text>()->text() == name) {
        p.ClickAt(UiDriver::ScreenCenter(entry->gameObject()));
        p.app.Step();
        ASSERT_TRUE(p.Shown("MapDetailPanel"));
        return;
      }
    }
    FAIL() << "no entry for " << name;
  }
  std::string Rename(const std::string& from, const std::string& typed) {
    // Starts from the list each time, so the map must be listed under its old name. A refused name
    // leaves the rename panel open for the caller to cancel, except for an unchanged name, which
    // closes it.
    Select(from);
    EXPECT_TRUE(p.Click("MapDetailPanel/Box/RenameButton"));
    p.app.Step();
    GameObject* input = p.Find("RenameMapPanel/Box/NameInput");
    input->GetComponent<InputField>()->SetTextWithoutNotify("");  // the panel opens with the old name
    Type("RenameMapPanel/Box/NameInput", typed);
    EXPECT_TRUE(p.Click("RenameMapPanel/Box/ConfirmButton"));
    p.app.Step();
    return LastTip();
  }

  // Constructed before the fixture's constructor body and destroyed after its destructor body, so
  // the menu is alive whenever the body of a fixture or test touches it.
  PointerApp p;
};

// Each refused name must give its own tip and leave the map folder as it was; each accepted one
// must create a map under the trimmed name and close the panel.
TEST_F(MapLibraryTest, TypedNamesAtCreation) {
  MakeMap("abc");
  struct Case {
    std::string typed;
    std::string tip;
  };
  // Length is counted in UTF-16 units, ten at most. The Chinese name has eleven characters of one
  // unit each; an emoji takes two, so six make 12 and are refused while five make 10 and pass
  // below. Names of dots alone are refused because "." and ".." mean directories in a path.
  const Case refused[] = {
      {"   ", "请输入地图名称"},
      {"abc", "地图名称 'abc' 已存在，请使用其他名称"},
      {"　abc　", "地图名称 'abc' 已存在，请使用其他名称"},  // ideographic spaces are trimmed
      {"一二三四五六七八九十一", "地图名称长度不能超过10个字符"},
      {"😀😀😀😀😀😀", "地图名称长度不能超过10个字符"},  // 12 UTF-16 units
      {"a/b", "地图名称包含非法字符"},
      {"..", "地图名称包含非法字符"},
      {"...", "地图名称包含非法字符"},
  };
  // Taken after "abc" exists and compared after every refusal, so a folder created before the name
  // was checked would show up.
  const std::vector<std::string> before = Tree(Maps());
  for (const Case& c : refused) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(Create(c.typed), c.tip);
    EXPECT_EQ(Tree(Maps()), before);
    ASSERT_TRUE(p.Click("CreateMapPanel/Box/CancelButton"));
    p.app.Step();
  }
  // Nothing typed at all.
  EXPECT_TRUE(p.Click("MapListPanel/Box/CreateButton"));
  EXPECT_TRUE(p.Click("CreateMapPanel/Box/ConfirmButton"));
  EXPECT_EQ(LastTip(), "请输入地图名称");
  ASSERT_TRUE(p.Click("CreateMapPanel/Box/CancelButton"));

  // Two names sit exactly on the ten-unit limit. The third shows that the tip and the folder use
  // the trimmed name, not the typed one.
  for (const std::string name : {"一二三四五六七八九十", "😀😀😀😀😀", "　新图　"}) {
    SCOPED_TRACE(name);
    const std::string trimmed = MapManager::TrimName(name);
    EXPECT_EQ(Create(name), "地图 '" + trimmed + "' 创建成功");
    EXPECT_TRUE(MapDataSaver::MapExists(trimmed));
    EXPECT_FALSE(p.Shown("CreateMapPanel"));
  }
  EXPECT_EQ(MapManager::TrimName("　新图　"), "新图");
  // The text field drops typed control characters; a pasted or handed-over one is refused too.
  EXPECT_EQ(MapManager::CheckNewName("a\x01" "b", "请输入地图名称"), "地图名称包含非法字符");
}

TEST_F(MapLibraryTest, ANewMapHasTheRecordOfItsCreator) {
  int created = 0;
  // Counts announcements, so the test can tell one creation from none: the count must be 1 after
  // the first map and still 1 after the failed one.
  auto token = Library().OnMapCreated.Subscribe([&](const MapData&) { ++created; });
  EXPECT_EQ(Create("草原"), "地图 '草原' 创建成功");
  EXPECT_EQ(created, 1);
  // The record is loaded back through the saver rather than taken from the event, so these checks
  // cover what was actually stored.
  auto record = MapDataSaver::LoadMapData("草原");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->authorId, "me");
  EXPECT_EQ(record->authorName, "玩家");
  EXPECT_EQ(record->level, 1);
  EXPECT_EQ(record->mapMode, "自由模式") << "the dropdown's first mode";
  EXPECT_EQ(record->createTime, "2025-01-01 00:00:00");
  EXPECT_EQ(record->createTimestamp, 638712864000000000);
  EXPECT_FALSE(record->isPublic);
  EXPECT_EQ(Tree(Maps() / "草原").size(), 1u) << "the record only: the editor writes the voxel file";
  ASSERT_TRUE(p.Shown("MapListPanel"));
  bool listed = false;
  // No refresh is asked for here, so the entry is there only if creating the map rebuilt the list.
  for (Transform* entry : Library().mapListContent->transform().children())
    listed |= entry->Find("MapName")->gameObject().GetComponent<Text>()->text() == "草原";
  EXPECT_TRUE(listed);

  // A record that cannot be written: the failure's own tip and no announcement.
  Files::SetWriteFaultForTesting([](const fs::path& path) { return path.string().find("沙漠") != std::string::npos; });
  EXPECT_EQ(Create("沙漠"), "地图创建失败");
  EXPECT_EQ(created, 1);
  EXPECT_FALSE(MapDataSaver::MapExists("沙漠"));
}

// Copies the same source three times and compares each copy with it, then makes the assembly fail.
// Earlier copies stay on disk, which is what moves the suffix on: "abc_copy" is taken in the
// second round, so the number starts at 2.
TEST_F(MapLibraryTest, CopiesTakeTheNextFreeNameAndTheWholeFolder) {
  MakeMap("abc");
  Write(Maps() / "abc" / "extra" / "note.txt", "kept");
  for (const std::string expected : {"abc_copy", "abc_copy2", "abc_copy3"}) {
    Select("abc");
    ASSERT_TRUE(p.Click("MapDetailPanel/Box/CopyButton"));
    p.app.Step();
    EXPECT_EQ(LastTip(), "地图已复制: " + expected);
    auto copy = MapDataSaver::LoadMapData(expected);
    auto source = MapDataSaver::LoadMapData("abc");
    ASSERT_TRUE(copy && source);
    // The expected record is the source with just the name exchanged. Comparing the serialised
    // texts covers each field WriteRecord writes without naming them one by one.
    MapData renamed = *source;
    renamed.mapName = expected;
    EXPECT_EQ(WriteRecord(*copy, 2), WriteRecord(renamed, 2)) << "everything but the name, the creation time included";
    // The voxel file is named after its map, so it has to change its name with the copy; the next
    // check makes sure the old name was not left beside it.
    EXPECT_EQ(Read(Maps() / expected / (expected + ".map")), "voxels of abc");
    EXPECT_FALSE(fs::exists(Maps() / expected / "abc.map"));
    EXPECT_EQ(Read(Maps() / expected / "abc_screenshot.jpg"), "not a picture") << "the cover keeps its file name";
    EXPECT_EQ(Read(Maps() / expected / "extra" / "note.txt"), "kept");
  }
  // A failure while assembling the copy leaves nothing behind.
  Files::SetWriteFaultForTesting([](const fs::path& path) { return path.string().find("maps_staging") != std::string::npos; });
  const std::vector<std::string> before = Tree(Maps());
  Select("abc");
  ASSERT_TRUE(p.Click("MapDetailPanel/Box/CopyButton"));
  p.app.Step();
  EXPECT_EQ(LastTip(), "复制地图失败");
  EXPECT_EQ(Tree(Maps()), before);
  // The three copies above are still there, so "abc_copy4" is the name this attempt would have
  // taken and its staging folder is the one that could be left over.
  EXPECT_FALSE(fs::exists(MapDataSaver::StagedMapFolder("abc_copy4")));
}

// Refusals, a failure at each step and a success run over the same map in turn. Everything before
// the success has to leave the folder tree equal to the first snapshot, or the later rounds would
// start from a different state.
TEST_F(MapLibraryTest, RenamingChangesFolderRecordAndVoxelFileOrNothing) {
  MakeMap("abc");
  MakeMap("other");
  const std::vector<std::string> before = Tree(Maps());
  struct Case {
    std::string typed;
    std::string tip;
  };
  // The third case shows the order of the checks: trimmed, the name equals the current one and is
  // reported as unchanged, although a map of that name does exist. Only the name of a different
  // map, "other", is reported as taken.
  const Case refused[] = {{"", "请输入新地图名称"},
                          {"   ", "请输入新地图名称"},
                          {"　abc　", "名称未修改"},
                          {"other", "地图名称 'other' 已存在，请使用其他名称"},
                          {"一二三四五六七八九十一", "地图名称长度不能超过10个字符"},
                          {"a/b", "地图名称包含非法字符"}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(Rename("abc", c.typed), c.tip);
    EXPECT_EQ(Tree(Maps()), before);
    if (p.Shown("RenameMapPanel")) ASSERT_TRUE(p.Click("RenameMapPanel/Box/CancelButton"));
    else EXPECT_EQ(c.tip, "名称未修改") << "only an unchanged name closes the panel";
    p.app.Step();
  }

  // A failure at each step leaves the map as it was, under its old name.
  const fs::path renamed = Maps() / "新名";
  // The faults follow the steps of a rename: moving the folder, writing the record in the moved
  // folder, moving the voxel file there. The second and third strike when the folder already has
  // its new name, so an unchanged tree means the earlier steps were taken back. Each fault matches
  // one exact destination and therefore does not block the way back to "abc".
  const std::function<void()> faults[] = {
      [&] { Files::SetMoveFaultForTesting([&](const fs::path& to) { return to == renamed; }); },
      [&] { Files::SetWriteFaultForTesting([&](const fs::path& at) { return at == renamed / "mapdata.json"; }); },
      [&] { Files::SetMoveFaultForTesting([&](const fs::path& to) { return to == renamed / "新名.map"; }); }};
  for (size_t step = 0; step < std::size(faults); ++step) {
    SCOPED_TRACE(step);
    faults[step]();
    EXPECT_EQ(Rename("abc", "新名"), "重命名地图失败");
    // Both hooks are cleared each round because the faults use different ones; a leftover hook
    // would stop the next rename at an earlier step than the one being tested.
    Files::SetMoveFaultForTesting(nullptr);
    Files::SetWriteFaultForTesting(nullptr);
    EXPECT_EQ(Tree(Maps()), before);
    ASSERT_TRUE(p.Click("RenameMapPanel/Box/CancelButton"));
    p.app.Step();
  }

  // The same target name now succeeds, which also shows that the three failures left nothing in
  // its place.
  EXPECT_EQ(Rename("abc", "新名"), "地图名称已修改为: 新名");
  EXPECT_FALSE(fs::exists(Maps() / "abc"));
  EXPECT_EQ(MapDataSaver::LoadMapData("新名")->mapName, "新名");
  EXPECT_EQ(Read(renamed / "新名.map"), "voxels of abc");
  EXPECT_EQ(Read(renamed / "abc_screenshot.jpg"), "not a picture") << "other files keep their names";
  EXPECT_FALSE(p.Shown("RenameMapPanel"));
}

// Cancel must keep the map, confirm must remove it and close the detail panel, and a library with
// no cancel button deletes straight away.
TEST_F(MapLibraryTest, DeletingAsksFirstAndDeleteAllEmptiesTheFolder) {
  MakeMap("abc");
  MakeMap("def");
  Select("abc");
  ASSERT_TRUE(p.Click("MapDetailPanel/Box/DeleteButton"));
  p.app.Step();
  ASSERT_TRUE(p.Shown("ConfirmDeletePanel"));
  // One confirmation panel serves the single delete, delete-all and the import question, so its
  // text is what tells which action is waiting for the answer.
  EXPECT_EQ(p.Find("ConfirmDeletePanel/Box/Text")->GetComponent<Text>()->text(), "确定要删除地图 'abc' 吗？此操作不可恢复。");
  ASSERT_TRUE(p.Click("ConfirmDeletePanel/Box/CancelButton"));
  p.app.Step(2);
  EXPECT_TRUE(MapDataSaver::MapExists("abc"));

  // The detail panel stays open after a cancelled question, so the button can be pressed again
  // without selecting the map anew.
  ASSERT_TRUE(p.Click("MapDetailPanel/Box/DeleteButton"));
  ASSERT_TRUE(p.Click("ConfirmDeletePanel/Box/ConfirmButton"));
  p.app.Step(2);
  EXPECT_FALSE(fs::exists(Maps() / "abc"));
  EXPECT_EQ(LastTip(), "地图 'abc' 删除成功");
  EXPECT_FALSE(p.Shown("MapDetailPanel"));

  // Without the cancel button there is no question.
  Library().cancelDeleteButton = {};
  Select("def");
  ASSERT_TRUE(p.Click("MapDetailPanel/Box/DeleteButton"));
  p.app.Step(2);
  EXPECT_FALSE(fs::exists(Maps() / "def"));
  EXPECT_FALSE(p.Shown("ConfirmDeletePanel"));
}

TEST_F(MapLibraryTest, DeleteAllRemovesEveryFolderAfterTheQuestion) {
  MakeMap("abc");
  MakeMap("def");
  // A folder without a record is no map, yet delete-all has to remove it as well: it empties the
  // maps folder, not merely the maps it can list.
  fs::create_directories(Maps() / "not a map");
  ASSERT_TRUE(p.Click("MapListPanel/Box/DeleteAllButton"));
  p.app.Step();
  EXPECT_EQ(p.Find("ConfirmDeletePanel/Box/Text")->GetComponent<Text>()->text(), "确定要删除所有本地地图吗？此操作不可恢复！");
  ASSERT_TRUE(p.Click("ConfirmDeletePanel/Box/ConfirmButton"));
  p.app.Step();
  EXPECT_TRUE(Tree(Maps()).empty());
  EXPECT_EQ(LastTip(), "所有本地地图已删除");
  EXPECT_EQ(Library().mapListContent->transform().childCount(), 0);
}

TEST_F(MapLibraryTest, TheDetailPanelShowsTheButtonsOfTheMapsAuthor) {
  MakeMap("mine", "me");
  MakeMap("theirs", "someone");
  struct Case {
    const char* map;
    bool own;
  };
  // The first map's author id equals the logged-in "me", the second's does not. Editing, renaming
  // and copying follow that; loading, deleting, exporting and closing are offered for both. Upload
  // and download stay hidden in the local list whoever made the map.
  for (const Case& c : {Case{"mine", true}, Case{"theirs", false}}) {
    SCOPED_TRACE(c.map);
    Select(c.map);
    EXPECT_EQ(p.Find("MapDetailPanel/Box/Name")->GetComponent<Text>()->text(), c.map);
    EXPECT_EQ(p.Find("MapDetailPanel/Box/Level")->GetComponent<Text>()->text(), "2");
    EXPECT_EQ(p.Find("MapDetailPanel/Box/Public")->GetComponent<Text>()->text(), "否");
    for (const char* b : {"EditButton", "RenameButton", "CopyButton"})
      EXPECT_EQ(p.Shown(std::string("MapDetailPanel/Box/") + b), c.own) << b;
    for (const char* b : {"LoadButton", "DeleteButton", "ExportButton", "CloseButton"})
      EXPECT_TRUE(p.Shown(std::string("MapDetailPanel/Box/") + b)) << b;
    for (const char* b : {"UploadButton", "DownloadButton"}) EXPECT_FALSE(p.Shown(std::string("MapDetailPanel/Box/") + b)) << b;
    // The cover file holds no picture: the no-cover sign shows.
    EXPECT_TRUE(p.Shown("MapDetailPanel/Box/NoCover"));
    EXPECT_FALSE(p.Shown("MapDetailPanel/Box/Cover"));
    // The panel is closed so that the next round shows it again for the other map.
    ASSERT_TRUE(p.Click("MapDetailPanel/Box/CloseButton"));
    p.app.Step();
  }
}

TEST_F(MapLibraryTest, PlayAndEditGoThroughTheDifficultyPanel) {
  MakeMap("abc");
  int loaded = 0;
  // Adds one only when the announced map is "abc". Over both rounds the total must be 1, which the
  // play round supplies.
  auto token = Library().OnMapLoaded.Subscribe([&](const MapData& m) { loaded += m.mapName == "abc"; });
  // Play and edit hand the same map and the same scene to the configuration; isPlayer is the one
  // setting checked here that differs between them.
  for (bool play : {true, false}) {
    SCOPED_TRACE(play ? "play" : "edit");
    Select("abc");
    ASSERT_TRUE(p.Click(play ? "MapDetailPanel/Box/LoadButton" : "MapDetailPanel/Box/EditButton"));
    p.app.Step();
    ASSERT_NE(configuration::instance, nullptr);
    EXPECT_EQ(configuration::instance->mapData.mapName, "abc");
    EXPECT_EQ(configuration::instance->isPlayer, play);
    EXPECT_EQ(configuration::instance->sceneID, main::kBuiltMapScene);
    EXPECT_TRUE(p.Shown("DifficultyPanel"));
    // Being shown is not enough: a panel drawn beneath the library would still count as shown,
    // while its back button could not be pressed.
    EXPECT_TRUE(p.driver.Reachable(*p.Find("DifficultyPanel/Box/BackButton"))) << "above the library's panels";
    ASSERT_TRUE(p.Click("DifficultyPanel/Box/BackButton"));
    p.app.Step();
    ASSERT_TRUE(p.Click("MapDetailPanel/Box/CloseButton"));
    p.app.Step();
  }
  EXPECT_EQ(loaded, 1) << "announced for play only";
}

// The library's import over the scripted picker: an archive whose map exists asks on the
// confirmation panel; "覆盖" replaces the map, "取消" keeps it byte for byte; a new name installs
// without a question. Export hands the selected map to the export dialog.
TEST_F(MapLibraryTest, ImportAsksBeforeReplacingAndExportHandsTheMapOver) {
  auto fake = std::make_unique<FakeFilePicker>();
  // Install takes over the fake, so the reference is taken before the move. It serves the test
  // until the picker is uninstalled at the end.
  FakeFilePicker& picker = *fake;
  FilePicker::Install(std::move(fake));
  MakeMap("abc");
  const std::vector<std::string> local = Tree(Maps() / "abc");
  // A minimal archive: a record and a voxel file reading "new", without a cover. The missing cover
  // is what later proves that a replacement drops the old folder's files instead of merging into
  // them.
  auto archive = [](const std::string& name) {
    MapData m;
    m.mapName = name;
    m.authorName = "外来";
    const std::string record = WriteRecord(m, 2);
    return RawZip({{"mapdata.json", std::vector<uint8_t>(record.begin(), record.end())},
                   {name + ".map", {'n', 'e', 'w'}}});
  };
  const fs::path file = p.app.dataDir() / "incoming.map";
  // Every archive goes to the same file, "incoming.map", so the map name can't come from the file
  // name; it has to be the one in the record.
  auto import = [&](const std::string& name) {
    ASSERT_TRUE(Files::WriteFileAtomic(file, archive(name)));
    picker.pickAnswer = file.string();
    ASSERT_TRUE(p.Click("MapListPanel/Box/ImportButton"));
  };

  import("abc");
  // The question arrives some frames after the click, so the app is stepped until the panel shows
  // up instead of by a fixed count.
  ASSERT_TRUE(StepUntil(p.app, [&] { return p.Shown("ConfirmDeletePanel"); }));
  EXPECT_EQ(p.Find("ConfirmDeletePanel/Box/Text")->GetComponent<Text>()->text(), "地图 'abc' 已存在，是否覆盖？此操作不可恢复。");
  ASSERT_TRUE(p.ClickLabelled("取消"));
  // Waits until the cancelled operation has really ended. The folder is compared and the next
  // import started only after that, so neither meets one still running.
  ASSERT_TRUE(StepUntil(p.app, [&] { return !MapDataSaver::ArchiveOperationRunning(); }));
  p.app.Step(2);
  EXPECT_EQ(LastTip(), "已取消导入");
  EXPECT_EQ(Tree(Maps() / "abc"), local);

  import("abc");
  ASSERT_TRUE(StepUntil(p.app, [&] { return p.Shown("ConfirmDeletePanel"); }));
  ASSERT_TRUE(p.ClickLabelled("覆盖"));
  ASSERT_TRUE(StepUntil(p.app, [&] { return LastTip() == "地图导入成功: abc"; }));
  EXPECT_EQ(Read(Maps() / "abc" / "abc.map"), "new");
  EXPECT_FALSE(fs::exists(Maps() / "abc" / "abc_screenshot.jpg")) << "a replacement is complete";

  // Subscribed after the replacement of "abc", and filtered by name, so that the single
  // announcement counted is the new map's.
  int created = 0;
  auto token = Library().OnMapCreated.Subscribe([&](const MapData& m) { created += m.mapName == "新来"; });
  import("新来");
  ASSERT_TRUE(StepUntil(p.app, [&] { return LastTip() == "地图导入成功: 新来"; }));
  EXPECT_FALSE(p.Shown("ConfirmDeletePanel")) << "no question for a new name";
  EXPECT_EQ(created, 1);

  // The delete question still confirms with its own label afterwards.
  Select("abc");
  ASSERT_TRUE(p.Click("MapDetailPanel/Box/ExportButton"));
  ASSERT_TRUE(StepUntil(p.app, [&] { return LastTip() == "地图导出成功: abc"; }));
  ASSERT_FALSE(picker.exported.empty());
  // The name offered for export is put together from a prefix, the map name and the extension:
  // "abc" becomes "地图_abc.map".
  EXPECT_EQ(fs::path(picker.exported.back()).filename().string(), "地图_abc.map");
  Select("abc");
  ASSERT_TRUE(p.Click("MapDetailPanel/Box/DeleteButton"));
  // The import question had put "覆盖" on this shared button, so the delete question has to set its
  // own label again.
  EXPECT_NE(p.ButtonLabelled("确定"), nullptr);
  FilePicker::Install(nullptr);
}

// Buying an online map of another author: the price of its level, checked before anything is
// spent; the bought list written before the wallet is touched; the author rewarded by level.
TEST_F(MapLibraryTest, PurchasesSpendThePriceOfTheLevelOnce) {
  ASSERT_NE(CoinManager::Instance, nullptr);
  ASSERT_NE(DiamondManager::Instance, nullptr);
  std::vector<std::string> rewards;
  // Recording hooks take the place of the real rewards. Each entry holds the currency and the
  // author, so a reward in the wrong currency, to the wrong author or given twice would differ
  // from the expected list.
  Library().addCoinReward = [&](const std::string& author) { rewards.push_back("coin:" + author); };
  Library().addDiamondReward = [&](const std::string& author) { rewards.push_back("diamond:" + author); };
  struct Case {
    const char* what;
    int level;
    int64_t coins;
    int diamonds;
    std::string panelText;
    std::string tip;
    bool bought;
    int64_t coinsAfter;
    int diamondsAfter;
    std::vector<std::string> rewards;
  };
  const std::string level2 = "该地图为等级2地图，需要消耗1000金币购买后才能下载。是否购买？";
  const std::string level3 = "该地图为等级3地图，需要消耗10钻石购买后才能下载。是否购买？";
  // The pairs sit on both sides of the price. With 9 diamonds a level 3 map is refused and the 9
  // remain; with 10 it is bought and 0 remain. The same goes for 999 and 1000 coins at level 2.
  // Level 1 costs nothing and rewards nobody.
  const Case cases[] = {
      {"level 3, 9 diamonds", 3, 5000, 9, level3, "钻石不足，无法购买该地图", false, 5000, 9, {}},
      {"level 3, 10 diamonds", 3, 5000, 10, level3, "购买成功,您可以下载地图了", true, 5000, 0, {"diamond:作者1"}},
      {"level 2, 999 coins", 2, 999, 50, level2, "金币不足，无法购买该地图", false, 999, 50, {}},
      {"level 2, 1000 coins", 2, 1000, 50, level2, "购买成功,您可以下载地图了", true, 0, 50, {"coin:作者1"}},
      {"level 1", 1, 10, 1, "该地图无需购买，可直接下载。", "购买成功,您可以下载地图了", true, 10, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All rounds use the same map name and author, so a purchase from an earlier round has to be
    // forgotten first.
    PurchasedMapSaver::ClearAllPurchasedMaps();
    rewards.clear();
    CoinManager::Instance->ClearCoins();
    CoinManager::Instance->AddCoins(c.coins);
    // Spending the whole balance brings the diamonds to zero, whatever the menu or the previous
    // round left, so that adding c.diamonds gives the exact amount of the case.
    DiamondManager::Instance->SpendDiamonds(DiamondManager::Instance->GetCurrentDiamonds());
    DiamondManager::Instance->AddDiamonds(c.diamonds, false);
    MapData map;
    map.mapName = "在线图";
    map.authorId = "作者1";
    map.level = c.level;
    Library().ShowPurchasePanel(map);
    p.app.Step();
    EXPECT_EQ(p.Find("PurchasePanel/Box/Text")->GetComponent<Text>()->text(), c.panelText);
    ASSERT_TRUE(p.Click("PurchasePanel/Box/ConfirmButton"));
    p.app.Step();
    EXPECT_EQ(LastTip(), c.tip);
    EXPECT_EQ(PurchasedMapSaver::IsMapPurchased("在线图", "作者1"), c.bought);
    EXPECT_EQ(CoinManager::Instance->GetCurrentCoins(), c.coinsAfter);
    EXPECT_EQ(DiamondManager::Instance->GetCurrentDiamonds(), c.diamondsAfter);
    EXPECT_EQ(rewards, c.rewards);
    EXPECT_EQ(p.Shown("PurchasePanel"), !c.bought) << "closed after a purchase";
    // The click is tried in every round because it is the left operand. After a purchase the panel
    // is closed and the click has to fail; after a refusal it may go through, and the balance
    // check below then shows that it spent nothing.
    EXPECT_FALSE(p.Click("PurchasePanel/Box/ConfirmButton") && c.bought) << "a second confirm cannot spend again";
    p.app.Step();
    EXPECT_EQ(DiamondManager::Instance->GetCurrentDiamonds(), c.diamondsAfter);
    Library().HidePurchasePanel();
  }

  // The bought list cannot be written: nothing is spent.
  PurchasedMapSaver::ClearAllPurchasedMaps();
  DiamondManager::Instance->AddDiamonds(10, false);
  // The balance also holds what the last round left, so it is compared with this reading rather
  // than with 10. The list was cleared before the fault is set, since the fault matches the list's
  // own file.
  const int diamonds = DiamondManager::Instance->GetCurrentDiamonds();
  Files::SetWriteFaultForTesting([](const fs::path& at) { return at == PurchasedMapSaver::PurchasedMapsFilePath(); });
  MapData map;
  map.mapName = "在线图";
  map.authorId = "作者1";
  map.level = 3;
  Library().ShowPurchasePanel(map);
  p.app.Step();
  ASSERT_TRUE(p.Click("PurchasePanel/Box/ConfirmButton"));
  EXPECT_EQ(LastTip(), "购买失败，请稍后再试");
  EXPECT_EQ(DiamondManager::Instance->GetCurrentDiamonds(), diamonds);
  EXPECT_FALSE(PurchasedMapSaver::IsMapPurchased("在线图", "作者1"));
}

// The detail panel's cover: a picture is shown at 256 x 256; one over the side limit is refused
// before it is decoded and the no-cover sign shows instead.
TEST_F(MapLibraryTest, TheDetailCoverIsShownWithinItsLimits) {
  MakeMap("abc");
  struct Case {
    const char* what;
    int width, height;
    bool shown;
  };
  // The small picture is not square, so a 256 x 256 result shows that it was scaled. The other
  // exceeds the limit by one pixel in width only, which has to be enough to refuse it.
  for (const Case& c : {Case{"a small picture", 64, 32, true}, Case{"too wide", MapManager::maxCoverSide + 1, 4, false}}) {
    SCOPED_TRACE(c.what);
    Texture2D picture(c.width, c.height);
    picture.Fill({0.2f, 0.4f, 0.6f, 1});
    ASSERT_TRUE(Files::WriteFileAtomic(*MapDataSaver::GetLocalCoverPath("abc"), picture.EncodeToPNG()));
    Select("abc");
    EXPECT_EQ(p.Shown("MapDetailPanel/Box/Cover"), c.shown);
    EXPECT_EQ(p.Shown("MapDetailPanel/Box/NoCover"), !c.shown);
    if (c.shown) {
      // RawImage holds its texture through a base type, so a cast is needed to read the size; a
      // null result means another kind of texture was set.
      auto texture = std::dynamic_pointer_cast<Texture2D>(p.Find("MapDetailPanel/Box/Cover")->GetComponent<RawImage>()->texture);
      ASSERT_NE(texture, nullptr);
      EXPECT_EQ(texture->width(), MapManager::kDetailCoverSide);
      EXPECT_EQ(texture->height(), MapManager::kDetailCoverSide);
    }
    ASSERT_TRUE(p.Click("MapDetailPanel/Box/CloseButton"));
    p.app.Step();
  }
}

// Without an online map browser the online list says so, and the waiting panel never stays up.
TEST_F(MapLibraryTest, TheOnlineListWithoutABrowserSaysSoAndDoesNotWait) {
  Library().loadOnlineMaps = nullptr;  // the menu's browser taken away
  // The button of the list being shown is the unusable one. After switching, the online button
  // takes that role.
  EXPECT_FALSE(p.Find("MapListPanel/Box/LocalButton")->GetComponent<Button>()->interactable());
  ASSERT_TRUE(p.Click("MapListPanel/Box/OnlineButton"));
  p.app.Step();
  EXPECT_EQ(LastTip(), "在线地图功能未初始化");
  EXPECT_FALSE(p.Shown("LoadingPanel"));
  EXPECT_FALSE(p.Shown("MapListPanel/Box/CreateButton"));
  EXPECT_FALSE(p.Shown("MapListPanel/Box/DeleteAllButton"));
  EXPECT_FALSE(p.Find("MapListPanel/Box/OnlineButton")->GetComponent<Button>()->interactable());
  // Refresh is a second way to request the online list and must not leave the waiting panel up
  // either.
  ASSERT_TRUE(p.Click("MapListPanel/Box/RefreshButton"));
  p.app.Step();
  EXPECT_FALSE(p.Shown("LoadingPanel"));
  // The way back has to work after the failed request: the local list's own buttons return and the
  // online flag is off.
  ASSERT_TRUE(p.Click("MapListPanel/Box/LocalButton"));
  p.app.Step();
  EXPECT_TRUE(p.Shown("MapListPanel/Box/CreateButton"));
  EXPECT_FALSE(Library().isShowingOnlineMaps);
}

// The upload checks run in their order when the upload is asked for (the detail panel keeps its
// button hidden): an empty or untouched map, 10 MiB or more, and no cover are refused.
TEST_F(MapLibraryTest, UploadChecksRefuseBeforeTheBrowsersPanelOpens) {
  MakeMap("abc");
  std::vector<std::string> opened;
  Library().openUploadPanel = [&](const std::string& name) { opened.push_back(name); };
  const fs::path voxels = Maps() / "abc" / "abc.map";
  const fs::path cover = Maps() / "abc" / "abc_screenshot.jpg";
  struct Case {
    const char* what;
    std::optional<uintmax_t> bytes;  // nullopt: no voxel file
    bool withCover;
    std::string tip;  // "" : the panel opens
  };
  const std::string tooBig = "地图文件大小超过限制无法上传（必须低于10MB）";
  // An untouched map is recognised by exactly 102400 bytes, not by a minimum: one byte less and
  // one byte more both pass. The upper limit is exclusive: 10 x 1024 x 1024 = 10485760 bytes is
  // refused, 10485759 is accepted.
  const Case cases[] = {
      {"no voxel file", std::nullopt, true, "地图为空，无法上传"},
      {"an untouched map", 102400, true, "你的地图太空旷了,在丰富一下吧"},
      {"one byte less", 102399, true, ""},
      {"one byte more", 102401, true, ""},
      {"just under 10 MiB", 10485759, true, ""},
      {"10 MiB", 10485760, true, tooBig},
      {"no cover", 200000, false, "地图没有封面，无法上传。请先为地图设置封面。"},
  };
  // One selection serves all cases, because the upload panel works on the selected map and reads
  // its files anew at each request.
  Select("abc");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    opened.clear();
    fs::remove(voxels);
    if (c.bytes) {
      std::ofstream out(voxels, std::ios::binary);
      // Makes a file of the wanted size by writing only its last byte: for 102400 the position is
      // 102399, and one byte there gives 102400. It needs a size of at least 1.
      out.seekp(static_cast<std::streamoff>(*c.bytes) - 1);
      out.put('x');
    }
    if (c.withCover) Write(cover, "picture");
    else fs::remove(cover);
    // An accepted upload shows no tip, so the text of the previous refusal has to go, or it would
    // be read as this round's answer.
    main::Instance->tipText->SetText("");
    Library().ShowUploadPanel();
    EXPECT_EQ(LastTip(), c.tip);
    EXPECT_EQ(opened, c.tip.empty() ? std::vector<std::string>{"abc"} : std::vector<std::string>{});
  }
}

// The online page the browser delivers: the list's entries become the page's maps, marked online
// (a click opens the browser's detail), the paging follows page and total, the wait ends.
TEST_F(MapLibraryTest, AnOnlinePageRebuildsTheListWithItsPaging) {
  // A local map is on the list first, so the final comparison also shows that the online page
  // replaced the local entries instead of being added to them.
  MakeMap("local");
  GameObject& pageLabel = UiFactory::CreateObject(*Library().mapListPanel->transform().Find("Box"), "PageLabel");
  Library().onlinePageText = pageLabel.AddComponent<Text>();
  std::vector<std::string> details;
  Library().showOnlineMapDetail = [&](const MapData& m) { details.push_back(m.mapName); };
  std::pair<int, int> paging{1, 1};
  // The hook reads paging by reference, so each round only has to change the pair before
  // delivering the page.
  Library().onlinePage = [&] { return paging; };
  Button& prev = *Library().onlinePrevPageButton;
  Button& next = *Library().onlineNextPageButton;
  std::vector<MapData> page(2);
  page[0].mapName = "在线一";
  page[1].mapName = "在线二";
  struct Case {
    int current, total;
    std::string label;
    bool prev, next;
  };
  // Previous needs a page before the current one and next a page after it: 1/3 allows only next,
  // 2/3 both, 3/3 only previous, 1/1 neither.
  for (const Case& c : {Case{1, 3, "1/3", false, true}, Case{2, 3, "2/3", true, true}, Case{3, 3, "3/3", true, false},
                        Case{1, 1, "1/1", false, false}}) {
    SCOPED_TRACE(c.label);
    paging = {c.current, c.total};
    // Raised by hand, as no request was made here, to see that the delivery itself takes it down.
    Library().loadingPanel->SetActive(true);
    Library().OnOnlineMapsLoaded(page);
    p.app.Step();
    EXPECT_EQ(Library().onlinePageText->text(), c.label);
    EXPECT_EQ(prev.interactable(), c.prev);
    EXPECT_EQ(next.interactable(), c.next);
    EXPECT_FALSE(p.Shown("LoadingPanel"));
  }
  // The same page was delivered four times; two maps, and not eight, means each delivery replaces
  // the previous one.
  ASSERT_EQ(Library().onlineMaps.size(), 2u);
  std::vector<std::string> listed;
  for (Transform* entry : Library().mapListContent->transform().children())
    listed.push_back(entry->Find("MapName")->gameObject().GetComponent<Text>()->text());
  EXPECT_EQ(listed, (std::vector<std::string>{"在线一", "在线二"}));
  Canvas::ForceUpdateCanvases();
  // Index 1 is the second entry, so the browser has to be given "在线二". Had the click gone to the
  // wrong map, the recorded name would show it.
  p.ClickAt(UiDriver::ScreenCenter(Library().mapListContent->transform().children()[1]->gameObject()));
  p.app.Step();
  EXPECT_EQ(details, std::vector<std::string>{"在线二"});
  EXPECT_FALSE(p.Shown("MapDetailPanel")) << "an online entry opens the browser's detail, not the local one";
}

// The online detail panel's download button and the download road: usable unless a download runs
// or the same file is already here; a priced map opens the purchase panel, any other downloads.
TEST_F(MapLibraryTest, OnlineDownloadsFollowTheButtonRules) {
  bool downloading = false;
  std::vector<std::string> downloads;
  std::function<void()> finish;
  Library().loadOnlineMaps = [this] { Library().OnOnlineMapsLoaded({}); };  // an empty page at once
  Library().isDownloading = [&] { return downloading; };
  Library().isMapDownloaded = [](const MapData& m) { return MapDataSaver::MapFileExists(m.mapName); };
  Library().mustBuyFirst = [](const MapData& m) { return m.level == 3 && m.authorId != "me"; };
  // The request is recorded and its completion callback kept, so the download stays pending until
  // the test calls finish. That allows the waiting panel to be checked both during and after it.
  Library().downloadOnlineMap = [&](const MapData& m, std::function<void()> done) {
    downloads.push_back(m.mapName);
    finish = std::move(done);
  };
  ASSERT_TRUE(p.Click("MapListPanel/Box/OnlineButton"));
  p.app.Step();
  MakeMap("here");
  MapData here = *MapDataSaver::LoadMapData("here");
  // Whether a file is the same is judged by its size text. "here" gets the size of the local file
  // and cannot be downloaded again; "other" has the same name but says 9.9 MB, so it counts as a
  // different version.
  here.fileSize = MapDataSaver::GetMapFileSize("here");
  MapData other = here;
  other.fileSize = "9.9 MB";
  MapData fresh;
  fresh.mapName = "新图";
  fresh.authorId = "别人";
  fresh.level = 1;
  struct Case {
    const char* what;
    MapData map;
    bool downloading;
    bool usable;
  };
  const Case cases[] = {
      {"not here", fresh, false, true},
      {"not here, a download running", fresh, true, false},
      {"here with the same size", here, false, false},
      {"here with another size", other, false, true},
  };
  Button* download = Library().downloadMapButton.get();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The running download is read through the hook when the detail is shown, so the flag has to
    // be set before ShowMapDetail.
    downloading = c.downloading;
    Library().ShowMapDetail(c.map);
    p.app.Step();
    EXPECT_TRUE(p.Shown("MapDetailPanel/Box/DownloadButton"));
    EXPECT_FALSE(p.Shown("MapDetailPanel/Box/UploadButton"));
    EXPECT_FALSE(p.Shown("MapDetailPanel/Box/LoadButton"));
    EXPECT_EQ(download->interactable(), c.usable);
  }
  downloading = false;

  Library().ShowMapDetail(fresh);
  p.app.Step();
  EXPECT_FALSE(p.Click("MapDetailPanel/Box/LoadButton")) << "hidden on the online list";
  // Called directly because the button is hidden. The library must refuse on its own as well, as
  // "新图" has no file here yet.
  Library().LoadSelectedMap();
  EXPECT_EQ(LastTip(), "请先下载地图文件");
  ASSERT_TRUE(p.Click("MapDetailPanel/Box/DownloadButton"));
  EXPECT_EQ(LastTip(), "正在下载地图 '新图'...");
  EXPECT_EQ(downloads, std::vector<std::string>{"新图"});
  EXPECT_TRUE(p.Shown("LoadingPanel"));
  ASSERT_TRUE(finish);
  // Ends the pending download; the waiting panel and the detail panel have to close through this
  // callback.
  finish();
  p.app.Step();
  EXPECT_FALSE(p.Shown("LoadingPanel"));
  EXPECT_FALSE(p.Shown("MapDetailPanel"));

  // Level 3 from an author other than "me" makes mustBuyFirst say yes. The count of downloads must
  // stay at the one made above.
  MapData priced = fresh;
  priced.mapName = "贵图";
  priced.level = 3;
  Library().ShowMapDetail(priced);
  p.app.Step();
  ASSERT_TRUE(p.Click("MapDetailPanel/Box/DownloadButton"));
  EXPECT_TRUE(p.Shown("PurchasePanel"));
  EXPECT_FALSE(p.Shown("LoadingPanel"));
  EXPECT_EQ(downloads.size(), 1u);
  Library().HidePurchasePanel();

  Library().downloadOnlineMap = nullptr;  // the browser gone: no wait without a request
  Library().ShowMapDetail(fresh);
  p.app.Step();
  ASSERT_TRUE(p.Click("MapDetailPanel/Box/DownloadButton"));
  EXPECT_EQ(LastTip(), "在线地图功能未初始化");
  EXPECT_FALSE(p.Shown("LoadingPanel"));
}

TEST_F(MapLibraryTest, TheIntroductionOpensAndCloses) {
  ASSERT_TRUE(p.Click("MapListPanel/Box/IntroduceButton"));
  EXPECT_TRUE(p.Shown("IntroducePanel"));
  ASSERT_TRUE(p.Click("IntroducePanel/Box/ConfirmButton"));
  EXPECT_FALSE(p.Shown("IntroducePanel"));
}

// Unlocking a priced map by rewarded videos watched on one local day.
class AdUnlockTest : public MapLibraryTest {
 protected:
  AdUnlockTest() {
    auto fake = std::make_unique<FakeAdSdk>();
    // AdSdk takes ownership of the fake, so the plain pointer is taken first. It is good until the
    // destructor uninstalls the fake, which runs before the menu is torn down.
    ads = fake.get();
    ads->ready = true;
    AdSdk::Install(std::move(fake));
    Library().addCoinReward = [this](const std::string& author) { rewards.push_back("coin:" + author); };
    Library().addDiamondReward = [this](const std::string& author) { rewards.push_back("diamond:" + author); };
    PurchasedMapSaver::ClearAllPurchasedMaps();
  }
  ~AdUnlockTest() override { AdSdk::Install(nullptr); }

  static MapData Priced(const std::string& name, int level, const std::string& author = "作者1") {
    MapData m;
    m.mapName = name;
    m.authorId = author;
    m.level = level;
    return m;
  }
  void Open(const MapData& m) {
    Library().ShowPurchasePanel(m);
    p.app.Step();
  }
  // Looked up at each call, so it reads the state after the panel was last opened or refreshed.
  Button& LookAd() { return *p.Find("PurchasePanel/Box/LookAdButton")->GetComponent<Button>(); }
  std::string LookAdLabel() { return LookAd().GetComponentInChildren<Text>()->text(); }
  // A press on the button, the video watched through, then the wrapper's cooldown.
  void Watch() {
    // The press requests a video and WatchVideo plays the waiting one to its reward, failing if
    // none was requested. The cooldown is still running on return: call CoolDown before the next
    // Watch.
    ASSERT_TRUE(p.Click("PurchasePanel/Box/LookAdButton"));
    ASSERT_TRUE(ads->WatchVideo());
    p.app.Step();
  }
  // The extra 0.1 seconds takes the app clearly past the end of the cooldown.
  void CoolDown() { p.app.StepSeconds(Example::kCooldownSeconds + 0.1); }

  FakeAdSdk* ads = nullptr;
  std::vector<std::string> rewards;
};

TEST_F(AdUnlockTest, ALevel3MapTakesTwoVideosAndALevel2MapOne) {
  Open(Priced("高山", 3));
  EXPECT_EQ(LookAdLabel(), "看广告解锁（0/2）");
  Watch();
  EXPECT_EQ(LastTip(), "已观看1/2，还需继续观看");
  EXPECT_EQ(LookAdLabel(), "看广告解锁（1/2）");
  // Half of the needed videos must not unlock the map; the bought list changes only when the count
  // reaches two.
  EXPECT_FALSE(PurchasedMapSaver::IsMapPurchased("高山", "作者1"));
  CoolDown();
  Watch();
  EXPECT_EQ(LastTip(), "广告解锁成功，您可以下载地图了！");
  EXPECT_TRUE(PurchasedMapSaver::IsMapPurchased("高山", "作者1"));
  EXPECT_FALSE(p.Shown("PurchasePanel"));
  EXPECT_EQ(rewards, std::vector<std::string>{"diamond:作者1"});
  EXPECT_EQ(AdLimitManager::GetTodayAdCount(), 2);

  CoolDown();
  rewards.clear();
  Open(Priced("平原", 2));
  EXPECT_EQ(LookAdLabel(), "看广告解锁（0/1）");
  Watch();
  EXPECT_EQ(LastTip(), "广告解锁成功，您可以下载地图了！");
  // The stored value is the local day and the number of videos, joined by a bar: one video on the
  // fixed date gives "20250101|1".
  EXPECT_EQ(Prefs::GetString("AdUnlock_平原"), "20250101|1");
  EXPECT_EQ(rewards, std::vector<std::string>{"coin:作者1"});
  // The count belongs to the name, whatever the author.
  Open(Priced("平原", 2, "作者2"));
  EXPECT_EQ(LookAdLabel(), "看广告解锁（1/1）");
  // The map is not bought from "作者2", but its name has used up its one video today, so no other
  // can be watched for it.
  EXPECT_FALSE(LookAd().interactable());
  Library().OnLookAdButtonClicked();  // what a press would answer, were the button usable
  EXPECT_EQ(LastTip(), "已达解锁次数");
  EXPECT_FALSE(PurchasedMapSaver::IsMapPurchased("平原", "作者2"));
  // Two videos for "高山" and one for "平原". The direct call above must not have requested a fourth.
  EXPECT_EQ(ads->videoRequests, 3);

  Open(Priced("免费", 1));
  EXPECT_FALSE(p.Shown("PurchasePanel/Box/LookAdButton"));
}

TEST_F(AdUnlockTest, CountsOfAnotherDayAndTheDailyLimit) {
  // The stored day, 20241231, is not the fixed day, so its 1 is ignored. The video watched below
  // then stores 1 again under the new date, not 2.
  ASSERT_TRUE(Prefs::SetString("AdUnlock_高山", "20241231|1"));
  Open(Priced("高山", 3));
  EXPECT_EQ(LookAdLabel(), "看广告解锁（0/2）") << "yesterday's video counts nothing today";
  EXPECT_TRUE(LookAd().interactable());
  Watch();
  EXPECT_EQ(Prefs::GetString("AdUnlock_高山"), "20250101|1");

  ASSERT_TRUE(Prefs::SetString(AdLimitManager::kDateKey, "2025-01-01"));
  // Puts the day's count at the limit without watching all the videos. The date is stored with it
  // so that the count belongs to today; both ways to a video must then refuse before requesting
  // one.
  ASSERT_TRUE(Prefs::SetInt(AdLimitManager::kCountKey, AdLimitManager::kDailyLimit));
  Open(Priced("高山", 3));
  EXPECT_FALSE(LookAd().interactable());
  Library().OnLookAdButtonClicked();
  EXPECT_EQ(LastTip(), "每天只能观看五十次广告哦！");
  Library().ShowUnlockMap();
  EXPECT_EQ(LastTip(), "每天只能观看五十次广告哦！");
  // The only request is the one Watch made before the limit was set.
  EXPECT_EQ(ads->videoRequests, 1);

  ASSERT_TRUE(Prefs::SetInt(AdLimitManager::kCountKey, 3));
  // The video watched earlier in this test started a cooldown, which would refuse this request for
  // a different reason than the daily limit.
  CoolDown();
  Library().ShowUnlockMap();
  ASSERT_TRUE(ads->WatchVideo());
  EXPECT_EQ(LastTip(), "获得奖励！");
  EXPECT_EQ(AdLimitManager::GetTodayAdCount(), 4);
}

// A video asked for one map and rewarded after the panel moved on unlocks that map only; a press
// right after a video is refused by the wrapper's cooldown.
TEST_F(AdUnlockTest, ALateRewardUnlocksTheMapItWasAskedFor) {
  Open(Priced("远方", 2));
  // The video is requested and left waiting while the panel is cancelled and opened for "别处". The
  // reward therefore has to carry its own map rather than use the one on display.
  ASSERT_TRUE(p.Click("PurchasePanel/Box/LookAdButton"));
  ASSERT_TRUE(p.Click("PurchasePanel/Box/CancelButton"));
  EXPECT_FALSE(p.Shown("PurchasePanel"));
  Open(Priced("别处", 2));
  ASSERT_TRUE(ads->WatchVideo());
  p.app.Step();
  EXPECT_TRUE(PurchasedMapSaver::IsMapPurchased("远方", "作者1"));
  EXPECT_FALSE(PurchasedMapSaver::IsMapPurchased("别处", "作者1"));
  EXPECT_TRUE(p.Shown("PurchasePanel")) << "the panel of the other map stays";
  // The late reward must not be credited to the map on display: its count is still 0 of 1.
  EXPECT_EQ(LookAdLabel(), "看广告解锁（0/1）");

  // The video just watched started the cooldown, so this press brings the message box and no new
  // video is waiting.
  ASSERT_TRUE(p.Click("PurchasePanel/Box/LookAdButton"));
  EXPECT_FALSE(ads->VideoWaiting());
  EXPECT_TRUE(p.Shown("MessageBox"));
  EXPECT_EQ(p.Find("MessageBox/Text")->GetComponent<Text>()->text(), "激励广告3秒冷却中，请稍后再试");
}

TEST_F(AdUnlockTest, ClearingRemovesTheCountsOfEveryKnownMap) {
  MakeMap("本地");
  // The names come from three places: "本地" from the map folder, "买过" from the bought list and "在线"
  // from the delivered page. "陌生" is in none of them, so its key has to survive the clearing.
  ASSERT_TRUE(PurchasedMapSaver::AddPurchasedMap("买过", "作者1"));
  std::vector<MapData> page(1);
  page[0].mapName = "在线";
  Library().OnOnlineMapsLoaded(page);
  for (const char* name : {"本地", "买过", "在线", "陌生"})
    ASSERT_TRUE(Prefs::SetString(MapManager::GetAdUnlockKey(name), "20250101|1"));
  Library().ClearAllAdUnlockData();
  EXPECT_EQ(LastTip(), "已清空所有广告解锁数据");
  for (const char* name : {"本地", "买过", "在线"}) EXPECT_FALSE(Prefs::HasKey(MapManager::GetAdUnlockKey(name))) << name;
  EXPECT_TRUE(Prefs::HasKey(MapManager::GetAdUnlockKey("陌生"))) << "a name the screen does not know";
}

}  // namespace
}  // namespace app
