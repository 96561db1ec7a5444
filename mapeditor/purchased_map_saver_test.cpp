// The bought list: one entry per name and author, buying order kept, the file's exact form, and the
// files that read as an empty list (missing, empty, garbage) or still read (a byte-order mark).
#include "mapeditor/purchased_map_saver.h"

#include <gtest/gtest.h>

#include <string>

#include "economy/log_capture.h"
#include "engine/platform/files.h"
#include "engine/testing/headless_app.h"
#include "mapeditor/map_folder_test_support.h"

namespace {

using map_folder_test::Read;
using map_folder_test::Write;

class PurchasedMapSaverTest : public ::testing::Test {
 protected:
  // The fault hook is set on Files itself, not on the fixture, so it would stay in force for later
  // tests. It must also go because the lambda set below refers to a local variable of its test.
  ~PurchasedMapSaverTest() override { engine::Files::SetWriteFaultForTesting(nullptr); }
  engine::HeadlessApp app;
  LogCapture log;
};

TEST_F(PurchasedMapSaverTest, EachNameAndAuthorIsOneEntryInBuyingOrder) {
  EXPECT_FALSE(PurchasedMapSaver::IsMapPurchased("山", "a1"));
  EXPECT_TRUE(PurchasedMapSaver::AddPurchasedMap("山", "a1"));
  // Buying the same pair again still answers true; the file text below shows that it added no
  // second entry.
  EXPECT_TRUE(PurchasedMapSaver::AddPurchasedMap("山", "a1"));
  EXPECT_TRUE(PurchasedMapSaver::AddPurchasedMap("山", "a2"));
  EXPECT_TRUE(PurchasedMapSaver::AddPurchasedMap("河", "a1"));
  // The text is compared byte for byte, so the two-space indent, the field order and the missing
  // final newline are all part of the expected form.
  EXPECT_EQ(Read(PurchasedMapSaver::PurchasedMapsFilePath()),
            "{\n  \"purchasedMaps\": [\n"
            "    {\n      \"mapName\": \"山\",\n      \"authorId\": \"a1\"\n    },\n"
            "    {\n      \"mapName\": \"山\",\n      \"authorId\": \"a2\"\n    },\n"
            "    {\n      \"mapName\": \"河\",\n      \"authorId\": \"a1\"\n    }\n  ]\n}");
  EXPECT_TRUE(PurchasedMapSaver::IsMapPurchased("山", "a2"));
  EXPECT_FALSE(PurchasedMapSaver::IsMapPurchased("河", "A1")) << "exact comparison";

  // Removal goes by the pair: the map of the same name by "a2" must survive it.
  EXPECT_TRUE(PurchasedMapSaver::RemovePurchasedMap("山", "a1"));
  EXPECT_FALSE(PurchasedMapSaver::IsMapPurchased("山", "a1"));
  EXPECT_TRUE(PurchasedMapSaver::IsMapPurchased("山", "a2"));

  PurchasedMapSaver::ClearAllPurchasedMaps();
  EXPECT_TRUE(log.Has("已清空所有本地已购买地图记录"));
  EXPECT_FALSE(engine::Files::Exists(PurchasedMapSaver::PurchasedMapsFilePath()));
  // The file is gone by now, so the second clearing takes the other branch and logs that there was
  // nothing to clear.
  PurchasedMapSaver::ClearAllPurchasedMaps();
  EXPECT_TRUE(log.Has("本地已购买地图记录文件不存在，无需清空"));
}

TEST_F(PurchasedMapSaverTest, FilesThatReadAsAnEmptyListOrStillRead) {
  const auto file = PurchasedMapSaver::PurchasedMapsFilePath();
  struct Case {
    const char* what;
    std::string text;
    size_t entries;
  };
  // The order matters: the last case leaves a readable file with one entry, and the checks after
  // the loop build on it.
  const Case cases[] = {{"empty", "", 0},
                        {"blank", " \n", 0},
                        {"garbage", "{not json", 0},
                        {"an array", "[1, 2]", 0},
                        {"byte-order mark", "\xEF\xBB\xBF{\"purchasedMaps\":[{\"mapName\":\"m\",\"authorId\":\"x\"}]}", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(file, c.text);
    EXPECT_EQ(PurchasedMapSaver::LoadPurchasedMaps().purchasedMaps.size(), c.entries);
  }
  EXPECT_TRUE(PurchasedMapSaver::IsMapPurchased("m", "x"));

  // A write that fails answers false and leaves the old file.
  const std::string before = Read(file);
  // The fault hits this one path only. The pair added next must be a new one, since a listed pair
  // would answer true without writing.
  engine::Files::SetWriteFaultForTesting([&](const std::filesystem::path& p) { return p == file; });
  EXPECT_FALSE(PurchasedMapSaver::AddPurchasedMap("n", "y"));
  EXPECT_EQ(Read(file), before);
  EXPECT_EQ(log.Count("保存已购买地图数据失败: "), 1);
}

}  // namespace
