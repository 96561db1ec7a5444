// The menu scene as a person meets it: the privacy panel on a fresh store, the login of the
// TapTap flavour through the desktop stand-in, the way into the difficulty panel, the language
// switch, the application objects kept (once) across reloads, each mode button on the real scene
// table, and what the screen shows at every supported size: panels over panels and the top bar.
#include "app/menu_scene.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/match_scenes.h"
#include "app/pointer_test_support.h"
#include "app/scene_table.h"
#include "economy/achievement_manager.h"
#include "economy/coin_manager.h"
#include "economy/level_system.h"
#include "economy/wallets.h"
#include "engine/core/scene_manager.h"
#include "engine/platform/prefs.h"
#include "engine/render/render.h"
#include "engine/testing/headless_app.h"
#include "engine/ui/ui_driver.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/widgets.h"
#include "match/aus.h"
#include "match/game.h"
#include "match/main_menu.h"
#include "match/session/configuration.h"
#include "match/settlement.h"
#include "persistence/permission_manager.h"
#include "persistence/platform/sdk_management.h"
#include "persistence/platform/tap_sdk_compliance.h"
#include "ui/localization_manager.h"
#include "ui/popup.h"

namespace app {
namespace {

using namespace engine;

class MenuSceneTest : public ::testing::Test {
 protected:
  MenuSceneTest() { RegisterScenes(); }
  ~MenuSceneTest() override { SDKManagement::Forget(); }

  void Open() {
    SceneManager::LoadNow(*SceneManager::FindEntry(kMenuSceneName));
    app.Step(2);
  }
  GameObject& Find(std::string_view path) {
    for (GameObject* root : app.scene().GetRootGameObjects())
      if (Transform* t = root->transform().Find(path)) return t->gameObject();
    ADD_FAILURE() << "no " << path;
    static GameObject* none = nullptr;
    return *none;
  }
  void Press(std::string_view path) { Find(path).GetComponent<Button>()->onClick.Invoke(); }
  std::string LabelOf(std::string_view path) {
    return Find(std::string(path) + "/Text").GetComponent<Text>()->text();
  }

