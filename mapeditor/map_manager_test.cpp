// The library's queries over its local list: maps by name and by author ignoring case, and the
// statistics by visibility and mode.
#include "mapeditor/map_manager.h"

#include <gtest/gtest.h>

#include "engine/testing/headless_app.h"

namespace {

// One small list is checked through all three queries, so changing its maps alters several
// expected figures at once.
TEST(MapManagerQueries, NamesAndAuthorsIgnoreCaseAndStatisticsCountByVisibilityAndMode) {
  engine::HeadlessApp app;
  MapManager& maps = app.scene().CreateObject("MapManager").AddComponent<MapManager>();
  auto map = [](std::string name, std::string author, std::string mode, bool isPublic) {
    MapData m;
    m.mapName = std::move(name);
    m.authorId = std::move(author);
    m.mapMode = std::move(mode);
    m.isPublic = isPublic;
    return m;
  };
  // The first two authors differ only in case and two maps share a mode, which gives two authors,
  // one public map and two modes.
  maps.allMaps = {map("Hill", "AB", "自由模式", true), map("lake", "ab", "团队竞技", false),
                  map("Cave", "cd", "自由模式", false)};
  EXPECT_EQ(maps.GetMapByName("HILL")->mapName, "Hill");
  // A lookup needs the whole name: "hil" is only the start of "Hill", and the miss tests as false.
  EXPECT_FALSE(maps.GetMapByName("hil"));
  const auto byAuthor = maps.GetMapsByAuthor("Ab");
  ASSERT_EQ(byAuthor.size(), 2u);
  // Matches keep the order of allMaps, so "lake" follows "Hill".
  EXPECT_EQ(byAuthor[1].mapName, "lake");
  const MapStatistics stats = maps.GetMapStatistics();
  EXPECT_EQ(stats.totalMaps, 3);
  EXPECT_EQ(stats.publicMaps, 1);
  EXPECT_EQ(stats.privateMaps, 2);
  EXPECT_EQ(stats.mapsByMode, (std::map<std::string, int>{{"自由模式", 2}, {"团队竞技", 1}}));
}

}  // namespace
