#include "app/match_scenes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "ai/soldier/ai.h"
#include "app/menu_scene.h"
#include "app/pointer_test_support.h"
#include "app/scene_table.h"
#include "economy/coin_manager.h"
#include "economy/experience_manager.h"
#include "economy/fp_weapon_data.h"
#include "economy/level_system.h"
#include "economy/log_capture.h"
#include "economy/wallets.h"
#include "engine/core/dev_tools.h"
#include "engine/core/scene_manager.h"
#include "engine/nav/nav.h"
#include "engine/platform/files.h"
#include "engine/platform/prefs.h"
#include "engine/testing/headless_app.h"
#include "engine/testing/local_test_server.h"
#include "engine/ui/canvas.h"
#include "engine/ui/debug_gui.h"
#include "engine/ui/widgets.h"
#include "mapeditor/map_data_saver.h"
#include "mapeditor/simple_voxel_ui.h"
#include "match/camp_select.h"
#include "match/game.h"
#include "match/session/configuration.h"
#include "match/session/game_player_data.h"
#include "match/settlement.h"
#include "player/fp_input.h"
#include "player/player.h"
#include "ui/kill_feed_manager.h"
#include "ui/model_ui.h"
#include "ui/occupation_point_manager.h"
#include "ui/ui_control.h"
#include "weapons/fp_weapon_controller.h"
#include "world/simple_voxel_system.h"

