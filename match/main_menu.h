// The menu scene's driver (`main`): the start road (frame rate, end of the last session, the
// privacy agreement, then permissions, ads, the store platform and the update prompt), the
// messages to the player (toast, message box, message panel), and the way into a match: start
// gate, mode selection, difficulty and scene load.
//
// Sections: start, messages, mode and difficulty, lottery and panels.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/anim/anim.h"
#include "engine/core/object.h"
#include "engine/ui/widgets.h"

class AchievementNotifierUI;
class configuration;
class Lottery;
class LotteryManager;
class TapSDKCompliance;
class MenuZombieProps;

class main : public engine::Component {
 public:
  static inline main* Instance = nullptr;  // one per menu scene, none elsewhere

  static constexpr const char* kAgreementKey = "AgreeToTheAgreement";
  static constexpr const char* kFpsKey = "fps";
  static constexpr int kDefaultFps = 90;
  static constexpr int kMaxFps = 120;
  static constexpr float kFpsRefreshSeconds = 2;
  static constexpr float kMessageSeconds = 3;
  static constexpr float kFirstOpeningSeconds = 0.2f;
  static constexpr float kSecondOpeningSeconds = 0.4f;
  // Build indices the menu loads: the zombie supplies lead to 5, the map library to 10, and 17
  // starts at once; the team modes are the scene table's.
  static constexpr int kTeamDeathmatchScene = 1;
  static constexpr int kDeathmatchScene = 2;
  static constexpr int kCapturePointScene = 3;
  static constexpr int kZombieScene = 5;
  static constexpr int kBuiltMapScene = 10;
  static constexpr int kDirectStartScene = 17;

  // Labels and panels (authored with the scene).
  engine::Ref<engine::Text> T;  // the player id
  engine::Ref<engine::Text> coinText;
  engine::Ref<engine::GameObject> messageBox;  // ShowMessage: hides itself after 3 s
  engine::Ref<engine::Text> messageBoxText;
  engine::Ref<engine::GameObject> msgUI;  // SwitchMessageUI: closed by its button
  engine::Ref<engine::Text> msgText;
  engine::Ref<engine::GameObject> tipObject;  // the toast; re-enabling replays its animation
  engine::Ref<engine::Text> tipText;
  engine::Ref<engine::GameObject> privacyPanel;
  engine::Ref<engine::GameObject> inputBlocker;  // shown while the game is stopping
  engine::Ref<engine::GameObject> modePanel;
  engine::Ref<engine::GameObject> difficultyPanel;
  engine::Ref<engine::GameObject> normalButton;
  engine::Ref<engine::GameObject> hardButton;
  engine::Ref<engine::GameObject> openingFirst;   // the two opening animations' objects
  engine::Ref<engine::GameObject> openingSecond;
  engine::Ref<engine::Animator> mainAnim;  // states "hide" and "open"
  engine::Ref<engine::GameObject> lotteryUI;
  engine::Ref<engine::Text> lotteryCoinText;
  engine::Ref<engine::Text> lotteryCoin2Text;
  engine::Ref<engine::GameObject> modUI;
  engine::Ref<engine::GameObject> upgradeUI;  // the notice panel of the one-time refunds
  engine::Ref<engine::Text> upgradeText;
  // The scene's language dropdown and flag, handed to the kept LocalizationManager each visit.
  engine::Ref<engine::Dropdown> languageDropdown;
  engine::Ref<engine::RawImage> flagImage;
  // Components of the menu scene it drives.
  engine::Ref<AchievementNotifierUI> notifier;
  engine::Ref<TapSDKCompliance> compliance;
  engine::Ref<Lottery> lottery;
  engine::Ref<LotteryManager> lotteryManager;
  engine::Ref<MenuZombieProps> zombieProps;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Start road
  void AgreePrivacy();
  void RefusePrivacy();
  void RunStartRoad();
  // Shows the text in the message box and quits when the box hides; the menu takes no input
  // meanwhile.
  void StopGame(const std::string& text);

  // Messages. Tip: the toast (the whole text is looked up). ShowMessage: the message box, for 3
  // s; a text sent while it shows is dropped. SwitchMessageUI: with a text that translates to
  // something, shows the panel with it; without one, toggles the panel.
  void Tip(const std::string& tip);
  void ShowMessage(const std::string& text);
  void SwitchMessageUI(std::optional<std::string_view> text = std::nullopt);
  // Writes the player id into T when a menu exists.
  static void ShowPlayerId(const std::string& id);

  // Mode and difficulty
  void Play();
  void HideModeSelection();
  void KnifeMode();  // a knife-only team match
  void ShowDifficultySelection(int sceneIndex);
  void DifficultySelectionClick(int difficulty);
  void HideDifficultySelection();
  void ShowMapPlan();

  // Lottery and panels
  void OpenLottery();
  void CloseLottery();
  void ShowModUI();
  void HideModUI();

 private:
  void ContinueStartRoad(bool permissionsGranted);
  static void ApplyFrameRate(int cap);
  static int StoredFrameRate();
  void RefreshFrameRate();
  void PlayFirstOpening();
  void PlaySecondOpening();
  void HideMessage();
  void QuitAfterMessage();
  // False (with the error, the toast and nothing changed) when the table has no such scene.
  bool SceneExists(int buildIndex);
  void ChooseMode(int sceneIndex, bool knife);
  static void SetUpMatch(configuration& c, int sceneIndex, bool knife);
  static std::pair<int, int> TeamSizesForScene(int buildIndex);
  bool stopping_ = false;
};
