/*
 * Runs a soldier through activation, pausing, death, rebirth and being hit on the headless app.
 * Each test builds a Soldier, which puts a red respawn point and a Game into the scene before the
 * soldier itself, then acts through the AI and its damageable and steps the clock to let delays
 * pass. Game::Stop and Game::bluePoints are static and outlive a test's scene, so the tests that
 * change them reset them before they end.
 */
#include "ai/soldier/ai.h"

#include <gtest/gtest.h>

#include "engine/render/components.h"
#include "engine/render/render.h"
#include "engine/testing/headless_app.h"
#include "match/game.h"

namespace {

struct Soldier {
  engine::HeadlessApp app;
  Game* game = nullptr;
  AI* ai = nullptr;
  IDamageable* d = nullptr;

  // The order matters: the Game must exist before the soldier is activated so that it can join
  // allAIs, and the team is set while the object is still inactive so that activation already sees
  // it.
  explicit Soldier(IDamageable::Team team) {
    auto& point = app.scene().CreateObject("RedPoint");
    point.SetTag(Game::kRedPointTag);
    point.transform().SetPosition({7, 0, 3});
    game = &app.scene().CreateObject("Game").AddComponent<Game>();
    engine::GameObject& go = CreateSoldier(app.scene(), nullptr);
    ai = go.GetComponent<AI>();
    d = ai->damageable();
    d->team = team;
    go.SetActive(true);
  }
  // Takes the first vertex colour as the colour of the whole body, so the spine mesh must have at
  // least one coloured vertex.
  engine::Color BodyColour() const {
    const auto* f = ai->transform().Find("Body/Spine_01")->gameObject().GetComponent<engine::MeshFilter>();
    return f->sharedMesh->colors().front();
  }
};

}  // namespace

TEST(SoldierAI, BuiltInactiveJoinsTheTickListInItsTeamColour) {
  for (IDamageable::Team team : {IDamageable::Team::Red, IDamageable::Team::Blue, IDamageable::Team::Neutral}) {
    Soldier s(team);
    EXPECT_EQ(s.game->allAIs.size(), 1u);
    EXPECT_EQ(s.d->owner, s.ai);
    EXPECT_EQ(s.BodyColour(), s.ai->teamColor());
  }
  Soldier s(IDamageable::Team::Red);
  // The loop would also pass if the teams shared one colour, so two teams are compared here.
  EXPECT_NE(s.ai->teamColor(), Soldier(IDamageable::Team::Blue).ai->teamColor());
}

TEST(SoldierAI, PauseAndResumeAreIgnoredInTheSameState) {
  Soldier s(IDamageable::Team::Red);
  s.ai->PauseAI();
  s.ai->PauseAI();
  EXPECT_TRUE(s.ai->paused());
  // The second pause must not count, and one resume must be enough to undo both.
  EXPECT_EQ(s.ai->pauseCalls(), 1);
  s.ai->ResumeAI();
  EXPECT_FALSE(s.ai->paused());
}

TEST(SoldierAI, DeathHidesTheBodyAndRebirthUsesTheRespawnPoint) {
  Soldier s(IDamageable::Team::Red);
  s.d->maxHealth = 80;  // rebirth restores the base health, not this
  AI* told = nullptr;
  engine::EventToken token = s.ai->OnAiDeath.Subscribe([&told](AI* dying) { told = dying; });
  s.d->Die();
  EXPECT_EQ(told, s.ai);
  EXPECT_TRUE(s.ai->dead());
  EXPECT_FALSE(s.ai->body->activeSelf());
  EXPECT_FALSE(s.ai->mapArrow->activeSelf()) << "the markers hide with the body";
  EXPECT_TRUE(s.game->allAIs.empty());
  s.d->Die();  // dead already: nothing twice
  // The two steps bracket the respawn delay: still dead after 2.9 s, alive after 3.1 s.
  s.app.StepSeconds(2.9);
  EXPECT_TRUE(s.ai->dead());
  s.app.StepSeconds(0.2);
  EXPECT_FALSE(s.ai->dead());
  EXPECT_TRUE(s.ai->body->activeSelf());
  EXPECT_TRUE(s.ai->mapArrow->activeSelf());
  EXPECT_EQ(s.d->health, 100);
  EXPECT_EQ(s.ai->transform().position().x, 7);
  EXPECT_EQ(s.game->allAIs.size(), 1u);
}

TEST(SoldierAI, WithoutARespawnPointTheDeadStayHiddenAndTryAgain) {
  Soldier s(IDamageable::Team::Blue);  // the scene has only a red point
  Game::bluePoints.clear();
  s.d->Die();
  s.app.StepSeconds(3.1);
  EXPECT_TRUE(s.ai->dead());
  EXPECT_FALSE(s.ai->body->activeSelf());
  EXPECT_TRUE(s.game->allAIs.empty());
  auto& point = s.app.scene().CreateObject("BluePoint");
  point.transform().SetPosition({-4, 0, 2});
  Game::bluePoints = {point};
  // The first try, within 3.1 s, found no point; stepping on to 6.1 s covers another one.
  s.app.StepSeconds(3);
  EXPECT_FALSE(s.ai->dead()) << "the next try finds the point";
  EXPECT_EQ(s.ai->transform().position().x, -4);
  EXPECT_EQ(s.game->allAIs.size(), 1u);
  Game::bluePoints.clear();
}

TEST(SoldierAI, RebirthIsANewLife) {
  struct Case {
    const char* name;
    bool stopped;
  } cases[] = {{"running game", false}, {"paused game: reborn paused", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Soldier s(IDamageable::Team::Red);
    s.app.Step(2);
    s.ai->humanBehavior->PanicLevel = 0.9f;
    s.ai->_hasGrenade = false;
    s.ai->SetUsingCover(true);
    s.d->Die();
    // Set between death and rebirth, so the rebirth itself has to read the flag.
    Game::Stop = c.stopped;
    s.app.StepSeconds(3.1);
    EXPECT_FALSE(s.ai->dead());
    EXPECT_EQ(s.ai->humanBehavior->PanicLevel, 0);
    EXPECT_FALSE(s.ai->UsingCover());
    EXPECT_TRUE(s.ai->_hasGrenade) << "one grenade per life";
    EXPECT_EQ(s.ai->paused(), c.stopped);
    Game::Stop = false;
  }
}

TEST(SoldierAI, AHitFlinchesTheUpperBodyAtHalfWeight) {
  Soldier s(IDamageable::Team::Red);
  s.app.Step(2);
  s.ai->Hit(nullptr, 50, nullptr, 50, false);
  EXPECT_FLOAT_EQ(s.ai->animator->GetLayerWeight(2), 0.5f);
  s.app.Step(3);
  const engine::Animator& a = *s.ai->animator;
  // After three frames the layer may still be blending into the state, so current and next both
  // count.
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(2).IsName("Hit") || a.GetNextAnimatorStateInfo(2).IsName("Hit"));
}
