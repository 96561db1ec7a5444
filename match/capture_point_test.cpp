/*
 * Checks the capture zone in two ways: by calling Step directly with chosen head counts, and by
 * opening a match in which Update counts the fighters itself. The Zone fixture supplies the match,
 * one point and a HUD for the capture tip. The remaining tests cover displays around it: icons,
 * the point list, wave labels, the ticket HUD and the deathmatch rank.
 */
#include "match/capture_point.h"

#include <gtest/gtest.h>

#include "economy/experience_manager.h"
#include "economy/log_capture.h"
#include "match/camp_select.h"
#include "match/match_test_fixture.h"
#include "ui/model_ui.h"
#include "ui/occupation_point_manager.h"
#include "ui/sound_bank.h"

using Team = IDamageable::Team;
using State = CapturePoint::State;

namespace {

struct Zone : MatchFixture {
  CapturePoint* point = nullptr;
  ModelUi* hud = nullptr;
  Zone() : MatchFixture(Game::GameMode::CapturePoint) {
    auto& go = app.scene().CreateObject("Zone");
    point = &go.AddComponent<CapturePoint>();
    point->capturePointName = "A点";
    // At 0.5 per second a capture from neutral takes 2 s; the timings in the tests below rest on
    // this.
    point->captureSpeed = 0.5f;
    engine::GameObject& hudObject = app.scene().CreateObject("ModelUi");
    // Kept inactive while the component is added, so ModelUi only becomes active with its tip text
    // in place.
    hudObject.SetActive(false);
    hud = &hudObject.AddComponent<ModelUi>();
    hud->capturePointTipText = app.scene().CreateObject("Tip").AddComponent<engine::Text>();
    hudObject.SetActive(true);
  }
};

}  // namespace

TEST(CapturePoint, ResetGivesANeutralIdlePoint) {
  Zone z;
  // These five values are moved off their defaults first, so a Reset that missed one would show.
  z.point->progress = 0.7f;
  z.point->owner = Team::Red;
  z.point->state = State::Contesting;
  z.point->playerInside = z.point->scoring = true;
  z.point->Reset();
  EXPECT_EQ(z.point->state, State::Neutral);
  EXPECT_EQ(z.point->progress, 0);
  EXPECT_EQ(z.point->owner, Team::None);
  EXPECT_FALSE(z.point->playerInside);
  EXPECT_FALSE(z.point->scoring);
  EXPECT_EQ(z.point->circleColor().r, z.point->baseColor.r);
}

TEST(CapturePoint, ProgressFollowsTheSidesInside) {
  // At 0.5 per second, one Blue fighter reaches 0.5 after 1 s and owns nothing yet. Two are no
  // faster than one, and after 3 s progress has been clamped at 1. Three Red fighters take 25
  // steps of 0.1 s and end at -1.
  struct Case {
    int blue, red;
    float seconds, progress;
    State state;
    Team owner;
  } cases[] = {
      {1, 0, 1, 0.5f, State::Neutral, Team::None},   {2, 0, 3, 1, State::Blue, Team::Blue},
      {0, 1, 1, -0.5f, State::Neutral, Team::None},  {0, 3, 2.5f, -1, State::Red, Team::Red},
      {1, 1, 2, 0, State::Contesting, Team::None},   {0, 0, 2, 0, State::Neutral, Team::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.blue << "/" << c.red);
    Zone z;
    LogCapture log;
    for (int i = 0; i < static_cast<int>(c.seconds * 10); ++i) z.point->Step(0.1f, c.blue, c.red);
    EXPECT_NEAR(z.point->progress, c.progress, 1e-4f);
    EXPECT_EQ(z.point->state, c.state);
    EXPECT_EQ(z.point->owner, c.owner);
    const bool captured = c.owner != Team::None;
    // The tip holds these words only after a capture, so partial progress must announce nothing.
    EXPECT_EQ(z.hud->capturePointTipText->text().find("占领了") != std::string::npos, captured);
    if (c.owner == Team::Blue) {
      EXPECT_EQ(z.hud->capturePointTipText->text(), "<color=#2c8de0>蓝队</color>占领了<color=#FFFFFF>A点</color>");
    }
  }
}

TEST(CapturePoint, LosingTheMiddleDropsTheOwnerAndBothSidesContest) {
  Zone z;
  for (int i = 0; i < 30; ++i) z.point->Step(0.1f, 1, 0);
  ASSERT_EQ(z.point->owner, Team::Blue);
  z.point->Step(0.1f, 1, 1);
  EXPECT_EQ(z.point->state, State::Contesting);
  EXPECT_EQ(z.point->progress, 1);
  // Twenty steps of -0.05 bring progress from 1 back to about 0, and the 21st takes it below
  // whatever the rounding. Blue is dropped there, but Red owns nothing before -1.
  for (int i = 0; i < 21; ++i) z.point->Step(0.1f, 0, 1);
  EXPECT_LT(z.point->progress, 0);
  EXPECT_EQ(z.point->owner, Team::None);
}

