// The menu driver: the start road and its order, the frame rate, the messages to the player, and
// the way from the start button through mode and difficulty into a scene load.
#include "match/main_menu.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ai/zombies/zombie_props.h"
#include "economy/achievement_manager.h"
#include "economy/achievement_notifier_ui.h"
#include "economy/coin_manager.h"
#include "economy/log_capture.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/platform/ad_sdk.h"
#include "engine/platform/application.h"
#include "engine/platform/prefs.h"
#include "engine/platform/store_sdk.h"
#include "engine/testing/headless_app.h"
#include "engine/ui/ui_factory.h"
#include "mapeditor/map_manager.h"
#include "match/aus.h"
#include "match/session/build_settings.h"
#include "match/session/configuration.h"
#include "persistence/permission_manager.h"
#include "persistence/platform/example.h"
#include "persistence/platform/sdk_management.h"
#include "persistence/platform/tap_sdk_compliance.h"

using engine::GameObject;
using engine::Prefs;
using engine::SceneManager;

namespace {

// A small menu: the driver with the panels and components it talks to, started on demand.
class MenuTest : public ::testing::Test {
 protected:
  // The menu object stays inactive while its references are filled in, so its start code does not
  // run until Open() enables it. A test can therefore still change the store, the configuration or
  // the scene after this constructor and have the first frame see it.
  MenuTest() {
    for (int index : {1, 2, 3, 10, 17})  // no zombie scene: its supplies open without one
      SceneManager::Register("scene" + std::to_string(index), index, [](engine::Scene&) {});
    BuildSettings::Current().gameServerBase = "http://127.0.0.1:9";  // the version query fails fast
    engine::AdSdk::Install(std::make_unique<engine::FakeAdSdk>());
    // The raw pointer is taken before the move, because StoreSdk owns the fake afterwards. Tests
    // use it only to read call counters such as initializeCalls.
    auto store = std::make_unique<engine::FakeStoreSdk>();
    sdk = store.get();
    engine::StoreSdk::Install(std::move(store));
    auto& root = app.scene().CreateObject("Menu");
    // Must come before AddComponent: on an active object the driver would wake with none of its
    // panels assigned.
    root.SetActive(false);
    menu = &root.AddComponent<main>();
    auto& canvas = engine::UiFactory::CreateCanvas(app.scene());
    menu->T = &engine::UiFactory::CreateText(canvas.transform(), "T", "");
    menu->coinText = &engine::UiFactory::CreateText(canvas.transform(), "Coins", "");
    menu->tipObject = Panel("Tip", false);
    menu->tipText = &engine::UiFactory::CreateText(menu->tipObject->transform(), "Text", "");
    menu->messageBox = Panel("MessageBox", false);
    menu->messageBoxText = &engine::UiFactory::CreateText(menu->messageBox->transform(), "Text", "");
    menu->msgUI = Panel("MsgUI", false);
    menu->msgText = &engine::UiFactory::CreateText(menu->msgUI->transform(), "Text", "");
    menu->privacyPanel = Panel("Privacy", false);
    menu->inputBlocker = Panel("Blocker", false);
    menu->modePanel = Panel("Modes", false);
    menu->difficultyPanel = Panel("Difficulty", false);
    // The two difficulty buttons start active, unlike the panels, so a test that finds them hidden
    // knows the driver did it.
    menu->normalButton = Panel("Normal", true);
    menu->hardButton = Panel("Hard", true);
    menu->openingFirst = Panel("OpeningFirst", false);
    menu->openingSecond = Panel("OpeningSecond", false);
    auto& props = Panel("ZombieProps", false).AddComponent<ZombieProps>();
    menu->zombieProps = props;
    maps = &app.scene().CreateObject("Maps").AddComponent<MapManager>();
    maps->mapListPanel = Panel("MapList", false);
    config = &app.scene().CreateObject("configuration").AddComponent<configuration>();
    auto& source = app.scene().CreateObject("aus").AddComponent<engine::AudioSource>();
    source.playOnAwake = false;
    sounds = &source.gameObject().AddComponent<aus>();
  }
  // The installed SDKs, the build settings and the quit request are global state that outlives one
  // fixture. Without this, a quit asked for in one test would still read as requested in the next.
  // The body runs before the members are destroyed, so the app still exists here.
  ~MenuTest() override {
    engine::AdSdk::Install(nullptr);
    engine::StoreSdk::Install(nullptr);
    SDKManagement::Forget();
    BuildSettings::Reset();
    engine::Application::ResetQuitRequest();
  }
  GameObject& Panel(const char* name, bool active) {
    GameObject& go = app.scene().CreateObject(name);
    go.SetActive(active);
    return go;
  }
  // The start road's parties, then the menu's first frame.
  void AddPlatform() {
    // Call this before Open(), since the start road looks for these parties once the menu starts.
    // Tests that leave it out run a menu with no compliance component, and the member `compliance`
    // stays null.
    app.scene().CreateObject("Permissions").AddComponent<PermissionManager>();
    app.scene().CreateObject("Ads").AddComponent<Example>();
    auto& platform = app.scene().CreateObject("Platform");
    platform.AddComponent<SDKManagement>();
    compliance = &platform.AddComponent<TapSDKCompliance>();
    compliance->taptapLoginedUI = Panel("Login", false);
    menu->compliance = compliance;
  }
  // Enables the wired menu and runs one frame, so 0.05 s have already passed when this returns;
  // the timing tests count from there.
  void Open() {
    menu->gameObject().SetActive(true);
    app.Step();
  }
  // Index of the first log entry that equals the line exactly, or -1 if there is none. As -1 is
  // smaller than any real index, a "less than" between two results proves an order only if the
  // smaller one is known to be 0 or more.
  int Order(const std::string& line) {
    const auto& entries = log.entries();
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].message == line) return static_cast<int>(i);
    return -1;
  }

  // Declared first, so it is built before and destroyed after the other members, and the
  // constructor can already use its scene. Each step advances 0.05 s, which makes 20 frames a
  // second.
  engine::HeadlessApp app{0.05};
  LogCapture log;
  main* menu = nullptr;
  MapManager* maps = nullptr;
  configuration* config = nullptr;
  aus* sounds = nullptr;
  TapSDKCompliance* compliance = nullptr;
  // Not owned: the object belongs to StoreSdk until the destructor installs nullptr.
  engine::FakeStoreSdk* sdk = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Start road

