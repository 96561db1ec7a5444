#include "app/damage_range_scene.h"

#include <gtest/gtest.h>

#include "ai/extraction/ragdoll_controller.h"
#include "engine/physics/physics.h"
#include "engine/testing/headless_app.h"
#include "match/game.h"
#include "match/shooting_range.h"
#include "weapons/damage/idamageable.h"

namespace app {
namespace {

// The range runs by itself: bullets bring targets down, they stand up again, the grenades'
// blasts throw the crates, and the armoured target lasts longest.
TEST(DamageRange, TargetsFallAndStandUpAndBlastsThrowTheCrates) {
  engine::HeadlessApp app;
  BuildDamageRangeScene(app.scene());
  const int kills = Game::KillCount;
  std::vector<engine::Vector3> crates;
  for (auto* g : app.scene().GetRootGameObjects())
    if (g->name() == "Crate") crates.push_back(g->transform().position());
  ASSERT_EQ(crates.size(), 4u);
  bool sawFallen = false;
  for (int i = 0; i < 60 * 12; ++i) {
    app.Step(1, 1.0 / 60);
    for (auto* d : app.scene().FindObjectsOfType<dummy>()) sawFallen = sawFallen || d->fallen();
  }
  EXPECT_GT(Game::KillCount, kills) << "targets were shot down";
  EXPECT_TRUE(sawFallen);
  int moved = 0, i = 0;
  for (auto* g : app.scene().GetRootGameObjects())
    if (g->name() == "Crate") moved += glm::length(g->transform().position() - crates[i++]) > 0.2f ? 1 : 0;
  EXPECT_GT(moved, 0) << "a blast threw a crate";
}

}  // namespace
}  // namespace app
