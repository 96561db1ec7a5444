// Where a soldier without a target goes: patrol destinations by their rules, patrol speed, the
// extraction patrol set-up and the capture-point mode.
#include <gtest/gtest.h>

#include "ai/soldier/ai_test_fixture.h"
#include "engine/core/format.h"
#include "match/capture_point.h"
#include "match/dmz_enemy_spawn_point.h"

using engine::Vector3;
using soldier_test::Field;
using State = AI::AIState;

namespace {

// Ignores height, so a destination snapped to the mesh a little above or below the nominal point
// still measures as if on it.
float Flat(const Vector3& a, const Vector3& b) { return glm::length(engine::Vector2(a.x - b.x, a.z - b.z)); }

// The position is set before the object is returned, so a component a test adds afterwards starts
// out at the right place.
engine::GameObject& Point(Field& f, const char* name, const Vector3& at) {
  auto& p = f.scene().CreateObject(name);
  p.transform().SetPosition(at);
  return p;
}

}  // namespace

TEST(SoldierPatrol, DefendingPostsComeFirstAndAreTheOnlyDestinations) {
  Field f;
  f.Floor(40);
  f.Bake();
  AI& ai = f.Soldier({0, 0, 0});
  const Vector3 posts[] = {{-20, 0, -20}, {20, 0, -20}, {0, 0, 25}};
  for (const Vector3& p : posts) ai.flankPoints.emplace_back(Point(f, "Post", p));
  // The decoy. It lies 25 m or more from each post, so with a scatter radius well below that a
  // destination drawn around it matches no post and leaves which at -1.
  ai.navPoints.emplace_back(Point(f, "NavPoint", {0, 0, 0}));
  ai.isDefending = true;
  int near[3] = {0, 0, 0};
  for (int i = 0; i < 40; ++i) {
    const Vector3 d = ai.GetRandomNavigationTarget();
    int which = -1;
    // The posts are at least 40 m apart, so a destination matches one post at most while the
    // radius stays under about 19 m. The half metre is slack for the mesh.
    for (int k = 0; k < 3; ++k)
      if (glm::length(d - posts[k]) <= ai.randomPointRadius + 0.5f) which = k;
    ASSERT_GE(which, 0) << d.x << " " << d.z;
    ++near[which];
  }
  // If the posts are drawn evenly, 40 draws miss a given one with a chance of (2/3)^40, under one
  // in ten million, so a zero count means that post is not being drawn.
  for (int n : near) EXPECT_GT(n, 0);
  // A post off the mesh is its own destination.
  ai.flankPoints.clear();
  // This post is far outside the floor and is expected back exactly, with no scatter, hence the
  // equality test.
  ai.flankPoints.emplace_back(Point(f, "FarPost", {200, 0, 200}));
  EXPECT_EQ(ai.GetRandomNavigationTarget(), Vector3(200, 0, 200));
  // Not defending: the patrol points.
  ai.isDefending = false;
  // The patrol point stands at the origin, so the plain length of the destination is its distance
  // from that point.
  EXPECT_LE(glm::length(ai.GetRandomNavigationTarget()), ai.randomPointRadius * 2 + 0.5f);
}

TEST(SoldierPatrol, PatrolPointsScatterAndAnOffMeshPointAnswersZero) {
  Field f;
  f.Floor(40);
  f.Bake();
  AI& ai = f.Soldier({0, 0, 0});
  ai.navPoints.emplace_back(Point(f, "NavPoint", {10, 0, 10}));
  // Both start outside the reachable range, so the first draw replaces them.
  float lo = 100, hi = 0;
  for (int i = 0; i < 30; ++i) {
    const float d = Flat(ai.GetRandomNavigationTarget(), {10, 0, 10});
    lo = std::min(lo, d);
    hi = std::max(hi, d);
  }
  EXPECT_LE(hi, ai.randomPointRadius + 0.5f);
  // An answer that was the point itself each time would leave lo and hi equal, and the spread at
  // 0.
  EXPECT_GT(hi - lo, 2) << "scattered, not the point itself";
  ai.navPoints.clear();
  ai.navPoints.emplace_back(Point(f, "Far", {300, 0, 300}));
  // Unlike an off-mesh post of a defending soldier, an off-mesh patrol point is not handed back as
  // it is.
  EXPECT_EQ(ai.GetRandomNavigationTarget(), Vector3(0, 0, 0));
}

