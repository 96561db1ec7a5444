// The desktop's file dialogs and the development build's "地图文件" window, taken as a person
// does: the mouse on the fields and buttons, text typed, over the real menu scene.
#include "app/file_dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "app/map_files_window.h"
#include "app/panel_stack.h"
#include "app/pointer_test_support.h"
#include "engine/core/dev_tools.h"
#include "engine/platform/files.h"
#include "engine/platform/paths.h"
#include "engine/testing/local_test_server.h"
#include "engine/ui/debug_gui.h"
#include "mapeditor/map_data_saver.h"
#include "persistence/file_manager.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using namespace engine;

// Drives the file dialogs with clicks and typed text over the loaded menu scene, with HOME pointed
// at a folder inside the test app's data directory. A request goes in through FileManager or the
// map window, frames are stepped until the dialog shows, a button is clicked, and the test checks
// the callback's answer and the files on disk. HOME and the installed picker are process-wide, so
// the fixture sets both before loading the scene and undoes both afterwards.
class FileDialogsTest : public ::testing::Test {
 protected:
  FileDialogsTest() {
    // The value is copied into a string because the pointer from getenv may not survive the setenv
    // below. An unset HOME leaves oldHome_ empty, which tells the destructor to unset it again.
    if (const char* h = std::getenv("HOME")) oldHome_ = h;
    home_ = p.app.dataDir() / "home";
    fs::create_directories(home_ / "Downloads");
    setenv("HOME", home_.c_str(), 1);
    FilePicker::Install(std::make_unique<DialogFilePicker>());
    SceneManager::LoadNow(*SceneManager::FindEntry(kMenuSceneName));
    p.app.Step(2);
  }
  // This body runs before the members are destroyed, so HOME has stopped pointing into p's data
  // directory by the time p goes.
  ~FileDialogsTest() override {
    FilePicker::Install(nullptr);
    if (oldHome_) setenv("HOME", oldHome_->c_str(), 1);
    else unsetenv("HOME");
  }

  // Null when the dialog is absent or inactive, so the tests also use it to ask whether the dialog
  // has closed.
  InputField* Field() {
    GameObject* go = p.Find("FileDialog/Panel/Path");
    return go && go->activeInHierarchy() ? go->GetComponent<InputField>() : nullptr;
  }
  // Looks only at whether the object exists, not whether it is active; an absent dialog gives an
  // empty title.
  std::string Title() {
    GameObject* go = p.Find("FileDialog/Panel/Title");
    return go ? go->GetComponent<Text>()->text() : "";
  }
  // The click comes first to put the focus in the field. A failed click returns from this helper
  // only, and the calling test carries on.
  void Type(const std::string& text) {
    ASSERT_TRUE(p.Click("FileDialog/Panel/Path"));
    p.app.input().TypeText(text);
    p.app.Step();
  }

  PointerApp p;
  fs::path home_;
  std::optional<std::string> oldHome_;
};

TEST_F(FileDialogsTest, PickingTakesTheTypedPathAndCancellingGivesNothing) {
  ASSERT_NE(FileManager::Instance, nullptr);
  // Counting the calls separately from the value tells a cancel, which answers with nullopt, from
  // a callback that never ran, and catches a double answer.
  int answers = 0;
  std::optional<std::string> picked;
  FileManager::Instance->ImportFile([&](std::optional<std::string> path) {
    ++answers;
    picked = path;
  });
  p.app.Step();
  ASSERT_EQ(Title(), "选择文件");
  ASSERT_TRUE(p.ClickLabelled("确定"));
  EXPECT_EQ(answers, 0) << "an empty field is no choice: the dialog stays";
  ASSERT_NE(Field(), nullptr);

  ASSERT_TRUE(Files::WriteFileAtomic(home_ / "a.map", "x"));
  // The leading ~ has to be expanded: the answer expected below is the full path under home_, not
  // the typed text.
  Type("~/a.map");
  ASSERT_TRUE(p.ClickLabelled("确定"));
  p.app.Step();
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(picked, (home_ / "a.map").string());
  EXPECT_EQ(Field(), nullptr) << "the dialog closed";

  FileManager::Instance->ImportFile([&](std::optional<std::string> path) {
    ++answers;
    picked = path;
  });
  p.app.Step();
  // Text is entered before the cancel to show that it is dropped. picked still holds the first
  // path here, so nullopt can only come from the second answer.
  Type("/somewhere");
  ASSERT_TRUE(p.ClickLabelled("取消"));
  p.app.Step();
  EXPECT_EQ(answers, 2);
  EXPECT_EQ(picked, std::nullopt);
  EXPECT_EQ(Field(), nullptr);
}

