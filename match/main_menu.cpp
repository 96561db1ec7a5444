#include "match/main_menu.h"

#include <algorithm>

#include "economy/achievement_manager.h"
#include "economy/achievement_notifier_ui.h"
#include "economy/coin_manager.h"
#include "economy/lottery.h"
#include "economy/wallets.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/application.h"
#include "engine/platform/prefs.h"
#include "match/aus.h"
#include "match/match_settings.h"
#include "match/menu_panels.h"
#include "match/session/build_settings.h"
#include "match/session/configuration.h"
#include "persistence/permission_manager.h"
#include "persistence/platform/example.h"
#include "persistence/platform/sdk_management.h"
#include "persistence/platform/tap_sdk_compliance.h"
#include "ui/localization_manager.h"
#include "ui/popup.h"
#include "ui/widget_refs.h"

using engine::Log;
using engine::Prefs;

namespace {

constexpr const char* kRefusedText = "您拒绝了隐私政策，游戏无法继续运行。";
constexpr const char* kPermissionFailedText = "权限申请失败，游戏无法继续运行。";
constexpr const char* kNoSceneText = "场景不存在";
constexpr const char* kCannotSaveText = "存档无法写入，本次游戏的进度将不会保存";

void PlayState(const engine::Ref<engine::Animator>& ref, std::string_view state) {
  if (engine::Animator* a = ref.get()) a->Play(state);
}

// An opening animation: its object shows and plays "open" when it has an animator.
void PlayOpening(const engine::Ref<engine::GameObject>& ref) {
  engine::GameObject* go = ref.get();
  if (!go) return;
  go->SetActive(true);
  if (auto* anim = go->GetComponent<engine::Animator>()) anim->Play("open");
}

// A store that cannot write its file (a write-protected prefs.db) keeps the game playable but
// keeps nothing of it: the player hears so once, at the first menu start that can show the dialog.
void TellWhenProgressCannotBeSaved() {
  engine::PrefsStore* store = Prefs::Installed();
  if (!store || store->Writable()) return;
  PopupUi* ui = PopupUi::i;
  Popup* popup = ui ? ui->Popup(1) : nullptr;
  if (!popup || popup->_isShow) return;
  if (store->TakeWriteRefusal()) popup->Show2("提示", kCannotSaveText, "确定", {});
}

// What a new visit of the menu clears of the last match's set-up; the shops' supplies, the
// extraction preset and the layout keys are consumed or reset by their own readers.
void RefreshConfiguration(configuration& c) {
  c.knife = false;
  c.customPlayerCount = false;
  c.blueNum = 0;
  c.redNum = 0;
  c.dmzMode = false;
}

}  // namespace

namespace {

// The menu's message box and id label for the rooms below it, through the instance.
void ConnectLowerRooms() {
  PermissionManager::showMessage = [](const std::string& text) {
    if (main* menu = main::Instance) menu->ShowMessage(text);
  };
  TapSDKCompliance::showPlayerId = [](const std::string& id) { main::ShowPlayerId(id); };
}

}  // namespace

void main::Awake() {
  engine::ClaimSingleton(this, Instance, engine::SecondInstance::Keep);
  ConnectLowerRooms();
}

void main::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

// ---------------------------------------------------------------------------------------------
// Start

void main::Start() {
  ApplyFrameRate(StoredFrameRate());
  // The menu is worked with the pointer: a match may have left the cursor held.
  engine::Cursor::SetLockState(engine::CursorLockMode::None);
  engine::Cursor::SetVisible(true);
  // Before the set-up is refreshed: the last match's custom count must still refuse the reset.
  if (AchievementManager* achievements = AchievementManager::Instance) {
    achievements->OnSessionEnd();
    achievements->notifierUI = notifier;
    achievements->notifierUI2 = nullptr;
  }
  if (configuration* c = configuration::instance) RefreshConfiguration(*c);
  Invoke(&main::RefreshFrameRate, kFpsRefreshSeconds);
  Invoke(&main::PlayFirstOpening, kFirstOpeningSeconds);
  Invoke(&main::PlaySecondOpening, kSecondOpeningSeconds);

  if (CoinManager* coins = CoinManager::Instance) {
    coins->coinText = coinText;
    coins->LoadData();
  }
  if (aus* a = aus::instance) a->StartData();
  if (LocalizationManager* l = LocalizationManager::Instance) {
    if (languageDropdown) l->languageDropdown = languageDropdown;
    if (flagImage) l->flagImage = flagImage;
    l->InitLanguageDropdown();
  }

  if (Prefs::GetInt(kAgreementKey, 0) == 1) {
    SetActive(privacyPanel, false);
    RunStartRoad();
  } else {
    SetActive(privacyPanel, true);
  }
  TellWhenProgressCannotBeSaved();
}