TEST_F(MenuTest, FreshStoreShowsThePrivacyPanelAndRunsNothing) {
  AddPlatform();
  Open();
  EXPECT_TRUE(menu->privacyPanel->activeSelf());
  // Neither the first step of the road nor the store's initialization may happen before consent,
  // so both are checked and not just the panel.
  EXPECT_EQ(Order("StartPermissionRequest"), -1);
  EXPECT_EQ(sdk->initializeCalls, 0);
}

TEST_F(MenuTest, RefusingShowsTheMessageAndQuitsWhenItHides) {
  AddPlatform();
  Open();
  menu->RefusePrivacy();
  EXPECT_EQ(menu->messageBoxText->text(), "您拒绝了隐私政策，游戏无法继续运行。");
  EXPECT_TRUE(menu->messageBox->activeSelf());
  EXPECT_TRUE(menu->inputBlocker->activeSelf());
  EXPECT_FALSE(Prefs::HasKey("AgreeToTheAgreement"));
  // 2.9 s and then 0.2 s more put the two checks on either side of the 3 s message time (2.9 and
  // 3.1), so the result does not hang on the exact frame in which the timer fires.
  app.StepSeconds(2.9);
  EXPECT_FALSE(engine::Application::QuitRequested());
  menu->AgreePrivacy();  // no input while stopping
  EXPECT_FALSE(Prefs::HasKey("AgreeToTheAgreement"));
  app.StepSeconds(0.2);
  EXPECT_TRUE(engine::Application::QuitRequested());
  EXPECT_FALSE(menu->messageBox->activeSelf());
}

TEST_F(MenuTest, AgreeingStoresItAndRunsTheRoadInOrder) {
  AddPlatform();
  Open();
  menu->AgreePrivacy();
  app.Step(3);
  EXPECT_EQ(Prefs::GetInt("AgreeToTheAgreement"), 1);
  EXPECT_FALSE(menu->privacyPanel->activeSelf());
  int permissions = Order("StartPermissionRequest"), ads = Order("开始初始化广告SDK"),
      store = Order("TapSDK初始化完成"), update = Order("更新完成，可以开始游戏");
  // Guards the chain below. With the first index at 0 or more, each strict comparison also proves
  // that the later line was logged, since a missing one would give -1 and fail.
  ASSERT_GE(permissions, 0);
  EXPECT_LT(permissions, ads);
  EXPECT_LT(ads, store);
  EXPECT_LT(store, update);
  EXPECT_TRUE(compliance->taptapLoginedUI->activeSelf());  // nobody logged in yet
}