namespace app {
namespace {

using namespace engine;

int CountPlayers(Scene& scene) {
  int n = 0;
  for (GameObject* g : scene.GetRootGameObjects())
    if (g->name() == "Player" && !g->destroyRequested()) ++n;
  return n;
}

TEST(MatchScenes, DeathmatchOpensWithNineSoldiersAndThePanel) {
  HeadlessApp app;
  RegisterScenes();
  ASSERT_TRUE(Prefs::SetString("MainWeaponName", "AK47"));
  ASSERT_TRUE(SceneManager::LoadScene(kDeathmatchSceneName));
  app.Step();
  Game* game = Game::Instance;
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->gameMode, Game::GameMode::Dm);
  EXPECT_EQ(Game::redPoints.size(), 12u);  // a ring around the field: everyone starts there
  EXPECT_EQ(Game::bluePoints.size(), 5u);
  EXPECT_EQ(Game::_bluePoints.size(), 5u);
  EXPECT_FALSE(game->isOpen());
  app.StepSeconds(1.6);
  EXPECT_TRUE(game->isOpen());
  EXPECT_EQ(app.scene().FindObjectsOfType<AI>().size(), 9u);
  // Placing the player filled the weapon set from the equipped names.
  ASSERT_NE(FP_WeaponController::instance, nullptr);
  EXPECT_EQ(FP_WeaponController::instance->currentWeaponName, "AK47");
  // The ten fighters start apart.
  std::vector<Vector3> starts;
  for (AI* ai : app.scene().FindObjectsOfType<AI>()) starts.push_back(ai->transform().position());
  ASSERT_NE(game->playerObject.get(), nullptr);
  starts.push_back(game->playerObject->transform().position());
  for (size_t i = 0; i < starts.size(); ++i)
    for (size_t j = i + 1; j < starts.size(); ++j) EXPECT_GT(Vec3::Distance(starts[i], starts[j]), 1.0f) << i << " " << j;
  EXPECT_EQ(CountPlayers(app.scene()), 1);
  ASSERT_NE(ModelUi::instance, nullptr);
  EXPECT_EQ(ModelUi::instance->rankText1->text(), "#1");
  EXPECT_EQ(ModelUi::instance->killTargetText->text(), "2:59");  // 0.1 s played
  app.StepSeconds(0.3);
  EXPECT_TRUE(UiControl::Instance->hud->activeSelf());
}

TEST(MatchScenes, TeamSceneWaitsForASideAndResurrectsThePlayerThere) {
  HeadlessApp app;
  RegisterScenes();
  ASSERT_TRUE(SceneManager::LoadScene(kTeamDeathmatchSceneIndex));
  app.Step();
  app.StepSeconds(2);
  Game* game = Game::Instance;
  ASSERT_NE(game, nullptr);
  EXPECT_FALSE(game->isOpen());  // the start panel waits for a side
  campSelect::Instance->SelectRed();
  app.StepSeconds(1.6);
  ASSERT_TRUE(game->isOpen());
  Player* player = Player::instance;
  ASSERT_NE(player, nullptr);
  IDamageable* d = player->damageable.get();
  EXPECT_EQ(d->team, IDamageable::Team::Red);
  EXPECT_GT(player->transform().position().x, 10);  // at a red start point
  d->TakeDamage(1000, nullptr, nullptr, nullptr);
  ASSERT_TRUE(player->over);
  player->transform().SetPosition({0, 1, 0});
  game->RandomResurrection();
  app.Step();
  EXPECT_FALSE(player->over);
  EXPECT_EQ(d->health, d->maxHealth);
  EXPECT_GT(player->transform().position().x, 10);
}

TEST(MatchScenes, CapturePointDeathShowsTheSkyViewAndItsButtonRevivesAtTheSide) {
  HeadlessApp app;
  RegisterScenes();
  ASSERT_TRUE(SceneManager::LoadScene(kCapturePointSceneName));
  app.Step();
  campSelect::Instance->SelectBlue();
  app.StepSeconds(1.8);
  Game* game = Game::Instance;
  ASSERT_TRUE(game && game->isOpen());
  Player* player = Player::instance;
  ASSERT_NE(player, nullptr);
  ModelUi* hud = ModelUi::instance;
  GameObject* sky = game->skyCamera.get();
  GameObject* button = hud->resurrectionButton.get();
  ASSERT_TRUE(sky && button);
  EXPECT_FALSE(sky->activeSelf());
  EXPECT_FALSE(button->activeSelf());
  EXPECT_TRUE(hud->occupationPointManager->shown());  // the match shows its points from the start
  IDamageable* d = player->damageable.get();
  d->TakeDamage(1000, nullptr, nullptr, nullptr);
  app.StepSeconds(5);
  ASSERT_TRUE(player->over);  // no revive on a timer here
  EXPECT_TRUE(sky->activeSelf());
  EXPECT_TRUE(button->activeInHierarchy());
  EXPECT_TRUE(hud->occupationPointManager->shown());
  player->transform().SetPosition({0, 1, 0});
  button->GetComponent<Button>()->onClick.Invoke();
  app.Step();
  EXPECT_FALSE(player->over);
  EXPECT_EQ(d->health, d->maxHealth);
  EXPECT_LT(player->transform().position().x, -10);  // the blue start line: no zone held
  EXPECT_FALSE(sky->activeSelf());
  EXPECT_FALSE(button->activeSelf());
  EXPECT_TRUE(hud->occupationPointManager->shown());  // the match's point list is back as it was
}

// The match opened first (no menu before it) makes the wallets, which stay for the whole run; the
// match's own services do not stay with them.
TEST(MatchScenes, LoadingAnotherSceneReplacesTheSpawnListsTheDriverAndTheMatchServices) {
  HeadlessApp app;
  RegisterScenes();
  ASSERT_TRUE(SceneManager::LoadScene(kCapturePointSceneName));
  app.Step();
  std::vector<GameObject*> first;
  for (auto& p : Game::bluePoints) first.push_back(p.get());
  ASSERT_EQ(first.size(), 5u);
  ASSERT_TRUE(SceneManager::LoadScene(kTeamDeathmatchSceneName));
  app.Step();
  ASSERT_EQ(Game::bluePoints.size(), 5u);
  for (auto& p : Game::bluePoints) {
    ASSERT_NE(p.get(), nullptr);
    EXPECT_EQ(p->scene().name(), kTeamDeathmatchSceneName);
  }
  ASSERT_TRUE(SceneManager::LoadScene("EngineDemo"));
  app.Step();
  EXPECT_EQ(Game::Instance, nullptr);
  EXPECT_TRUE(Game::bluePoints.empty());
  EXPECT_NE(CoinManager::Instance, nullptr);
  EXPECT_NE(DiamondManager::Instance, nullptr);
  EXPECT_EQ(ExperienceManager::Instance, nullptr) << "the match's score feed";
  EXPECT_EQ(app.scene().FindObject("MatchServices"), nullptr);
}

// A new built map played as a team match, up to the open match (null when the driver is missing).
Game* PlayNewBuiltMap(HeadlessApp& app) {
  auto& config = app.scene().CreateObject("configuration").AddComponent<configuration>();
  config.isPlayer = true;
  config.mapData.mapName = "无文件的地图";
  config.mapData.mapMode = "团队竞技";
  if (!SceneManager::LoadScene(kBuiltMapSceneIndex)) return nullptr;
  app.Step();
  Game* game = Game::Instance;
  for (int i = 0; game && i < 40 && !game->isOpen(); ++i) app.StepSeconds(0.5);
  return game;
}

TEST(MatchScenes, BuiltMapStartsItsPartsInOrderAndOpensAfterThePlayMode) {
  HeadlessApp app;
  RegisterScenes();
  LogCapture log;
  Game* game = PlayNewBuiltMap(app);
  ASSERT_NE(game, nullptr);
  std::vector<std::string> order;
  for (const auto& e : log.entries())
    for (const char* step : {"启用体素世界与编辑器组件", "SimpleVoxelSystem.StartMap", "CustomPrefabSystem.StartMap",
                             "CustomPrefabDestroyer.StartMap", "SimpleVoxelUI.StartUi"})
      if (e.message == step) order.push_back(step);
  EXPECT_EQ(order, (std::vector<std::string>{"启用体素世界与编辑器组件", "SimpleVoxelSystem.StartMap",
                                             "CustomPrefabSystem.StartMap", "CustomPrefabDestroyer.StartMap",
                                             "SimpleVoxelUI.StartUi"}));
  EXPECT_TRUE(game->isOpen());
  EXPECT_EQ(game->gameMode, Game::GameMode::Td);
  EXPECT_EQ(log.Count("GameInit"), 1);
  NavMeshHit hit;
  EXPECT_TRUE(NavMesh::SamplePosition({0, 1, 0}, hit, 2, NavMesh::AllAreas));  // baked before Open
  EXPECT_EQ(app.scene().FindObjectsOfType<AI>().size(), 9u);
  EXPECT_EQ(CountPlayers(app.scene()), 1);
  ASSERT_NE(SimpleVoxelUI::Instance, nullptr);
  SimpleVoxelUI::Instance->SwitchObserverMode(nullptr);  // the editor's flight reaches the player
  EXPECT_TRUE(FP_Input::isObserverMode);
  SimpleVoxelUI::Instance->SwitchObserverMode(nullptr);
  EXPECT_FALSE(FP_Input::isObserverMode);
}

TEST(MatchScenes, TheMenuAppliesTheLastSettlementsExperienceOnce) {
  HeadlessApp app;
  RegisterScenes();
  PendingReward reward;
  reward.exp = 120;
  ASSERT_TRUE(pending_reward::Store(reward).ok);
  ASSERT_TRUE(SceneManager::LoadScene(kMenuSceneName));
  app.Step(3);
  ASSERT_NE(LevelSystem::Instance, nullptr);
  EXPECT_FLOAT_EQ(LevelSystem::Instance->currentExp, 120);
  EXPECT_FALSE(engine::Prefs::HasKey(pending_reward::kRecordKey));
  ASSERT_TRUE(SceneManager::LoadScene(kMenuSceneName));
  app.Step(3);
  EXPECT_FLOAT_EQ(LevelSystem::Instance->currentExp, 120);
}

// The HUD spans the screen: at 4:3 and at a wide phone the score bars and a long kill line lie
// wholly on the screen (a HUD of the reference size stuck out of both).
TEST(MatchScenes, TheHudKeepsToTheScreenAtEverySize) {
  struct Size {
    int width, height;
  } sizes[] = {{800, 600}, {1920, 1080}, {2400, 1080}};
  const Vector2 before = Canvas::screenSize();
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    HeadlessApp app;
    Canvas::SetScreenSize({float(size.width), float(size.height)});
    RegisterScenes();
    ASSERT_TRUE(SceneManager::LoadScene(kTeamDeathmatchSceneIndex));
    app.Step();
    campSelect::Instance->SelectBlue();
    app.StepSeconds(1.6);
    GamePlayerData killer, victim;
    killer.playerName = "一个名字很长很长很长的玩家";
    victim.playerName = "Red4";
    FP_WeaponData weapon;
    weapon.weaponName = "M4A1 突击步枪";
    ASSERT_NE(KillFeedManager::Instance, nullptr);
    KillFeedManager::Instance->AddKillMessage(killer, victim, &weapon, true, false);
    app.StepSeconds(0.5);  // the feed's layout has placed the line
    Canvas::ForceUpdateCanvases();
    const Rect screen{0, 0, float(size.width), float(size.height)};
    auto onScreen = [&](const RectTransform& rt, const char* what) {
      const Rect r = rt.ScreenRect();
      EXPECT_TRUE(r.xMin() >= -0.5f && r.yMin() >= -0.5f && r.xMax() <= screen.xMax() + 0.5f &&
                  r.yMax() <= screen.yMax() + 0.5f)
          << what << " at " << r.xMin() << ".." << r.xMax() << " x " << r.yMin() << ".." << r.yMax();
    };
    Transform* hud = nullptr;
    for (GameObject* root : app.scene().GetRootGameObjects())
      if (Transform* t = root->transform().Find("HUD")) hud = t;
    ASSERT_NE(hud, nullptr);
    onScreen(*hud->Find("TdUi")->gameObject().GetComponent<RectTransform>(), "the score bars");
    Text& line = *KillFeedManager::Instance->activeItems().back()->killerText;
    ASSERT_EQ(line.layout().lines.size(), 1u);
    RectTransform& lineRect = line.rectTransform();
    onScreen(lineRect, "the kill line's box");
    // The text runs on to the left of its box: the whole of it still on the screen.
    EXPECT_GE(lineRect.ScreenRect().xMax() - line.preferredWidth() * line.canvas()->scaleFactor(), 0) << line.text();
  }
  Canvas::SetScreenSize(before);
}

