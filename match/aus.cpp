/*
 * Awake claims the single kept object and installs the callbacks through which buttons and the
 * platform layer reach it. StartData makes sure a player id is stored, then runs the version query
 * as a routine, which can end in a logout and quit, in the network notice, or in no change. The
 * notice's button starts the query again.
 */
#include "match/aus.h"

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/platform/application.h"
#include "engine/platform/crypto.h"
#include "engine/platform/prefs.h"
#include "engine/platform/web.h"
#include "match/main_menu.h"
#include "match/session/build_settings.h"
#include "match/session/interface_sounds.h"
#include "persistence/platform/sdk_management.h"
#include "persistence/platform/tap_sdk_compliance.h"
#include "ui/popup.h"

namespace {

constexpr const char* kNetworkRequiredText = "首次启动游戏需要连接网络，请检查网络连接后重试";

}  // namespace

void aus::Awake() {
  engine::ClaimSingleton(this, instance, engine::SecondInstance::DestroyObject, /*persist=*/true);
  // Through the instance: a second object that destroys itself leaves the first one's sounds.
  InterfaceSounds::click = [] { Click(); };
  InterfaceSounds::success = [] {
    if (aus* a = instance) a->PlaySuccessSound();
  };
  // The store platform's glue sits below; it hands over its compliance and ad switch.
  TapSDKCompliance::onAwake = [](TapSDKCompliance& c) {
    if (aus* a = instance) a->compliance = c;
  };
  SDKManagement::onStart = [](bool noAds) {
    if (aus* a = instance) a->noAds = noAds;
  };
}

void aus::OnDestroy() { engine::ReleaseSingleton(this, instance); }

// ---------------------------------------------------------------------------------------------
// Sounds

void aus::PlayOneShot(const engine::AudioClipPtr& clip) {
  if (engine::AudioSource* source = audioSource.get()) source->PlayOneShot(clip);
}

void aus::PlayClickSound() {
  float now = engine::Time::time();
  // lastClickTime starts at 0 and an equal difference is refused too, so a press 0.1 s into the
  // game clock makes no sound. Only a played click moves the mark, so fast pressing can't postpone
  // the next one for ever.
  if (now - lastClickTime <= debounceDelay) return;
  lastClickTime = now;
  PlayOneShot(clickSound);
}

void aus::PlayBuySound() { PlayOneShot(buySound); }
void aus::PlayFailSound() { PlayOneShot(failSound); }
void aus::PlaySuccessSound() { PlayOneShot(successSound); }

// ---------------------------------------------------------------------------------------------
// Player id and version query

std::string aus::get32(std::string_view str) { return engine::Md5Hex(str); }

void aus::StartData() {
  engine::Log::Info("StartData");
  // Set before the routine starts, because CheckVersion reads it to decide on the notice.
  firstLaunch_ = PlayerId::EnsureStored();
  main::ShowPlayerId(PlayerId::Stored());
  versionQuery_ = StartRoutine(CheckVersion());
}

engine::Routine aus::CheckVersion() {
  const BuildSettings& settings = BuildSettings::Current();
  // A copy, since the routine suspends during the request: the address check after it must use the
  // base the query was sent to, even if the settings have changed meanwhile.
  const std::string base = settings.gameServerBase;
  int token = engine::Random::Range(kVersionTokenMin, kVersionTokenMax);
  std::string url = base + std::string(kVersionQueryPath) + "?t=" + std::to_string(token);
  auto request = engine::WebRequest::PostForm(url, {{"str", engine::Prefs::GetString(kPlayerIdKey)}});
  request.timeoutSeconds = settings.gameServerTimeoutSeconds;
  engine::WebResponse reply = co_await engine::Web::Send(std::move(request));
  if (!reply.ok()) {
    engine::Log::Warning("版本查询失败: " + reply.error);
    // Later launches, and failures other than a connection error, end with the log line alone.
    if (firstLaunch_ && reply.result == engine::WebResult::ConnectionError) ShowNetworkRequiredDialog();
    co_return;
  }
  if (engine::TrimSpace(reply.text()) != "0") co_return;
  // The answer counts only from the configured server itself, never from where it redirected.
  if (!IsTrustedServerBase(base) || !engine::Web::SameSchemeAndHost(reply.url, base)) {
    engine::Log::Warning("版本查询的回复来自不受信任的地址，已忽略");
    co_return;
  }
  engine::Log::Info("版本已停用，退出游戏");
  // The reference is empty until a platform object has reported itself; quitting goes ahead
  // without it.
  if (TapSDKCompliance* c = compliance.get()) c->Logout();
  Quit();
}

void aus::ShowNetworkRequiredDialog() {
  if (BuildSettings::Current().flavour != SDKType::空) return;
  PopupUi* ui = PopupUi::i;
  Popup* popup = ui ? ui->Popup(1) : nullptr;
  if (!popup) return;
  // The button may be pressed after this object is gone; the reference then yields null and
  // nothing is started.
  engine::Ref<aus> self(this);
  popup->Show2("提示", kNetworkRequiredText, "确定", [self] {
    // Storing the new handle lets versionQueryRunning cover the retry. firstLaunch_ is unchanged,
    // so another connection error brings the notice back.
    if (aus* a = self.get()) a->versionQuery_ = a->StartRoutine(a->CheckVersion());
  });
}

void aus::Quit() {
  engine::Log::Info("退出游戏");
  engine::Application::Quit();
}