TEST_F(MenuTest, SecondLaunchRunsTheRoadAtOnce) {
  // Written before Open(), because the menu decides between the privacy panel and the road when it
  // starts.
  ASSERT_TRUE(Prefs::SetInt("AgreeToTheAgreement", 1));
  AddPlatform();
  Open();
  EXPECT_FALSE(menu->privacyPanel->activeSelf());
  EXPECT_GE(Order("StartPermissionRequest"), 0);
  EXPECT_EQ(sdk->initializeCalls, 1);
}

// Does without the fixture because each flavour needs an app, a store fake and an SDKManagement of
// its own within one test.
TEST(MenuFlavour, OtherFlavoursSkipTheStorePlatform) {
  for (SDKType flavour : {SDKType::好游快爆, SDKType::空}) {
    engine::HeadlessApp fresh{0.05};
    auto store = std::make_unique<engine::FakeStoreSdk>();
    engine::FakeStoreSdk* fake = store.get();
    engine::StoreSdk::Install(std::move(store));
    ASSERT_TRUE(Prefs::SetInt("AgreeToTheAgreement", 1));
    auto& go = fresh.scene().CreateObject("Menu");
    go.SetActive(false);
    auto& m = go.AddComponent<main>();
    auto& platform = fresh.scene().CreateObject("Platform");
    // Kept inactive until the flavour is set, so that SDKManagement does not wake with its default
    // one. The platform is then enabled before the menu, whose road depends on the flavour.
    platform.SetActive(false);
    platform.AddComponent<SDKManagement>().currentSDKType = flavour;
    m.compliance = platform.AddComponent<TapSDKCompliance>();
    platform.SetActive(true);
    go.SetActive(true);
    fresh.Step(3);
    EXPECT_EQ(fake->initializeCalls, 0);
    EXPECT_EQ(fake->updatePrompts, 0);
    // Comes after the counter checks, because `fake` points into the store that is released here.
    // Forget() then drops the flavour, so the next round does not inherit it.
    engine::StoreSdk::Install(nullptr);
    SDKManagement::Forget();
  }
}

TEST_F(MenuTest, FirstFrameHandsTheCoinLabelOverAndShowsTheId) {
  // Has to exist before Open(), as the menu hands its label over in the first frame.
  auto& coins = app.scene().CreateObject("Coins").AddComponent<CoinManager>();
  Open();
  // Compares the objects, not their texts: the manager must write into this menu's own label.
  EXPECT_EQ(coins.coinText.get(), menu->coinText.get());
  EXPECT_FALSE(menu->coinText->text().empty());
  EXPECT_EQ(menu->T->text(), Prefs::GetString("hs"));
  EXPECT_EQ(menu->T->text().size(), 8u);
}

// The refresh is selective. The fields that describe one match go back to their defaults, while
// escortLevel and allButtonKeys must survive it, so replacing the whole configuration with a new
// one would fail here.
TEST_F(MenuTest, StartRefreshesTheMatchSetUp) {
  config->knife = true;
  config->customPlayerCount = true;
  config->blueNum = 3;
  config->dmzMode = true;
  config->escortLevel = 2;
  config->allButtonKeys = {"Fire"};
  Open();
  EXPECT_FALSE(config->knife);
  EXPECT_FALSE(config->customPlayerCount);
  EXPECT_EQ(config->blueNum, 0);
  EXPECT_FALSE(config->dmzMode);
  EXPECT_EQ(config->escortLevel, 2);
  EXPECT_EQ(config->allButtonKeys, std::vector<std::string>{"Fire"});
}

