// The soldier demo as a person sees it: ten soldiers open on the built-in field's baked mesh,
// patrol, find each other, and freeze and go on with the P key.
#include <gtest/gtest.h>

#include "ai/bodies/ragdoll_controller.h"
#include "ai/soldier/advanced_nav_mesh_link_generator.h"
#include "ai/soldier/ai.h"
#include "app/match_scenes.h"
#include "engine/input/input.h"
#include "engine/nav/nav.h"
#include "engine/testing/headless_app.h"
#include "match/game.h"

namespace app {
namespace {

using namespace engine;

// Sums the straight pieces between neighbouring corners. A path with no corner or a single one has
// length 0, as the loop starts at the second.
float PathLength(const NavMeshPath& path) {
  float length = 0;
  for (size_t i = 1; i < path.corners.size(); ++i) length += Vec3::Distance(path.corners[i - 1], path.corners[i]);
  return length;
}

// Keeps the order of allAIs. The cast gives null for a reference that is gone and for another kind
// of AI, and both are left out.
std::vector<AI*> Soldiers(Game& game) {
  std::vector<AI*> out;
  for (auto& ref : game.allAIs)
    if (auto* ai = dynamic_cast<AI*>(ref.get())) out.push_back(ai);
  return out;
}

TEST(SoldierDemo, TenSoldiersPatrolMeetAndFreezeWithP) {
  HeadlessApp app;
  BuildSoldierDemoScene(app.scene());
  // Asked before the first step, so the mesh must come from the build itself.
  EXPECT_FALSE(NavMesh::CalculateTriangulation().indices.empty()) << "the field is baked when built";
  app.Step(1);
  Game* game = Game::Instance;
  ASSERT_NE(game, nullptr);
  std::vector<AI*> soldiers = Soldiers(*game);
  ASSERT_EQ(soldiers.size(), 10u);
  std::vector<Vector3> start;
  for (AI* ai : soldiers) start.push_back(ai->transform().position());
  bool sawTarget = false;
  // At most 20 s at 60 steps a second, ending on the step where a first soldier has a target.
  for (int i = 0; i < 60 * 20 && !sawTarget; ++i) {
    app.Step(1);
    for (AI* ai : soldiers) sawTarget = sawTarget || ai->currentTarget.get();
  }
  EXPECT_TRUE(sawTarget) << "the sides find each other";
  // Counts those more than 3 m from their start when the search ended. Eight of ten is enough,
  // which leaves room for two that are waiting or have walked back.
  int moved = 0;
  for (size_t i = 0; i < soldiers.size(); ++i)
    if (Vec3::Distance(soldiers[i]->transform().position(), start[i]) > 3) ++moved;
  EXPECT_GE(moved, 8);

  // The tap takes effect in the step that follows, so Stop is read after it.
  app.input().TapKey(KeyCode::P);
  app.Step(1);
  EXPECT_TRUE(Game::Stop);
  std::vector<Vector3> frozen;
  for (AI* ai : soldiers) {
    EXPECT_TRUE(ai->paused());
    frozen.push_back(ai->transform().position());
  }
  app.StepSeconds(2);
  // The limit is 0.3 m over two seconds rather than zero, so a slight shift in place does not fail
  // the test.
  for (size_t i = 0; i < soldiers.size(); ++i)
    EXPECT_LT(Vec3::Distance(soldiers[i]->transform().position(), frozen[i]), 0.3f);
  app.input().TapKey(KeyCode::P);
  app.Step(1);
  EXPECT_FALSE(Game::Stop);
  for (AI* ai : soldiers) EXPECT_FALSE(ai->paused());
}

TEST(SoldierDemo, TheSidesFireAtEachOtherAndSoldiersFall) {
  HeadlessApp app;
  BuildSoldierDemoScene(app.scene());
  app.Step(1);
  Game* game = Game::Instance;
  ASSERT_NE(game, nullptr);
  std::vector<AI*> soldiers = Soldiers(*game);
  ASSERT_EQ(soldiers.size(), 10u);
  bool hurt = false, fell = false;
  // Both flags stay set once raised. The loop ends at the first death, and no step runs after
  // that, so the search below still finds the soldier dead. If several died in that step, it picks
  // the last in the list.
  for (int i = 0; i < 60 * 40 && !fell; ++i) {
    app.Step(1);
    for (AI* ai : soldiers) {
      hurt = hurt || ai->damageable()->health < ai->baseHealth;
      fell = fell || ai->dead();
    }
  }
  EXPECT_TRUE(hurt) << "shots land";
  EXPECT_TRUE(fell) << "a soldier dies within 40 s";
  // The fallen one lies as a ragdoll until its rebirth, which comes flashing and protected.
  AI* fallen = nullptr;
  for (AI* ai : soldiers)
    if (ai->dead()) fallen = ai;
  ASSERT_NE(fallen, nullptr);
  EXPECT_TRUE(fallen->raggy->IsRagdollActive());
  // Being alive and being protected must hold in the same step. It is polled after each step,
  // since a single look at the end could come after the protection has run out.
  bool protectedRebirth = false;
  for (int i = 0; i < 60 * 4 && !protectedRebirth; ++i) {
    app.Step(1);
    protectedRebirth = !fallen->dead() && fallen->damageable()->invincible;
  }
  EXPECT_TRUE(protectedRebirth);
}

TEST(SoldierDemo, TheLKeyLinksThePlatformsEdgeToTheGround) {
  HeadlessApp app;
  BuildSoldierDemoScene(app.scene());
  app.Step(1);
  Game* game = Game::Instance;
  ASSERT_NE(game, nullptr);
  AdvancedNavMeshLinkGenerator* links = game->advancedNavMeshLinkGenerator.get();
  ASSERT_NE(links, nullptr);
  // One point is up on the platform, the other on the ground beyond its edge, 1.5 m lower.
  const Vector3 top{0, 2.5f, 19}, below{-1, 1, 23};
  NavMeshPath path;
  NavMesh::CalculatePath(top, below, NavMesh::AllAreas, path);
  // Measured before any link exists, as the length to beat at the end of the test.
  const float around = PathLength(path);
  app.input().TapKey(KeyCode::L);
  bool panelShown = false;
  // The generator is not running until a step has read the key, so the first pass goes ahead
  // without asking it. The cap of 600 steps keeps a run that never ends from hanging the test.
  for (int i = 0; i < 600 && (i == 0 || links->IsGenerating()); ++i) {
    app.Step(1);
    // Looked up anew after each step and remembered, so the panel counts as shown even if it is
    // gone when the run ends.
    auto* panel = app.scene().FindObject("LinkCanvas/NavLinkProgress/Panel");
    panelShown = panelShown || panel;
  }
  app.Step(1);
  EXPECT_TRUE(panelShown) << "the progress panel shows the run";
  EXPECT_FALSE(links->IsGenerating());
  // Baked before the completion, so the run ends on the completion's own step at 100%.
  EXPECT_EQ(links->GetCurrentStep(),
            "生成完成，共创建 " + std::to_string(links->generatedLinks.size()) + " 个链接");
  EXPECT_FLOAT_EQ(links->GetProgress(), 1);
  int fromPlatform = 0;
  // A link's startPoint is local to the link, so it is taken to world space before its height is
  // compared. 2.3 lies just under the 2.5 of the point on top, so this counts the links that start
  // up there.
  for (const auto& ref : links->generatedLinks)
    if (NavMeshLink* l = ref.get()) fromPlatform += l->transform().TransformPoint(l->startPoint).y > 2.3f ? 1 : 0;
  EXPECT_GT(fromPlatform, 0);
  // Fills the same path object again, now with the links in place; the earlier length is safe in
  // around.
  ASSERT_TRUE(NavMesh::CalculatePath(top, below, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  EXPECT_LT(PathLength(path), around) << "straight down the edge instead of round by the stairs";
}

}  // namespace
}  // namespace app