// A match ends, the game quits, the next start opens the menu: the settlement's experience and
// coins arrive exactly once, and later starts add nothing. When a write of the settlement fails
// (each in turn), nothing of it arrives, nor half of it.
TEST(MatchScenes, ASettlementArrivesOnceAfterARestartWhicheverOfItsWritesFails) {
  for (int failing = 0;; ++failing) {  // 0: no write fails
    SCOPED_TRACE(failing);
    HeadlessApp app;
    LogCapture log;
    RegisterScenes();
    ASSERT_TRUE(Prefs::SetString("MainWeaponName", "AK47"));
    ASSERT_TRUE(SceneManager::LoadScene(kDeathmatchSceneName));
    app.Step();
    ASSERT_NE(Game::Instance, nullptr);
    ASSERT_NE(CoinManager::Instance, nullptr);
    const int64_t coinsBefore = CoinManager::Instance->GetCurrentCoins();
    Game::Instance->matchScore = [] { return 1000; };
    if (failing > 0) app.prefs().InjectWriteFailure(failing);
    Game::Instance->ShowSettlementUI(true);
    const bool refused = failing > 0 && !app.prefs().WriteFailurePending();
    app.prefs().InjectWriteFailure(0);
    const int exp = refused ? 0 : Game::Instance->settlementExp();
    const int coins = refused ? 0 : Game::Instance->settlementCoins();
    EXPECT_GT(Game::Instance->settlementCoins(), 0);
    EXPECT_EQ(CoinManager::Instance->GetCurrentCoins(), coinsBefore + coins);  // paid in the match

    for (int start = 0; start < 2; ++start) {
      SCOPED_TRACE(start == 0 ? "first start" : "second start");
      app.scene().DestroyAll();
      app.ReopenPrefs();
      ASSERT_TRUE(SceneManager::LoadScene(kMenuSceneName));
      app.Step(3);
      ASSERT_NE(LevelSystem::Instance, nullptr);
      ASSERT_NE(CoinManager::Instance, nullptr);
      EXPECT_FLOAT_EQ(LevelSystem::Instance->currentExp, static_cast<float>(exp));
      EXPECT_EQ(CoinManager::Instance->GetCurrentCoins(), coinsBefore + coins);
      EXPECT_FALSE(Prefs::HasKey(pending_reward::kRecordKey));
    }
    if (failing == 0) {  // a payout that went through reports no error (its wallets' saves included)
      for (const LogEntry& e : log.entries()) EXPECT_NE(e.type, LogType::Error) << e.message;
    }
    if (failing > 0 && !refused) break;  // past the settlement's last write: each one has failed
  }
}