TEST_F(FileDialogsTest, ExportCopiesIntoDownloadsUnderAFreeName) {
  const fs::path source = p.app.dataDir() / "地图_山谷.map";
  ASSERT_TRUE(Files::WriteFileAtomic(source, "new bytes"));
  ASSERT_TRUE(Files::WriteFileAtomic(home_ / "Downloads" / "地图_山谷.map", "older"));

  std::vector<bool> answers;
  // Both rounds export the same source. The plain name is taken from the start, so round one
  // writes " (2)", and that copy pushes round two on to " (3)".
  for (int round = 0; round < 2; ++round) {
    FileManager::Instance->ExportFile(source.string(), [&](bool ok) { answers.push_back(ok); });
    p.app.Step();
    ASSERT_EQ(Title(), "导出到");
    ASSERT_NE(Field(), nullptr);
    EXPECT_EQ(Field()->text(), (home_ / "Downloads").string());
    ASSERT_TRUE(p.ClickLabelled("确定"));
    p.app.Step();
  }
  EXPECT_EQ(answers, (std::vector<bool>{true, true}));
  EXPECT_EQ(*Files::ReadAllText(home_ / "Downloads" / "地图_山谷.map"), "older") << "never over a file";
  EXPECT_EQ(*Files::ReadAllText(home_ / "Downloads" / "地图_山谷 (2).map"), "new bytes");
  EXPECT_EQ(*Files::ReadAllText(home_ / "Downloads" / "地图_山谷 (3).map"), "new bytes");

  // A folder that is not there, then a cancel: both fail and copy nothing.
  FileManager::Instance->ExportFile(source.string(), [&](bool ok) { answers.push_back(ok); });
  p.app.Step();
  ASSERT_TRUE(p.Click("FileDialog/Panel/Path"));
  // The field opens with the Downloads path in it, so it is emptied first; End puts the caret
  // behind the last character, where Backspace can reach all of them.
  p.Tap(KeyCode::End);
  while (!Field()->text().empty()) p.Tap(KeyCode::Backspace);
  p.app.input().TypeText((home_ / "nowhere").string());
  p.app.Step();
  ASSERT_EQ(Field()->text(), (home_ / "nowhere").string());
  ASSERT_TRUE(p.ClickLabelled("确定"));
  p.app.Step();
  FileManager::Instance->ExportFile(source.string(), [&](bool ok) { answers.push_back(ok); });
  p.app.Step();
  ASSERT_TRUE(p.ClickLabelled("取消"));
  p.app.Step();
  EXPECT_EQ(answers, (std::vector<bool>{true, true, false, false}));
  EXPECT_FALSE(Files::Exists(home_ / "nowhere"));
  // " (4)" is the next free name after the two copies above, so a stray copy from either failed
  // attempt would land there.
  EXPECT_FALSE(Files::Exists(home_ / "Downloads" / "地图_山谷 (4).map"));
}

// Runs without the fixture because that one creates Downloads up front, and the fallback needs a
// home without it. The second call sees the new folder, so the answer must be worked out afresh on
// each call.
TEST(FileDialogs, TheExportFolderIsDownloadsWhenItExistsElseHome) {
  const fs::path home = MakeTempDir();
  std::optional<std::string> old;
  if (const char* h = std::getenv("HOME")) old = h;
  setenv("HOME", home.c_str(), 1);
  EXPECT_EQ(DefaultExportFolder(), home);
  fs::create_directories(home / "Downloads");
  EXPECT_EQ(DefaultExportFolder(), home / "Downloads");
  if (old) setenv("HOME", old->c_str(), 1);
  fs::remove_all(home);
}