TEST(SoldierPatrol, RandomMeshPointsAreTenToThirtyMetresAwayAroundTheirCentre) {
  struct Case {
    const char* name;
    Game::GameMode mode;
    float minimum;
    bool aroundPlayer;
  } cases[] = {{"team deathmatch: around the soldier", Game::GameMode::Td, 5, false},
               {"roguelike: around the local player", Game::GameMode::Roguelike, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field f;
    f.Floor(40);
    f.Bake();
    Game& game = f.Driver(c.mode);
    game.aiPerFrame = 0;
    // The player is about 33 m from the soldier, beyond the 30.5 m upper bound below, so points
    // close to the wrong centre fail the test.
    auto& player = Point(f, "Player", {-15, 0, 12});
    game.playerObject = player;
    AI& ai = f.Soldier({10, 0, -10});
    const Vector3 centre = c.aroundPlayer ? Vector3(-15, 0, 12) : Vector3(10, 0, -10);
    int found = 0;
    float farthest = 0;
    for (int i = 0; i < 60; ++i) {
      const Vector3 d = ai.GetRandomNavMeshPosition();
      // Zero is the answer when no mesh point was found. Such draws are skipped here, and the
      // count after the loop requires that more than half of the 60 succeed.
      if (d == Vector3(0, 0, 0)) continue;
      ++found;
      const float dist = glm::length(d - centre);
      EXPECT_GT(dist, c.minimum);
      EXPECT_LE(dist, 30.5f);
      farthest = std::max(farthest, dist);
    }
    EXPECT_GT(found, 30);
    // Rules out destinations that all crowd near the lower bound.
    EXPECT_GT(farthest, 9);
  }
}

TEST(SoldierPatrol, NoAttemptsAnswerTheCentreAroundAPointAndZeroOnTheMesh) {
  Field f;
  f.Floor(40);
  f.Bake();
  AI& ai = f.Soldier({0, 0, 0});
  // With no attempts allowed only the fallback answers remain: the given centre for one method,
  // zero for the other.
  ai.maxPathfindingAttempts = 0;
  // The centre is 5 m from the soldier, so the answer can't be mistaken for the soldier's own
  // position or for zero.
  EXPECT_EQ(ai.GetRandomPositionAroundPoint({3, 0, 4}, 10), Vector3(3, 0, 4));
  EXPECT_EQ(ai.GetRandomNavMeshPosition(), Vector3(0, 0, 0));
  ai.maxPathfindingAttempts = 5;
  for (int i = 0; i < 20; ++i) {
    const Vector3 p = ai.GetRandomPositionAroundPoint({3, 0, 4}, 10);
    if (p == Vector3(3, 0, 4)) continue;  // every try within 2 m: the centre
    EXPECT_GT(Flat(p, {3, 0, 4}), 2);
    EXPECT_LE(Flat(p, {3, 0, 4}), 10.5f);
  }
}

TEST(SoldierPatrol, ExtractionSpawnConfigurationChoosesTheDestination) {
  using Type = DMZEnemySpawnPoint::EnemyPatrolType;
  struct Case {
    const char* name;
    Type type;
    Vector3 centre;
    float radius;
  } cases[] = {{"stationary patrol around the spawn", Type::StationaryPatrol, {12, 0, 12}, 15},
               {"free roam around the soldier", Type::FreeRoam, {-5, 0, -5}, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field f;
    f.Floor(40);
    f.Bake();
    Game& game = f.Driver(Game::GameMode::DMZ);
    game.aiPerFrame = 0;
    // The soldier and the spawn are about 24 m apart, more than either radius, so destinations
    // gathered around the wrong one leave the allowed circle.
    AI& ai = f.Soldier({-5, 0, -5});
    auto& sp = Point(f, "Spawn", {12, 0, 12}).AddComponent<DMZEnemySpawnPoint>();
    sp.patrolType = c.type;
    ai.InitializeDMZConfig(&sp);
    // The same address comes back, so the soldier refers to the spawn point itself and sees later
    // changes to it.
    EXPECT_EQ(ai.GetDMZSpawnConfig(), &sp);
    EXPECT_FLOAT_EQ(ai.dmzPatrolRadius, c.radius);
    float farthest = 0;
    for (int i = 0; i < 20; ++i) {
      const float d = Flat(ai.GetRandomNavigationTarget(), c.centre);
      EXPECT_LE(d, c.radius + 0.5f);
      farthest = std::max(farthest, d);
    }
    EXPECT_GT(farthest, 2) << "not collapsed onto the centre";
    // The patrol type is logged as its enum number, hence the cast. The leading "AI" is the
    // soldier's object name, as the next test shows by renaming it.
    EXPECT_TRUE(f.Logged(engine::Format("[AI] AI: DMZ配置已应用 - 巡逻类型={0}, 保持距离攻击=False, 攻击距离=2-5",
                                        static_cast<int>(c.type))));
  }
}

TEST(SoldierPatrol, AMissingSpawnConfigurationIsLoggedAndChangesNothing) {
  Field f;
  AI& ai = f.Soldier({0, 0, 0});
  // Set before the call, because the expected message begins with the object's name.
  ai.gameObject().SetName("红3");
  ai.InitializeDMZConfig(nullptr);
  EXPECT_TRUE(f.Logged("[AI] 红3: DMZ配置为空！"));
  EXPECT_EQ(ai.GetDMZSpawnConfig(), nullptr);
}

TEST(SoldierPatrol, PatrolSpeedRunsBeyondFiveMetres) {
  // The third target tests the full distance: 3 and 4.1 are each below 5, but sqrt(9 + 16.81) is
  // about 5.08, so the soldier runs. The second checks that direction does not matter.
  struct Case {
    Vector3 target;
    bool run;
  } cases[] = {{{0, 0, 4.9f}, false}, {{0, 0, -4.95f}, false}, {{3, 0, 4.1f}, true}, {{0, 0, 20}, true}};
  Field f;
  f.Floor();
  f.Bake();
  AI& ai = f.Soldier({0, 0, 0});
  // One frame is too short for the first patrol leg to begin, so the soldier is still at the
  // origin from which the distances are meant.
  f.Step(1);
  for (const Case& c : cases) {
    ai.SetPatrolSpeed(c.target);
    EXPECT_EQ(ai.isPatrolRunning, c.run) << c.target.z;
    EXPECT_FLOAT_EQ(ai.agent->speed(), c.run ? ai.runSpeed : ai.walkSpeed);
  }
}

namespace {

// The capture-point mode with three zones; the soldier on the blue side.
struct Zones : Field {
  Game* driver = nullptr;
  CapturePoint* zones[3] = {};
  Zones() {
    Floor(40);
    Bake();
    driver = &Driver(Game::GameMode::CapturePoint);
    driver->aiPerFrame = 0;
    // Index 0 is the zone at z = -14, index 1 the middle one and index 2 the one at z = 14. The
    // tests below rely on this order.
    const float zs[] = {-14, 0, 14};
    for (int i = 0; i < 3; ++i) {
      auto& go = Point(*this, "CapturePoint", {0, 0, zs[i]});
      zones[i] = &go.AddComponent<CapturePoint>();
      // The driver's list and the array refer to the same components, so an owner or state set
      // through the array is what the soldier finds.
      driver->capturePoints.emplace_back(*zones[i]);
    }
  }
};

}  // namespace

TEST(SoldierCapture, GoesToAZoneItsSideDoesNotHoldAndRunsWhenFar) {
  Zones z;
  z.zones[0]->owner = IDamageable::Team::Blue;
  z.zones[2]->owner = IDamageable::Team::Red;
  // The middle zone is 20 m away and the outer two about 24 m, all well past the 5 m at which
  // patrol speed turns to running.
  AI& ai = z.Soldier({-20, 0, 0});
  z.Step(1);
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(ai.HandleCapturePointNavigation());
    CapturePoint* chosen = ai.currentTargetPoint.get();
    ASSERT_NE(chosen, z.zones[0]);
    const Vector3 goal = ai.agent->destination();
    // The goal is on a ring at 0.7 of the zone's radius, not at its centre. The tolerance allows
    // for the mesh.
    EXPECT_NEAR(Flat(goal, chosen->transform().position()), 0.7f * chosen->radius, 0.3f);
    EXPECT_TRUE(ai.isPatrolRunning);
    EXPECT_FLOAT_EQ(ai.agent->speed(), ai.runSpeed);
  }
  for (CapturePoint* p : z.zones) p->owner = IDamageable::Team::Blue;
  EXPECT_FALSE(ai.HandleCapturePointNavigation()) << "every zone held: ordinary patrol";
}

TEST(SoldierCapture, InsideAZoneItWandersOrHoldsByTheZonesState) {
  struct Case {
    const char* name;
    CapturePoint::State state;
    float chance, lo, hi;
  } cases[] = {{"contested", CapturePoint::State::Contesting, 0.5f, 1.5f, 3.5f},
               {"neutral", CapturePoint::State::Neutral, 0.3f, 2, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Zones z;
    // About 1.4 m from the middle zone's centre, so the soldier counts as having arrived.
    AI& ai = z.Soldier({1, 0, 1});
    z.Step(1);
    CapturePoint& zone = *z.zones[1];
    zone.state = c.state;
    ai.currentTargetPoint = zone;
    int wanders = 0;
    constexpr int kDraws = 200;
    for (int i = 0; i < kDraws; ++i) {
      // A due time of 0 is already past, so each call decides anew without the clock moving.
      ai.nextCaptureWanderTime = 0;
      // The stop flag serves as the detector: a decision to wander releases the agent, a decision
      // to hold leaves it stopped.
      ai.agent->SetIsStopped(true);
      ai.HandleCapturePointLogic();
      const float next = ai.nextCaptureWanderTime - engine::Time::time();
      EXPECT_GE(next, c.lo);
      EXPECT_LE(next, c.hi);
      if (!ai.agent->isStopped()) {
        ++wanders;
        // Checks the stored target rather than the agent's destination, so the tolerance can be
        // far tighter than in the previous test.
        EXPECT_NEAR(Flat(ai.captureWanderTarget, zone.transform().position()), 0.7f * zone.radius, 1e-3f);
      }
    }
    // Over 200 draws the share has a standard deviation of about 0.035, so 0.1 is nearly three of
    // them. Fewer draws would need a wider band.
    EXPECT_NEAR(static_cast<float>(wanders) / kDraws, c.chance, 0.1f);
    // Not yet due: nothing.
    ai.agent->SetIsStopped(true);
    // The last draw put the due time at least 1.5 s ahead and the clock has not moved since.
    ai.HandleCapturePointLogic();
    EXPECT_TRUE(ai.agent->isStopped());
  }
}

TEST(SoldierCapture, AZoneTakenByItsSideSendsItElsewhereAtTheNextDueTick) {
  Zones z;
  // With both outer zones held, the middle one is the sole choice and the test does not depend on
  // a random pick.
  z.zones[0]->owner = z.zones[2]->owner = IDamageable::Team::Blue;
  AI& ai = z.Soldier({-10, 0, 0});
  z.StepSeconds(1.2);  // the first frame's navigation: the one zone left
  ASSERT_EQ(ai.currentTargetPoint.get(), z.zones[1]);
  z.zones[1]->owner = IDamageable::Team::Blue;
  // Zone 0 becomes the single open zone just as the middle one is taken, so the next choice is
  // certain too.
  z.zones[0]->owner = IDamageable::Team::Red;
  // Puts the due time half a second ahead: the tick below comes too early, the one after 0.6 s
  // does not.
  ai._nextTargetUpdateTime = engine::Time::time() + 0.5f;
  ai.TickAI();
  EXPECT_EQ(ai.currentTargetPoint.get(), z.zones[1]) << "not due yet";
  z.StepSeconds(0.6);
  ai.TickAI();
  EXPECT_EQ(ai.currentTargetPoint.get(), z.zones[0]);
}

TEST(SoldierCapture, ASoldierThatArrivedOutsideItsZoneStartsAgain) {
  Zones z;
  AI& ai = z.Soldier({-10, 0, 0});
  z.Step(1);
  // The soldier is 10 m from this zone's centre, so the agent will finish its path while still
  // outside.
  ai.currentTargetPoint = *z.zones[1];
  ai.agent->SetIsStopped(false);
  ai.agent->SetDestination({-10, 0, 0.3f});  // a goal short of the zone, reached at once
  z.StepSeconds(0.5);
  ai.HandleCapturePointLogic();
  // The old goal had x = -10 and the zones lie on x = 0, so a larger x proves that a new goal was
  // set.
  EXPECT_GT(ai.agent->destination().x, -6) << "sent toward a zone again";
}
