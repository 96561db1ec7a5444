// The zombie supplies panel: its start button opens the zombie difficulty panel, and a
// difficulty plays the zombie match on no built map.
#include "ai/zombies/zombie_props.h"

#include <gtest/gtest.h>

#include "engine/core/scene_manager.h"
#include "engine/testing/headless_app.h"
#include "match/session/configuration.h"

namespace {

// Walks the panel in the order a player would: rows cleared, start pressed, difficulty chosen,
// scene loaded.
TEST(ZombieSupplies, StartThenDifficultyLoadsTheZombieMatch) {
  engine::HeadlessApp app;
  // An empty scene under the zombie index gives LoadScene something to load.
  engine::SceneManager::Register("Zombie", ZombieProps::kZombieSceneIndex, [](engine::Scene&) {});
  auto& setUp = app.scene().CreateObject("configuration").AddComponent<configuration>();
  // The map name and isPlayer start with values that the difficulty click must clear, so the
  // checks below can't pass on defaults.
  setUp.mapData.mapName = "我的地图";
  setUp.isPlayer = true;
  auto& props = app.scene().CreateObject("ZombieProps").AddComponent<ZombieProps>();
  auto& difficulty = app.scene().CreateObject("Difficulty");
  difficulty.SetActive(false);
  props.difficultySelectionZombie = difficulty;
  auto& rows = app.scene().CreateObject("Container");
  app.scene().CreateObject("OldRow", &rows.transform());
  props.container = rows;

  props.InitPropsList();
  // The step lets the requested destruction of the old row take effect before the children are
  // counted.
  app.Step();
  EXPECT_EQ(rows.transform().childCount(), 0);
  props.Player();
  EXPECT_TRUE(difficulty.activeSelf());
  props.DifficultySelectionZombieClick(2);
  EXPECT_EQ(setUp.difficulty, 2);
  EXPECT_EQ(setUp.mapData.mapName, "");
  EXPECT_FALSE(setUp.isPlayer);
  // The configuration is checked before this step and the active scene after it, once the load has
  // been carried out.
  app.Step();
  EXPECT_EQ(engine::SceneManager::GetActiveScene().buildIndex(), ZombieProps::kZombieSceneIndex);
}

}  // namespace