// The registry's end-of-session reset must see the last match's set-up: with custom team sizes
// it is refused, so the refresh must come after it.
class MenuSessionEndTest : public MenuTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MenuSessionEndTest, EndsTheSessionBeforeRefreshingAndHandsOverTheNotifier) {
  const bool customPlayerCount = GetParam();
  auto& registry = app.scene().CreateObject("Achievements").AddComponent<AchievementManager>();
  // The test keeps a share of the condition it gives to the registry, so it can read the counter
  // after the reset.
  auto kills = std::make_shared<KillWithWeaponCondition>();
  kills->name = "session";
  kills->resetOnSessionEnd = true;
  kills->currentKillCount = 3;
  registry.achievements.push_back({"1", {kills}});
  auto& stale = Panel("MatchPopup", true).AddComponent<AchievementNotifierUI>();
  registry.notifierUI2 = stale;  // the match HUD's popup, gone with its scene
  menu->notifier = Panel("MenuPopup", true).AddComponent<AchievementNotifierUI>();
  config->customPlayerCount = customPlayerCount;
  Open();
  // With stock teams the count of 3 is reset to 0; with custom sizes the reset is refused and it
  // stays 3. If the refresh ran first, the flag would already be false and both cases would end at
  // 0.
  EXPECT_EQ(kills->currentKillCount, customPlayerCount ? 3 : 0);
  EXPECT_FALSE(config->customPlayerCount);  // refreshed afterwards
  EXPECT_EQ(registry.notifierUI.get(), menu->notifier.get());
  // The match popup still exists in this test, so the empty reference shows that the menu clears
  // it and does not merely find it destroyed.
  EXPECT_EQ(registry.notifierUI2.get(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(LastMatch, MenuSessionEndTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "CustomTeamSizes" : "StockTeams"; });

TEST_F(MenuTest, OpeningAnimationsStartAfterPointTwoAndPointFourSeconds) {
  Open();
  // Open() used the first frame, so two more make 3 x 0.05 = 0.15 s. The checks fall between the
  // limits of 0.2 and 0.4 s and never on them, where rounding could decide the outcome.
  app.Step(2);  // 0.15 s
  EXPECT_FALSE(menu->openingFirst->activeSelf());
  app.Step(2);  // 0.25 s
  EXPECT_TRUE(menu->openingFirst->activeSelf());
  EXPECT_FALSE(menu->openingSecond->activeSelf());
  app.Step(4);  // 0.45 s
  EXPECT_TRUE(menu->openingSecond->activeSelf());
}

// The stored rate applies unchanged at the start and the cap only comes with the refresh: 144 runs
// as 144 for two seconds and then drops to 120, while 60 is below the cap and stays.
TEST(MenuFrameRate, FromTheStoreThenCappedAfterTwoSeconds) {
  struct Case {
    std::optional<int> stored;
    int atStart, after2s;
  };
  // 0 and below would leave the rate uncapped: they read as the default.
  for (Case c : {Case{std::nullopt, 90, 90}, Case{144, 144, 120}, Case{60, 60, 60}, Case{0, 90, 90},
                 Case{-1, 90, 90}, Case{-500, 90, 90}}) {
    // A new app for each case, so that the two-second timer starts again from zero.
    engine::HeadlessApp fresh{0.05};
    // An empty case writes nothing, which tests the missing key itself and not a stored default.
    if (c.stored) {
      ASSERT_TRUE(Prefs::SetInt("fps", *c.stored));
    }
    // Created active and without panels: the frame rate has to work when none of the driver's
    // references is set.
    fresh.scene().CreateObject("Menu").AddComponent<main>();
    fresh.Step();
    // The -999 only labels the case without a stored value in a failure message; it is never
    // written to the store.
    EXPECT_EQ(engine::Time::targetFrameRate(), c.atStart) << c.stored.value_or(-999);
    fresh.StepSeconds(2.1);
    EXPECT_EQ(engine::Time::targetFrameRate(), c.after2s) << c.stored.value_or(-999);
  }
}

// ---------------------------------------------------------------------------------------------
// Messages

TEST_F(MenuTest, MessageBoxShowsForThreeSecondsAndDropsASecondText) {
  Open();
  menu->ShowMessage("第一条");
  // Dropped from the box but still logged, so the log keeps a message the player never saw.
  menu->ShowMessage("第二条");
  EXPECT_TRUE(log.Has("第一条"));
  EXPECT_TRUE(log.Has("第二条"));
  EXPECT_EQ(menu->messageBoxText->text(), "第一条");
  app.StepSeconds(2.9);
  EXPECT_TRUE(menu->messageBox->activeSelf());
  app.StepSeconds(0.2);
  EXPECT_FALSE(menu->messageBox->activeSelf());
}

TEST_F(MenuTest, TipRestartsTheToastWithTheWholeText) {
  Open();
  menu->Tip("保存成功: 我的地图");
  EXPECT_TRUE(menu->tipObject->activeSelf());
  EXPECT_EQ(menu->tipText->text(), "保存成功: 我的地图");
  EXPECT_TRUE(log.Has("保存成功: 我的地图"));
  // Unlike the message box, the toast does not drop a text sent while it shows: the new one
  // replaces the old at once.
  menu->Tip("复制成功");
  EXPECT_EQ(menu->tipText->text(), "复制成功");
}

TEST_F(MenuTest, MessagePanelShowsATextAndTogglesWithout) {
  Open();
  struct Step {
    std::optional<std::string_view> text;
    bool shown;
    const char* content;
  };
  // The rows run in order on one panel, and each starts from the state the row before left. A
  // second text keeps the panel open and only changes its content; a call without text hides it,
  // and the next one shows it again with the old content.
  const Step steps[] = {{"金币不足, 无法购买", true, "金币不足, 无法购买"},
                        {"钻石不足, 无法购买", true, "钻石不足, 无法购买"},  // stays shown
                        {std::nullopt, false, "钻石不足, 无法购买"},
                        {std::nullopt, true, "钻石不足, 无法购买"},
                        {"", false, "钻石不足, 无法购买"}};
  for (const Step& s : steps) {
    menu->SwitchMessageUI(s.text);
    EXPECT_EQ(menu->msgUI->activeSelf(), s.shown) << (s.text ? std::string(*s.text) : "none");
    EXPECT_EQ(menu->msgText->text(), s.content);
  }
}

// ---------------------------------------------------------------------------------------------
// Mode and difficulty

TEST_F(MenuTest, DifficultyPanelHidesNormalAndHardInKnifeMatches) {
  Open();
  // Knife first, so that the second round also proves the two buttons come back after having been
  // hidden.
  for (bool knife : {true, false}) {
    if (knife) menu->KnifeMode();
    else menu->ShowDifficultySelection(1);
    EXPECT_EQ(config->sceneID, 1);
    EXPECT_EQ(config->knife, knife);
    EXPECT_TRUE(menu->difficultyPanel->activeSelf());
    EXPECT_EQ(menu->normalButton->activeSelf(), !knife);
    EXPECT_EQ(menu->hardButton->activeSelf(), !knife);
  }
}

TEST_F(MenuTest, SceneSeventeenLoadsAtOnceAndTheZombieModeOpensItsSupplies) {
  Open();
  // Scene 5 is not in the table, yet no missing-scene toast or log line may appear: this choice
  // opens the supplies panel and loads nothing by itself.
  menu->ShowDifficultySelection(5);
  EXPECT_TRUE(menu->zombieProps->gameObject().activeSelf());
  EXPECT_FALSE(menu->difficultyPanel->activeSelf());
  EXPECT_NE(menu->tipText->text(), "场景不存在");
  EXPECT_FALSE(log.Mentions("场景不存在"));
  menu->ShowDifficultySelection(17);
  // A load is only requested by the call and carried out in the next step, hence the pending check
  // before the step and the build index after it.
  EXPECT_TRUE(SceneManager::loadPending());
  app.Step();
  EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), 17);
}

