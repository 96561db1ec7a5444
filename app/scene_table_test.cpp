// The scene table: the game's build indices, demo scenes packed from 100, and a second scene at a
// taken index or name refused with both named.
#include "app/scene_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/match_scenes.h"
#include "app/menu_scene.h"
#include "economy/log_capture.h"
#include "engine/testing/headless_app.h"

namespace app {
namespace {

using engine::SceneManager;

TEST(SceneTable, GameScenesKeepTheirIndicesAndDemosFollowOneAnotherFromAHundred) {
  engine::HeadlessApp app;
  RegisterScenes();
  RegisterScenes();  // the same scenes again change nothing
  std::set<int> demo;
  std::set<std::string> names;
  for (const engine::SceneEntry& e : SceneManager::table()) {
    EXPECT_TRUE(names.insert(e.name).second) << e.name;
    if (e.buildIndex >= kFirstDemoSceneIndex) demo.insert(e.buildIndex);
  }
  EXPECT_EQ(SceneManager::FindEntry(kMenuSceneName)->buildIndex, 0);
  EXPECT_EQ(SceneManager::FindEntry(kTeamDeathmatchSceneName)->buildIndex, 1);
  EXPECT_EQ(SceneManager::FindEntry(kDeathmatchSceneName)->buildIndex, 2);
  EXPECT_EQ(SceneManager::FindEntry(kCapturePointSceneName)->buildIndex, 3);
  EXPECT_EQ(SceneManager::FindEntry(kBuiltMapSceneName)->buildIndex, 10);
  ASSERT_FALSE(demo.empty());
  EXPECT_EQ(*demo.begin(), kFirstDemoSceneIndex);
  EXPECT_EQ(*demo.rbegin(), kFirstDemoSceneIndex + static_cast<int>(demo.size()) - 1) << "no gaps";
}

TEST(SceneTable, ASecondSceneAtATakenIndexOrNameIsRefusedNamingBoth) {
  engine::HeadlessApp app;
  RegisterScenes();
  LogCapture log;
  struct Case {
    const char* name;
    int index;
    const char* other;  // the scene it clashes with
  };
  for (Case c : {Case{"僵尸模式", 1, "团队竞技"}, Case{"团队竞技", 7, "团队竞技"}, Case{"main", 3, "main"}}) {
    engine::Status s = AddScene(c.name, c.index, [](engine::Scene&) {});
    ASSERT_FALSE(s) << c.name;
    EXPECT_NE(s.error.find(c.name), std::string::npos) << s.error;
    EXPECT_NE(s.error.find(c.other), std::string::npos) << s.error;
    EXPECT_TRUE(log.Mentions(s.error));
  }
  EXPECT_EQ(SceneManager::FindEntry(7), nullptr);
  EXPECT_EQ(SceneManager::FindEntry(1)->name, kTeamDeathmatchSceneName);
  EXPECT_EQ(SceneManager::FindEntry(kTeamDeathmatchSceneName)->buildIndex, 1);
  EXPECT_EQ(SceneManager::FindEntry(kMenuSceneName)->buildIndex, 0);
  EXPECT_TRUE(AddScene("僵尸模式", 5, [](engine::Scene&) {}));  // a free index and name
}

}  // namespace
}  // namespace app
