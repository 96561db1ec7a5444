/*
 * Gives developers a debug window that starts file and map archive operations and shows their
 * outcome as text. Start registers Draw with the debug GUI, and Update subscribes Add to the file
 * manager's messages and errors once that manager exists. The callbacks of map export and import
 * end in Add too, so Draw prints one shared list of lines.
 */
#include "app/map_files_window.h"

#include "engine/core/dev_tools.h"
#include "engine/ui/debug_gui.h"
#include "mapeditor/map_data_saver.h"
#include "persistence/file_manager.h"

namespace app {

using namespace engine;

void MapFilesWindow::Start() {
  if (!DevTools::Enabled()) return;
  window_ = DebugGui::AddWindow("地图文件", [this] { Draw(); }, {20, 420}, true);
}

// The file manager may come after this window in the first menu frame.
void MapFilesWindow::Update() {
  // Without a window nothing is subscribed, so the component stays idle when developer tools are
  // off.
  if (subscribed_ || !window_ || !FileManager::Instance) return;
  messages_ = FileManager::Instance->OnLogMessage.Subscribe([this](const std::string& m) { Add(m); });
  errors_ = FileManager::Instance->OnError.Subscribe([this](const std::string& e) { Add("错误: " + e); });
  subscribed_ = true;
}

void MapFilesWindow::OnDestroy() {
  window_ = {};
  messages_ = {};
  errors_ = {};
}

void MapFilesWindow::Add(const std::string& line) {
  // With twelve lines held, a thirteenth pushes out the oldest.
  lines_.push_back(line);
  while (lines_.size() > kShownLines) lines_.pop_front();
}

void MapFilesWindow::Draw() {
  FileManager* files = FileManager::Instance;
  if (DebugGui::Button("创建测试文件") && files) files->CreateTestFileAndZip();
  DebugGui::SameLine();
  if (DebugGui::Button("导出测试压缩包") && files) files->ExportZipFile();
  DebugGui::SameLine();
  if (DebugGui::Button("导入文件") && files) files->ImportFile();
  DebugGui::InputText("地图名称", mapName);
  Ref<MapFilesWindow> self = *this;  // answers may come after the menu is gone
  if (DebugGui::Button("导出地图")) {
    MapDataSaver::ExportMap(mapName, [self](bool ok) {
      if (self) self->Add(ok ? "导出地图完成" : "导出地图未完成");
    });
  }
  DebugGui::SameLine();
  if (DebugGui::Button("导入地图")) {
    // The second callback answers the replace question at once from the checkbox; a window already
    // gone answers no.
    MapDataSaver::ImportMap(
        [self](std::optional<std::string> name) {
          if (self) self->Add(name ? "已导入地图: " + *name : "导入地图未完成");
        },
        [self](const std::string&, std::function<void(bool)> answer) { answer(self && self->allowReplace); });
  }
  DebugGui::SameLine();
  DebugGui::Checkbox("允许覆盖", allowReplace);
  DebugGui::Separator();
  for (const std::string& line : lines_) DebugGui::Text(line);
}

}  // namespace app