// Whatever an earlier choice left in the set-up (a knife match, custom sizes, a map, a
// difficulty), the next mode button starts from that mode's own.
TEST_F(MenuTest, EachModeButtonSetsTheWholeSetUpItNeeds) {
  Open();
  struct Case {
    const char* name;
    int scene;
  };
  for (Case c : {Case{"团队竞技", 1}, Case{"个人竞技", 2}, Case{"占领模式", 3}, Case{"僵尸模式", 5}}) {
    // Dirties the set-up through the real knife button; the lines after it write the other
    // leftovers directly. It is repeated for each case, as the previous choice has just cleaned
    // everything up.
    menu->KnifeMode();
    menu->HideDifficultySelection();  // "返回"
    config->difficulty = 2;
    config->customPlayerCount = true;
    config->blueNum = config->redNum = 2;
    config->mapData.mapName = "我的地图";
    config->isPlayer = true;
    menu->ShowDifficultySelection(c.scene);
    EXPECT_FALSE(config->knife) << c.name;
    EXPECT_EQ(config->sceneID, c.scene) << c.name;
    EXPECT_EQ(config->difficulty, 0) << c.name;
    EXPECT_FALSE(config->customPlayerCount) << c.name;
    EXPECT_EQ(config->blueNum + config->redNum, 0) << c.name;
    EXPECT_EQ(config->mapData.mapName, "") << c.name;
    EXPECT_FALSE(config->isPlayer) << c.name;
    // Holds for scene 5 as well, where the choice opens the supplies and not the difficulty panel.
    EXPECT_TRUE(menu->normalButton->activeSelf()) << c.name;
  }
}