// Played, settled, back to building and played again in the same scene: a fresh match that
// settles again, without the first match's soldiers.
TEST(MatchScenes, ABuiltMapPlaysASecondMatchAfterTheFirstSettled) {
  HeadlessApp app;
  RegisterScenes();
  Game* game = PlayNewBuiltMap(app);
  ASSERT_NE(game, nullptr);
  ASSERT_TRUE(game->isOpen());
  GameObject* panel = UiControl::Instance->settlementPanel.get();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    game->Settlement(true);
    app.StepSeconds(1);
    ASSERT_TRUE(game->isEnding());
    ASSERT_TRUE(panel->activeSelf());
    SimpleVoxelUI::Instance->SwitchToCreateMode(true);
    SimpleVoxelUI::Instance->SwitchToCreateMode(false);
    EXPECT_FALSE(panel->activeSelf());
    for (int i = 0; i < 10 && !game->isOpen(); ++i) app.StepSeconds(0.5);
    app.StepSeconds(3);
    EXPECT_TRUE(game->isOpen());
    EXPECT_FALSE(game->isEnding());
    EXPECT_FALSE(Game::Stop) << "a fresh match is not paused";
    EXPECT_EQ(app.scene().FindObjectsOfType<AI>().size(), 9u);
    EXPECT_EQ(game->playerData().size(), 10u);
  }
}