void main::ApplyFrameRate(int cap) { engine::Time::SetTargetFrameRate(cap); }

// A stored rate of 0 or below would leave the frame rate uncapped: it reads as the default.
int main::StoredFrameRate() {
  const int stored = Prefs::GetInt(kFpsKey, kDefaultFps);
  return stored >= 1 ? stored : kDefaultFps;
}

void main::RefreshFrameRate() { ApplyFrameRate(std::min(StoredFrameRate(), kMaxFps)); }

void main::PlayFirstOpening() { PlayOpening(openingFirst); }

void main::PlaySecondOpening() { PlayOpening(openingSecond); }

void main::AgreePrivacy() {
  if (stopping_) return;
  aus::Click();
  (void)Prefs::SetInt(kAgreementKey, 1);
  (void)Prefs::Save();
  SetActive(privacyPanel, false);
  RunStartRoad();
}

void main::RefusePrivacy() {
  if (stopping_) return;
  aus::Click();
  StopGame(kRefusedText);
}

void main::RunStartRoad() {
  PermissionManager* permissions = PermissionManager::Instance;
  if (!permissions) {
    ContinueStartRoad(true);
    return;
  }
  engine::Ref<main> self(this);
  permissions->StartPermissionRequest([self](bool granted) {
    if (main* menu = self.get()) menu->ContinueStartRoad(granted);
  });
}

void main::ContinueStartRoad(bool permissionsGranted) {
  if (!permissionsGranted) {
    StopGame(kPermissionFailedText);
    return;
  }
  if (Example* ads = Example::Instance) ads->StartAdSdk();
  if (CurrentSDKType() != SDKType::TapTap) return;
  if (TapSDKCompliance* c = compliance.get()) {
    c->StartOpenSDK();
    c->CheckUpdate();
  }
}

void main::StopGame(const std::string& text) {
  stopping_ = true;
  SetActive(inputBlocker, true);
  Log::Info(text);
  CancelInvoke(&main::HideMessage);
  SetText(messageBoxText, text);
  SetActive(messageBox, true);
  Invoke(&main::QuitAfterMessage, kMessageSeconds);
}

void main::QuitAfterMessage() {
  SetActive(messageBox, false);
  if (aus* a = aus::instance) a->Quit();
  else engine::Application::Quit();
}

// ---------------------------------------------------------------------------------------------
// Messages

void main::Tip(const std::string& tip) {
  std::string text = Translate(tip);
  Log::Info(text);
  if (engine::GameObject* toast = tipObject.get()) {
    toast->SetActive(false);  // re-enabling replays its animation
    toast->SetActive(true);
  }
  SetText(tipText, text);
}

void main::ShowMessage(const std::string& text) {
  Log::Info(text);
  if (IsActive(messageBox)) return;
  SetText(messageBoxText, text);
  SetActive(messageBox, true);
  Invoke(&main::HideMessage, kMessageSeconds);
}

void main::HideMessage() { SetActive(messageBox, false); }

void main::SwitchMessageUI(std::optional<std::string_view> text) {
  aus::Click();
  std::string translated = text ? Translate(*text) : std::string();
  if (!translated.empty()) {
    SetText(msgText, translated);
    SetActive(msgUI, true);
    return;
  }
  SetActive(msgUI, !IsActive(msgUI));
}

void main::ShowPlayerId(const std::string& id) {
  if (main* menu = Instance) SetText(menu->T, id);
}

// ---------------------------------------------------------------------------------------------
// Mode and difficulty

void main::Play() {
  if (stopping_) return;
  aus::Click();
  TapSDKCompliance* c = compliance.get();
  bool allowed = c ? c->CanStartGame() : CurrentSDKType() == SDKType::好游快爆;
  if (allowed) SetActive(modePanel, true);
}