// Over the menu, "导出到" is the top of the menu's panel stack: the panel beneath it (the privacy
// or the login panel at a first start) and the menu screen are hidden, and come back, state kept,
// when the dialog is closed with the pointer.
TEST_F(FileDialogsTest, TheExportDialogHidesThePanelsBeneathItUntilItCloses) {
  // A panel can be hidden by deactivating it or by a canvas group alpha of 0 while it stays
  // active, so both are checked.
  auto shows = [](GameObject& go) { return go.activeInHierarchy() && CanvasGroup::StateAt(go.transform()).alpha > 0; };
  p.app.Step();
  std::vector<GameObject*> beneath;
  // Gathered before the dialog opens, so the list holds just the panels that it should cover.
  for (CoveringPanel* panel : p.app.scene().FindObjectsOfType<CoveringPanel>()) beneath.push_back(&panel->gameObject());
  // With an empty list the loops below would pass without checking anything.
  ASSERT_FALSE(beneath.empty());
  GameObject* screen = p.Find("MainButtons");
  ASSERT_NE(screen, nullptr);

  ASSERT_TRUE(Files::WriteFileAtomic(p.app.dataDir() / "out.map", "x"));
  std::optional<bool> answer;
  FileManager::Instance->ExportFile((p.app.dataDir() / "out.map").string(), [&](bool ok) { answer = ok; });
  ASSERT_TRUE(StepUntil(p.app, [&] { return Title() == "导出到"; }));
  p.app.Step();
  for (GameObject* panel : beneath) EXPECT_FALSE(shows(*panel)) << panel->name() << " shows through";
  EXPECT_FALSE(shows(*screen));
  EXPECT_TRUE(shows(*p.Find("FileDialog/Panel")));

  ASSERT_TRUE(p.ClickLabelled("取消"));
  p.app.Step(2);
  // An optional keeps "answered false" apart from "not answered yet".
  EXPECT_EQ(answer, false);
  for (GameObject* panel : beneath) EXPECT_TRUE(shows(*panel)) << panel->name() << " is back";
}

// Development builds: a typed map name exported through "地图文件" and the export dialog lands in
// Downloads, and the window shows the file manager's lines.
TEST_F(FileDialogsTest, TheMapFilesWindowExportsATypedMap) {
  if (!DevTools::Enabled()) GTEST_SKIP() << "the window exists in development builds only";
  MapData record;
  record.mapName = "山谷";
  // The map is saved first so that the typed name refers to a record that exists.
  ASSERT_TRUE(MapDataSaver::SaveMapData(record));
  p.app.Step(2);
  auto* window = p.app.scene().FindObjectOfType<MapFilesWindow>();
  ASSERT_NE(window, nullptr);

  // The window's controls are found by label through DebugGui and clicked at the returned point,
  // not by object path like the canvas dialog.
  const std::optional<Vector2> field = DebugGui::ButtonCenter("地图名称");
  ASSERT_TRUE(field);
  p.ClickAt(*field);
  p.app.input().TypeText("山谷");
  p.app.Step(2);
  EXPECT_EQ(window->mapName, "山谷");
  const std::optional<Vector2> exportButton = DebugGui::ButtonCenter("导出地图");
  ASSERT_TRUE(exportButton);
  p.ClickAt(*exportButton);
  // The packing and enciphering run on worker tasks; the dialog opens when they are done.
  ASSERT_TRUE(StepUntil(p.app, [&] { return Title() == "导出到"; }));
  ASSERT_TRUE(p.ClickLabelled("确定"));
  p.app.Step(2);
  EXPECT_TRUE(Files::IsPlainFile(home_ / "Downloads" / "地图_山谷.map"));
  bool sawDone = false, sawManager = false;
  for (const std::string& line : window->lines()) {
    sawDone |= line == "导出地图完成";
    // The completion line itself contains "导出", so it is excluded; otherwise it would satisfy both
    // flags alone.
    sawManager |= line.find("导出") != std::string::npos && line != "导出地图完成";
  }
  EXPECT_TRUE(sawDone);
  EXPECT_TRUE(sawManager) << "the file manager's own lines are listed";
}

}  // namespace
}  // namespace app