TEST(MatchScenes, ABuiltMapThatCannotBeReadShowsItsTip) {
  PointerApp p;
  auto& config = p.app.scene().CreateObject("configuration").AddComponent<configuration>();
  config.isPlayer = true;
  config.mapData.mapName = "坏地图";
  const auto path = MapDataSaver::GetMapFilePath("坏地图");
  ASSERT_TRUE(path);
  std::filesystem::create_directories(path->parent_path());
  ASSERT_TRUE(Files::WriteFileAtomic(*path, std::vector<uint8_t>{0xff, 0xff, 0xff, 0x7f, 1, 2, 3}));
  ASSERT_TRUE(SceneManager::LoadScene(kBuiltMapSceneIndex));
  // The map is unpacked on a worker: the failure lands when its result is in, however many
  // frames a busy machine lets pass first; the tip and the return are timed from there.
  ASSERT_TRUE(StepUntil(p.app, [] {
    return UiControl::Instance && UiControl::Instance->currentTip() == SimpleVoxelSystem::kMapLoadFailedTip;
  }));
  p.app.StepSeconds(1);
  bool seen = false;
  for (Text* t : p.app.scene().FindObjectsOfType<Text>())
    seen |= t->text() == "地图加载失败" && t->gameObject().activeInHierarchy();
  EXPECT_TRUE(seen);
  p.app.StepSeconds(2.5);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), kMenuSceneName);
}

