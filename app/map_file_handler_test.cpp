// Map files handed over by other apps, over the real menu with the bridge's fake: the start
// intent read once per run after the privacy agreement, file and content URIs, the checks before
// the import, the question before a replacement, and the temporary copies gone afterwards. The
// command line's road hands its MAPFILE to the desktop bridge the same way.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "app/pointer_test_support.h"
#include "economy/log_capture.h"
#include "engine/platform/android_bridge.h"
#include "engine/platform/file_picker.h"
#include "engine/platform/json.h"
#include "engine/platform/paths.h"
#include "engine/testing/local_test_server.h"
#include "engine/testing/raw_zip.h"
#include "mapeditor/map_data_saver.h"
#include "mapeditor/map_file_handler.h"
#include "mapeditor/map_folder_test_support.h"
#include "mapeditor/map_manager.h"
#include "match/main_menu.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using namespace engine;
using map_folder_test::Read;
using map_folder_test::Tree;
using map_folder_test::Write;

std::vector<uint8_t> Archive(const std::string& recordName, const std::string& entryName = "",
                             const std::string& voxels = "voxels") {
  MapData m;
  m.mapName = recordName;
  m.authorName = "外来";
  const std::string record = WriteRecord(m, 2);
  const std::string file = entryName.empty() ? recordName + ".map" : entryName;
  return RawZip({{"mapdata.json", std::vector<uint8_t>(record.begin(), record.end())},
                 {file, std::vector<uint8_t>(voxels.begin(), voxels.end())}});
}

class HandedOverFileTest : public ::testing::Test {
 protected:
  HandedOverFileTest() {
    auto fake = std::make_unique<FakeAndroidBridge>();
    bridge = fake.get();
    AndroidBridge::Install(std::move(fake));
  }
  ~HandedOverFileTest() override {
    AndroidBridge::Install(nullptr);
    MapDataSaver::maxArchiveBytes = kArchiveBytes;
  }

  fs::path Maps() const { return MapDataSaver::MapsPath(); }
  fs::path Incoming(const std::string& name) const { return p.app.dataDir() / "下载 文件" / name; }
  fs::path Put(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const fs::path file = Incoming(name);
    fs::create_directories(file.parent_path());
    EXPECT_TRUE(Files::WriteFileAtomic(file, bytes));
    return file;
  }
  void StartWithFile(const fs::path& file) { bridge->SetStartIntent({StartIntent::kViewAction, FileUri(file.string())}); }
  // A new run's menu (the agreement given before): the start intent is read at once.
  void ReloadMenu() {
    SceneManager::LoadNow(*SceneManager::FindEntry(kMenuSceneName));
    p.app.Step(3);
  }
  MapFileHandler& Handler() { return *MapFileHandler::Instance; }
  bool Answered() {
    return StepUntil(p.app, [&] { return !Handler().isProcessingFile && !MapDataSaver::ArchiveOperationRunning(); });
  }
  std::string Notice() const { return p.Find("MapImportNotification/Text")->GetComponent<Text>()->text(); }
  bool NoticeIsGreen() const { return p.Find("MapImportNotification/Text")->GetComponent<Text>()->color.g == 1; }
  std::string LastTip() const { return main::Instance && main::Instance->tipText ? main::Instance->tipText->text() : ""; }
  std::vector<std::string> TempFiles() const {
    std::vector<std::string> out;
    if (fs::exists(Paths::TemporaryCachePath()))
      for (const auto& e : fs::directory_iterator(Paths::TemporaryCachePath()))
        if (e.path().filename().string().rfind("temp_map_", 0) == 0) out.push_back(e.path().filename().string());
    return out;
  }

  static inline const uintmax_t kArchiveBytes = MapDataSaver::maxArchiveBytes;
  FakeAndroidBridge* bridge = nullptr;
  PointerApp p;
};

// The game started with a file while the privacy panel is up: nothing is imported until the
// player agrees; then the map is in the library with the green notice, and a later menu of the
// same run does not import it again.
TEST_F(HandedOverFileTest, TheStartFileWaitsForTheAgreementAndIsImportedOnce) {
  StartWithFile(Put("地图_abc.map", Archive("abc")));
  SceneManager::LoadNow(*SceneManager::FindEntry(kMenuSceneName));
  p.app.Step(30);
  ASSERT_TRUE(p.Shown("PrivacyPanel"));
  EXPECT_FALSE(MapDataSaver::MapExists("abc"));
  ASSERT_TRUE(p.Click("PrivacyPanel/Box/AgreeButton"));
  ASSERT_TRUE(StepUntil(p.app, [&] { return MapDataSaver::MapExists("abc"); }));
  ASSERT_TRUE(Answered());
  EXPECT_EQ(Notice(), "地图导入成功: abc");
  EXPECT_TRUE(NoticeIsGreen());
  EXPECT_EQ(LastTip(), "地图导入成功: abc");
  EXPECT_TRUE(TempFiles().empty());
  EXPECT_TRUE(MapManager::instance->GetMapByName("abc"));
  p.app.StepSeconds(MapFileHandler::kNotificationSeconds + 0.1);
  EXPECT_FALSE(p.Shown("MapImportNotification"));

  ASSERT_TRUE(MapDataSaver::DeleteMap("abc"));
  ReloadMenu();  // back from a match
  p.app.Step(10);
  EXPECT_FALSE(MapDataSaver::MapExists("abc"));
}

