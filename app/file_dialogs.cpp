/*
 * Lets the player pick or export a file by typing a path into a dialog drawn with the game's own
 * widgets. A request opens a canvas whose component holds the caller's callback; a button or the
 * end of the scene hands back a text or nothing, and the picker turns that into a full path or a
 * copied file. Requests return at once and the answer comes later, so whatever a callback needs
 * must be owned by it.
 */
#include "app/file_dialogs.h"

#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>

#include "app/panel_stack.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/scene_manager.h"
#include "engine/platform/files.h"
#include "engine/ui/widgets.h"

namespace app {

namespace fs = std::filesystem;
using namespace engine;

namespace {

constexpr int kDialogSortingOrder = 900;  // above every screen of the game

// One open dialog: a canvas in the active scene. Whatever ends it (a button, the scene going),
// the answer is given exactly once.
class FileDialog : public Component {
 public:
  // Also the mark of an open question: once it is empty the answer has been given, and both ways
  // of ending the dialog check it first.
  std::function<void(std::optional<std::string>)> answer;  // nothing: cancelled

  void Finish(std::optional<std::string> value) {
    if (!answer) return;
    // The callback is taken out and the member cleared before the call, so a second Finish from
    // inside it, or the OnDestroy that follows, finds nothing to answer. The explicit nullptr is
    // needed because a moved-from std::function is not guaranteed to be empty.
    auto a = std::move(answer);
    answer = nullptr;
    a(std::move(value));
    engine::Destroy(gameObject());
  }
  void OnDestroy() override {
    if (!answer) return;
    auto a = std::move(answer);
    answer = nullptr;
    // Posted and not called here, so that the caller's code does not run in the middle of the
    // teardown. After a Finish the member is empty and nothing is posted.
    MainThread::Post([a = std::move(a)] { a(std::nullopt); });
  }
};

void OpenDialog(const std::string& title, const std::string& initial, const std::string& hint,
                std::function<void(std::optional<std::string>)> answer) {
  Scene& scene = SceneManager::GetActiveScene();
  Canvas& canvas = UiFactory::CreateCanvas(scene, "FileDialog", kDialogSortingOrder);
  FileDialog& dialog = canvas.gameObject().AddComponent<FileDialog>();
  dialog.answer = std::move(answer);
  Transform& root = canvas.transform();
  Image& shade = UiFactory::CreateImage(root, "Shade", {0, 0, 0, 0.5f});
  shade.GetComponent<RectTransform>()->Stretch();  // the screen behind takes no clicks
  // Over the menu the dialog is the top of its panel stack, so the panels beneath it are hidden.
  shade.gameObject().AddComponent<CoveringPanel>();
  if (auto* stack = scene.FindObjectOfType<PanelStack>()) stack->canvases.push_back(canvas);
  Image& panel = UiFactory::CreatePanel(root, "Panel");
  UiFactory::Place(panel.gameObject(), {0, 0}, {1100, 380});
  Text& heading = UiFactory::CreateText(panel.transform(), "Title", title, 40);
  UiFactory::Place(heading.gameObject(), {0, 130}, {1000, 60});
  InputField& field = UiFactory::CreateInputField(panel.transform(), "Path", hint);
  UiFactory::Place(field.gameObject(), {0, 20}, {1000, 70});
  field.SetTextWithoutNotify(initial);
  Button& ok = UiFactory::CreateButton(panel.transform(), "Ok", "确定");
  UiFactory::Place(ok.gameObject(), {-160, -120}, {240, 80});
  Button& cancel = UiFactory::CreateButton(panel.transform(), "Cancel", "取消");
  UiFactory::Place(cancel.gameObject(), {160, -120}, {240, 80});
  // If the field is gone by the time of the click, the text counts as empty and the dialog does
  // nothing.
  Ref<InputField> fieldRef = field;
  ok.onClick.AddListener(dialog, [&dialog, fieldRef] {
    std::string text = fieldRef ? fieldRef->text() : std::string();
    if (text.empty()) return;  // nothing typed yet: stay open
    dialog.Finish(std::move(text));
  });
  cancel.onClick.AddListener(dialog, [&dialog] { dialog.Finish(std::nullopt); });
}

// Typed paths may start with "~/" as in a shell.
fs::path Expanded(const std::string& typed) {
  const char* home = std::getenv("HOME");
  if (home && (typed == "~" || typed.starts_with("~/"))) return fs::path(home) / typed.substr(typed.size() > 1 ? 2 : 1);
  return fs::path(typed);
}

}  // namespace

// Tries Downloads in the home folder, then the home folder itself; with HOME unset or empty it
// falls back to the current directory.
fs::path DefaultExportFolder() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) return fs::current_path();
  fs::path downloads = fs::path(home) / "Downloads";
  return Files::IsDirectory(downloads) ? downloads : fs::path(home);
}

// Finds a name not yet taken, so an export does not replace an existing file: "map.json" gives
// "map (2).json", then "map (3).json". Only the last extension is split off, so "a.tar.gz" gives
// "a.tar (2).gz".
fs::path FreeExportPath(const fs::path& folder, const std::string& fileName) {
  fs::path name(fileName);
  fs::path target = folder / name;
  const std::string stem = name.stem().string(), ext = name.extension().string();
  for (int n = 2; Files::Exists(target); ++n) target = folder / (stem + " (" + std::to_string(n) + ")" + ext);
  return target;
}

// There is nothing to ask for here, so the answer is yes whatever the access; it is posted to keep
// it as asynchronous as the other requests.
void DialogFilePicker::RequestPermission(Access, std::function<void(bool)> answer) {
  if (answer) MainThread::Post([answer = std::move(answer)] { answer(true); });
}

// The path is passed on as typed, apart from the home folder, with no check that a file exists
// there; a cancelled dialog gives nothing.
void DialogFilePicker::PickFile(PickAnswer answer) {
  OpenDialog("选择文件", "", "文件路径", [answer = std::move(answer)](std::optional<std::string> typed) {
    if (!answer) return;
    answer(typed ? std::optional<std::string>(Expanded(*typed).string()) : std::nullopt);
  });
}

void DialogFilePicker::ExportFile(const std::string& path, std::function<void(bool)> answer) {
  // A copy, because the caller's string may be gone by the time the dialog is answered.
  const std::string source = path;
  OpenDialog("导出到", DefaultExportFolder().string(), "文件夹",
             [source, answer = std::move(answer)](std::optional<std::string> typed) {
               // Stays false on cancel, on a missing folder and on a failed copy. The caller can't
               // tell these apart; the log names the last two.
               bool ok = false;
               if (typed) {
                 const fs::path folder = Expanded(*typed);
                 if (!Files::IsDirectory(folder)) {
                   Log::Error("导出目录不存在: " + folder.string());
                 } else {
                   const fs::path target = FreeExportPath(folder, fs::path(source).filename().string());
                   Status copied = Files::Copy(source, target);
                   if (!copied.ok) Log::Error("导出文件失败: " + copied.error);
                   else Log::Info("文件已导出到: " + target.string());
                   ok = copied.ok;
                 }
               }
               if (answer) answer(ok);
             });
}

}  // namespace app
