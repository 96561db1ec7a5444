/*
 * Drives ZombieManagement's support call from start to end with fake soldiers in place of real
 * ones. The fixture wires the director's hooks to itself: makeTeammate builds a FakeMate and
 * records it in mates, endTeammate calls its Over, and playSupportEnd is counted. The tests then
 * let time run and compare the director's two lists, the panel and the counters in the fakes.
 * Game::Stop and the time scale are global, so the tests that change them set them back.
 */
#include <gtest/gtest.h>

#include "ai/zombies/zombie_management.h"
#include "ai/zombies/zombie_test_fixture.h"
#include "engine/core/time.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "match/game.h"
#include "weapons/damage/idamageable.h"

namespace {

using engine::Vector3;
using zombie_test::Arena;

// A soldier stand-in: counts what the director does to it; its end raises its death.
struct FakeMate : MatchAI {
  IDamageable* receiver = nullptr;
  std::function<void(MatchAI*)> onDeath;
  int ticks = 0, pauses = 0, resumes = 0, overs = 0;
  void TickAI() override { ++ticks; }
  void PauseAI() override { ++pauses; }
  void ResumeAI() override { ++resumes; }
  IDamageable* damageable() const override { return receiver; }
  // Raises the death event as part of the end, so EndSupport's own AiOver call comes second for
  // the same soldier.
  void Over() {
    ++overs;
    if (onDeath) onDeath(this);
  }
};

struct SupportTest : Arena {
  ZombieManagement* director = nullptr;
  std::vector<FakeMate*> mates;
  engine::GameObject* panel = nullptr;
  engine::Text* text = nullptr;
  engine::Image* fill = nullptr;
  int endPlays = 0;

  SupportTest() {
    Bake();
    Player({0, 0, 0});
    auto& go = app.scene().CreateObject("ZombieManagement");
    // The director stays inactive until its references and hooks are set, so it is first switched
    // on fully wired.
    go.SetActive(false);
    auto& d = go.AddComponent<ZombieManagement>();
    auto& sp = app.scene().CreateObject("TeammateSpawn");
    sp.transform().SetPosition({3, 0, 2});
    d.teammateSpawnPoint = sp;
    panel = &app.scene().CreateObject("SupportCountDownUI");
    panel->SetActive(false);
    text = &app.scene().CreateObject("SupportText").AddComponent<engine::Text>();
    fill = &app.scene().CreateObject("SupportFill").AddComponent<engine::Image>();
    d.supportCountDownUI = *panel;
    d.supportCountDownText = *text;
    d.supportCountDownFill = *fill;
    d.playSupportEnd = [this] { ++endPlays; };
    d.makeTeammate = [this](const Vector3& at, const engine::Quaternion&, std::function<void(MatchAI*)> onDeath) {
      return &Mate(at, std::move(onDeath));
    };
    d.endTeammate = [](MatchAI& ai) { static_cast<FakeMate&>(ai).Over(); };
    // The player goes in first, so the tests can look for it at the front of enemyList after
    // soldiers have come and gone.
    d.enemyList->push_back(*player);
    go.SetActive(true);
    director = &d;
  }
  FakeMate& Mate(const Vector3& at, std::function<void(MatchAI*)> onDeath = {}) {
    auto& go = app.scene().CreateObject("Teammate");
    go.transform().SetPosition(at);
    auto& r = go.AddComponent<IDamageable>();
    // Team and index start at values the director must overwrite; a receiver already Blue with
    // index 0 would prove nothing.
    r.team = IDamageable::Team::Red;
    r.teamIndex = 3;
    auto& m = go.AddComponent<FakeMate>();
    m.receiver = &r;
    m.onDeath = std::move(onDeath);
    mates.push_back(&m);
    return m;
  }
};

TEST_F(SupportTest, ACallBringsFiveBlueTeammatesIntoBothLists) {
  director->StartSupport();
  ASSERT_EQ(mates.size(), 5u);
  EXPECT_TRUE(director->isSupporting);
  // Five, although enemyList holds six entries with the player.
  EXPECT_EQ(director->GetTeammateCount(), 5);
  EXPECT_EQ(director->enemyList->front().get(), player);
  EXPECT_EQ(director->aiList.size(), 5u);
  for (FakeMate* m : mates) {
    EXPECT_EQ(m->receiver->team, IDamageable::Team::Blue);
    EXPECT_EQ(m->receiver->teamIndex, 0);
    EXPECT_EQ(m->receiver->health, 1800);
    EXPECT_EQ(m->receiver->maxHealth, 1800);
    EXPECT_EQ(m->difficulty, 1);
    EXPECT_EQ(m->enemyList, director->zombieList);  // the very list, not a copy
    EXPECT_EQ(m->transform().position(), Vector3(3, 0, 2));
  }
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(text->text(), "60s");
  EXPECT_FLOAT_EQ(fill->fillAmount(), 1);
  director->StartSupport();  // refused while the call runs
  EXPECT_EQ(mates.size(), 5u);
}

// Text and fill over the call, a pause standing it still, and the end: "end" played, every
// teammate ended and gone from both lists, the panel kept 2 s of real time.
TEST_F(SupportTest, TheCountdownShowsSecondsLeftAndEndsTheCall) {
  director->supportDuration = 60;
  director->StartSupport();
  struct Case {
    double run;
    bool paused;
    const char* text;
    float fill;
  };
  // The whole seconds left, floored: "59s" from the first frame on.
  const Case cases[] = {{0.5, false, "59s", 59.5f / 60}, {0.6, false, "58s", 58.9f / 60},
                        {10, true, "58s", 58.9f / 60},   {29, false, "29s", 29.9f / 60}};
  // The rows build on each other: 60 less 0.5 leaves 59.5, less 0.6 leaves 58.9, the paused 10 s
  // take nothing, and 29 more leave 29.9.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.run);
    Game::Stop = c.paused;
    Run(c.run);
    EXPECT_EQ(text->text(), c.text);
    EXPECT_NEAR(fill->fillAmount(), c.fill, 0.02f);
    EXPECT_EQ(director->GetTeammateCount(), 5);
  }
  Game::Stop = false;
  // Runs out the remaining 29.9 s, with about 0.1 s to spare.
  Run(30);
  EXPECT_EQ(endPlays, 1);
  // Exactly one end each, even though AiOver is reached both through the death event and from
  // EndSupport.
  for (FakeMate* m : mates) EXPECT_EQ(m->overs, 1);
  EXPECT_TRUE(director->aiList.empty());
  EXPECT_EQ(director->GetTeammateCount(), 0);
  EXPECT_TRUE(director->isSupporting);
  EXPECT_TRUE(panel->activeSelf());
  engine::Time::SetTimeScale(0);  // the hiding waits real time
  // With the 0.1 s from before, about 1.6 s of the 2 s have passed here; the 0.6 s further down
  // take it past the limit.
  Run(1.5);
  EXPECT_TRUE(director->isSupporting);
  Run(0.6);
  engine::Time::SetTimeScale(1);
  EXPECT_FALSE(director->isSupporting);
  EXPECT_FALSE(panel->activeSelf());
  director->StartSupport();
  // The fixture keeps the first five in mates, so ten means that the second call was accepted and
  // made five more.
  EXPECT_EQ(mates.size(), 10u);
}

