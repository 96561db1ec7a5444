/*
 * Runs whole matches in a headless engine and checks the driver's rules from outside. Nearly every
 * test builds a MatchFixture for one mode, sets flags, sizes or lists on its game, then calls Open
 * or a single driver method, steps the app by frames or seconds, and reads back lists, clocks,
 * records, panels and stored preferences. Setup that Open consumes, such as the player's side, the
 * knife flag or the respawn count, has to come before that call. Tables of cases build a new
 * fixture per row, because opening and settling each happen once per match.
 */
#include "match/game.h"

#include <gtest/gtest.h>

#include <cmath>

#include "economy/achievement_manager.h"
#include "economy/coin_manager.h"
#include "economy/fp_weapon_data.h"
#include "economy/log_capture.h"
#include "economy/map_victory_condition.h"
#include "engine/core/time.h"
#include "engine/platform/prefs.h"
#include "match/camp_select.h"
#include "match/capture_point.h"
#include "match/match_test_fixture.h"
#include "match/settlement.h"
#include "ui/hit_feedback.h"
#include "ui/kill_feed_manager.h"
#include "ui/model_ui.h"
#include "ui/occupation_point_manager.h"

using Team = IDamageable::Team;
using Mode = Game::GameMode;

namespace {

// Creates a bare receiver in the app's scene with just its side set. It joins neither team list by
// itself, so a test that needs it listed must push it there. The scene owns the object, so the
// returned reference is good only while the app and that object live.
IDamageable& Receiver(engine::HeadlessApp& app, Team team, const char* name = "R") {
  auto& d = app.scene().CreateObject(name).AddComponent<IDamageable>();
  d.team = team;
  return d;
}

// Counts the list entries whose object still exists. The player pointer matters only when
// includePlayer is false, which is why callers counting everyone may pass null.
int CountTeam(const DamageableList& list, bool includePlayer, const IDamageable* player) {
  int n = 0;
  for (const auto& e : list)
    if (e.get() && (includePlayer || e.get() != player)) ++n;
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Teams

TEST(GameTeams, IsEnemyUsesTheTargetsRootAndNeutralAttacksEveryone) {
  engine::HeadlessApp app;
  IDamageable& red = Receiver(app, Team::Red);
  IDamageable& blue = Receiver(app, Team::Blue);
  IDamageable& blue2 = Receiver(app, Team::Blue);
  IDamageable& neutral = Receiver(app, Team::Neutral);
  // This part is Red itself but hangs on a Blue root. Judged by its own side, a Red attacker would
  // be its friend; the expected result is enemy, so the root's side decides.
  IDamageable& redPartOfBlue = Receiver(app, Team::Red);
  redPartOfBlue.root = blue2;
  IDamageable& bluePartOfBlue = Receiver(app, Team::Blue);
  bluePartOfBlue.root = blue2;
  // Neutral against neutral counts as hostile, which is what lets deathmatch, where everyone is
  // neutral, work with the same rule.
  struct Case {
    IDamageable* attacker;
    IDamageable* target;
    bool enemy;
  } cases[] = {
      {&red, &blue, true},           {&blue, &blue2, false},          {&neutral, &blue, true},
      {&neutral, &neutral, true},    {&red, &redPartOfBlue, true},    {&blue, &bluePartOfBlue, false},
  };
  for (const Case& c : cases) EXPECT_EQ(Game::IsEnemy(*c.attacker, *c.target), c.enemy);
}

// Outside deathmatch the enemy list is shared, so whoever holds the pointer sees later arrivals
// without asking again. In deathmatch each caller gets its own copy, because the one common list
// also contains the caller.
TEST(GameTeams, EnemyListsAreTheListObjectsOutsideDeathmatchAndCopiesInIt) {
  MatchFixture f(Mode::Td);
  IDamageable& blue = Receiver(f.app, Team::Blue);
  // The side is passed as a number here: 1 asks for Blue and gets the red list, 0 asks for Red and
  // gets the blue one.
  DamageableListPtr forBlue = f.game->GetEnemyList(1, &blue);
  EXPECT_EQ(forBlue, f.game->redList);
  IDamageable& red = Receiver(f.app, Team::Red);
  f.game->redList->push_back(red);
  EXPECT_EQ(forBlue->size(), 1u);  // the same object: additions show through
  EXPECT_EQ(f.game->GetEnemyList(0, &red), f.game->blueList);

  f.game->gameMode = Mode::Dm;
  IDamageable& other = Receiver(f.app, Team::Neutral);
  f.game->redList->push_back(other);
  // The red list now holds `red` and `other`. The copy for `red` leaves out the asker, so one
  // entry remains, and it is `other`.
  DamageableListPtr copy = f.game->GetEnemyList(2, &red);
  EXPECT_NE(copy, f.game->redList);
  ASSERT_EQ(copy->size(), 1u);
  EXPECT_EQ((*copy)[0].get(), &other);
}

// In the extraction mode each soldier has an enemy list of its own, filled as receivers are
// announced. The pointer stays null until the first foe arrives, so readers must test it before
// use.
TEST(GameTeams, ExtractionEnemyListsGainLivingFoesOnceAndLoseTheDead) {
  MatchFixture f(Mode::DMZ);
  std::vector<AI*> soldiers;
  for (Team team : {Team::Red, Team::Red, Team::Blue}) {
    engine::GameObject& go = CreateSoldier(f.app.scene(), nullptr);
    AI* ai = go.GetComponent<AI>();
    // The side is set before the object is activated and added, so code that runs on activation or
    // on adding already sees the right one.
    ai->damageable()->team = team;
    go.SetActive(true);
    f.game->AddDmzAI(*ai);
    soldiers.push_back(ai);
  }
  IDamageable& escort = Receiver(f.app, Team::Blue, "Escort");
  f.game->UpdateAllAIEnemyLists(escort, Team::Blue);
  f.game->UpdateAllAIEnemyLists(escort, Team::Blue);  // never twice
  IDamageable& fallen = Receiver(f.app, Team::Blue, "Fallen");
  fallen.health = 0;
  f.game->UpdateAllAIEnemyLists(fallen, Team::Blue);  // not living: nobody gains it
  ASSERT_TRUE(soldiers[0]->enemyList);
  EXPECT_EQ(soldiers[0]->enemyList->size(), 1u);
  EXPECT_EQ(soldiers[1]->enemyList->size(), 1u);
  EXPECT_FALSE(soldiers[2]->enemyList);  // same team
  IDamageable* red = soldiers[0]->damageable();
  // Announcing a red soldier reaches the blue one, whose list is created now. The red soldiers'
  // lists stay at one entry, the escort: neither the soldier itself nor its team mate is added.
  f.game->UpdateAllAIEnemyLists(*red, Team::Red);
  ASSERT_TRUE(soldiers[2]->enemyList);
  EXPECT_EQ(soldiers[2]->enemyList->size(), 1u);
  EXPECT_EQ(soldiers[0]->enemyList->size(), 1u);  // not itself
  // Null is accepted and ignored. Cleanup then removes what was registered and nothing else: the
  // escort goes from both red soldiers' lists, while the blue soldier keeps its red foe, who was
  // never registered.
  f.game->RegisterDeadAiForCleanup(nullptr);
  f.game->RegisterDeadAiForCleanup(&escort);
  f.game->CleanupDeadAiReferences();
  EXPECT_TRUE(soldiers[0]->enemyList->empty());
  EXPECT_TRUE(soldiers[1]->enemyList->empty());
  EXPECT_EQ(soldiers[2]->enemyList->size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Batched ticking

TEST(GameTicking, BatchesTickHalfTheBudgetFromAWrappingIndex) {
  // The turns in one pass are half of aiPerFrame in whole numbers, capped by the list's size: 40
  // gives 20, 3 gives 1, and 1 gives 0, so nobody ticks at that setting. With 7 soldiers the cap
  // keeps anyone from ticking twice in a pass.
  struct Case {
    int aiPerFrame, soldiers, inactive, perFrame;
  } cases[] = {{40, 45, 0, 20}, {40, 45, 5, 20}, {40, 7, 0, 7}, {3, 10, 0, 1}, {1, 10, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.aiPerFrame << " / " << c.soldiers << " / " << c.inactive);
    MatchFixture f;
    f.game->aiPerFrame = c.aiPerFrame;
    std::vector<CountingAI*> ais;
    for (int i = 0; i < c.soldiers; ++i) ais.push_back(&f.AddCountingAI(i < c.soldiers - c.inactive));
    f.game->UpdateAIsInBatches();
    int ticked = 0;
    for (auto* ai : ais) ticked += ai->ticks;
    EXPECT_EQ(ticked, c.perFrame);
    f.game->UpdateAIsInBatches();
    f.game->UpdateAIsInBatches();
    // Three passes of 20 make 60 turns over 45 soldiers. The index wraps after the 45th turn, so
    // the remaining 15 go to soldiers 0 to 14, who end with 2 ticks against 1 for the others.
    if (c.aiPerFrame == 40 && c.soldiers == 45 && c.inactive == 0) {
      for (int i = 0; i < 45; ++i) EXPECT_EQ(ais[i]->ticks, i < 15 ? 2 : 1) << i;
    }
    // Inactive soldiers stay in the list and use up a turn without being ticked, so the index
    // moves past them like any other entry.
    if (c.inactive > 0) {
      for (int i = c.soldiers - c.inactive; i < c.soldiers; ++i) EXPECT_EQ(ais[i]->ticks, 0);
      int total = 0;
      for (auto* ai : ais) total += ai->ticks;
      EXPECT_EQ(total, 55);  // 60 turns, 5 of them the inactive ones'
    }
    if (c.soldiers == 7) {
      for (auto* ai : ais) EXPECT_EQ(ai->ticks, 3);
    }
  }
}

// A tick may change the very list being walked. Erasing an entry slides the later ones down by
// one, so the batch index has to be corrected or it would point past the next soldier.
TEST(GameTicking, ASoldierLeavingDuringATickSkipsNobody) {
  for (int leaver : {0, 1}) {  // 0: leaves in its own tick; 1: the first soldier removes the second
    SCOPED_TRACE(leaver);
    MatchFixture f;
    f.game->aiPerFrame = 8;  // 4 a frame
    std::vector<CountingAI*> ais;
    for (int i = 0; i < 6; ++i) ais.push_back(&f.AddCountingAI());
    // The second soldier is the one removed in both rounds. With leaver 0 the first soldier's tick
    // removes it before its own turn; with leaver 1 it removes itself during its turn.
    CountingAI* gone = ais[1];
    // The hook runs on each tick of its soldier. In the round where the first soldier removes the
    // second, 8 turns over 5 soldiers bring the first one round again, so RemoveAI is also called
    // for a soldier already gone, and the size must still be 5.
    ais[leaver]->onTick = [&, gone] { f.game->RemoveAI(*gone); };
    f.game->UpdateAIsInBatches();
    f.game->UpdateAIsInBatches();
    // 8 turns over the 5 (or, for the self-remover, 6 then 5) left: everyone else got a turn.
    for (int i = 0; i < 6; ++i) {
      if (ais[i] != gone) {
        EXPECT_GE(ais[i]->ticks, 1) << i;
      }
    }
    EXPECT_EQ(f.game->allAIs.size(), 5u);
  }
}

// Destroyed soldiers are dropped from the list by the ticking itself, without a RemoveAI call. The
// extraction list is walked in the same pass but with a separate index, so the two never take
// turns from each other.
TEST(GameTicking, DestroyedSoldiersUseTheirTurnAndTheExtractionListHasItsOwnIndex) {
  MatchFixture f;
  f.game->aiPerFrame = 4;  // 2 a frame
  CountingAI& a = f.AddCountingAI();
  CountingAI& b = f.AddCountingAI();
  CountingAI& c = f.AddCountingAI();
  engine::GameObject& dz = f.app.scene().CreateObject("Dmz");
  auto& d = dz.AddComponent<CountingAI>();
  f.game->AddDmzAI(d);
  // Two of the three ordinary soldiers get a turn, and the extraction soldier gets one because its
  // list has a single entry.
  f.game->UpdateAIsInBatches();
  EXPECT_EQ(a.ticks + b.ticks + c.ticks, 2);
  EXPECT_EQ(d.ticks, 1);
  engine::Destroy(c.gameObject());
  f.app.Step();  // the frame ticks too: a and b
  f.game->UpdateAIsInBatches();
  EXPECT_EQ(f.game->allAIs.size(), 2u);
  // The extraction soldier ticked once in each of three passes: the first call, the stepped frame,
  // and the second call.
  EXPECT_EQ(d.ticks, 3);
}

// ---------------------------------------------------------------------------------------------
// Soldier weapons

namespace {
// Makes a template whose weapon carries two different placements, so a test can tell from the
// resulting transform which one was applied. The lambda keeps only the pointer to the name, so the
// string must outlive the template; literals do.
engine::Prefab WeaponTemplate(const char* name) {
  return [name](engine::Scene& scene, engine::Transform* parent) -> engine::GameObject& {
    engine::GameObject& go = scene.CreateObject(name, parent);
    auto& w = go.AddComponent<AiWeapon>();
    w.position = {0.1f, 0.2f, 0.3f};
    w.positionNew = {1, 2, 3};
    w.scaleNew = 0.5f;
    w.rotationNew = {0, 90, 0};
    return go;
  };
}
}  // namespace

// The extraction call is used for all the modes in the table, which shows that it falls back to
// the mode's own list when no spawn point list is given. The templates' names identify the list
// chosen.
TEST(GameSoldierWeapons, TheModeChoosesTheListAndTheRigThePlacement) {
  struct Case {
    Mode mode;
    bool knife, spawnList;
    const char* expected;
  } cases[] = {
      {Mode::Td, false, false, "usual"},      {Mode::Td, true, false, "knife"},
      {Mode::Roguelike, false, false, "new"}, {Mode::Biohazard, false, false, "nano"},
      {Mode::DMZ, false, false, "dmz"},       {Mode::DMZ, false, true, "spawn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    MatchFixture f(c.mode);
    f.game->knife = c.knife;
    f.game->aiWeapons = {WeaponTemplate("usual")};
    f.game->aKnifeWeapons = {WeaponTemplate("knife")};
    f.game->aiWeaponsNew = {WeaponTemplate("new")};
    f.game->nanoAiWeapons = {WeaponTemplate("nano")};
    f.game->dmzAiWeapons = {WeaponTemplate("dmz")};
    const std::vector<engine::Prefab> spawn = {WeaponTemplate("spawn")};
    engine::GameObject& hand = f.app.scene().CreateObject("Hand");
    // The hand stands away from the origin, so a weapon placed in world space would not end up
    // with a local height of 0.2.
    hand.transform().SetPosition({5, 1, 0});
    CountingAI& ai = f.AddCountingAI();
    MatchAiWeapon* w = f.game->GetDmzAiWeapons(&hand, ai, c.spawnList ? &spawn : nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->gameObject().name(), c.expected);
    EXPECT_EQ(w->transform().parent(), &hand.transform());
    EXPECT_NEAR(w->transform().localPosition().y, 0.2f, 1e-5f);
  }
  MatchFixture f;
  CountingAI& ai = f.AddCountingAI();
  // A soldier with the new rig takes the second placement: local z 3 instead of 0.3, half scale,
  // and a turn of 90 degrees about y.
  ai.isNewRole = true;
  engine::GameObject& hand = f.app.scene().CreateObject("Hand");
  EXPECT_EQ(f.game->GetAiWeapons(&hand, ai), nullptr);  // no template
  f.game->aiWeapons = {WeaponTemplate("usual")};
  EXPECT_EQ(f.game->GetAiWeapons(nullptr, ai), nullptr);  // no hand
  MatchAiWeapon* w = f.game->GetAiWeapons(&hand, ai);
  ASSERT_NE(w, nullptr);
  EXPECT_NEAR(w->transform().localPosition().z, 3, 1e-5f);
  EXPECT_NEAR(w->transform().localScale().x, 0.5f, 1e-5f);
  EXPECT_NEAR(w->transform().localEulerAngles().y, 90, 1e-3f);
}

// ---------------------------------------------------------------------------------------------
// Open

TEST(GameOpen, DefaultSizesAreFiveASideCountingThePlayer) {
  // Sizes of 0 and 0 mean the default of five a side. The player fills one place on its own side,
  // so 4 soldiers join it, 5 stand against it, and 9 are created in total, whichever side the
  // player takes.
  for (Team side : {Team::Blue, Team::Red}) {
    MatchFixture f;
    f.Config().difficulty = 2;
    f.game->playerTeam = side;
    f.game->Open(0, 0);
    EXPECT_EQ(CountTeam(*f.game->blueList, true, f.playerReceiver), 5);
    EXPECT_EQ(CountTeam(*f.game->redList, true, f.playerReceiver), 5);
    EXPECT_EQ(CountTeam(*f.game->TeamList(side), false, f.playerReceiver), 4);
    EXPECT_EQ(f.game->allAIs.size(), 9u);
    for (AI* ai : f.Soldiers()) {
      IDamageable* d = ai->damageable();
      const std::string expected = std::string(d->team == Team::Blue ? "Blue" : "Red") + std::to_string(d->teamIndex);
      EXPECT_EQ(ai->gameObject().name(), expected);
      EXPECT_EQ(d->health, 100);
      EXPECT_EQ(d->maxHealth, 100);
      EXPECT_EQ(ai->difficulty, 2);
      // The soldiers hold the driver's own list object rather than a copy, so equality of the
      // pointers is what is checked.
      EXPECT_EQ(ai->enemyList, d->team == Team::Blue ? f.game->redList : f.game->blueList);
      EXPECT_FALSE(ai->knifeMode());
    }
    EXPECT_EQ(f.playerReceiver->team, side);
    EXPECT_TRUE(f.playerObject->activeSelf());
  }
}

// Sizes left in the configuration from an earlier set-up must not bring team soldiers into a wave
// mode. With 5 and 8 configured, the player is still alone and counts as the one initial fighter.
TEST(GameOpen, TheWaveModesPlaceThePlayerAloneWhateverSizesWereLeft) {
  for (Mode mode : {Mode::Zombie, Mode::Roguelike}) {
    MatchFixture f(mode);
    f.Config().BlueCount = 5;
    f.Config().RedCount = 8;
    f.game->Init();
    EXPECT_TRUE(f.game->allAIs.empty());
    EXPECT_TRUE(f.playerObject->activeSelf());
    EXPECT_EQ(f.game->initPlayerCount(), 1);
  }
}

TEST(GameBestWave, OnlyABetterWaveOfAWaveModeIsStored) {
  struct Case {
    Mode mode;
    int stored, wave, after;
  };
  // Equal is not better: 7 against a stored 7 changes nothing. Both wave modes share one key, and
  // a team match leaves it untouched even when the stored value is 0.
  const Case cases[] = {{Mode::Zombie, 0, 1, 1},   {Mode::Zombie, 7, 7, 7},    {Mode::Zombie, 7, 3, 7},
                        {Mode::Roguelike, 7, 8, 8}, {Mode::Td, 0, 4, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wave);
    MatchFixture f(c.mode);
    engine::Prefs::SetInt(Game::kBestWaveKey, c.stored);
    f.game->RecordBestWave(c.wave);
    EXPECT_EQ(engine::Prefs::GetInt(Game::kBestWaveKey, 0), c.after);
  }
}

// Five points a side are just enough for five fighters a side, so the soldiers can avoid the
// player's point only if the one it took is left out of their choice.
TEST(GameOpen, NoSoldierStartsOnThePlayersPoint) {
  for (Team side : {Team::Blue, Team::Red}) {
    MatchFixture f(Mode::Td, /*pointsPerSide=*/5);
    f.game->playerTeam = side;
    f.game->Open(0, 0);
    const engine::Vector3 feet = f.playerObject->transform().position();
    for (AI* ai : f.Soldiers())
      EXPECT_GT(engine::Vec3::Distance(ai->transform().position(), feet), Game::kSharedPointDistance)
          << ai->gameObject().name();
  }
}

// Custom sizes are taken as given and still count the player: 3 and 7 make ten fighters, nine of
// them soldiers. Without a configuration the match opens all the same, at the lowest difficulty.
TEST(GameOpen, CustomCountsKnifeAndNoConfiguration) {
  {
    MatchFixture f;
    f.Config().customPlayerCount = true;
    f.game->knife = true;
    f.game->Open(3, 7);
    EXPECT_EQ(CountTeam(*f.game->blueList, true, nullptr), 3);
    EXPECT_EQ(CountTeam(*f.game->redList, true, nullptr), 7);
    for (AI* ai : f.Soldiers()) EXPECT_TRUE(ai->knifeMode());
  }
  {
    MatchFixture f;  // no configuration: difficulty 0
    f.game->Open(0, 0);
    for (AI* ai : f.Soldiers()) EXPECT_EQ(ai->difficulty, 0);
  }
}

// Placing the player ahead of Open must not make Open add a second one. Ten records come out: nine
// soldiers and one for the player, not two.
TEST(GameOpen, InitPlayerThenOpenKeepsOnePlayerAndAPlayerRecord) {
  MatchFixture f;
  f.game->InitPlayer();
  f.game->Open(0, 0);
  f.app.Step();
  EXPECT_EQ(f.CountNamed("Player"), 1);
  EXPECT_EQ(f.game->player.get(), f.playerReceiver);
  ASSERT_NE(f.game->GetPlayerData(f.playerReceiver), nullptr);
  EXPECT_EQ(f.game->GetPlayerData(f.playerReceiver)->playerName, "Player");
  EXPECT_EQ(f.game->playerData().size(), 10u);
}

// Deathmatch has no sides, so all ten fighters share the red list and the blue one stays empty.
// Each soldier's enemy list is a copy without itself, hence 9 entries.
TEST(GameOpen, DeathmatchMakesEveryoneNeutralInTheRedList) {
  MatchFixture f(Mode::Dm);
  f.game->Open(0, 0);
  EXPECT_EQ(f.game->redList->size(), 10u);
  EXPECT_TRUE(f.game->blueList->empty());
  EXPECT_EQ(f.playerReceiver->team, Team::Neutral);
  for (AI* ai : f.Soldiers()) {
    EXPECT_EQ(ai->damageable()->team, Team::Neutral);
    EXPECT_EQ(ai->enemyList->size(), 9u);  // everyone but itself
  }
}

// ---------------------------------------------------------------------------------------------
// Life cycle

TEST(GameLifeCycle, StartPanelOpensAfterItsWaitAndTheHudFollows) {
  for (Mode mode : {Mode::Td, Mode::CapturePoint}) {
    MatchFixture f(mode);
    LogCapture log;
    f.app.scene().CreateObject("ModelUi").AddComponent<ModelUi>();
    UiControl& ui = f.Hud();
    ui.hud = f.app.scene().CreateObject("Hud");
    ui.hud->SetActive(false);
    auto& camp = f.app.scene().CreateObject("campSelect").AddComponent<campSelect>();
    camp.panel = f.app.scene().CreateObject("Panel");
    engine::GameObject& td = f.app.scene().CreateObject("TdUi");
    td.SetActive(false);
    camp.tdUis.push_back(td);
    // The panel closes at once, but the match opens only after a wait that ends between 1.40 and
    // 1.55 seconds. The HUD comes later still: hidden when the match has just opened, shown by
    // 1.80 seconds.
    camp.StartGame();
    EXPECT_FALSE(camp.panel->activeSelf());
    EXPECT_EQ(td.activeSelf(), mode == Mode::Td);
    f.app.StepSeconds(1.4);
    EXPECT_FALSE(f.game->isOpen());
    f.app.StepSeconds(0.15);
    EXPECT_TRUE(f.game->isOpen());
    EXPECT_TRUE(log.Has("StartModeUi"));
    EXPECT_FALSE(ui.hud->activeSelf());
    f.app.StepSeconds(0.25);
    EXPECT_TRUE(ui.hud->activeSelf());
    EXPECT_EQ(log.Count("GameInit"), 1);
  }
}

TEST(GameLifeCycle, InitBakesBeforeOpenOnBuiltMaps) {
  MatchFixture f;
  f.game->mc = true;
  // Starts as true so that the check fails if the bake hook is never called, as well as when it is
  // called after the match opened.
  bool openAtBake = true;
  f.game->bakeNavMesh = [&] { openAtBake = f.game->isOpen(); };
  f.game->Init();
  EXPECT_FALSE(openAtBake);
  EXPECT_TRUE(f.game->isOpen());
}

// Three points share two configured names. The first two are renamed in list order, the third
// keeps its own name, and the shortage is logged once. The progress of 0.5 set beforehand shows
// that each point is really reset.
TEST(GameLifeCycle, GameInitRebuildsCapturePointsAndKeepsExtraNames) {
  MatchFixture f(Mode::CapturePoint);
  f.game->capturePointNames = {"A点", "B点"};
  std::vector<CapturePoint*> points;
  for (const char* own : {"x", "y", "z"}) {
    auto& p = f.app.scene().CreateObject(own).AddComponent<CapturePoint>();
    p.capturePointName = own;
    p.progress = 0.5f;
    points.push_back(&p);
  }
  f.game->AddTickets(Team::Blue, 3);  // not open: ignored
  LogCapture log;
  f.game->GameInit();
  ASSERT_EQ(f.game->capturePoints.size(), 3u);
  EXPECT_EQ(points[0]->capturePointName, "A点");
  EXPECT_EQ(points[1]->capturePointName, "B点");
  EXPECT_EQ(points[2]->capturePointName, "z");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(points[i]->index, i);
    EXPECT_EQ(points[i]->progress, 0);
  }
  EXPECT_TRUE(log.Has("GameInit"));
  EXPECT_EQ(log.Count("占领点名称不足"), 1);
  EXPECT_EQ(f.game->tickets(Team::Blue), 0);
}

// ---------------------------------------------------------------------------------------------
// Pause and clocks

TEST(GameClock, PauseHoldsSoldiersButNotTheTimeScale) {
  // A pause is told to each soldier individually, and the engine's clock keeps running. Anything
  // that must stand still therefore has to look at the Stop flag or be paused by the driver.
  MatchFixture f;
  CountingAI& a = f.AddCountingAI();
  CountingAI& b = f.AddCountingAI();
  f.game->Pause();
  EXPECT_TRUE(Game::Stop);
  EXPECT_EQ(engine::Time::timeScale(), 1);
  EXPECT_EQ(a.pauses + b.pauses, 2);
  f.game->Resume();
  EXPECT_FALSE(Game::Stop);
  EXPECT_EQ(a.resumes + b.resumes, 2);
}

// The pause flag is static and would otherwise outlive the match that set it, leaving the next one
// frozen. Destroying a paused driver has to clear it; the step lets the destruction take effect.
TEST(GameClock, ANewMatchNeverStartsPausedAndOpensOnce) {
  engine::HeadlessApp app;
  Game* first = &app.scene().CreateObject("Game").AddComponent<Game>();
  first->Pause();  // as the settlement leaves it
  engine::Destroy(first->gameObject());
  app.Step();
  EXPECT_FALSE(Game::Stop);
  MatchFixture f;
  f.game->Open(0, 0);
  // A second Open does nothing: the count stays at 9 instead of gaining another nine soldiers.
  f.game->Open(0, 0);
  EXPECT_EQ(f.game->allAIs.size(), 9u);
}

// The clock shows 3:00 less the time played, with fractions of the remaining second cut off: after
// 0.5 s there are 179.5 s left, shown as 2:59. It stops at 0:00 when played beyond the end, and
// other modes show 0:00 throughout. In the last row 30 s and 10 s are played around a 10 s pause,
// so 140 s remain, shown as 2:20.
TEST(GameClock, DeathmatchClockCountsPlayedTimeOnly) {
  struct Case {
    Mode mode;
    double played, paused, after;
    const char* text;
  } cases[] = {
      {Mode::Td, 10, 0, 0, "0:00"},   {Mode::Dm, 0, 0, 0, "3:00"},     {Mode::Dm, 0.5, 0, 0, "2:59"},
      {Mode::Dm, 119, 0, 0, "1:01"},  {Mode::Dm, 179.6, 0, 0, "0:00"}, {Mode::Dm, 200, 0, 0, "0:00"},
      {Mode::Dm, 30, 10, 10, "2:20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MatchFixture f(c.mode);
    f.game->stopSettle = true;  // keep the clock readable past the end
    f.game->GameInit();
    f.game->Open(0, 0);
    if (c.played > 0) f.app.StepSeconds(c.played);
    if (c.paused > 0) {
      f.game->Pause();
      f.app.StepSeconds(c.paused);
      f.game->Resume();
      f.app.StepSeconds(c.after);
    }
    EXPECT_EQ(f.game->GetDMTimeString(), c.text) << f.game->matchSeconds();
  }
}

// The limit of 180 s lies between the two checks at 178.5 and 180.5. The clock stays at zero
// afterwards, so the later frames prove that the ending is not started again.
TEST(GameClock, DeathmatchSettlesOnceAtZero) {
  MatchFixture f(Mode::Dm);
  LogCapture log;
  f.game->GameInit();
  f.game->Open(0, 0);
  int settled = 0;
  auto token = f.game->onSettlement.Subscribe([&](bool) { ++settled; });
  f.app.StepSeconds(178.5);
  EXPECT_FALSE(f.game->isEnding());
  f.app.StepSeconds(2);
  EXPECT_TRUE(f.game->isEnding());
  f.app.StepSeconds(3);
  EXPECT_EQ(settled, 1);
}

// ---------------------------------------------------------------------------------------------
// Statistics

TEST(GameStatistics, KillsCountOnlyRealKillsAndPostOneFeedLine) {
  MatchFixture f;
  auto& feed = f.app.scene().CreateObject("Feed").AddComponent<KillFeedManager>();
  f.game->Open(0, 0);
  std::vector<AI*> soldiers = f.Soldiers();
  IDamageable* killer = soldiers[0]->damageable();
  IDamageable* victim = soldiers[5]->damageable();
  FP_WeaponData weapon;
  weapon.weaponName = "AK";
  // The weapon and the head shot flag are set on the victim, and the feed line shows both, so the
  // driver reads them from the one who was hit and not from the killer.
  victim->weapon = &weapon;
  victim->isHead = true;
  // A death without a killer and a fighter killing itself leave the kill count at 0 and post no
  // feed line; only the third call produces one.
  f.game->UpdatePlayerKills(nullptr, victim);
  f.game->UpdatePlayerKills(killer, killer);
  EXPECT_EQ(f.game->GetPlayerData(killer)->kills, 0);
  f.game->UpdatePlayerKills(killer, victim);
  f.game->UpdatePlayerDeaths(victim);
  EXPECT_EQ(f.game->GetPlayerData(killer)->kills, 1);
  EXPECT_EQ(f.game->GetPlayerData(victim)->deaths, 1);
  ASSERT_EQ(feed.activeItems().size(), 1u);
  EXPECT_NE(feed.activeItems()[0]->killerText->text().find("AK"), std::string::npos);
  EXPECT_NE(feed.activeItems()[0]->killerText->text().find("爆头"), std::string::npos);
  f.game->stopSettle = false;
  f.game->Settlement(true);
  // The ending flag is set as soon as Settlement is called, before its panel shows, so a kill
  // during the slow-down no longer changes the record.
  f.game->UpdatePlayerKills(killer, victim);  // ending: not counted
  EXPECT_EQ(f.game->GetPlayerData(killer)->kills, 1);
}

// More kills rank first, then fewer deaths, then earlier creation. The asked size of 4 cuts off
// f3, which has no kills, and f0 stays ahead of f4 because their figures of 5 and 2 are equal, so
// the sort must keep the original order.
TEST(GameStatistics, LeaderboardOrdersByKillsThenDeathsAndKeepsCreationOrder) {
  engine::HeadlessApp app;
  Game& game = app.scene().CreateObject("Game").AddComponent<Game>();
  struct Row {
    int kills, deaths;
  } rows[] = {{5, 2}, {5, 1}, {7, 9}, {0, 0}, {5, 2}};
  std::vector<IDamageable*> fighters;
  for (size_t i = 0; i < std::size(rows); ++i) {
    IDamageable& d = Receiver(app, Team::Blue);
    d.id = "f" + std::to_string(i);
    GamePlayerData& rec = game.AddPlayerData(d, d.id);
    rec.kills = rows[i].kills;
    rec.deaths = rows[i].deaths;
    fighters.push_back(&d);
  }
  std::vector<GamePlayerData> top = game.GetKillLeaderboard(4);
  ASSERT_EQ(top.size(), 4u);
  EXPECT_EQ(top[0].playerId, "f2");
  EXPECT_EQ(top[1].playerId, "f1");
  EXPECT_EQ(top[2].playerId, "f0");
  EXPECT_EQ(top[3].playerId, "f4");  // equal to f0: creation order
  // This receiver has no record of its own, but carries the id of one that has. The lookup falls
  // back to the id when the receiver itself is not known.
  IDamageable& stranger = Receiver(app, Team::Blue);
  stranger.id = "f3";
  EXPECT_EQ(game.GetPlayerData(&stranger)->playerId, "f3");  // by id
  EXPECT_EQ(game.GetPlayerData(fighters[1])->playerId, "f1");  // by receiver
  EXPECT_EQ(game.GetPlayerData(nullptr), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Respawn

TEST(GameRespawn, PointsBySideAndMode) {
  MatchFixture f(Mode::Td);
  auto isTagged = [](const engine::Ref<engine::GameObject>& p, const char* tag) {
    return p.get() && p->CompareTag(tag);
  };
  EXPECT_TRUE(isTagged(f.game->GetRespawnPoint(1), Game::kBluePointTag));
  // Red points are handed out in turn and start over: with three in the scene the fourth request
  // returns the first again. Deathmatch uses the red points whichever side asks.
  std::vector<engine::GameObject*> reds;
  for (int i = 0; i < 4; ++i) reds.push_back(f.game->GetRespawnPoint(0).get());
  EXPECT_EQ(reds[0], Game::redPoints[0].get());
  EXPECT_EQ(reds[1], Game::redPoints[1].get());
  EXPECT_EQ(reds[2], Game::redPoints[2].get());
  EXPECT_EQ(reds[3], Game::redPoints[0].get());
  f.game->gameMode = Mode::Dm;
  EXPECT_TRUE(isTagged(f.game->GetRespawnPoint(1), Game::kRedPointTag));
  f.game->gameMode = Mode::CapturePoint;  // nothing held: the side's own points
  EXPECT_TRUE(isTagged(f.game->GetRespawnPoint(1), Game::kBluePointTag));
}

// A held zone yields a new object near its centre, within 0.7 of its radius, and not one of the
// scene's tagged points. It is gone 1.1 s later, so callers must read its position at once and may
// not keep it.
TEST(GameRespawn, HeldZoneGivesATemporaryPointNearIt) {
  MatchFixture f(Mode::CapturePoint);
  auto& zone = f.app.scene().CreateObject("Zone").AddComponent<CapturePoint>();
  zone.transform().SetPosition({30, 0, 30});
  f.game->capturePoints.push_back(zone);
  zone.owner = Team::Blue;
  zone.progress = 1;
  engine::Ref<engine::GameObject> point = f.game->GetRespawnPoint(1);
  ASSERT_TRUE(point.get());
  const engine::Vector3 at = point->transform().position();
  EXPECT_LE(std::hypot(at.x - 30, at.z - 30), zone.radius * 0.7f + 1e-3f);  // no mesh: the centre
  f.app.StepSeconds(1.1);
  EXPECT_FALSE(point.get());
  EXPECT_TRUE(f.game->GetRespawnPoint(0)->CompareTag(Game::kRedPointTag));  // Red holds nothing
}

// What a respawn costs depends on the mode. Capture-point matches give tickets to the other side,
// while team deathmatch uses up the fallen side's own supply.
TEST(GameRespawn, RespawnCountByMode) {
  {
    MatchFixture f(Mode::CapturePoint);
    // This call comes before the match is open and is ignored: after the next one Blue has one
    // increase, not two.
    f.game->RespawnCount(0);  // not open yet
    f.game->Open(0, 0);
    f.game->RespawnCount(0);
    EXPECT_EQ(f.game->tickets(Team::Blue), f.game->ticketIncreasePerRespawn);
    EXPECT_EQ(f.game->tickets(Team::Red), 0);
  }
  {
    MatchFixture f(Mode::Td);
    UiControl& ui = f.Hud();
    // Set before Open because it is the start value of both sides' counters. Red's then goes 2, 1,
    // 0 and stays at 0 on the third call, which neither makes it negative nor settles a second
    // time.
    f.game->teamRespawnCount = 2;
    f.game->Open(0, 0);
    int settled = 0;
    bool won = false;
    auto token = f.game->onSettlement.Subscribe([&](bool v) { ++settled, won = v; });
    f.game->RespawnCount(0);
    EXPECT_EQ(f.game->respawnsLeft(Team::Red), 1);
    EXPECT_EQ(ui.redText->text(), "1");
    f.game->RespawnCount(0);
    f.game->RespawnCount(0);
    EXPECT_EQ(f.game->respawnsLeft(Team::Red), 0);
    f.app.StepSeconds(1);
    EXPECT_EQ(settled, 1);
    EXPECT_TRUE(won);  // the player is Blue
  }
  {
    MatchFixture f(Mode::Td);
    f.game->teamRespawnCount = 1;
    f.game->stopSettle = true;
    f.game->Open(0, 0);
    // The supply runs out here, from 1 to 0, but with settling switched off the match goes on.
    f.game->RespawnCount(1);
    EXPECT_FALSE(f.game->isEnding());
  }
}

// The event reports the same point the player is moved to. The scene's red points lie at x 10 and
// the blue ones at x -10, so the x value alone tells the side.
TEST(GameRespawn, RandomResurrectionMovesThePlayerToItsSide) {
  MatchFixture f(Mode::Td);
  f.game->playerTeam = Team::Red;
  f.game->Open(0, 0);
  engine::Vector3 told{0, 0, 0};
  auto token = f.game->onRandomResurrection.Subscribe([&](engine::Vector3 p) { told = p; });
  f.playerObject->transform().SetPosition({0, 50, 0});
  f.game->RandomResurrection();
  EXPECT_EQ(f.playerObject->transform().position().x, 10);
  EXPECT_EQ(told.x, 10);
}

// A capture-point match with the mode HUD's point list, the resurrection button and the sky camera.
struct SkyView : MatchFixture {
  ModelUi* hud = nullptr;
  OccupationPointManager* list = nullptr;
  engine::GameObject* button = nullptr;
  engine::GameObject* sky = nullptr;
  // The HUD object is kept inactive until its list and button are wired, so code that runs on
  // activation finds them. The match is opened last, once the sky camera is set too.
  SkyView() : MatchFixture(Mode::CapturePoint) {
    engine::GameObject& hudObject = app.scene().CreateObject("ModelUi");
    hudObject.SetActive(false);
    hud = &hudObject.AddComponent<ModelUi>();
    engine::GameObject& listObject = app.scene().CreateObject("OccupationPointList");
    list = &listObject.AddComponent<OccupationPointManager>();
    list->contentParent = app.scene().CreateObject("Content", &listObject.transform());
    hud->occupationPointManager = *list;
    hud->occupationPointList = listObject;
    button = &app.scene().CreateObject("RandomResurrection");
    button->SetActive(false);
    hud->resurrectionButton = *button;
    hudObject.SetActive(true);
    sky = &app.scene().CreateObject("SkyCamera");
    sky->SetActive(false);
    game->skyCamera = *sky;
    game->Open(0, 0);
  }
};

TEST(GameRespawn, TheSkyViewShowsThePointsUntilTheResurrection) {
  SkyView f;
  EXPECT_FALSE(f.button->activeSelf());
  f.game->EnterSkyView();
  EXPECT_TRUE(f.game->inSkyView());
  EXPECT_TRUE(f.sky->activeSelf());
  EXPECT_TRUE(f.list->shown());
  EXPECT_TRUE(f.button->activeSelf());
  // Moved well away first, so that the new position can only come from the resurrection.
  f.playerObject->transform().SetPosition({0, 50, 0});
  f.game->RandomResurrection();  // no zone held: the blue start line
  EXPECT_EQ(f.playerObject->transform().position().x, -10);
  EXPECT_FALSE(f.game->inSkyView());
  EXPECT_FALSE(f.sky->activeSelf());
  EXPECT_TRUE(f.list->shown());  // back in the match, the point list stays as it was before the death
  EXPECT_FALSE(f.button->activeSelf());
}

TEST(GameRespawn, TheSettlementClosesTheSkyViewAndNoneOpensAfterIt) {
  {
    SkyView f;
    f.game->EnterSkyView();
    f.game->Settlement(false);
    // One second is enough for the slow-down to end and the panel to appear, after which both the
    // point list and the button must be hidden.
    f.app.StepSeconds(1);
    EXPECT_FALSE(f.list->shown());
    EXPECT_FALSE(f.button->activeSelf());  // nothing to press behind the settlement panel
  }
  SkyView late;
  late.game->Settlement(true);
  late.game->EnterSkyView();
  EXPECT_FALSE(late.game->inSkyView());
  EXPECT_FALSE(late.button->activeSelf());
}

// One deadly hit runs the whole chain: the soldier leaves the ticking list, the player gets the
// kill, and the soldier's side loses a respawn. About three seconds later the same object is alive
// again with full health and is back in the list, 8 becoming 9.
TEST(GameRespawn, SoldierDiesCountsAndIsReborn) {
  MatchFixture f(Mode::Td);
  f.game->Open(0, 0);
  AI* soldier = f.Soldiers()[6];
  IDamageable* d = soldier->damageable();
  d->TakeDamage(150, nullptr, f.playerReceiver, nullptr);
  EXPECT_TRUE(soldier->dead());
  EXPECT_EQ(f.game->allAIs.size(), 8u);
  EXPECT_EQ(f.game->GetPlayerData(f.playerReceiver)->kills, 1);
  EXPECT_EQ(f.game->respawnsLeft(d->team), f.game->teamRespawnCount - 1);
  f.app.StepSeconds(3.1);
  EXPECT_FALSE(soldier->dead());
  EXPECT_EQ(d->health, 100);
  EXPECT_EQ(f.game->allAIs.size(), 9u);
}

// The rules are read at the moment of each hit and not fixed when the match opens, so changing the
// mode or the peace flag in a running match takes effect at once.
TEST(GameRespawn, TheMatchRulesReachTheHitRoad) {
  MatchFixture f(Mode::Td);
  f.game->Open(0, 0);
  IDamageable* d = f.Soldiers()[6]->damageable();
  IDamageable* ally = nullptr;
  for (AI* s : f.Soldiers())
    if (s->damageable()->team == d->team && s->damageable() != d) ally = s->damageable();
  ASSERT_NE(ally, nullptr);
  d->TakeDamage(30, nullptr, ally, nullptr);
  EXPECT_EQ(d->health, 100) << "no friendly fire in Td";
  // Both soldiers keep their colour, yet the hit lands now: 100 less 30 leaves 70. Deathmatch does
  // not look at sides.
  f.game->gameMode = Mode::Dm;
  d->TakeDamage(30, nullptr, ally, nullptr);
  EXPECT_EQ(d->health, 70);
  f.game->peaceMode = true;
  d->TakeDamage(30, nullptr, f.playerReceiver, nullptr);
  EXPECT_EQ(d->health, 70) << "peace mode";
}

TEST(GameRespawn, TheHudShowsThePlayersHits) {
  MatchFixture f(Mode::Td);
  f.Hud();
  auto& bars = f.app.scene().CreateObject("Bars").AddComponent<HealthBarPool>();
  f.game->Open(0, 0);
  f.game->gameMode = Mode::Zombie;  // a wave mode opens without soldiers: borrow a team match's
  IDamageable* d = f.Soldiers()[6]->damageable();
  // The sides are set by hand so that the hit is between enemies, whatever side the borrowed
  // soldier was created on.
  d->team = IDamageable::Team::Red;
  f.playerReceiver->team = IDamageable::Team::Blue;
  // The counter is static and keeps what was spawned before, so only the difference is compared.
  const int numbers = DamageExample::spawned;
  d->TakeDamage(30, nullptr, f.playerReceiver, nullptr);
  EXPECT_EQ(DamageExample::spawned, numbers + 1) << "the player's hit shows its number";
  EXPECT_TRUE(bars.Shows(*d)) << "and the enemy bar of the wave modes";
}

// ---------------------------------------------------------------------------------------------
// Settlement

// The authored-wave ending shows its panel at once, paused, without the slow-down, and once.
TEST(GameSettlement, TheWaveEndingSettlesAtOnceAndOnce) {
  MatchFixture f(Mode::Zombie);
  UiControl& ui = f.Hud();
  f.game->Open(0, 0);
  f.app.Step(5, 0.02);
  const double clock = f.game->matchSeconds();
  f.game->SettlementNano(true);
  EXPECT_TRUE(Game::Stop);
  EXPECT_TRUE(f.game->isEnding());
  EXPECT_EQ(engine::Time::timeScale(), 1);
  EXPECT_TRUE(ui.settlementPanel->activeSelf());
  EXPECT_EQ(ui.settlementTitle->text(), "胜利");
  // The match is already over, so a later defeat is ignored and the title keeps saying victory.
  f.game->SettlementNano(false);
  EXPECT_EQ(ui.settlementTitle->text(), "胜利");
  // A full second of frames passes without moving the clock, and the comparison is exact because
  // no time at all may be added.
  f.app.Step(50, 0.02);
  EXPECT_DOUBLE_EQ(f.game->matchSeconds(), clock);
}

// Follows one settlement from the slow-down through the panel to both ad rewards. The wallet, the
// stored record and the labels must agree after each step.
TEST(GameSettlement, SettlesOnceSlowsTimeAndPaysTheReward) {
  MatchFixture f(Mode::Td);
  UiControl& ui = f.Hud();
  ui.SwitchNoUI();
  auto& coins = f.app.scene().CreateObject("Coins").AddComponent<CoinManager>();
  const int64_t before = coins.GetCurrentCoins();
  f.Config().difficulty = 1;
  f.game->matchScore = [] { return 1000; };
  f.game->Open(0, 0);
  // A settlement refused by the developer switch must not use up the match's only one, so the next
  // call still works. Of the two calls after it the first wins, and the title says victory.
  f.game->stopSettle = true;
  f.game->Settlement(true);
  EXPECT_FALSE(f.game->isEnding());
  f.game->stopSettle = false;
  f.game->Settlement(true);
  f.game->Settlement(false);
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.2f);
  // The slow-down is measured in real time: it still holds after 0.4 s and is over by 0.5 s.
  // Measured in scaled time, 0.5 s would count as only 0.1 s, and the wait would last five times
  // as long.
  f.app.Step(20, 0.02);  // 0.4 s of real time
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.2f);
  f.app.Step(5, 0.02);
  EXPECT_EQ(engine::Time::timeScale(), 1);
  EXPECT_TRUE(ui.settlementPanel->activeSelf());
  EXPECT_FALSE(ui._isNoUi);
  EXPECT_EQ(ui.settlementTitle->text(), "胜利");
  EXPECT_EQ(ui.settlementScore->text(), "1000");
  EXPECT_EQ(f.game->settlementExp(), 300);
  EXPECT_EQ(f.game->settlementCoins(), 150);
  EXPECT_EQ(coins.GetCurrentCoins(), before + 150);
  PendingReward r;
  ASSERT_EQ(pending_reward::Load(r), pending_reward::LoadOutcome::Valid);
  EXPECT_EQ(r.exp, 300);
  EXPECT_EQ(r.coinsOwed, 0);
  EXPECT_TRUE(Game::Stop);  // soldiers stand still behind the panel

  // Each button doubles the reward as it stands and works once. The first turns 150 into 300 and
  // the second 300 into 600, so the wallet gains 150 and then 300 more. Each panel keeps the
  // figure of its own button, 300 and 600.
  f.game->Add1();
  f.game->Add1();
  EXPECT_EQ(coins.GetCurrentCoins(), before + 300);
  f.game->Add2();
  f.game->Add2();
  EXPECT_EQ(coins.GetCurrentCoins(), before + 600);
  ASSERT_EQ(pending_reward::Load(r), pending_reward::LoadOutcome::Valid);
  EXPECT_EQ(r.coins, 600);
  EXPECT_EQ(r.coinsOwed, 0);
  EXPECT_TRUE(r.add1Used && r.add2Used);
  EXPECT_EQ(ui.settlementGold->text(), "金币 +300");
  EXPECT_EQ(ui.settlementNanoGold->text(), "600");
}

// The ad doubling pays its extra and marks itself used in one transaction: when a write of it
// fails, nothing is paid, the panel keeps its figure, and the next try pays once and only once.
TEST(GameSettlement, ADoublingTheStoreRefusedPaysNothingAndCanStillBeTakenOnce) {
  // Each round lets a later write fail, starting with the first, until the doubling finishes
  // without reaching the failing one. That covers each of its writes without the test having to
  // know how many there are.
  for (int k = 1;; ++k) {
    SCOPED_TRACE(k);
    MatchFixture f(Mode::Td);
    UiControl& ui = f.Hud();
    auto& coins = f.app.scene().CreateObject("Coins").AddComponent<CoinManager>();
    coins.LoadData();
    f.game->matchScore = [] { return 1000; };
    f.game->ShowSettlementUI(true);
    const int64_t settled = coins.GetCurrentCoins();
    // Injected after the settlement has been stored, so the count starts with the doubling's own
    // writes. The failure happens once, so the next try goes through.
    f.app.prefs().InjectWriteFailure(k);
    f.game->Add1();
    if (f.app.prefs().WriteFailurePending()) {  // past the doubling's last write
      // Guards against an empty test: at least one write of the doubling must actually have
      // failed.
      EXPECT_GT(k, 1);
      break;
    }
    EXPECT_EQ(coins.GetCurrentCoins(), settled);
    EXPECT_EQ(ui.settlementGold->text(), "金币 +" + std::to_string(f.game->settlementCoins()));
    f.game->Add1();
    f.game->Add1();
    // The reward figure has doubled by now, so half of it is the extra. Two tries were made, and
    // the wallet must have gained that extra only once.
    EXPECT_EQ(coins.GetCurrentCoins(), settled + f.game->settlementCoins() / 2);
    PendingReward r;
    ASSERT_EQ(pending_reward::Load(r), pending_reward::LoadOutcome::Valid);
    EXPECT_TRUE(r.add1Used);
    EXPECT_EQ(r.coinsOwed, 0);
  }
}

// Either condition alone is enough to withhold the reward. Not even an empty record is stored, so
// there is nothing for a later step to pay out.
TEST(GameSettlement, NoRewardOnBuiltMapsOrWithCustomCounts) {
  for (int variant : {0, 1}) {
    MatchFixture f(Mode::Td);
    f.game->matchScore = [] { return 1000; };
    if (variant == 0) f.game->mc = true;
    else f.Config().customPlayerCount = true;
    f.game->Open(3, 3);
    f.game->ShowSettlementUI(true);
    EXPECT_EQ(f.game->settlementCoins(), 0);
    EXPECT_FALSE(engine::Prefs::HasKey(pending_reward::kRecordKey));
  }
}

// With no wallet in the scene nothing can be paid, so the amount is kept in the record as a debt.
// The doubling raises both figures together: 10 coins become 20, and all 20 are owed.
TEST(GameSettlement, WithoutAWalletTheCoinsAreOwed) {
  MatchFixture f(Mode::Td);
  f.game->matchScore = [] { return 100; };
  f.game->ShowSettlementUI(false);
  f.game->Add1();
  PendingReward r;
  ASSERT_EQ(pending_reward::Load(r), pending_reward::LoadOutcome::Valid);
  EXPECT_EQ(r.coins, 20);
  EXPECT_EQ(r.coinsOwed, 20);
}

TEST(GameSettlement, MapVictoryHiddenProgressAndBulletCounts) {
  MatchFixture f(Mode::Td);
  auto& registry = f.app.scene().CreateObject("Achievements").AddComponent<AchievementManager>();
  auto tdOnMaps = std::make_shared<MapVictoryCondition>();
  tdOnMaps->name = "td35";
  // The bar separates alternatives: a win on scene 5 satisfies "3|5". The other map condition asks
  // for deathmatch and stays at 0.
  tdOnMaps->mapId = "3|5";
  auto dm = std::make_shared<MapVictoryCondition>();
  dm->name = "dm";
  dm->mode = MatchGameMode::Dm;
  auto bullets = std::make_shared<KillWithWeaponCondition>();
  bullets->name = "bullets";
  bullets->countByBullet = true;
  bullets->requiredKillCount = 1000;
  registry.achievements.push_back({"a1", {tdOnMaps}});
  registry.achievements.push_back({"a2", {dm, bullets}});
  f.Config().sceneID = 5;
  f.Config().difficulty = 2;
  FP_WeaponData gun;
  f.game->weaponShots = [&] { return std::vector<Game::WeaponShots>{{30, &gun}, {12, &gun}}; };
  // Shots are counted only once the match is ending; before that the call changes nothing. The
  // settlement then makes the count itself and adds up the entries, 30 and 12 giving 42.
  f.game->CountWeaponBullets();  // the match is not over
  EXPECT_EQ(bullets->currentKillCount, 0);
  f.game->matchScore = [] { return 8001; };
  f.game->Settlement(true);
  f.app.StepSeconds(1);
  EXPECT_EQ(tdOnMaps->currentVictoryCount, 1);
  EXPECT_EQ(dm->currentVictoryCount, 0);
  EXPECT_EQ(bullets->currentKillCount, 42);
  EXPECT_EQ(registry.GetHiddenProgress("73"), 1);
}

TEST(GameSettlement, HiddenAchievementNeedsAHardWinAboveTheThreshold) {
  // The first row meets all the conditions and each other row breaks exactly one: a score of 8000
  // is not above the threshold, a defeat does not count even with 9000, and neither does a win at
  // difficulty 1.
  struct Case {
    int difficulty, score;
    bool victory;
    int expected;
  } cases[] = {{2, 8001, true, 1}, {2, 8000, true, 0}, {2, 9000, false, 0}, {1, 9000, true, 0}};
  for (const Case& c : cases) {
    MatchFixture f(Mode::Td);
    auto& registry = f.app.scene().CreateObject("Achievements").AddComponent<AchievementManager>();
    f.Config().difficulty = c.difficulty;
    f.game->matchScore = [s = c.score] { return s; };
    f.game->ShowSettlementUI(c.victory);
    EXPECT_EQ(registry.GetHiddenProgress("73"), c.expected) << c.difficulty << " " << c.score;
  }
}