  HeadlessApp app{0.05};
};

TEST_F(MenuSceneTest, FreshStoreShowsThePrivacyPanelThenTheLoginThenTheModes) {
  Open();
  GameObject& privacy = Find("PrivacyPanel");
  EXPECT_TRUE(privacy.activeSelf());
  EXPECT_EQ(Find("PrivacyPanel/Box/Title").GetComponent<Text>()->text(), "隐私政策");
  EXPECT_EQ(LabelOf("PrivacyPanel/Box/AgreeButton"), "同意");
  EXPECT_EQ(LabelOf("PrivacyPanel/Box/RefuseButton"), "拒绝");

  Press("PrivacyPanel/Box/AgreeButton");
  app.Step(3);
  EXPECT_FALSE(privacy.activeSelf());
  EXPECT_EQ(Prefs::GetInt("AgreeToTheAgreement"), 1);
  EXPECT_TRUE(Find("LoginPanel").activeSelf());  // no account yet
  Press("MainButtons/StartButton");
  EXPECT_FALSE(Find("ModePanel").activeSelf());

  Press("LoginPanel/Box/LoginButton");
  app.Step(6);  // login, check, reload of the menu
  EXPECT_EQ(SceneManager::GetActiveScene().name(), kMenuSceneName);
  EXPECT_FALSE(Find("LoginPanel").activeSelf());
  app.StepSeconds(0.5);  // the click sound's limit
  Press("MainButtons/StartButton");
  ASSERT_TRUE(Find("ModePanel").activeSelf());
  for (const char* mode : {"TeamButton", "DeathmatchButton", "CaptureButton", "ZombieButton"})
    EXPECT_FALSE(LabelOf(std::string("ModePanel/Box/") + mode).empty());
  EXPECT_EQ(LabelOf("ModePanel/Box/TeamButton"), "团队竞技");
  Press("ModePanel/Box/TeamButton");
  EXPECT_TRUE(Find("DifficultyPanel").activeSelf());
  EXPECT_EQ(LabelOf("DifficultyPanel/Box/Difficulty0"), "简单");
}

TEST_F(MenuSceneTest, AnUnlockInTheMenuShowsThePopupForItsTime) {
  Open();
  GameObject& panel = Find("AchievementPanel");
  EXPECT_FALSE(panel.activeSelf());
  auto* manager = AchievementManager::Instance;
  ASSERT_NE(manager, nullptr);
  Achievement first;
  first.id = "1";
  first.title = "初出茅庐";
  first.description = "完成第一场对局";
  manager->achievements.push_back(first);
  manager->UnlockAchievement(manager->achievements.back());
  app.StepSeconds(0.5f);
  EXPECT_TRUE(panel.activeSelf());
  EXPECT_EQ(Find("AchievementPanel/Title").GetComponent<Text>()->text(), "初出茅庐");
  app.StepSeconds(6);
  EXPECT_FALSE(panel.activeSelf());
}

TEST_F(MenuSceneTest, ModeWithoutItsSceneShowsTheToast) {
  ASSERT_TRUE(Prefs::SetInt("AgreeToTheAgreement", 1));
  Open();
  ASSERT_EQ(SceneManager::FindEntry(main::kDirectStartScene), nullptr);
  main::Instance->ShowDifficultySelection(main::kDirectStartScene);
  EXPECT_FALSE(Find("DifficultyPanel").activeSelf());
  EXPECT_TRUE(Find("Tip").activeSelf());
  EXPECT_EQ(Find("Tip/Text").GetComponent<Text>()->text(), "场景不存在");
}

TEST_F(MenuSceneTest, LanguageSwitchRelabelsAtOnce) {
  ASSERT_TRUE(Prefs::SetInt("AgreeToTheAgreement", 1));
  Open();
  app.StepSeconds(0.5);  // the opening animations showed the buttons and the top bar
  Dropdown* language = Find("TopBar/Wallet/LanguageDropdown").GetComponent<Dropdown>();
  ASSERT_EQ(language->options.size(), 5u);
  language->SetValue(1);
  EXPECT_EQ(LabelOf("MainButtons/StartButton"), "Start Game");
  Find("ModePanel").SetActive(true);  // a panel shown later takes the language then
  EXPECT_EQ(LabelOf("ModePanel/Box/TeamButton"), "Team Deathmatch");
  language->SetValue(3);
  EXPECT_EQ(LabelOf("MainButtons/StartButton"), "ゲーム開始");
  EXPECT_EQ(Prefs::GetInt(LocalizationManager::PREF_LANGUAGE), 3);
}

// The run's application objects, every wallet among them, are made once and kept across
// reloads; the lottery's label shows the run's ticket wallet on every visit.
TEST_F(MenuSceneTest, ApplicationObjectsAreKeptOnceAcrossReloads) {
  ASSERT_TRUE(Prefs::SetInt("AgreeToTheAgreement", 1));
  ASSERT_TRUE(Prefs::SetInt("PlayerTickets", 3));
  Open();
  aus* sounds = aus::instance;
  configuration* setUp = configuration::instance;
  LocalizationManager* localization = LocalizationManager::Instance;
  PermissionManager* permissions = PermissionManager::Instance;
  CoinManager* coins = CoinManager::Instance;
  DiamondManager* diamonds = DiamondManager::Instance;
  TicketManager* tickets = TicketManager::Instance;
  CurrencyManager* currency = app.scene().FindObjectOfType<CurrencyManager>();
  AchievementPointManager* points = AchievementPointManager::Instance;
  ASSERT_TRUE(coins && diamonds && tickets && currency && points);
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(SceneManager::LoadScene(kMenuSceneName));
    app.Step(2);
  }
  EXPECT_EQ(aus::instance, sounds);
  EXPECT_EQ(configuration::instance, setUp);
  EXPECT_EQ(LocalizationManager::Instance, localization);
  EXPECT_EQ(PermissionManager::Instance, permissions);
  EXPECT_EQ(CoinManager::Instance, coins);
  EXPECT_EQ(DiamondManager::Instance, diamonds);
  EXPECT_EQ(TicketManager::Instance, tickets);
  EXPECT_EQ(AchievementPointManager::Instance, points);
  EXPECT_EQ(app.scene().FindObjectOfType<CurrencyManager>(), currency);
  EXPECT_EQ(app.scene().FindObjectsOfType<aus>().size(), 1u);
  EXPECT_EQ(app.scene().FindObjectsOfType<LocalizationManager>().size(), 1u);
  EXPECT_EQ(app.scene().FindObjectsOfType<CoinManager>().size(), 1u);
  EXPECT_EQ(app.scene().FindObjectsOfType<DiamondManager>().size(), 1u);
  EXPECT_EQ(app.scene().FindObjectsOfType<TicketManager>().size(), 1u);
  EXPECT_EQ(app.scene().FindObjectsOfType<CurrencyManager>().size(), 1u);
  EXPECT_EQ(app.scene().FindObjectsOfType<AchievementPointManager>().size(), 1u);
  EXPECT_TRUE(PermissionManager::Instance->permissionIntroUI);  // re-wired to this visit's panel
  EXPECT_EQ(Find("LotteryUI/Box/Tickets").GetComponent<Text>()->text(), "3");
  EXPECT_NE(main::Instance, nullptr);
}

// A prefs.db that cannot be written (in a folder that can): the menu tells the player once, with
// the dialog, that progress is not saved, and the game goes on: a click closes the dialog, the
// menu answers clicks again, and a later visit says nothing.
TEST_F(MenuSceneTest, AStoreThatCannotBeWrittenIsToldOnceAndPlayGoesOn) {
  ASSERT_TRUE(Prefs::SetInt("AgreeToTheAgreement", 1));
  ASSERT_TRUE(Prefs::SetString(TapSDKCompliance::kUnionIdKey, "u-1"));  // a player who logged in before
  ASSERT_TRUE(Prefs::SetString(TapSDKCompliance::kNameKey, "玩家"));
  ASSERT_TRUE(app.prefs().Flush());
  const std::filesystem::path file = app.dataDir() / kPrefsFileName;
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  // File modes do not bind root; the store then opens the way SQLite opens such a file for
  // anyone else (the store's own test opens it as an unprivileged user).
  auto opened = ::access(file.c_str(), W_OK) == 0 ? PrefsStore::OpenReadOnly(file) : PrefsStore::Open(file);
  ASSERT_TRUE(opened) << opened.error();
  Prefs::Install(opened->get());
  struct BackToTheWritableStore {
    HeadlessApp& app;
    ~BackToTheWritableStore() { Prefs::Install(&app.prefs()); }
  } back{app};
  UiSystem pointers;
  pointers.readInput = false;
  pointers.Install(app.engine());
  UiDriver ui{&pointers.eventSystem()};
  Open();
  app.StepSeconds(0.5);  // the opening animations showed the buttons
  GameObject& box = Find("Popup/PopupBox");
  EXPECT_TRUE(box.activeInHierarchy());
  EXPECT_EQ(Find("Popup/PopupBox/Box/Message").GetComponent<Text>()->text(), "存档无法写入，本次游戏的进度将不会保存");
  EXPECT_FALSE(Find("Popup/PopupBox/Box/CancelButton").activeSelf());
  EXPECT_FALSE(ui.Reachable(Find("MainButtons/StartButton")));  // the dialog is in front
  ASSERT_TRUE(ui.Click(Find("Popup/PopupBox/Box/OkButton")));
  app.StepSeconds(0.5);
  EXPECT_FALSE(box.activeInHierarchy());
  ASSERT_TRUE(ui.Click(Find("MainButtons/StartButton")));  // the game goes on
  EXPECT_TRUE(Find("ModePanel").activeSelf());
  ASSERT_TRUE(SceneManager::LoadScene(kMenuSceneName));
  app.StepSeconds(0.5);
  for (Popup* popup : app.scene().FindObjectsOfType<Popup>(/*includeInactive=*/true)) EXPECT_FALSE(popup->_isShow);
  EXPECT_TRUE(ui.Click(Find("MainButtons/StartButton")));
}

// A record that owes diamonds besides experience and coins is paid whole at the menu's start, once.
TEST_F(MenuSceneTest, ARecordOwingDiamondsIsPaidAtTheMenuOnce) {
  ASSERT_TRUE(Prefs::SetInt("AgreeToTheAgreement", 1));
  PendingReward owed;
  owed.exp = 120;
  owed.coins = owed.coinsOwed = 30;
  owed.diamonds = owed.diamondsOwed = 7;
  ASSERT_TRUE(pending_reward::Store(owed));
  Open();
  ASSERT_NE(LevelSystem::Instance, nullptr);
  EXPECT_FLOAT_EQ(LevelSystem::Instance->currentExp, 120);
  EXPECT_EQ(CoinManager::Instance->GetCurrentCoins(), 30);
  EXPECT_EQ(DiamondManager::Instance->GetCurrentDiamonds(), 7);
  EXPECT_FALSE(Prefs::HasKey(pending_reward::kRecordKey));
  ASSERT_TRUE(SceneManager::LoadScene(kMenuSceneName));
  app.Step(2);
  EXPECT_EQ(DiamondManager::Instance->GetCurrentDiamonds(), 7);
  EXPECT_EQ(CoinManager::Instance->GetCurrentCoins(), 30);
}

// ---------------------------------------------------------------------------------------------
// What the screen shows, from 800 x 600 to 2400 x 1080

struct ScreenSize {
  int width, height;
};

void PrintTo(const ScreenSize& s, std::ostream* os) { *os << s.width << "x" << s.height; }

class MenuLayoutTest : public MenuSceneTest, public ::testing::WithParamInterface<ScreenSize> {
 protected:
  MenuLayoutTest() { Canvas::SetScreenSize({float(GetParam().width), float(GetParam().height)}); }
  ~MenuLayoutTest() override { Screen::SetSafeAreaInsets({}); }

