// Map folders and their record: the name check through every operation that takes a name, the
// listing (order, filled stamps, folder names win, bad files skipped), the record file as untrusted
// input, sizes and stamps, and the folder copy.
#include "mapeditor/map_data_saver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "economy/log_capture.h"
#include "engine/core/wall_clock.h"
#include "engine/platform/files.h"
#include "engine/platform/paths.h"
#include "engine/testing/headless_app.h"
#include "mapeditor/map_folder_test_support.h"
#include "world/simple_voxel_system.h"

namespace fs = std::filesystem;
using map_folder_test::Read;
using map_folder_test::Tree;
using map_folder_test::Write;

namespace {

class MapDataSaverTest : public ::testing::Test {
 protected:
  // The write fault and the fixed clock are static hooks that would outlast the test that set
  // them. Clearing them in the destructor also covers a test that an ASSERT ends early.
  ~MapDataSaverTest() override {
    engine::Files::SetWriteFaultForTesting(nullptr);
    engine::WallClock::SetNowForTesting(std::nullopt);
  }
  fs::path Maps() const { return MapDataSaver::MapsPath(); }
  // A stamp of 0 leaves the time text empty as well, giving a record with no creation time at all.
  // Every other stamp gets the same text, so a listing can tell such records apart in time only by
  // createTimestamp.
  MapData Record(const std::string& name, int64_t stamp = 0) {
    MapData m;
    m.mapName = name;
    m.mapMode = "团队竞技";
    m.createTime = stamp ? "2025-01-01 00:00:00" : "";
    m.createTimestamp = stamp;
    return m;
  }

