/*
 * Registers a debug window and a log listener, then acts from Draw, which handles a press in the
 * same pass that draws the button. The typed mapName feeds all three actions. Results meet in
 * lines_: Approve adds its own when the server replies, while log messages enter through the
 * listener only while capturing_ is set.
 */
#include "app/online_debug_window.h"

#include "engine/core/dev_tools.h"
#include "engine/platform/web.h"
#include "engine/ui/debug_gui.h"
#include "online/map_network_manager.h"
#include "online/map_upload_diagnostics.h"
#include "online/online_map_manager.h"

namespace app {

using namespace engine;

void OnlineDebugWindow::Start() {
  if (!DevTools::Enabled()) return;
  window_ = DebugGui::AddWindow("在线调试", [this] { Draw(); }, {860, 80}, true);
  // Only the lines the window's own actions write are listed.
  logs_ = Log::Subscribe([this](const LogEntry& e) {
    if (capturing_) Add(e.message);
  });
}

void OnlineDebugWindow::OnDestroy() {
  window_ = {};
  logs_ = {};
}

void OnlineDebugWindow::Add(const std::string& line) {
  // The oldest line goes first: a thirteenth pushes out line one.
  lines_.push_back(line);
  while (lines_.size() > kShownLines) lines_.pop_front();
}

void OnlineDebugWindow::Approve() {
  auto* client = gameObject().scene().FindObjectOfType<MapNetworkManager>(true);
  if (!client || mapName.empty()) return;
  // The reply comes later, so the callback takes a Ref it can test instead of a bare this, and a
  // copy of the name, which typing may have changed by then.
  Ref<OnlineDebugWindow> self = *this;
  const std::string name = mapName;
  Web::Send(WebRequest::Get(client->serverBaseUrl + client->adminUrl + "?action=approve&mapName=" +
                                Web::EscapeURL(name),
                            static_cast<int>(client->requestTimeout)),
            [self, name](WebResponse reply) {
              if (self) self->Add(reply.ok() ? "已审核通过: " + name : "审核失败: " + reply.error);
            });
}

void OnlineDebugWindow::Draw() {
  DebugGui::InputText("本地地图", mapName);
  if (DebugGui::Button("打开上传面板")) {
    if (auto* online = gameObject().scene().FindObjectOfType<OnlineMapManager>(true)) {
      online->SetUploadMapName(mapName);
      online->ShowUploadPanel();
    }
  }
  DebugGui::SameLine();
  if (DebugGui::Button("审核通过")) Approve();
  DebugGui::SameLine();
#if GAME_DEV_BUILD
  if (DebugGui::Button("模拟上传检查")) {
    MapUploadTest* check = GetComponent<MapUploadTest>();
    if (!check) check = &gameObject().AddComponent<MapUploadTest>();
    check->testMapName = mapName;
    // The flag spans just this call, so messages logged after it returns are not listed.
    capturing_ = true;
    check->SimulateUploadCheck();
    capturing_ = false;
  }
#endif
  DebugGui::Separator();
  for (const std::string& line : lines_) DebugGui::Text(line);
}

}  // namespace app