void main::HideModeSelection() {
  aus::Click();
  SetActive(modePanel, false);
}

void main::KnifeMode() { ChooseMode(kTeamDeathmatchScene, true); }

void main::ShowDifficultySelection(int sceneIndex) { ChooseMode(sceneIndex, false); }

// A mode button sets the whole match set-up it needs, so nothing of an earlier choice (the knife
// flag, custom sizes, a map) reaches this mode. The zombie supplies open before any scene check:
// their own start loads the zombie scene.
void main::ChooseMode(int sceneIndex, bool knife) {
  if (sceneIndex != kZombieScene && !SceneExists(sceneIndex)) return;
  if (configuration* c = configuration::instance) SetUpMatch(*c, sceneIndex, knife);
  SetActive(normalButton, !knife);
  SetActive(hardButton, !knife);
  aus::Click();
  if (sceneIndex == kDirectStartScene) {
    engine::SceneManager::LoadScene(sceneIndex);
    return;
  }
  if (sceneIndex == kZombieScene) {
    if (MenuZombieProps* props = zombieProps.get()) {
      props->gameObject().SetActive(true);
      props->InitPropsList();
    }
    return;
  }
  SetActive(difficultyPanel, true);
}

void main::SetUpMatch(configuration& c, int sceneIndex, bool knife) {
  RefreshConfiguration(c);
  c.sceneID = sceneIndex;
  c.knife = knife;
  c.difficulty = 0;
  c.BlueCount = c.RedCount = 0;
  if (sceneIndex != kBuiltMapScene) {
    c.mapData = MapData{};
    c.isPlayer = false;
  }
}

void main::DifficultySelectionClick(int difficulty) {
  configuration* c = configuration::instance;
  const int scene = c ? c->sceneID : kTeamDeathmatchScene;
  if (!SceneExists(scene)) return;
  aus::Click();
  if (c) {
    if (scene != kBuiltMapScene) {
      c->mapData = MapData{};
      c->isPlayer = false;
    }
    auto [blue, red] = TeamSizesForScene(scene);
    c->BlueCount = blue;
    c->RedCount = red;
    c->difficulty = difficulty;
  }
  engine::SceneManager::LoadScene(scene);
}

void main::HideDifficultySelection() {
  aus::Click();
  SetActive(difficultyPanel, false);
}

void main::ShowMapPlan() {
  if (configuration* c = configuration::instance) c->knife = false;
  aus::Click();
  SetActive(modePanel, false);
  if (MenuMapLibrary::show) MenuMapLibrary::show();
}

bool main::SceneExists(int buildIndex) {
  if (engine::SceneManager::FindEntry(buildIndex)) return true;
  Log::Error("场景不存在: " + std::to_string(buildIndex));
  Tip(kNoSceneText);
  return false;
}

std::pair<int, int> main::TeamSizesForScene(int /*buildIndex*/) {
  // Every mode the menu starts plays two full sides (the deathmatch counts both as one field).
  return {match_settings::kDefaultTeamSize, match_settings::kDefaultTeamSize};
}

// ---------------------------------------------------------------------------------------------
// Lottery and panels

void main::OpenLottery() {
  aus::Click();
  PlayState(mainAnim, "hide");
  SetActive(lotteryUI, true);
  if (Lottery* l = lottery.get()) l->Open();
  if (TicketManager* tickets = TicketManager::Instance) {
    std::string balance = tickets->GetCurrentTicketsFormatted();
    SetText(lotteryCoinText, balance);
    SetText(lotteryCoin2Text, balance);
  }
}

void main::CloseLottery() {
  LotteryManager* manager = lotteryManager.get();
  Lottery* current = manager ? manager->currentLottery.lottery.get() : nullptr;
  if (current && current->isDrawing) {
    Tip("正在抽奖中");
    return;
  }
  aus::Click();
  SetActive(lotteryUI, false);
  PlayState(mainAnim, "open");
}

void main::ShowModUI() {
  aus::Click();
  PlayState(mainAnim, "hide");
  SetActive(modUI, true);
  if (MenuModScreen::open) MenuModScreen::open();
}

void main::HideModUI() {
  aus::Click();
  SetActive(modUI, false);
  PlayState(mainAnim, "open");
}