TEST_F(MenuTest, DifficultyClickSetsUpTheMatchAndLoadsIt) {
  Open();
  struct Case {
    int scene;
    int difficulty;
    bool keepsMap;
  };
  // Scene 10 plays a map from the library, so the chosen map and isPlayer must last through both
  // the mode choice and the click. Scenes 1 and 3 bring their own map and have to drop them.
  for (Case c : {Case{1, 2, false}, Case{10, 0, true}, Case{3, 1, false}}) {
    config->mapData.mapName = "我的地图";
    config->isPlayer = true;
    menu->ShowDifficultySelection(c.scene);
    menu->DifficultySelectionClick(c.difficulty);
    EXPECT_EQ(config->difficulty, c.difficulty);
    EXPECT_EQ(config->mapData.mapName, c.keepsMap ? "我的地图" : "") << c.scene;
    EXPECT_EQ(config->isPlayer, c.keepsMap) << c.scene;
    EXPECT_GT(config->BlueCount, 0);
    EXPECT_TRUE(SceneManager::loadPending());
    SceneManager::LoadScene(SceneManager::GetActiveScene().name());  // stay for the next case
  }
}

TEST_F(MenuTest, MissingSceneLogsShowsTheToastAndChangesNothing) {
  // Removes the scenes the constructor registered, so every build index is now unknown.
  SceneManager::ClearTable();
  Open();
  // A value that differs from the requested 2, so an unchanged sceneID can be told from one that
  // was written.
  config->sceneID = 4;
  menu->ShowDifficultySelection(2);
  EXPECT_EQ(config->sceneID, 4);
  EXPECT_FALSE(menu->difficultyPanel->activeSelf());
  EXPECT_EQ(menu->tipText->text(), "场景不存在");
  EXPECT_TRUE(log.Mentions("场景不存在: 2"));
  // Set directly, since the refused choice above never stored a scene. The click checks the table
  // again for itself: difficulty stays 0 although 1 was clicked, and no load is requested.
  config->sceneID = 3;
  menu->DifficultySelectionClick(1);
  EXPECT_EQ(config->difficulty, 0);
  EXPECT_FALSE(SceneManager::loadPending());
}

TEST_F(MenuTest, MapPlanClearsKnifeAndOpensTheLibrary) {
  Open();
  config->knife = true;
  // Opened by hand, as this test does not go through Play().
  menu->modePanel->SetActive(true);
  menu->ShowMapPlan();
  EXPECT_FALSE(config->knife);
  EXPECT_FALSE(menu->modePanel->activeSelf());
  EXPECT_TRUE(maps->mapListPanel->activeSelf());
}

TEST_F(MenuTest, PlayOpensTheModesOnlyThroughTheGate) {
  AddPlatform();
  ASSERT_TRUE(Prefs::SetInt("AgreeToTheAgreement", 1));
  Open();
  // The agreement alone is not enough: with nobody logged in, the start button leaves the modes
  // closed and the login panel is up. Once both compliance flags are set, the same call opens
  // them.
  menu->Play();
  EXPECT_FALSE(menu->modePanel->activeSelf());
  EXPECT_TRUE(compliance->taptapLoginedUI->activeSelf());
  compliance->isLogin = true;  // as after a login whose check passed
  compliance->hasCheckedCompliance = true;
  menu->Play();
  EXPECT_TRUE(menu->modePanel->activeSelf());
}

}  // namespace
