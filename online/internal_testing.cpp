/*
 * Downloads a list of ids, one per line, from the configured game server and switches the lottery
 * into test mode when the stored id equals one of the lines. Start fills unionId before launching
 * the coroutine, which compares against that member once the reply has arrived. Copy works from
 * the input field's current text, not from unionId.
 */
#include "online/internal_testing.h"

#include <string>
#include <string_view>

#include "economy/lottery.h"
#include "engine/core/log.h"
#include "engine/platform/clipboard.h"
#include "engine/platform/prefs.h"
#include "engine/platform/web.h"
#include "match/aus.h"
#include "match/main_menu.h"
#include "match/session/build_settings.h"

void InternalTesting::Start() {
  unionId = engine::Prefs::GetString("unionId");
  if (engine::InputField* field = inputField.get()) field->SetTextWithoutNotify(unionId);
  check_ = StartRoutine(CheckTesterList());
}

engine::Routine InternalTesting::CheckTesterList() {
  const BuildSettings& settings = BuildSettings::Current();
  const std::string base = settings.gameServerBase;
  if (!IsTrustedServerBase(base)) {
    engine::Log::Warning("测试名单地址不受信任，已跳过");
    co_return;
  }
  auto request = engine::WebRequest::Get(base + std::string(kTesterListPath), settings.gameServerTimeoutSeconds);
  engine::WebResponse reply = co_await engine::Web::Send(std::move(request));
  if (!reply.ok()) {
    engine::Log::Error("加载失败: " + reply.error);
    co_return;
  }
  // Only the configured server's own list counts, never one it redirected to.
  if (!engine::Web::SameSchemeAndHost(reply.url, base)) {
    engine::Log::Warning("测试名单来自不受信任的地址，已忽略");
    co_return;
  }
  const std::string body = reply.text();
  std::string_view rest = body;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // A final line without a newline gives npos: substr then takes the remainder, and the emptied
    // rest ends the loop.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Without this skip, a player with no stored id would match a blank line.
    if (line.empty()) continue;
    if (line == unionId) {
      if (Lottery* pool = lottery.get()) pool->testMode = true;
      co_return;
    }
    engine::Log::Info(std::string(line));
  }
}

void InternalTesting::Copy() {
  aus::Click();
  engine::InputField* field = inputField.get();
  engine::Clipboard::SetText(field ? field->text() : std::string());
  if (main* menu = main::Instance) menu->Tip("复制成功");
}
