// The cover queries over map folders: which maps have a local cover and the coverage summary.
#include "mapeditor/map_cover_manager.h"

#include <gtest/gtest.h>

#include "engine/testing/headless_app.h"
#include "mapeditor/map_data_saver.h"
#include "mapeditor/map_folder_test_support.h"

namespace {

using map_folder_test::Write;

TEST(MapCoverManager, CountsTheListedMapsWithALocalCover) {
  engine::HeadlessApp app;
  EXPECT_EQ(MapCoverManager::GetCoverStats(), "总地图数: 0, 有封面: 0, 覆盖率: 0.0%");
  for (const char* name : {"a", "b", "c", "d"}) {
    MapData m;
    m.mapName = name;
    ASSERT_TRUE(MapDataSaver::SaveMapData(m));
  }
  Write(*MapDataSaver::GetLocalCoverPath("c"), "jpg");
  Write(MapDataSaver::MapsPath() / "loose" / "loose_screenshot.jpg", "not a map: no record");
  std::filesystem::create_directories(*MapDataSaver::GetLocalCoverPath("d"));  // a folder, not a cover
  EXPECT_EQ(MapCoverManager::GetCoverStats(), "总地图数: 4, 有封面: 1, 覆盖率: 25.0%");
  EXPECT_EQ(MapCoverManager::GetMapsWithCovers(), std::vector<std::string>{"c"});
  EXPECT_FALSE(MapCoverManager::HasMapCover(""));
  EXPECT_TRUE(MapCoverManager::DeleteMapCover("c"));
  EXPECT_FALSE(MapCoverManager::HasMapCover("c"));
}

}  // namespace