  static bool Shows(const GameObject& go) {
    return go.activeInHierarchy() && CanvasGroup::StateAt(go.transform()).alpha > 0;
  }
  Rect ScreenRectOf(std::string_view path) {
    Canvas::ForceUpdateCanvases();
    return Find(path).GetComponent<RectTransform>()->ScreenRect();
  }
  Rect Screen() const { return {0, 0, float(GetParam().width), float(GetParam().height)}; }
  static bool Inside(const Rect& inner, const Rect& outer) {
    constexpr float e = 0.5f;
    return inner.xMin() >= outer.xMin() - e && inner.xMax() <= outer.xMax() + e && inner.yMin() >= outer.yMin() - e &&
           inner.yMax() <= outer.yMax() + e;
  }
  static bool Under(const Transform& t, const GameObject& root) {
    for (const Transform* p = &t; p; p = p->parent())
      if (&p->gameObject() == &root) return true;
    return false;
  }

  // The panel on top dims the whole screen, its box fits on the screen, and every control that
  // still shows beneath it lies wholly under its box: nothing peeks out around it.
  void ExpectOnTop(std::string_view panelPath) {
    SCOPED_TRACE(std::string(panelPath));
    app.Step(1);
    GameObject& panel = Find(panelPath);
    ASSERT_TRUE(Shows(panel));
    EXPECT_TRUE(Inside(Screen(), ScreenRectOf(panelPath))) << "the dimmer covers the screen";
    EXPECT_GT(panel.GetComponent<Image>()->color.a, 0.3f);
    const Rect box = ScreenRectOf(std::string(panelPath) + "/Box");
    EXPECT_TRUE(Inside(box, Screen())) << "the box fits on the screen";
    for (Selectable* control : app.scene().FindObjectsOfType<Selectable>()) {
      const GameObject& go = control->gameObject();
      if (Under(go.transform(), panel) || !Shows(go)) continue;
      EXPECT_TRUE(Inside(go.GetComponent<RectTransform>()->ScreenRect(), box)) << go.name() << " peeks out";
    }
  }
};

TEST_P(MenuLayoutTest, APanelOverAnotherHidesItOrCoversItWholly) {
  Open();
  app.StepSeconds(0.5);  // the opening animations showed the menu buttons and the top bar
  ExpectOnTop("PrivacyPanel");
  Press("PrivacyPanel/Box/AgreeButton");
  app.Step(3);
  ExpectOnTop("LoginPanel");
  Press("LoginPanel/Box/LoginButton");
  app.Step(6);
  app.StepSeconds(0.5);
  Press("MainButtons/StartButton");
  ExpectOnTop("ModePanel");
  Press("ModePanel/Box/TeamButton");
  ExpectOnTop("DifficultyPanel");
  Press("DifficultyPanel/Box/BackButton");
  ExpectOnTop("ModePanel");  // back again, whole
  EXPECT_TRUE(Shows(Find("ModePanel/Box/KnifeButton")));
  Press("ModePanel/Box/BackButton");
  app.Step(1);
  EXPECT_TRUE(Shows(Find("MainButtons/StartButton")));
  EXPECT_TRUE(Shows(Find("TopBar")));
  for (const char* open : {"MainButtons/MapButton", "MainButtons/LotteryButton", "MainButtons/AccountButton"}) {
    Press(open);
    app.Step(1);
    for (const char* panel : {"MapListPanel", "LotteryUI", "AccountPanel"})
      if (Find(panel).activeSelf()) {
        ExpectOnTop(panel);
        Find(panel).SetActive(false);
      }
  }
}

// The top bar lies inside the safe area at every size: each text whole (none cut or wrapped), the
// player's side and the wallet's side apart, and the level number beside "等级".
TEST_P(MenuLayoutTest, TheTopBarLiesInsideTheSafeArea) {
  ASSERT_TRUE(Prefs::SetInt("AgreeToTheAgreement", 1));
  Open();
  app.StepSeconds(0.5);
  struct Case {
    const char* name;
    ScreenInsets insets;
  } cases[] = {{"no cut-outs", {}}, {"a notch at the left and a status bar", {90, 40, 30, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen::SetSafeAreaInsets(c.insets);
    app.Step(2);
    Canvas::ForceUpdateCanvases();
    const Rect safe = Rect::MinMax(c.insets.left, c.insets.bottom, GetParam().width - c.insets.right,
                                   GetParam().height - c.insets.top);
    for (Text* text : Find("TopBar").GetComponentsInChildren<Text>()) {
      if (Under(text->transform(), Find("TopBar/Wallet/LanguageDropdown"))) continue;  // the list's own rows
      SCOPED_TRACE(text->gameObject().name() + " \"" + text->text() + "\"");
      const Rect r = text->rectTransform().ScreenRect();
      EXPECT_TRUE(Inside(r, safe));
      EXPECT_LE(text->preferredWidth(), text->rectTransform().rect().width + 0.5f);
      EXPECT_EQ(text->layout().lines.size(), text->text().empty() ? 0u : 1u);
    }
    EXPECT_TRUE(Inside(ScreenRectOf("TopBar/Wallet/LanguageDropdown"), safe));
    EXPECT_LT(ScreenRectOf("TopBar/Player").xMax(), ScreenRectOf("TopBar/Wallet").xMin());
  }
  Text& level = *Find("TopBar/Player/Level").GetComponent<Text>();
  EXPECT_EQ(level.text(), "0");
  const Rect label = ScreenRectOf("TopBar/Player/LevelLabel");
  EXPECT_GE(level.rectTransform().ScreenRect().xMin(), label.xMax());
  EXPECT_LT(level.rectTransform().ScreenRect().xMin(), label.xMax() + 30);
  ASSERT_NE(LevelSystem::Instance, nullptr);
  LevelSystem::Instance->AddExp(250);  // level 2 starts at 205
  app.Step(1);
  EXPECT_EQ(level.text(), "2");
  EXPECT_EQ(Find("TopBar/Player/LevelValue").GetComponent<Text>()->text(), "45/110");
}

INSTANTIATE_TEST_SUITE_P(Sizes, MenuLayoutTest,
                         ::testing::Values(ScreenSize{800, 600}, ScreenSize{1024, 768}, ScreenSize{1280, 720},
                                           ScreenSize{1920, 1080}, ScreenSize{2400, 1080}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// Each mode button of the real menu, pressed with the mouse on the real scene table: the match
// scenes load with the chosen difficulty and the stock sides, "刀战" as a knife-only team match
// (only "简单" offered), and "僵尸模式" opens its supplies instead of a missing scene.
TEST(MenuModes, EachModeButtonLoadsItsSceneOrOpensTheSupplies) {
  struct Case {
    const char* button;
    const char* difficulty;  // null: no difficulty panel
    const char* scene;
    bool knife;
  };
  const Case cases[] = {{"团队竞技", "困难", kTeamDeathmatchSceneName, false},
                        {"个人竞技", "普通", kDeathmatchSceneName, false},
                        {"占领模式", "简单", kCapturePointSceneName, false},
                        {"刀战", "简单", kTeamDeathmatchSceneName, true},
                        {"僵尸模式", nullptr, kMenuSceneName, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    PointerApp p;
    p.OpenMenuAndLogIn();
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(p.ClickLabelled("开始游戏"));
    ASSERT_TRUE(p.ClickLabelled(c.button));
    if (!c.difficulty) {
      EXPECT_TRUE(p.Shown("ZombieProps"));
      EXPECT_FALSE(p.Shown("DifficultyPanel"));
      EXPECT_FALSE(p.Shown("Tip"));
      continue;
    }
    ASSERT_TRUE(p.Shown("DifficultyPanel"));
    EXPECT_EQ(p.Shown("DifficultyPanel/Box/Difficulty1"), !c.knife);
    EXPECT_EQ(p.Shown("DifficultyPanel/Box/Difficulty2"), !c.knife);
    ASSERT_TRUE(p.ClickLabelled(c.difficulty));
    p.app.Step(2);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), c.scene);
    const configuration& set = *configuration::instance;
    const int level = std::string(c.difficulty) == "困难" ? 2 : std::string(c.difficulty) == "普通" ? 1 : 0;
    EXPECT_EQ(set.difficulty, level);
    EXPECT_EQ(set.BlueCount, 5);
    EXPECT_EQ(set.RedCount, 5);
    EXPECT_FALSE(set.customPlayerCount);
    EXPECT_EQ(set.knife, c.knife);
    ASSERT_NE(Game::Instance, nullptr);
    EXPECT_EQ(Game::Instance->knife, c.knife);
  }
}

// "刀战", then "返回", then another mode: the knife flag does not come along.
TEST(MenuModes, AKnifeChoiceTakenBackDoesNotCarryOver) {
  PointerApp p;
  p.OpenMenuAndLogIn();
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(p.ClickLabelled("开始游戏"));
  ASSERT_TRUE(p.ClickLabelled("刀战"));
  ASSERT_TRUE(p.Click("DifficultyPanel/Box/BackButton"));
  p.app.StepSeconds(0.5);  // the click sound's limit
  ASSERT_TRUE(p.ClickLabelled("占领模式"));
  ASSERT_TRUE(p.ClickLabelled("困难"));
  p.app.Step(2);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), kCapturePointSceneName);
  EXPECT_FALSE(configuration::instance->knife);
  EXPECT_FALSE(Game::Instance->knife);
}

}  // namespace
}  // namespace app