TEST_F(SupportTest, ADeadTeammateLeavesBothLists) {
  director->StartSupport();
  IDamageable* second = mates[1]->receiver;
  // Ends the soldier from outside the director, so only the death event can have removed it from
  // the lists.
  mates[1]->Over();
  EXPECT_EQ(director->GetTeammateCount(), 4);
  EXPECT_EQ(director->aiList.size(), 4u);
  for (auto& r : *director->enemyList) EXPECT_NE(r.get(), second);
  EXPECT_EQ(director->enemyList->front().get(), player);
}

// Seven teammates, the fourth inactive: a pass ticks five and stops, the next (0.1 s later)
// finishes the list, the one after starts from the front.
TEST_F(SupportTest, TeammatesAreTickedInBatchesOfFive) {
  // Put straight into aiList without a support call, so no countdown runs and the list can be
  // longer than a call would make it.
  for (int i = 0; i < 7; ++i) director->aiList.push_back(engine::Ref<MatchAI>(&Mate({0, 0, 0})));
  mates[3]->gameObject().SetActive(false);
  struct Case {
    std::vector<int> ticks;
  };
  // The first pass ticks indexes 0, 1, 2, 4 and 5, skipping 3 without counting it. The second has
  // only index 6 left and wraps, and the third begins again at 0.
  const Case cases[] = {{{1, 1, 1, 0, 1, 1, 0}}, {{1, 1, 1, 0, 1, 1, 1}}, {{2, 2, 2, 0, 2, 2, 1}}};
  Run(0.11);
  for (size_t pass = 0; pass < std::size(cases); ++pass) {
    SCOPED_TRACE(pass);
    if (pass > 0) {
      Run(0.05);  // too early for another pass
      std::vector<int> early;
      for (FakeMate* m : mates) early.push_back(m->ticks);
      EXPECT_NE(early, cases[pass].ticks);
      // Together with the 0.05 s above this makes 0.11 s, just over one interval, so exactly one
      // more pass fits.
      Run(0.06);
    }
    std::vector<int> got;
    for (FakeMate* m : mates) got.push_back(m->ticks);
    EXPECT_EQ(got, cases[pass].ticks);
  }
}

TEST_F(SupportTest, PauseAndResumeReachEveryTeammateOnceAndStopTheTicking) {
  director->StartSupport();
  Run(0.2);
  Game::Stop = true;
  // Gives the pause time to reach the soldiers before their ticks are noted as the baseline.
  Run(0.1);
  std::vector<int> before;
  for (FakeMate* m : mates) before.push_back(m->ticks);
  Run(1);
  std::vector<int> during;
  for (FakeMate* m : mates) during.push_back(m->ticks);
  EXPECT_EQ(during, before);
  Game::Stop = false;
  Run(0.2);
  for (size_t i = 0; i < mates.size(); ++i) {
    SCOPED_TRACE(i);
    // One call over more than a second of paused frames: the pause is passed on when it begins,
    // not on every frame.
    EXPECT_EQ(mates[i]->pauses, 1);
    EXPECT_EQ(mates[i]->resumes, 1);
    EXPECT_GT(mates[i]->ticks, before[i]);
  }
}

TEST_F(SupportTest, DestroyingTheDirectorStopsTheCountdownAndTheHiding) {
  director->supportDuration = 1;
  director->StartSupport();
  engine::Destroy(director->gameObject());
  // Long enough for the 1 s countdown, had it survived the director. The fakes are objects of
  // their own and can still be read afterwards.
  Run(3);
  EXPECT_EQ(endPlays, 0);
  for (FakeMate* m : mates) EXPECT_EQ(m->overs, 0);
}

}  // namespace