TEST_F(HandedOverFileTest, AnExportedArchiveComesBackThroughTheCommandLine) {
  p.OpenMenuAndLogIn();
  auto picker = std::make_unique<FakeFilePicker>();
  FakeFilePicker& exports = *picker;
  FilePicker::Install(std::move(picker));
  MapData m;
  m.mapName = "山谷";
  m.authorId = "me";
  ASSERT_TRUE(MapDataSaver::SaveMapData(m));
  Write(Maps() / "山谷" / "山谷.map", "voxels of the valley");
  exports.hold = true;  // the exported file is taken while the dialog is open
  bool exported = false;
  MapDataSaver::ExportMap("山谷", [&](bool ok) { exported = ok; });
  ASSERT_TRUE(StepUntil(p.app, [&] { return !exports.exported.empty(); }));
  const fs::path file = Incoming("地图_山谷.map");
  fs::create_directories(file.parent_path());
  fs::copy_file(exports.exported.back(), file);
  ASSERT_TRUE(exports.AnswerExport(true));
  ASSERT_TRUE(StepUntil(p.app, [&] { return exported; }));
  FilePicker::Install(nullptr);
  ASSERT_TRUE(MapDataSaver::DeleteMap("山谷"));

  struct Case {
    const char* what;
    std::string given;
  };
  const fs::path relative = fs::relative(file);
  for (const Case& c : {Case{"absolute, Chinese and a space", file.string()}, Case{"relative", relative.string()}}) {
    SCOPED_TRACE(c.what);
    AppOptions options;
    ASSERT_FALSE(ParseOptions({c.given}, options));
    ASSERT_FALSE(CheckMapFile(options.mapFile));
    HandOverMapFile(options);
    ReloadMenu();
    ASSERT_TRUE(Answered());
    EXPECT_EQ(Notice(), "地图导入成功: 山谷");
    EXPECT_EQ(Read(Maps() / "山谷" / "山谷.map"), "voxels of the valley");
    ASSERT_TRUE(MapDataSaver::DeleteMap("山谷"));
  }

  LogCapture log;
  const fs::path text = Put("notes.txt", Archive("txt"));
  AppOptions options;
  ASSERT_FALSE(ParseOptions({text.string()}, options));
  HandOverMapFile(options);
  ReloadMenu();
  p.app.Step(5);
  EXPECT_EQ(log.Count("文件路径无效或不是.map文件: "), 1);
  EXPECT_FALSE(MapDataSaver::MapExists("txt"));
}

// What the checks and the import refuse: nothing under maps/ changes and the notice is red.
TEST_F(HandedOverFileTest, BrokenOrUnsafeFilesAreRefusedAndChangeNothing) {
  p.OpenMenuAndLogIn();
  MapData local;
  local.mapName = "here";
  ASSERT_TRUE(MapDataSaver::SaveMapData(local));
  std::vector<uint8_t> big = Archive("big");
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string notice;
    uintmax_t archiveLimit;
  };
  const std::string broken = "地图文件损坏或格式不正确";
  const std::string refused = "地图导入失败，请检查文件格式";
  const Case cases[] = {
      {"99 bytes", std::vector<uint8_t>(99, 'x'), broken, kArchiveBytes},
      {"100 zero bytes", std::vector<uint8_t>(100, 0), broken, kArchiveBytes},
      {"a voxel file, not an archive", std::vector<uint8_t>(4096, 7), refused, kArchiveBytes},
      {"an entry leaving the folder", Archive("evil", "../x"), refused, kArchiveBytes},
      {"a record name that is no folder name", Archive("a/b"), refused, kArchiveBytes},
      {"over the archive size limit", big, refused, big.size() - 1},
  };
  const std::vector<std::string> before = Tree(Maps());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapDataSaver::maxArchiveBytes = c.archiveLimit;
    StartWithFile(Put("x.map", c.bytes));
    ReloadMenu();
    ASSERT_TRUE(Answered());
    EXPECT_EQ(Notice(), c.notice);
    EXPECT_FALSE(NoticeIsGreen());
    EXPECT_EQ(Tree(Maps()), before);
    EXPECT_TRUE(TempFiles().empty());
  }
}

