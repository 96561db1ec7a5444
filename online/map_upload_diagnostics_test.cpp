// The upload dry run stops at its first failing step, in the order of the upload road.
#include "online/map_upload_diagnostics.h"

#include <gtest/gtest.h>

#if GAME_DEV_BUILD

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/files.h"
#include "engine/testing/headless_app.h"
#include "mapeditor/map_data_saver.h"

namespace {

// Files are added step by step on disk, so the order of the rows, and of the record after them, is
// part of the test.
TEST(MapUploadDiagnostics, TheDryRunStopsAtTheFirstFailingStep) {
  engine::HeadlessApp app;
  auto& check = app.scene().CreateObject("Check").AddComponent<MapUploadTest>();
  std::vector<std::string> lines;
  auto logs = engine::Log::Subscribe([&](const engine::LogEntry& e) { lines.push_back(e.message); });
  auto run = [&] {
    lines.clear();
    const bool passed = check.SimulateUploadCheck();
    // The refusal or success text is the last line logged, so the ✅ lines before it do not disturb
    // the comparison.
    return std::make_pair(passed, lines.empty() ? std::string() : lines.back());
  };
  auto put = [](const std::optional<std::filesystem::path>& file, uintmax_t size) {
    ASSERT_TRUE(engine::Files::CreateDirectories(file->parent_path()));
    ASSERT_TRUE(engine::Files::WriteFileAtomic(*file, std::string(size, 'x')));
  };
  const std::string name = check.testMapName;
  EXPECT_EQ(run().second, "❌ 地图文件不存在，无法上传");
  struct Case {
    uintmax_t map, cover;
    const char* last;
  };
  // The first three rows write no cover, which lets the third reach the missing-cover refusal. The
  // last two pass the map step: kEmptyMapBytes - 1 is not the one refused size, and kMaxMapBytes -
  // 1 is just under the bound.
  const Case cases[] = {
      {MapUploadTest::kEmptyMapBytes, 0, "❌ 地图文件过小（100KB），无法上传"},
      {MapUploadTest::kMaxMapBytes, 0, "❌ 地图文件过大（≥10MB），无法上传"},
      {MapUploadTest::kEmptyMapBytes + 1, 0, "❌ 地图封面不存在，无法上传"},
      {MapUploadTest::kEmptyMapBytes - 1, MapUploadTest::kMaxCoverBytes + 1, "❌ 封面文件过大（>2MB），无法上传"},
      {MapUploadTest::kMaxMapBytes - 1, MapUploadTest::kMaxCoverBytes, "❌ 地图数据不存在，无法上传"},
  };
  for (const Case& c : cases) {
    put(MapDataSaver::GetMapFilePath(name), c.map);
    // Zero leaves the cover unwritten; it does not create an empty one.
    if (c.cover) put(MapDataSaver::GetLocalCoverPath(name), c.cover);
    EXPECT_EQ(run(), std::make_pair(false, std::string(c.last))) << c.map << " / " << c.cover;
  }
  // Map and cover from the last row remain, so the record is all that the dry run still lacks.
  MapData record;
  record.mapName = name;
  ASSERT_TRUE(MapDataSaver::SaveMapData(record));
  EXPECT_EQ(run(), std::make_pair(true, std::string("🎉 所有检查通过，地图可以上传！")));
  check.testMapName = "";
  EXPECT_EQ(run(), std::make_pair(false, std::string("测试地图名称为空")));
}

}  // namespace

#endif