  engine::HeadlessApp app{1.0 / 60, engine::WithPresentation::No};
  LogCapture log;
};

TEST_F(MapDataSaverTest, RefusedNamesTouchNothingAndGoodOnesPass) {
  const fs::path sentinel = engine::Paths::PersistentDataPath() / "sentinel.txt";
  Write(sentinel, "keep");
  Write(Maps() / "keep" / "mapdata.json", "{}");
  // Taken after both files are written, so the later comparison covers the sentinel beside maps/
  // as well as the map inside it.
  const std::vector<std::string> before = Tree(engine::Paths::PersistentDataPath());

  using Op = std::function<bool(const std::string&)>;
  // Each operation is reduced to a bool where true means the name was let through. GetMapFileSize
  // answers with text, so its entry counts anything other than the "no file" text as let through.
  const std::vector<std::pair<const char*, Op>> ops = {
      {"MapExists", [](const std::string& n) { return MapDataSaver::MapExists(n); }},
      {"GetMapFilePath", [](const std::string& n) { return MapDataSaver::GetMapFilePath(n).has_value(); }},
      {"GetMapFolder", [](const std::string& n) { return MapDataSaver::GetMapFolder(n).has_value(); }},
      {"MapFileExists", [](const std::string& n) { return MapDataSaver::MapFileExists(n); }},
      {"GetLocalCoverPath", [](const std::string& n) { return MapDataSaver::GetLocalCoverPath(n).has_value(); }},
      {"GetMapCoverPath", [](const std::string& n) { return MapDataSaver::GetMapCoverPath(n).has_value(); }},
      {"GetOnlineCoverPath", [](const std::string& n) { return MapDataSaver::GetOnlineCoverPath(n).has_value(); }},
      {"GetOnlineCoverTimestampPath",
       [](const std::string& n) { return MapDataSaver::GetOnlineCoverTimestampPath(n).has_value(); }},
      {"SaveOnlineCoverTimestamp", [](const std::string& n) { return MapDataSaver::SaveOnlineCoverTimestamp(n, 7); }},
      {"DeleteMapCover", [](const std::string& n) { return MapDataSaver::DeleteMapCover(n); }},
      {"SaveMapData",
       [](const std::string& n) {
         // Here the name travels inside the record instead of as an argument, so the check must
         // also run on the record's own field.
         MapData m;
         m.mapName = n;
         return MapDataSaver::SaveMapData(m);
       }},
      {"LoadMapData", [](const std::string& n) { return MapDataSaver::LoadMapData(n).has_value(); }},
      {"GetMapFileSize", [](const std::string& n) { return MapDataSaver::GetMapFileSize(n) != "无文件"; }},
      {"DeleteMap", [](const std::string& n) { return MapDataSaver::DeleteMap(n); }},
  };
  // The NUL case needs its explicit length: as a plain literal it would end at the NUL and become
  // "a", a good name. The run of 201 letters is one byte over maxMapNameBytes, and \xFF alone is
  // not valid UTF-8.
  const std::string refused[] = {"", ".", "..", "...", " ", "a/b", "a\\b", "../x", std::string("a\0b", 3), "a\tb",
                                 "a\nb", "\xFF", std::string(201, 'n'), "a\x7F"};
  for (const std::string& name : refused) {
    EXPECT_FALSE(MapDataSaver::IsSafeMapName(name)) << name;
    for (const auto& [what, op] : ops) EXPECT_FALSE(op(name)) << what << " of \"" << name << "\"";
  }
  EXPECT_EQ(Tree(engine::Paths::PersistentDataPath()), before);
  // The tab of "a\tb" appears in the log as the four characters \x09, so a refused name cannot put
  // raw control characters into a log line.
  EXPECT_TRUE(log.Has("地图名称无效: a\\x09b"));

  // The limit counts bytes, not characters: the four Chinese characters take 12. The 200-letter
  // name is the longest accepted; with the 26 bytes of "_onlinecover_timestamp.txt" it makes a
  // file name of 226 bytes, which the stamp saved below really creates.
  for (const std::string& name : std::vector<std::string>{"abc", "地图一号", "abc_copy12", "a.b", std::string(200, 'n')}) {
    EXPECT_TRUE(MapDataSaver::IsSafeMapName(name)) << name;
    EXPECT_EQ(MapDataSaver::GetMapFilePath(name), Maps() / name / (name + ".map"));
    EXPECT_TRUE(MapDataSaver::SaveMapData(Record(name))) << name;
    EXPECT_TRUE(MapDataSaver::MapExists(name));
    EXPECT_TRUE(MapDataSaver::SaveOnlineCoverTimestamp(name, 1)) << "the longest file name still fits";
    EXPECT_TRUE(MapDataSaver::DeleteMap(name));
  }
  EXPECT_EQ(Read(sentinel), "keep");
}

TEST_F(MapDataSaverTest, ListingIsNewestFirstUnderEachFoldersOwnName) {
  EXPECT_TRUE(MapDataSaver::GetAllMaps().empty()) << "no maps folder yet";
  // Saved out of order on purpose. Two records share stamp 200, and the expected list fixes their
  // order too.
  for (auto [name, stamp] : {std::pair{"旧", 100}, {"新", 300}, {"中", 200}, {"同", 200}}) {
    ASSERT_TRUE(MapDataSaver::SaveMapData(Record(name, stamp)));
  }
  fs::create_directories(Maps() / "空文件夹");
  // A voxel file without a record does not make a map, so this folder must stay out of the
  // listing.
  Write(Maps() / "空文件夹" / "空文件夹.map", "voxels");
  Write(Maps() / "坏的" / "mapdata.json", "{ not json");
  // A record that names another map is listed under its folder, with that folder's voxel size.
  MapData other = Record("别人", 50);
  // The record names another map and carries stamp 50, the lowest, so it must come last and under
  // its folder's name.
  Write(Maps() / "改名" / "mapdata.json", engine::WriteRecord(other, 2));
  Write(Maps() / "改名" / "改名.map", std::string(1536, 'v'));
  // One byte in the folder that the record names: if the size were looked up by the record's name,
  // the entry would not show the 1.5 KB of the 1536 bytes above.
  Write(Maps() / "别人" / "别人.map", "x");
  // Empty stamps are filled from the file's creation time, in memory only.
  MapData unstamped = Record("无时间");
  Write(Maps() / "无时间" / "mapdata.json", engine::WriteRecord(unstamped, 2));
  const std::string unstampedBytes = Read(Maps() / "无时间" / "mapdata.json");
  // The staging folder lies beside maps/, not in it, so a record left there must not be listed.
  Write(engine::Paths::PersistentDataPath() / "maps_staging" / "暂存" / "mapdata.json", "{}");

  const std::vector<MapData> maps = MapDataSaver::GetAllMaps();
  std::vector<std::string> names;
  for (const MapData& m : maps) names.push_back(m.mapName);
  // An ASSERT, because the lines below index up to maps[5]. The unstamped record leads: its filled
  // stamp is the present time in ticks, far above 300.
  ASSERT_EQ(names, (std::vector<std::string>{"无时间", "新", "中", "同", "旧", "改名"}));
  EXPECT_FALSE(MapDataSaver::MapExists("空文件夹"));
  // The broken record costs one log line and its own entry; the other folders are still listed.
  EXPECT_EQ(log.Count("加载地图数据失败: 坏的, 错误: "), 1);
  EXPECT_EQ(maps[5].fileSize, "1.5 KB");
  EXPECT_EQ(maps[1].fileSize, "无文件");

  const MapData& filled = maps[0];
  // The expected text and ticks both come from one local time made from the file's creation time,
  // so the two filled fields must agree with each other.
  const auto born = engine::Files::CreationTime(Maps() / "无时间" / "mapdata.json");
  ASSERT_TRUE(born);
  const engine::LocalDateTime local = engine::WallClock::ToLocal(*born);
  EXPECT_EQ(filled.createTime, engine::WallClock::Format(local));
  EXPECT_EQ(filled.createTimestamp, engine::WallClock::Ticks(local));
  // Unchanged bytes prove that listing filled the stamp in the returned copy without writing it
  // back.
  EXPECT_EQ(Read(Maps() / "无时间" / "mapdata.json"), unstampedBytes);
}

TEST_F(MapDataSaverTest, TheRecordFileRoundTripsAndIsReadAsUntrustedInput) {
  MapData full;
  full.mapName = "地图";
  full.mapMode = "占领模式";
  full.authorId = "u1";
  full.authorName = "作者";
  full.fileSize = "1.0 KB";
  full.isPublic = true;
  full.createTime = "2025-01-01 00:00:00";
  // Doubles of this size are 128 apart, so a trip through one would lose the final 1 and end in
  // 000.
  full.createTimestamp = 638712864000000001;  // above 2^53: never through a double
  full.downloadCount = 9;
  full.level = 3;
  full.coverUpdateTime = "t";
  full.coverUpdateTimestamp = -5;
  ASSERT_TRUE(MapDataSaver::SaveMapData(full));
  const fs::path file = Maps() / "地图" / "mapdata.json";
  const std::string text = Read(file);
  EXPECT_NE(text.find("\n  \"mapName\": \"地图\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"mapMode\": \"占领模式\""), std::string::npos);
  const char* order[] = {"mapName", "mapMode", "authorId", "authorName", "fileSize", "isPublic", "createTime",
                         "createTimestamp", "downloadCount", "level", "coverUpdateTime", "coverUpdateTimestamp"};
  // The search resumes where the last key was found, so a key written too early is missed. The
  // closing quote in the pattern keeps createTime from matching createTimestamp.
  size_t at = 0;
  for (const char* key : order) {
    const size_t found = text.find(std::string("\"") + key + "\"", at);
    ASSERT_NE(found, std::string::npos) << key << " in order";
    at = found;
  }
  auto loaded = MapDataSaver::LoadMapData("地图");
  ASSERT_TRUE(loaded);
  // Comparing the written forms covers every field that is saved, without listing them here.
  EXPECT_EQ(engine::WriteRecord(*loaded), engine::WriteRecord(full));
  EXPECT_TRUE(log.Has("地图数据已加载: 地图"));

  struct Case {
    const char* what;
    std::string content;
    bool loads;
    const char* logLine;
    std::function<void(const MapData&)> check;
  };
  // Text without an outer object is refused with one message, while an object that fails to parse
  // or a file over the cap gives the other. The last case holds 1048576 letters plus 14 bytes of
  // JSON around them, 1048590 in all, so it is over the cap by those 14.
  const Case cases[] = {
      {"padded", " \n\t{\"mapName\":\"x\",\"createTimestamp\":638712864000000000}\r\n ", true, nullptr,
       [](const MapData& m) {
         EXPECT_EQ(m.createTimestamp, 638712864000000000);
         EXPECT_EQ(m.level, 1);
         EXPECT_EQ(m.mapMode, "");
       }},
      {"byte-order mark", "\xEF\xBB\xBF{\"mapName\":\"x\",\"extra\":[1]}", true, nullptr,
       [](const MapData& m) { EXPECT_EQ(m.mapName, "x"); }},
      {"wrong types keep new-record values", "{\"mapName\":5,\"level\":\"two\",\"isPublic\":1,\"authorId\":\"a\"}",
       true, nullptr,
       [](const MapData& m) {
         // A wrong type costs only its own field: the number 1 does not count as true, and
         // authorId from the same record is still read.
         EXPECT_EQ(m.mapName, "");
         EXPECT_EQ(m.level, 1);
         EXPECT_FALSE(m.isPublic);
         EXPECT_EQ(m.authorId, "a");
       }},
      {"array", "[{\"mapName\":\"x\"}]", false, "地图数据不是有效的JSON格式: 地图", nullptr},
      {"empty", "", false, "地图数据不是有效的JSON格式: 地图", nullptr},
      {"does not parse", "{\"mapName\":}", false, "加载地图数据失败: 地图", nullptr},
      {"over 1 MiB", "{\"mapName\":\"" + std::string(1 << 20, 'x') + "\"}", false, "加载地图数据失败: 地图", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(file, c.content);
    // Cleared for each case, so the count of 1 below cannot include a line from an earlier one.
    log.Clear();
    auto record = MapDataSaver::LoadMapData("地图");
    // An ASSERT, because the check dereferences the record.
    ASSERT_EQ(record.has_value(), c.loads);
    if (c.check) c.check(*record);
    if (c.logLine) {
      EXPECT_EQ(log.Count(c.logLine), 1);
    }
  }

  // A failed write leaves the old file whole.
  ASSERT_TRUE(MapDataSaver::SaveMapData(full));
  const std::string good = Read(file);
  // The fault answers true for every path, so the record and the cover stamp both fail to save.
  // The changed author would show in the bytes if any of the new record had reached the file.
  engine::Files::SetWriteFaultForTesting([](const fs::path&) { return true; });
  MapData changed = full;
  changed.authorName = "别人";
  EXPECT_FALSE(MapDataSaver::SaveMapData(changed));
  EXPECT_FALSE(MapDataSaver::SaveOnlineCoverTimestamp("地图", 1));
  engine::Files::SetWriteFaultForTesting(nullptr);
  EXPECT_EQ(Read(file), good);
  EXPECT_FALSE(MapDataSaver::SaveMapData(std::nullopt));
  EXPECT_TRUE(log.Has("地图数据为空，无法保存"));
  EXPECT_FALSE(MapDataSaver::LoadMapData("没有"));
  EXPECT_TRUE(log.Mentions("地图数据文件不存在: "));
}

TEST_F(MapDataSaverTest, SizesAndStamps) {
  // The unit is chosen before rounding: 1023 stays in bytes, and 1048575 is still below 1 MiB, so
  // 1023.999 KB rounds to "1024.0 KB" instead of becoming "1.0 MB".
  const std::pair<int64_t, const char*> sizes[] = {{0, "0 B"},          {500, "500 B"},        {1023, "1023 B"},
                                                   {1024, "1.0 KB"},    {1536, "1.5 KB"},      {1048575, "1024.0 KB"},
                                                   {1048576, "1.0 MB"}, {1572864, "1.5 MB"}};
  for (auto [bytes, text] : sizes) {
    EXPECT_EQ(MapDataSaver::FormatFileSize(bytes), text);
    // Two separate functions format sizes; the shared table keeps their texts the same.
    EXPECT_EQ(SimpleVoxelSystem::FormatFileSize(bytes), text);
  }
  EXPECT_EQ(MapDataSaver::GetMapFileSize("没有文件"), "无文件");
  Write(*MapDataSaver::GetMapFilePath("有"), std::string(500, 'v'));
  EXPECT_EQ(MapDataSaver::GetMapFileSize("有"), "500 B");
  EXPECT_TRUE(MapDataSaver::MapFileExists("有"));

  ASSERT_TRUE(MapDataSaver::SaveOnlineCoverTimestamp("有", -42));
  EXPECT_EQ(Read(*MapDataSaver::GetOnlineCoverTimestampPath("有")), "-42");
  // Written over the "-42" above, so it also shows that the old stamp is replaced and not appended
  // to.
  ASSERT_TRUE(MapDataSaver::SaveOnlineCoverTimestamp("有", 638712864000000000));
  EXPECT_EQ(Read(*MapDataSaver::GetOnlineCoverTimestampPath("有")), "638712864000000000");

  EXPECT_FALSE(MapDataSaver::DeleteMapCover("有")) << "no cover yet";
  Write(*MapDataSaver::GetLocalCoverPath("有"), "jpg");
  EXPECT_EQ(MapDataSaver::GetMapCoverPath("有"), MapDataSaver::GetLocalCoverPath("有"));
  EXPECT_TRUE(MapDataSaver::DeleteMapCover("有"));
  EXPECT_FALSE(fs::exists(*MapDataSaver::GetLocalCoverPath("有")));
  EXPECT_FALSE(MapDataSaver::DeleteMap("不存在"));
  EXPECT_TRUE(log.Mentions("地图目录不存在: "));
}

TEST_F(MapDataSaverTest, CopyDirectoryReplacesKeepsRecursesAndSkipsAFailingFile) {
  const fs::path src = app.dataDir() / "src";
  const fs::path dst = app.dataDir() / "dst";
  Write(src / "same.txt", "new");
  Write(src / "sub" / "deep.txt", "deep");
  Write(src / "locked.txt", "secret");
  Write(dst / "same.txt", "old");
  Write(dst / "other.txt", "kept");
  // Nothing is created at the link's target, so the link dangles.
  fs::create_symlink(app.dataDir() / "outside", src / "link");
  ::chmod((src / "locked.txt").c_str(), 0);
  // Mode 0 does not stop a process running as root, so the test finds out whether the file can be
  // read and checks the refusal only when it cannot.
  const bool rootCanRead = engine::Files::ReadAllBytes(src / "locked.txt").ok();

  const bool whole = MapDataSaver::CopyDirectory(src, dst);
  EXPECT_EQ(Read(dst / "same.txt"), "new");
  EXPECT_EQ(Read(dst / "other.txt"), "kept");
  EXPECT_EQ(Read(dst / "sub" / "deep.txt"), "deep");
  // symlink_status looks at the link itself. A plain exists would follow it to the absent target
  // and report false even if the link had been copied.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dst / "link")));
  if (!rootCanRead) {
    EXPECT_FALSE(whole);
    EXPECT_FALSE(fs::exists(dst / "locked.txt"));
    EXPECT_TRUE(log.Mentions("复制文件失败: locked.txt, 错误: "));
  }
  ::chmod((src / "locked.txt").c_str(), 0644);
  EXPECT_FALSE(MapDataSaver::CopyDirectory(app.dataDir() / "none", dst));
  EXPECT_TRUE(log.Mentions("源目录不存在: "));
}

}  // namespace
