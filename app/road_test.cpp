// The road a newcomer takes, only through the mouse and keys: the privacy agreement, the login,
// "开始游戏", a mode, a difficulty, the side, a match played to its end, the settlement with the
// cursor free, "返回大厅", and the menu with the match's experience applied.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/match_scenes.h"
#include "app/menu_scene.h"
#include "app/pointer_test_support.h"
#include "economy/experience_manager.h"
#include "economy/level_system.h"
#include "engine/core/dev_tools.h"
#include "engine/core/scene_manager.h"
#include "engine/ui/debug_gui.h"
#include "match/game.h"
#include "match/session/configuration.h"
#include "player/player.h"
#include "ui/ui_control.h"

namespace app {
namespace {

using namespace engine;

struct Road {
  const char* mode;  // the mode button's label, also the scene's name
  bool choosesSide;
};

void PrintTo(const Road& road, std::ostream* os) { *os << road.mode; }

class RoadTest : public ::testing::TestWithParam<Road> {
 protected:
  bool Shown(std::string_view path) { return p.Shown(path); }
  // As a person with a development build ends a match quickly: Escape frees the cursor, then a
  // click on each living enemy's "击杀" in the "对局调试" window, pass after pass (at most
  // `rounds`) until the match ends. A soldier just reborn is spawn-protected (it flashes): it waits
  // for the next pass.
  void KillTheOtherSideUntilTheEnd(int rounds) {
    Game* game = Game::Instance;
    if (IDamageable* first = FirstLivingEnemy()) {  // held, the cursor points at no window
      const std::optional<Vector2> button = DebugGui::ButtonCenter("击杀##" + first->id);
      ASSERT_TRUE(button);
      p.ClickAt(*button);
      EXPECT_GT(first->health, 0);
    }
    p.Tap(KeyCode::Escape);
    for (int i = 0; i < rounds && !game->isEnding(); ++i) {
      const std::vector<Ref<IDamageable>> enemies =
          *game->GetEnemyList(static_cast<int>(game->playerTeam), game->player.get());
      for (const auto& ref : enemies) {
        IDamageable* d = ref.get();
        if (!d || d->health <= 0 || d->invincible || d == game->player.get()) continue;
        const std::optional<Vector2> button = DebugGui::ButtonCenter("击杀##" + d->id);
        ASSERT_TRUE(button) << d->name() << ": its row's button is not shown whole";
        p.ClickAt(*button);
        EXPECT_LE(d->health, 0) << d->name() << ": the click did not reach its button";
        if (game->isEnding()) return;
      }
      p.app.StepSeconds(0.5);
    }
  }
  static IDamageable* FirstLivingEnemy() {
    Game* game = Game::Instance;
    for (const auto& ref : *game->GetEnemyList(static_cast<int>(game->playerTeam), game->player.get()))
      if (IDamageable* d = ref.get(); d && d->health > 0 && d != game->player.get()) return d;
    return nullptr;
  }
  // A match ended by the clock has no kill: the test reports one to the match's feed as a kill
  // tip does, so that the settlement has experience to hand to the menu.
  static void ReportKillScore() { ExperienceManager::Instance->AddExperience("击杀敌人", kKillScore, false, false); }
  static constexpr int kKillScore = 100;

  PointerApp p;
};

TEST_P(RoadTest, FromThePrivacyPanelThroughAMatchBackToTheMenu) {
  const Road road = GetParam();
  p.OpenMenuAndLogIn();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(p.ClickLabelled("开始游戏"));
  ASSERT_TRUE(Shown("ModePanel"));
  ASSERT_TRUE(p.ClickLabelled(road.mode));
  ASSERT_TRUE(Shown("DifficultyPanel"));
  ASSERT_TRUE(p.ClickLabelled("普通"));
  p.app.Step(2);
  ASSERT_EQ(SceneManager::GetActiveScene().name(), road.mode);
  EXPECT_EQ(configuration::instance->difficulty, 1);

  Game* game = Game::Instance;
  ASSERT_NE(game, nullptr);
  if (road.choosesSide) {
    p.app.Step(2);
    EXPECT_FALSE(PointerApp::CursorHeld()) << "the side choice needs the pointer";
    ASSERT_TRUE(p.ClickLabelled("蓝队"));
  }
  p.app.StepSeconds(2);
  ASSERT_TRUE(game->isOpen());
  EXPECT_TRUE(PointerApp::CursorHeld()) << "play holds the cursor";
  p.Tap(KeyCode::Escape);
  EXPECT_FALSE(PointerApp::CursorHeld());
  p.ClickAt({960, 400});  // the view, away from every widget
  EXPECT_TRUE(PointerApp::CursorHeld());

  if (road.choosesSide) {
    if (!DevTools::Enabled()) GTEST_SKIP() << "only the development build's \"对局调试\" kills end this mode yet";
    KillTheOtherSideUntilTheEnd(200);
  } else {
    ReportKillScore();
    p.app.StepSeconds(match_settings::kDeathmatchSeconds + 1);  // the clock ends it
  }
  ASSERT_TRUE(game->isEnding());
  p.app.StepSeconds(1);
  ASSERT_TRUE(Shown("Canvas/settlementPanel"));
  EXPECT_FALSE(PointerApp::CursorHeld()) << "the settlement needs the pointer";
  const int exp = game->settlementExp();
  EXPECT_GT(exp, 0);

  ASSERT_TRUE(p.ClickLabelled("返回大厅"));
  p.app.Step(3);
  ASSERT_EQ(SceneManager::GetActiveScene().name(), kMenuSceneName);
  EXPECT_FALSE(PointerApp::CursorHeld());
  ASSERT_NE(LevelSystem::Instance, nullptr);
  EXPECT_FLOAT_EQ(LevelSystem::Instance->currentExp, static_cast<float>(exp));
}

std::string RoadName(const ::testing::TestParamInfo<Road>& info) {
  static const char* const kNames[] = {"TeamDeathmatch", "Deathmatch", "CapturePoint"};
  return kNames[info.index];
}

INSTANTIATE_TEST_SUITE_P(Modes, RoadTest,
                         ::testing::Values(Road{"团队竞技", true}, Road{"个人竞技", false}, Road{"占领模式", true}),
                         RoadName);

// The event system sees no mouse while the cursor is held: the agreement stays unanswered.
TEST(RoadCursor, AClickWhileTheCursorIsHeldReachesNoWidget) {
  PointerApp p;
  SceneManager::LoadNow(*SceneManager::FindEntry(kMenuSceneName));
  p.app.Step(2);
  Cursor::SetLockState(CursorLockMode::Locked);
  ASSERT_TRUE(p.Click("PrivacyPanel/Box/AgreeButton"));
  EXPECT_FALSE(Prefs::HasKey("AgreeToTheAgreement"));
  Cursor::SetLockState(CursorLockMode::None);
  ASSERT_TRUE(p.Click("PrivacyPanel/Box/AgreeButton"));
  EXPECT_EQ(Prefs::GetInt("AgreeToTheAgreement"), 1);
}

}  // namespace
}  // namespace app
