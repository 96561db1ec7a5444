// The menu scene as a person meets it: the privacy panel on a fresh store, the login of the
// TapTap flavour through the desktop stand-in, the way into the difficulty panel, the language
// switch, and the application objects kept (once) across reloads.
#include "app/menu_scene.h"

#include <gtest/gtest.h>

#include "economy/achievement_manager.h"

#include "engine/core/scene_manager.h"
#include "engine/platform/prefs.h"
#include "engine/testing/headless_app.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/widgets.h"
#include "match/aus.h"
#include "match/main_menu.h"
#include "match/session/configuration.h"
#include "persistence/permission_manager.h"
#include "persistence/platform/sdk_management.h"
#include "ui/localization_manager.h"

namespace app {
namespace {

using namespace engine;

class MenuSceneTest : public ::testing::Test {
 protected:
  MenuSceneTest() {
    SceneManager::Register(kMenuSceneName, kMenuSceneIndex, BuildMenuScene);
    SceneManager::Register("TeamMatch", 1, [](Scene&) {});
  }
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
  main::Instance->ShowDifficultySelection(3);
  EXPECT_FALSE(Find("DifficultyPanel").activeSelf());
  EXPECT_TRUE(Find("Tip").activeSelf());
  EXPECT_EQ(Find("Tip/Text").GetComponent<Text>()->text(), "场景不存在");
}

TEST_F(MenuSceneTest, LanguageSwitchRelabelsAtOnce) {
  ASSERT_TRUE(Prefs::SetInt("AgreeToTheAgreement", 1));
  Open();
  app.StepSeconds(0.5);  // the opening animations showed the buttons and the top bar
  Dropdown* language = Find("TopBar/LanguageDropdown").GetComponent<Dropdown>();
  ASSERT_EQ(language->options.size(), 5u);
  language->SetValue(1);
  EXPECT_EQ(LabelOf("MainButtons/StartButton"), "Start Game");
  Find("ModePanel").SetActive(true);  // a panel shown later takes the language then
  EXPECT_EQ(LabelOf("ModePanel/Box/TeamButton"), "Team Deathmatch");
  language->SetValue(3);
  EXPECT_EQ(LabelOf("MainButtons/StartButton"), "ゲーム開始");
  EXPECT_EQ(Prefs::GetInt(LocalizationManager::PREF_LANGUAGE), 3);
}

TEST_F(MenuSceneTest, ApplicationObjectsAreKeptOnceAcrossReloads) {
  ASSERT_TRUE(Prefs::SetInt("AgreeToTheAgreement", 1));
  Open();
  aus* sounds = aus::instance;
  configuration* setUp = configuration::instance;
  LocalizationManager* localization = LocalizationManager::Instance;
  PermissionManager* permissions = PermissionManager::Instance;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(SceneManager::LoadScene(kMenuSceneName));
    app.Step(2);
  }
  EXPECT_EQ(aus::instance, sounds);
  EXPECT_EQ(configuration::instance, setUp);
  EXPECT_EQ(LocalizationManager::Instance, localization);
  EXPECT_EQ(PermissionManager::Instance, permissions);
  EXPECT_EQ(app.scene().FindObjectsOfType<aus>().size(), 1u);
  EXPECT_EQ(app.scene().FindObjectsOfType<LocalizationManager>().size(), 1u);
  EXPECT_TRUE(PermissionManager::Instance->permissionIntroUI);  // re-wired to this visit's panel
  EXPECT_NE(main::Instance, nullptr);
}

}  // namespace
}  // namespace app