TEST(CapturePoint, FightersInsideMoveItAndThePlayerScores) {
  Zone z;
  auto& feed = z.app.scene().CreateObject("Feed").AddComponent<ExperienceManager>();
  int scored = 0;
  auto token = feed.onScore.Subscribe([&](int v) { scored += v; });
  z.game->Open(1, 1);  // the player alone on Blue, one Red soldier
  // About 1.4 m from the centre, inside the default radius of 5. The Red soldier has to stay
  // outside, or the point would be contested and progress would stand still.
  z.playerObject->transform().SetPosition({1, 0, 1});
  // Just over one scoreInterval of 1 s, so exactly one score of 10 is due.
  z.app.StepSeconds(1.05);
  EXPECT_TRUE(z.point->playerInside);
  EXPECT_GT(z.point->progress, 0.4f);
  EXPECT_EQ(scored, z.point->score);
  ASSERT_FALSE(feed.queuedLines.empty());
  EXPECT_EQ(feed.queuedLines.back(), "A点 +10");
  z.app.StepSeconds(2);
  EXPECT_EQ(z.point->owner, Team::Blue);
  // The capture is complete after about 2 s inside, and a ticket needs 2 s of holding, so at 5.15
  // s in total at least one has been added.
  z.app.StepSeconds(2.1);
  EXPECT_GE(z.game->tickets(Team::Blue), 1);  // a held point adds its tickets
}

TEST(CapturePoint, IconsPointListAndWaveLabels) {
  Zone z;
  auto& second = z.app.scene().CreateObject("Zone2").AddComponent<CapturePoint>();
  second.capturePointName = "B点";
  second.index = 1;
  z.point->index = 0;
  auto& icons = z.app.scene().CreateObject("Icons").AddComponent<CapturePointUIManager>();
  UiControl::MarkOpacity = 0.4f;
  icons.StartGame({*z.point, second});
  EXPECT_EQ(icons.iconCount(), 2);
  EXPECT_FLOAT_EQ(icons.iconAlpha(1), 0.4f);
  UiControl::MarkOpacity = 0.8f;
  icons.UpdateAlpha();
  EXPECT_FLOAT_EQ(icons.iconAlpha(0), 0.8f);
  icons.Clear();
  EXPECT_EQ(icons.iconCount(), 0);
  // MarkOpacity is static and would otherwise carry over into later tests.
  UiControl::MarkOpacity = 1;

  auto& list = z.app.scene().CreateObject("List").AddComponent<OccupationPointManager>();
  list.RefreshCapturePoints({second, *z.point});
  ASSERT_EQ(list.pointItems.size(), 2u);
  EXPECT_EQ(list.pointItems[0]->pointNameText->text(), "A点");  // ordered by index
  // The label is a whole percentage, so 0.025 reads "2%" while the bar keeps the exact 0.025. The
  // sign only picks the colour: -0.5 fills half the bar in red. At 0.004 the bar is still white.
  struct Case {
    float progress;
    const char* text;
    float fill;
    engine::Color colour;
  } cases[] = {{0.004f, "0%", 0.004f, {1, 1, 1, 1}},
               {-0.5f, "50%", 0.5f, {1, 0.48f, 0.48f, 0.7f}},
               {0.025f, "2%", 0.025f, {0.17f, 0.55f, 0.88f, 0.7f}}};
  for (const Case& c : cases) {
    z.point->progress = c.progress;
    list.pointItems[0]->Refresh();
    EXPECT_EQ(list.pointItems[0]->progressText->text(), c.text);
    EXPECT_FLOAT_EQ(list.pointItems[0]->progressImage->fillAmount(), c.fill);
    // Red and alpha are enough to tell the three expected colours apart.
    EXPECT_FLOAT_EQ(list.pointItems[0]->progressImage->color.r, c.colour.r);
    EXPECT_FLOAT_EQ(list.pointItems[0]->progressImage->color.a, c.colour.a);
  }

  auto& camp = z.app.scene().CreateObject("camp").AddComponent<campSelect>();
  camp.waveText = z.app.scene().CreateObject("wave").AddComponent<engine::Text>();
  camp.countText = z.app.scene().CreateObject("count").AddComponent<engine::Text>();
  camp.UpdateWaveText("第一波", 12);
  EXPECT_EQ(camp.waveText->text(), "第一波");
  EXPECT_EQ(camp.countText->text(), "剩余 12");
}

TEST(CapturePoint, SidesOfTheTicketHudFollowThePlayersTeam) {
  Zone z;
  auto text = [&](const char* n) { return engine::Ref<engine::Text>(z.app.scene().CreateObject(n).AddComponent<engine::Text>()); };
  z.hud->blueTicketNumText = text("blueNum");
  z.hud->redTicketNumText = text("redNum");
  z.hud->blueTitleText = text("blueTitle");
  z.hud->redTitleText = text("redTitle");
  // The player's own side is shown in the fields named red. For a Blue player the red title reads
  // "蓝", and Blue's static ticket pointer moves to redTicketNumText, so Blue's count appears under
  // Blue's title.
  z.hud->SetCapturePointUi(true, static_cast<int>(Team::Blue));
  EXPECT_EQ(z.hud->redTitleText->text(), "蓝");
  EXPECT_EQ(ModelUi::BlueTicketNumTextStatic, z.hud->redTicketNumText.get());
  z.hud->SetCapturePointUi(true, static_cast<int>(Team::Red));
  EXPECT_EQ(z.hud->redTitleText->text(), "红");
  EXPECT_EQ(ModelUi::BlueTicketNumTextStatic, z.hud->blueTicketNumText.get());
}

// The rank is the index plus one, so "p3" is fourth. The board holds "p0" to "p9"; an id that
// isn't on it gets 11, one past the last place.
TEST(ModelUiDeathmatch, RankIsLookedUpInTheTopTenOnly) {
  std::vector<GamePlayerData> board(10);
  for (int i = 0; i < 10; ++i) board[i].playerId = "p" + std::to_string(i);
  GamePlayerData me;
  me.playerId = "p3";
  EXPECT_EQ(ModelUi::GetPlayerRank(me, board), 4);
  me.playerId = "p11";
  EXPECT_EQ(ModelUi::GetPlayerRank(me, board), 11);
}