TEST_F(HandedOverFileTest, IntentsThatStopBeforeTheImport) {
  p.OpenMenuAndLogIn();
  LogCapture log;
  const fs::path upper = Put("UPPER.MAP", Archive("upper"));
  StartWithFile(upper);
  ReloadMenu();
  p.app.Step(5);
  EXPECT_EQ(log.Count("文件路径无效或不是.map文件: "), 1) << "the intent step is case-sensitive";
  EXPECT_FALSE(MapDataSaver::MapExists("upper"));
  Handler().ProcessMapFile(upper.string());  // the file step is not
  ASSERT_TRUE(Answered());
  EXPECT_TRUE(MapDataSaver::MapExists("upper"));

  bridge->SetStartIntent({"android.intent.action.SEND", FileUri(Put("send.map", Archive("send")).string())});
  ReloadMenu();
  p.app.Step(5);
  EXPECT_EQ(log.Count("不是VIEW action: "), 1);
  EXPECT_FALSE(MapDataSaver::MapExists("send"));

  const fs::path a = Put("a.map", Archive("first"));
  const fs::path b = Put("b.map", Archive("second"));
  Handler().ProcessMapFile(a.string());
  Handler().ProcessMapFile(b.string());
  EXPECT_EQ(log.Count("正在处理其他文件，请稍后再试"), 1);
  ASSERT_TRUE(Answered());
  EXPECT_TRUE(MapDataSaver::MapExists("first"));
  EXPECT_FALSE(MapDataSaver::MapExists("second"));
}

// A content URI is read through its descriptor into the cache, imported from there, and its copy
// removed with the processing copy.
TEST_F(HandedOverFileTest, AContentUriIsCopiedThroughItsDescriptor) {
  p.OpenMenuAndLogIn();
  const std::vector<uint8_t> bytes = Archive("共享");
  bridge->SetContent("content://chat/files/42", std::string(bytes.begin(), bytes.end()));
  bridge->SetStartIntent({StartIntent::kViewAction, "content://chat/files/42"});
  ReloadMenu();
  ASSERT_TRUE(Answered());
  EXPECT_EQ(Notice(), "地图导入成功: 共享");
  EXPECT_TRUE(TempFiles().empty());

  LogCapture log;
  bridge->SetStartIntent({StartIntent::kViewAction, "content://chat/files/missing"});
  ReloadMenu();
  p.app.Step(5);
  EXPECT_EQ(log.Count("无法获取文件描述符"), 1);
}

// A handed-over archive of a map that exists asks first; "取消" keeps the local map.
TEST_F(HandedOverFileTest, AnExistingMapIsReplacedOnlyAfterAYes) {
  p.OpenMenuAndLogIn();
  MapData local;
  local.mapName = "abc";
  ASSERT_TRUE(MapDataSaver::SaveMapData(local));
  Write(Maps() / "abc" / "abc.map", "mine");
  const std::vector<std::string> mine = Tree(Maps() / "abc");
  const fs::path file = Put("abc.map", Archive("abc", "", "theirs"));

  StartWithFile(file);
  ReloadMenu();
  ASSERT_TRUE(StepUntil(p.app, [&] { return p.Shown("ConfirmDeletePanel"); }));
  ASSERT_TRUE(p.ClickLabelled("取消"));
  ASSERT_TRUE(Answered());
  EXPECT_EQ(Notice(), "已取消导入，保留现有地图");
  EXPECT_EQ(Tree(Maps() / "abc"), mine);
  EXPECT_TRUE(TempFiles().empty());

  // The menu gone while it asks (a reload): the question counts as declined, nothing waits.
  StartWithFile(file);
  ReloadMenu();
  ASSERT_TRUE(StepUntil(p.app, [&] { return p.Shown("ConfirmDeletePanel"); }));
  ReloadMenu();
  ASSERT_TRUE(Answered());
  EXPECT_EQ(Tree(Maps() / "abc"), mine);
  EXPECT_TRUE(TempFiles().empty());

  StartWithFile(file);
  ReloadMenu();
  ASSERT_TRUE(StepUntil(p.app, [&] { return p.Shown("ConfirmDeletePanel"); }));
  ASSERT_TRUE(p.ClickLabelled("覆盖"));
  ASSERT_TRUE(Answered());
  EXPECT_EQ(Notice(), "地图导入成功: abc");
  EXPECT_EQ(Read(Maps() / "abc" / "abc.map"), "theirs");
}

}  // namespace
}  // namespace app
