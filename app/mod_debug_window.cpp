/*
 * Registers a debug window whose callback, Draw, builds the buttons and acts on a press in the
 * same pass. The outcome of writing the package stays in status_, so later draws go on showing it.
 */
#include "app/mod_debug_window.h"

#include "app/file_dialogs.h"
#include "engine/core/dev_tools.h"
#include "engine/ui/debug_gui.h"
#include "online/mods/mod_list_ui.h"
#include "online/mods/mod_ui.h"
#include "online/mods/sample_mod.h"

namespace app {

using namespace engine;

void ModDebugWindow::Start() {
  if (!DevTools::Enabled()) return;
  window_ = DebugGui::AddWindow("MOD调试", [this] { Draw(); }, {440, 420}, true);
}

void ModDebugWindow::OnDestroy() { window_ = {}; }

void ModDebugWindow::Draw() {
  if (DebugGui::Button("写入示例MOD")) {
    auto written = sample_mod::WritePackage(DefaultExportFolder());
    status_ = written ? "已写入: " + written->string() : "写入失败: " + written.error();
  }
  DebugGui::SameLine();
  if (DebugGui::Button("测试") && screen) screen->Test();
  DebugGui::SameLine();
  // There may be no ModUi instance, and then the press does nothing.
  if (DebugGui::Button("清除MOD") && ModUi::Instance()) {
    ModUi::Instance()->ClearMod();
    if (screen) screen->RefreshList();
  }
  if (!status_.empty()) DebugGui::Text(status_);
}

}  // namespace app