// The side choice, the sky view's revive button and the settlement need the pointer: the cursor
// is free while they show and held again when play resumes; Escape frees it during play and a
// click in the view holds it.
TEST(MatchCursor, PanelsThatNeedThePointerFreeTheCursorWhileTheyShow) {
  PointerApp p;
  ASSERT_TRUE(SceneManager::LoadScene(kCapturePointSceneName));
  p.app.Step(2);
  EXPECT_FALSE(PointerApp::CursorHeld());
  ASSERT_TRUE(p.ClickLabelled("蓝队"));
  p.app.StepSeconds(2);
  Game* game = Game::Instance;
  ASSERT_TRUE(game->isOpen());
  EXPECT_TRUE(PointerApp::CursorHeld());
  p.Tap(KeyCode::Escape);
  EXPECT_FALSE(PointerApp::CursorHeld());
  p.ClickAt({960, 500});
  EXPECT_TRUE(PointerApp::CursorHeld());

  Player::instance->damageable->TakeDamage(1000, nullptr, nullptr, nullptr);
  p.app.StepSeconds(1);
  ASSERT_TRUE(game->inSkyView());
  EXPECT_FALSE(PointerApp::CursorHeld()) << "the revive button needs the pointer";
  ASSERT_TRUE(p.ClickLabelled("随机复活"));
  EXPECT_FALSE(game->inSkyView());
  EXPECT_TRUE(PointerApp::CursorHeld()) << "play resumed";

  game->Settlement(false);
  p.app.StepSeconds(1);
  EXPECT_FALSE(PointerApp::CursorHeld());
  EXPECT_NE(p.ButtonLabelled("返回大厅"), nullptr);
}

// The "对局调试" window, laid out as on the screen: every fighter's row shows its "击杀" whole, and
// a quick click (down and up within one frame, as a touchpad taps) kills that fighter for the
// player.
TEST(MatchDebugWindow, EveryRowShowsItsKillButtonAndAQuickClickReachesIt) {
  if (!DevTools::Enabled()) GTEST_SKIP() << "the window exists in development builds only";
  PointerApp p;
  ASSERT_TRUE(SceneManager::LoadScene(kTeamDeathmatchSceneName));
  p.app.Step(2);
  ASSERT_TRUE(p.ClickLabelled("蓝队"));
  p.app.StepSeconds(2);
  Game* game = Game::Instance;
  ASSERT_TRUE(game->isOpen());
  p.Tap(KeyCode::Escape);
  size_t rows = 0;
  for (const auto& list : {game->blueList, game->redList})
    for (const auto& ref : *list) {
      const IDamageable* d = ref.get();
      ASSERT_NE(d, nullptr);
      EXPECT_TRUE(DebugGui::ButtonCenter("击杀##" + d->id)) << d->name();
      ++rows;
    }
  EXPECT_EQ(rows, 10u);

  IDamageable* target = game->redList->front().get();
  const std::optional<Vector2> button = DebugGui::ButtonCenter("击杀##" + target->id);
  ASSERT_TRUE(button);
  p.app.input().MoveMouse(*button);
  p.app.Step();
  p.app.input().TapKey(KeyCode::Mouse0);
  p.app.Step(3);
  EXPECT_LE(target->health, 0);
  const GamePlayerData* own = game->GetPlayerData(game->player.get());
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->kills, 1);
  EXPECT_FALSE(PointerApp::CursorHeld()) << "a click on a debug window is not a click in the view";
}

// The stored "输入模式" applies in a match: in the touch mode the touch controls show with the
// HUD and the cursor stays free; in the mouse-and-keyboard mode they stay hidden.
TEST(MatchCursor, TheStoredInputModeAppliesInTheMatch) {
  for (int mode : {1, 0}) {
    SCOPED_TRACE(mode);
    PointerApp p;
    ASSERT_TRUE(Prefs::SetInt("InputMode", mode));
    ASSERT_TRUE(SceneManager::LoadScene(kTeamDeathmatchSceneName));
    p.app.Step(2);
    ASSERT_TRUE(p.ClickLabelled("红队"));
    p.app.StepSeconds(2);
    ASSERT_TRUE(Game::Instance->isOpen());
    EXPECT_EQ(p.Shown("Canvas/HUD/TouchControls"), mode == 1);
    EXPECT_EQ(PointerApp::CursorHeld(), mode == 0);
  }
}

}  // namespace
}  // namespace app
