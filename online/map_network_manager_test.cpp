// The map sharing client against a local server: list pages and their paging figures, answers
// that must leave the previous page alone, unsafe records, the upload's exact bytes and the daily
// limit on the local date.
#include "online/map_network_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/wall_clock.h"
#include "engine/platform/files.h"
#include "engine/platform/paths.h"
#include "engine/platform/prefs.h"
#include "engine/render/render.h"
#include "engine/testing/local_test_server.h"
#include "online/request_log_test_support.h"
#include "mapeditor/map_data_saver.h"
#include "match/session/build_settings.h"
#include "world/map_file.h"

namespace {

using engine::LocalTestServer;
using engine::StepUntil;
using engine::TestRequest;
using engine::TestResponse;

// The values go into the JSON text as they are, without escaping, so a caller writes any escape
// itself. mapMode is sent as a bare number although MapData holds it as text, so these records
// also rely on the reader accepting that.
std::string MapRecord(const std::string& name, const std::string& author = "author-1", int level = 1) {
  return "{\"mapName\":\"" + name + "\",\"mapMode\":0,\"authorId\":\"" + author + "\",\"authorName\":\"作者\",\"level\":" +
         std::to_string(level) + "}";
}

// Names run from prefix0 to prefix(count-1). The paging figures are copied as given and need not
// agree with count, which lets a test send figures that contradict the records.
std::string ListBody(int count, int page, int pageSize, int totalPages, const std::string& prefix = "map") {
  std::string data;
  for (int i = 0; i < count; ++i) data += (i ? "," : "") + MapRecord(prefix + std::to_string(i));
  return "{\"success\":true,\"data\":[" + data + "],\"page\":" + std::to_string(page) +
         ",\"pageSize\":" + std::to_string(pageSize) + ",\"totalPages\":" + std::to_string(totalPages) + "}";
}

// One canned reply. It must be set before the request that is to receive it starts, because the
// handlers read it when the request arrives.
struct Route {
  int status = 200;
  std::string body;
};

// Runs a real client in a headless app against a local HTTP server. A test puts the reply in
// `route`, starts a client call and steps the app until a counter shows that the call has ended;
// the handler logs the request, so its query and body can be examined afterwards.
class MapNetworkTest : public ::testing::Test {
 protected:
  MapNetworkTest() {
    server.Get("/voxel/Server/map_list.php", [this](const TestRequest& req, TestResponse& res) { Answer(req, res); });
    server.Post("/voxel/Server/map_upload.php", [this](const TestRequest& req, TestResponse& res) {
      Answer(req, res);
    });
    EXPECT_TRUE(server.Start());
    // The order matters: the server is started before its address is read, and the address is in
    // the settings before the client is created.
    BuildSettings::Current().mapServiceBase = server.Url() + "/voxel/Server/";
    client = &app.scene().CreateObject("Net").AddComponent<MapNetworkManager>();
    loaded = client->OnOnlineMapsLoaded.Subscribe([this](const std::vector<MapData>&) { ++events; });
    // A list request ends with one of these lines, whatever its outcome.
    logs = engine::Log::Subscribe([this](const engine::LogEntry& entry) {
      // No prefix here is the start of another, so one log line raises the counter at most once.
      // Refused answers are counted as well, which `events` would miss because it follows loaded
      // pages.
      for (const char* end : {"成功加载", "地图列表解析失败", "地图列表请求失败"})
        if (entry.message.starts_with(end)) ++listsEnded;
    });
  }
  // The settings and the test clock are process-wide, so values left behind would leak into the
  // next test. The clock is reset here for derived fixtures too.
  ~MapNetworkTest() override {
    BuildSettings::Reset();
    engine::WallClock::SetNowForTesting(std::nullopt);
  }

  // List and upload requests share this handler, so both get whatever `route` holds at that
  // moment. The request is logged before the reply is filled in, and a client that has its answer
  // therefore finds its request in the log.
  void Answer(const TestRequest& req, TestResponse& res) {
    std::lock_guard lock(mutex);
    requests.Add(req);
    res.status = route.status;
    res.SetContent(route.body, "application/json");
  }
  size_t RequestCount() { return requests.Count(); }
  TestRequest LastRequest() { return requests.Last(); }

  // One list request answered with `answer`; true when it completed (or failed) on the server.
  void Load(Route answer, int page = 1, const std::string& sort = "time", const std::string& author = "") {
    route = std::move(answer);
    // Taken before the call, so a request that ends inside LoadOnlineMaps is still noticed.
    const int before = listsEnded;
    client->LoadOnlineMaps(page, 10, sort, author);
    // A fatal assertion leaves just this helper; the calling test runs on and its own checks then
    // fail.
    ASSERT_TRUE(StepUntil(app, [&] { return listsEnded > before; }));
  }

  // Members are destroyed in reverse order, so the event token and the log subscription below go
  // before the app whose scene holds the client.
  engine::HeadlessApp app;
  LocalTestServer server;
  // Owned by the scene object in `app`; the fixture never deletes it.
  MapNetworkManager* client = nullptr;
  engine::EventToken loaded;
  engine::LogSubscription logs;
  // Pages delivered through OnOnlineMapsLoaded. The next counter, listsEnded, also rises for
  // failed requests, so a refused answer moves that one and leaves this one alone.
  int events = 0;
  int listsEnded = 0;
  std::mutex mutex;
  Route route;
  RequestLog requests;
};

TEST_F(MapNetworkTest, PagesComeInOrderWithTheirFilterAndClampedFigures) {
  Load({200, ListBody(10, 2, 10, 3)}, 2);
  const TestRequest first = LastRequest();
  EXPECT_EQ(first.Param("page"), "2");
  EXPECT_EQ(first.Param("pageSize"), "10");
  EXPECT_EQ(first.Param("sortMode"), "time");
  EXPECT_EQ(first.Param("version"), "3");
  EXPECT_EQ(first.Param("authorId"), "");
  EXPECT_EQ(events, 1);
  ASSERT_EQ(client->onlineMaps.size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(client->onlineMaps[i].mapName, "map" + std::to_string(i));
  EXPECT_EQ(client->onlineMapPage, 2);
  EXPECT_EQ(client->onlineMapTotalPages, 3);

  // The author filter is form-escaped: a space becomes "+", "&" cannot start another key.
  EXPECT_EQ(MapNetworkManager::FormEscape("a b&c"), "a+b%26c");
  // Round trip of the escaping: the client sends a+b%26c and the server decodes it back to the
  // original text. An unescaped "&" would have cut the value off at "a b".
  Load({200, ListBody(3, 1, 10, 1)}, 1, "level", "a b&c");
  EXPECT_EQ(LastRequest().Param("authorId"), "a b&c");
  EXPECT_EQ(LastRequest().Param("sortMode"), "level");

  struct Clamp {
    int page, pageSize, totalPages;
    int wantPage, wantSize, wantTotal;
  };
  // Worked cases: 0 total pages becomes 1; page 9 of 3 becomes page 3; a page size of -1 becomes 1
  // and one of 5000 becomes 1000.
  for (const Clamp& c : {Clamp{1, 10, 0, 1, 10, 1}, Clamp{9, 10, 3, 3, 10, 3}, Clamp{1, -1, 2, 1, 1, 2},
                         Clamp{1, 5000, 2, 1, 1000, 2}}) {
    // The request asks for page 1 with size 10 in every case, so the figures checked below come
    // from the answer and not from the call.
    Load({200, ListBody(2, c.page, c.pageSize, c.totalPages)});
    EXPECT_EQ(client->onlineMapPage, c.wantPage) << c.page << "/" << c.totalPages;
    EXPECT_EQ(client->onlineMapPageSize, c.wantSize) << c.pageSize;
    EXPECT_EQ(client->onlineMapTotalPages, c.wantTotal) << c.totalPages;
  }
}

TEST_F(MapNetworkTest, RefusedAnswersKeepThePreviousPageAndRaiseNothing) {
  // The prefix tells the pages apart: "kept" names must survive, and a "bad" name in onlineMaps
  // would mean that a refused answer was taken over.
  Load({200, ListBody(4, 1, 10, 1, "kept")});
  ASSERT_EQ(events, 1);
  std::string nested(70000, '[');
  nested += std::string(70000, ']');
  // One record more than kMaxListRecords allows.
  std::string tooMany = ListBody(1001, 1, 10, 1);
  // Lowered to 16 KiB after the first page has loaded. The answer with 400 records is about twice
  // that size, so it exceeds the cap although its JSON is well formed.
  BuildSettings::Current().mapListMaxBytes = 16u << 10;
  struct Case {
    const char* what;
    Route answer;
  };
  // The 500 and "success false" answers carry usable records, so the status or the flag alone has
  // to cause the refusal.
  const Case cases[] = {
      {"500", {500, ListBody(2, 1, 10, 1, "bad")}},
      {"not JSON", {200, "<html>oops</html>"}},
      {"success false", {200, "{\"success\":false,\"data\":[" + MapRecord("bad") + "]}"}},
      {"deeply nested", {200, nested}},
      {"over the cap", {200, ListBody(400, 1, 10, 1, "bad")}},
      {"1001 records", {200, tooMany}},
  };
  for (const Case& c : cases) {
    // With the cap at 4 MiB the answer of 1001 records, under 100 KB, is no longer too large and
    // is refused for its count. The cap stays raised, so a case that needs the small one must come
    // earlier in the table.
    if (std::string(c.what) == "1001 records") BuildSettings::Current().mapListMaxBytes = 4u << 20;
    Load(c.answer);
    // The count is still the 1 from the first page, so listeners were not told of a new page.
    EXPECT_EQ(events, 1) << c.what;
    ASSERT_EQ(client->onlineMaps.size(), 4u) << c.what;
    EXPECT_EQ(client->onlineMaps[0].mapName, "kept0") << c.what;
  }
}

// One bad record does not cost the whole page: of six records the two good ones remain, in their
// order.
TEST_F(MapNetworkTest, UnsafeRecordsAreDroppedAndTheOthersShown) {
  // 2000 characters is above kMaxRecordText (1024), so good2 is dropped for its author text
  // although its name is fine.
  const std::string longAuthor(2000, 'x');
  // The doubled backslash sends the JSON escape \n, which becomes a line break in the decoded
  // name. A raw line break would make the whole body invalid JSON and test something else.
  const std::string body = "{\"success\":true,\"data\":[" + MapRecord("good1") + "," + MapRecord("..") + "," +
                           MapRecord("a/b") + "," + MapRecord("a\\nb") + "," + MapRecord("good2", longAuthor) + "," +
                           MapRecord("good3") + "],\"page\":1,\"pageSize\":10,\"totalPages\":1}";
  Load({200, body});
  ASSERT_EQ(client->onlineMaps.size(), 2u);
  EXPECT_EQ(client->onlineMaps[0].mapName, "good1");
  EXPECT_EQ(client->onlineMaps[1].mapName, "good3");
}

// These rules are static functions, so no app or server is started.
TEST(MapNetworkRules, NamesSizesAndPurchases) {
  struct NameCase {
    std::string name;
    bool valid;
  };
  // Twenty characters but 60 bytes in UTF-8. It passes and one more character fails, so the limit
  // counts characters and not bytes.
  const std::string twenty = "地图地图地图地图地图地图地图地图地图地图";
  for (const NameCase& c : {NameCase{twenty, true}, NameCase{twenty + "图", false}, NameCase{"a b", false},
                            NameCase{"a.b", false}, NameCase{"a\\b", false}, NameCase{"a/b", false},
                            NameCase{"", false}, NameCase{"Map_1-x", true}}) {
    EXPECT_EQ(MapNetworkManager::IsMapNameValid(c.name), c.valid) << c.name;
  }
  // Cleaning drops the space and the dot and keeps Chinese characters, the hyphen and the
  // underscore.
  EXPECT_EQ(MapNetworkManager::CleanMapName("a b.c-地图_1"), "abc-地图_1");

  // Units step at powers of 1024: 1023 stays in whole bytes, while 1024 and 1048576 (1024 * 1024)
  // move to the next unit with one decimal.
  EXPECT_EQ(MapNetworkManager::FormatFileSize(1023), "1023 B");
  EXPECT_EQ(MapNetworkManager::FormatFileSize(1024), "1.0 KB");
  EXPECT_EQ(MapNetworkManager::FormatFileSize(1048576), "1.0 MB");
}

// Whether a map is the player's own is decided by comparing its authorId with the unionId in
// Prefs. Level 1 counts as free; levels 2 and 3 are priced.
TEST_F(MapNetworkTest, PurchaseIsNeededForOthersPricedMapsAndAlwaysWhenLoggedOut) {
  EXPECT_FALSE(MapNetworkManager::IsMapNeedPurchase(nullptr));
  engine::Prefs::SetString("unionId", "me");
  MapData own{.mapName = "m", .authorId = "me", .level = 3};
  MapData other{.mapName = "m", .authorId = "you", .level = 2};
  MapData free{.mapName = "m", .authorId = "you", .level = 1};
  EXPECT_FALSE(MapNetworkManager::IsMapNeedPurchase(&own));
  EXPECT_TRUE(MapNetworkManager::IsMapNeedPurchase(&other));
  EXPECT_FALSE(MapNetworkManager::IsMapNeedPurchase(&free));
  engine::Prefs::SetString("unionId", "");
  MapData anonymous{.mapName = "m", .authorId = "", .level = 2};
  EXPECT_TRUE(MapNetworkManager::IsMapNeedPurchase(&anonymous));
}

// Adds seeded local maps and a pinned clock. Each upload ends in one of two events, counted in
// `failures` and `successes`.
class MapUploadTest : public MapNetworkTest {
 protected:
  MapUploadTest() {
    // Both the daily limit's date and the ticks in the multipart boundary come from the wall
    // clock, so pinning it makes them repeatable. The base destructor releases it.
    engine::WallClock::SetNowForTesting(engine::LocalDateTime{2026, 3, 4, 10, 0, 0});
    results = client->OnMapUploadFailed.Subscribe([this](const std::string& text) { failures.push_back(text); });
    accepted = client->OnMapUploadSuccess.Subscribe([this](const MapData&) { ++successes; });
  }

  // Writes the two files an upload reads, the voxel file and the cover, into the map's local
  // folder, and returns the matching record. Seeding the same name again restores a cover that was
  // removed.
  MapData Seed(const std::string& name) {
    auto folder = MapDataSaver::GetMapFolder(name);
    std::filesystem::create_directories(*folder);
    std::string voxel(2048, 'v');
    voxel += "------VoxelShooterBoundary";  // a boundary-like run the chosen boundary must avoid
    EXPECT_TRUE(engine::Files::WriteFileAtomic(*folder / (name + ".map"), voxel));
    // A hex escape in C++ runs on as long as hex digits follow; "j" is not one, so \xD8 ends where
    // it should. Text starting with a to f would be swallowed.
    EXPECT_TRUE(engine::Files::WriteFileAtomic(*folder / (name + "_screenshot.jpg"), std::string("\xFF\xD8jpeg\xFF\xD9")));
    return MapData{.mapName = name, .mapMode = "1", .authorId = "id-1", .authorName = "作者", .createTime = "2026-03-04",
                   .createTimestamp = 1772600000, .level = 1};
  }
  std::string MapPath(const std::string& name) { return MapDataSaver::GetMapFilePath(name)->string(); }

  // One upload answered with `answer`; waits for its result event.
  void Upload(const MapData& map, Route answer) {
    route = std::move(answer);
    // Either outcome ends the wait, so the caller has to check which of the two counters moved.
    const size_t before = failures.size() + successes;
    client->UploadMap(map, MapPath(map.mapName));
    ASSERT_TRUE(StepUntil(app, [&] { return failures.size() + successes > before; }));
  }

  engine::EventToken results, accepted;
  std::vector<std::string> failures;
  int successes = 0;
};

TEST_F(MapUploadTest, TheBodyIsExactlyTheServersLayout) {
  const MapData map = Seed("上传1");
  Upload(map, {200, "{\"success\":true,\"message\":\"ok\"}"});
  ASSERT_EQ(successes, 1);
  const TestRequest sent = LastRequest();
  EXPECT_EQ(sent.Param("version"), "3");
  // The version travels twice, in the query and as a text part of the body; everything else is in
  // the body alone.
  ASSERT_EQ(sent.params.size(), 1u);  // nothing but the version in the query

  const std::string type = sent.Header("Content-Type");
  const std::string prefix = "multipart/form-data; boundary=";
  ASSERT_EQ(type.substr(0, prefix.size()), prefix);
  const std::string boundary = type.substr(prefix.size());
  // Equals the value the client used during the upload because the clock is pinned.
  const int64_t ticks = MapNetworkManager::LocalTicks();
  // A 64-bit value needs at most 16 hex digits and the terminator, so 32 bytes are enough.
  char hex[32];
  std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(ticks));
  // The seeded file contains the fixed part of the delimiter without the hex digits, so this
  // boundary does not occur in it and can be used unchanged.
  EXPECT_EQ(boundary, std::string("----VoxelShooterBoundary") + hex);

  // In the body the boundary gains two leading dashes, giving six in all before the word. An empty
  // line separates the header from the value, and CRLF ends the part.
  auto part = [&](const std::string& name, const std::string& value) {
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
  };
  // Must stay equal to the voxel bytes that Seed writes.
  std::string voxel(2048, 'v');
  voxel += "------VoxelShooterBoundary";
  // The comparison is byte for byte, so the order counts: seven text fields, the voxel file, the
  // cover, then the closing delimiter with two trailing dashes. The record's level is not among
  // the fields.
  const std::string expected =
      part("mapName", "上传1") + part("mapMode", "1") + part("authorId", "id-1") + part("authorName", "作者") +
      part("createTime", "2026-03-04") + part("createTimestamp", "1772600000") + part("version", "3") + "--" +
      boundary + "\r\nContent-Disposition: form-data; name=\"mapFile\"; filename=\"上传1.map\"\r\n" +
      "Content-Type: application/octet-stream\r\n\r\n" + voxel + "\r\n--" + boundary +
      "\r\nContent-Disposition: form-data; name=\"coverFile\"; filename=\"上传1_screenshot.jpg\"\r\n" +
      "Content-Type: image/jpeg\r\n\r\n" + std::string("\xFF\xD8jpeg\xFF\xD9") + "\r\n--" + boundary + "--\r\n";
  EXPECT_EQ(sent.body, expected);
}

TEST_F(MapUploadTest, ThreeAcceptedUploadsADayAndOnlyAcceptedOnesCount) {
  const MapData map = Seed("每日");
  // A rejection and an unreadable reply use up none of the day's three uploads; otherwise one of
  // the three accepted uploads below would be refused.
  Upload(map, {200, "{\"success\":false,\"message\":\"审核队列已满\"}"});
  EXPECT_EQ(failures.back(), "审核队列已满");
  Upload(map, {200, "not json"});
  EXPECT_EQ(failures.back(), "解析响应失败");
  for (int i = 0; i < 3; ++i) Upload(map, {200, "{\"success\":true}"});
  EXPECT_EQ(successes, 3);
  const size_t sentBefore = RequestCount();
  // Called directly, with no stepping before the next check: the limit is reported inside
  // UploadMap itself.
  client->UploadMap(map, MapPath(map.mapName));
  EXPECT_EQ(failures.back(), "今日上传次数已达上限（3次），请明天再试");
  // Gives a request started by mistake time to reach the server before the count is compared.
  app.Step(5);
  EXPECT_EQ(RequestCount(), sentBefore);

  engine::WallClock::SetNowForTesting(engine::LocalDateTime{2026, 3, 5, 10, 0, 0});
  // The query also does the daily reset: on a new date it stores that date and a count of 0. The
  // two Prefs checks below therefore have to follow it.
  EXPECT_FALSE(client->IsUploadLimitReached());
  // The default of -1 tells a stored 0 from a missing key.
  EXPECT_EQ(engine::Prefs::GetInt("MapUploadCount", -1), 0);
  EXPECT_EQ(engine::Prefs::GetString("MapUploadDate"), "2026-03-05");
  Upload(map, {200, "{\"success\":true}"});
  EXPECT_EQ(successes, 4);
}

TEST_F(MapUploadTest, RefusedValuesAndTransferFailuresNeverReachOrPassTheServer) {
  MapData map = Seed("换行");
  struct Case {
    std::string what;
    MapData map;
    std::string failure;
  };
  MapData lineBreak = map;
  // The body is assembled by hand, so a line break inside a value could be read as the start of
  // further part headers. Such a value has to be refused before the body is sent.
  lineBreak.authorName = "名字\r\nContent-Disposition: form-data; name=\"level\"";
  // Seed succeeds with a space in the name, so the folder service accepts names that the stricter
  // upload rule refuses.
  MapData badName = Seed("bad name");
  std::filesystem::remove(*MapDataSaver::GetMapFolder("换行") / "换行_screenshot.jpg");
  MapData noCover = map;
  const Case cases[] = {
      {"line break", lineBreak, "地图信息包含非法字符"},
      {"name rule", badName, "地图名称包含非法字符，请只用中英文、数字、下划线、横线"},
      {"no cover", noCover, "地图没有封面，无法上传。请先为地图设置封面。"},
  };
  for (const Case& c : cases) {
    // The cases share one folder, so each sets its own state: the line-break case needs the cover
    // back, and the last case needs it gone again.
    if (c.what == "line break") Seed("换行");
    else if (c.what == "no cover") std::filesystem::remove(*MapDataSaver::GetMapFolder("换行") / "换行_screenshot.jpg");
    const size_t before = failures.size();
    client->UploadMap(c.map, MapPath(c.map.mapName));
    // Waiting covers refusals raised inside UploadMap as well as those raised later by the upload
    // routine.
    ASSERT_TRUE(StepUntil(app, [&] { return failures.size() > before; })) << c.what;
    EXPECT_EQ(failures.back(), c.failure) << c.what;
  }
  EXPECT_EQ(RequestCount(), 0u);
  EXPECT_FALSE(client->isUploading);

  // The cover is needed again, or the next two uploads would be refused locally and never get as
  // far as the transfer.
  Seed("换行");
  // Even with status 500, a readable message in the reply is what the player gets to see.
  Upload(map, {500, "{\"success\":false,\"message\":\"维护中\"}"});
  EXPECT_EQ(failures.back(), "维护中");
  client->serverBaseUrl = "http://127.0.0.1:1/voxel/Server/";  // nothing listens there
  Upload(map, {});
  EXPECT_EQ(failures.back(), "无法连接服务器，请稍后再试");
  EXPECT_EQ(successes, 0);
  EXPECT_FALSE(client->isUploading);
}

}  // namespace

namespace {

// A genuine packed map, so that it passes the client's check of the bytes: 20 voxels along x, with
// z cycling through 0, 1 and 2. It is returned as a string to compare directly with the text of
// the installed file.
std::string MapFileBytes() {
  std::vector<voxel::MapVoxel> voxels;
  for (int x = 0; x < 20; ++x) voxels.push_back({{x, 0, x % 3}, 1});
  auto packed = voxel::PackMapFile(voxel::EncodeMapBody(voxels, {}, {}, ""));
  return std::string(packed.bytes.begin(), packed.bytes.end());
}

// A properly encoded square picture, so a test can vary the dimensions alone: side 16 is accepted
// as a cover, side 2049 is refused.
std::string JpegBytes(int side) {
  engine::Texture2D picture(side, side);
  std::vector<uint8_t> jpeg = picture.EncodeToJPG();
  return std::string(jpeg.begin(), jpeg.end());
}

// Adds a second server that answers the voxel file and the cover separately, so either can fail
// while the other succeeds. Voxel requests go to the request log and cover requests to
// `coverPaths`, so RequestCount() here counts voxel requests alone.
class MapDownloadTest : public MapNetworkTest {
 protected:
  MapDownloadTest() {
    mapBody = MapFileBytes();
    cover = {200, JpegBytes(16)};
    downloadServer.Get("/voxel/Server/map_upload.php", [this](const TestRequest& req, TestResponse& res) {
      std::lock_guard lock(mutex);
      requests.Add(req);
      res.status = mapAnswer.status;
      res.SetContent(mapAnswer.body, "application/octet-stream");
    });
    downloadServer.Get("/voxel/Server/maps/.*", [this](const TestRequest& req, TestResponse& res) {
      std::lock_guard lock(mutex);
      coverPaths.push_back(req.path);
      res.status = cover.status;
      if (!cover.body.empty()) res.SetContent(cover.body, "image/jpeg");
    });
    EXPECT_TRUE(downloadServer.Start());
    // Redirects the client that the base fixture created for its own server.
    client->serverBaseUrl = downloadServer.Url() + "/voxel/Server/";
    // Filled directly, because DownloadMap looks names up on the current page and no list request
    // is needed here. The first record has distinct values in most fields, to show which ones
    // reach the installed record and which are replaced.
    client->onlineMaps = {MapData{.mapName = "共享1", .mapMode = "2", .authorId = "a-1", .authorName = "作者",
                                  .fileSize = "9 MB", .createTime = "2026-01-01", .createTimestamp = 1767225600,
                                  .downloadCount = 7, .level = 1, .coverUpdateTime = "x", .coverUpdateTimestamp = 5},
                          MapData{.mapName = "共享2", .authorId = "a-2", .level = 1}};
    failed = client->OnMapDownloadFailed.Subscribe([this](const std::string& text) { failures.push_back(text); });
    succeeded = client->OnMapDownloadSuccess.Subscribe([this](const std::string&) { ++successes; });
    mapAnswer = {200, mapBody};
  }
  // The write fault is process-wide; clearing it here covers a test that ends early while it is
  // set.
  ~MapDownloadTest() override { engine::Files::SetWriteFaultForTesting(nullptr); }

  // One download; waits for its result event.
  void Download(const std::string& name) {
    const size_t before = failures.size() + successes;
    client->DownloadMap(name, [this] { ++callbacks; });
    ASSERT_TRUE(StepUntil(app, [&] { return failures.size() + successes > before; })) << name;
  }
  std::filesystem::path Folder(const std::string& name) { return *MapDataSaver::GetMapFolder(name); }
  // A missing maps folder counts as holding nothing, and the error_code overloads keep that case
  // from throwing.
  bool MapsHoldAnything() {
    std::error_code ec;
    auto maps = engine::Paths::PersistentDataPath() / "maps";
    return std::filesystem::exists(maps, ec) && !std::filesystem::is_empty(maps, ec);
  }
  // A file that cannot be read yields the fallback text instead of failing the test.
  std::string RecordFile() {
    auto text = engine::Files::ReadAllText(MapNetworkManager::DownloadRecordPath());
    return text ? *text : "";
  }

  LocalTestServer downloadServer;
  std::string mapBody;
  Route mapAnswer, cover;
  std::vector<std::string> coverPaths;
  engine::EventToken failed, succeeded;
  std::vector<std::string> failures;
  int successes = 0;
  int callbacks = 0;
};

TEST_F(MapDownloadTest, AFirstDownloadCountsAndIsRecordedALaterOneIsNot) {
  Download("共享1");
  ASSERT_EQ(successes, 1);
  EXPECT_EQ(callbacks, 1);
  EXPECT_EQ(LastRequest().Param("action"), "download");
  EXPECT_EQ(LastRequest().Param("mapName"), "共享1");
  EXPECT_EQ(LastRequest().Param("addDownload"), "1");
  EXPECT_EQ(LastRequest().Param("version"), "3");
  EXPECT_EQ(coverPaths.back(), "/voxel/Server/maps/共享1/共享1_screenshot.jpg");

  const std::string record = RecordFile();
  ASSERT_TRUE(record.starts_with("\xEF\xBB\xBF"));
  // The record file starts with a three-byte UTF-8 mark, which is cut off before parsing.
  auto wrapper = engine::ReadRecord<MapDataListWrapper>(std::string_view(record).substr(3));
  ASSERT_TRUE(wrapper.ok());
  ASSERT_EQ(wrapper->maps.size(), 1u);
  EXPECT_EQ(wrapper->maps[0].fileSize, "9 MB");  // the listed record as it was
  EXPECT_NE(record.find("\n    \"maps\""), std::string::npos);

  auto local = engine::ReadRecord<MapData>(*engine::Files::ReadAllText(Folder("共享1") / "mapdata.json"));
  ASSERT_TRUE(local.ok());
  EXPECT_EQ(local->mapMode, "2");
  EXPECT_EQ(local->downloadCount, 7);
  // The local record gets its size from the bytes received, not the listed "9 MB". The two cover
  // update fields below are cleared, while mode and download count are taken over.
  EXPECT_EQ(local->fileSize, MapNetworkManager::FormatFileSize(static_cast<int64_t>(mapBody.size())));
  EXPECT_EQ(local->coverUpdateTime, "");
  EXPECT_EQ(local->coverUpdateTimestamp, 0);
  EXPECT_EQ(*engine::Files::ReadAllText(Folder("共享1") / "共享1.map"), mapBody);
  EXPECT_EQ(*engine::Files::ReadAllText(Folder("共享1") / "共享1_screenshot.jpg"), cover.body);
  EXPECT_EQ(*engine::Files::ReadAllText(Folder("共享1") / "共享1_onlinecover.jpg"), cover.body);

  // A local map of that name would block the second download. The download record lies outside
  // this folder and survives, which is why the next request sends addDownload=0.
  std::filesystem::remove_all(Folder("共享1"));
  Download("共享1");
  EXPECT_EQ(successes, 2);
  EXPECT_EQ(LastRequest().Param("addDownload"), "0");
  EXPECT_EQ(RecordFile(), record);
}

TEST_F(MapDownloadTest, RefusalsBeforeAnyRequest) {
  std::filesystem::create_directories(Folder("共享2"));
  // The folder with a record in it stands for an existing local map; its content is not read as a
  // full record by this test.
  ASSERT_TRUE(engine::Files::WriteFileAtomic(Folder("共享2") / "mapdata.json", "{}"));
  client->DownloadMap("共享2");  // a local map of that name
  client->DownloadMap("别处");   // not on the page
  client->DownloadMap("..");
  app.Step(5);
  // Three calls but two texts: the name that exists locally is refused without a failure event.
  EXPECT_EQ(failures, (std::vector<std::string>{"未找到在线地图数据: 别处", "地图名称无效"}));

  client->DownloadMap("共享1");
  client->DownloadMap("共享1");  // while the first runs
  ASSERT_TRUE(StepUntil(app, [&] { return successes == 1; }));
  app.Step(5);
  EXPECT_EQ(successes, 1);
  // The second call was dropped while the first was running, so it sent no request and raised no
  // second result.
  EXPECT_EQ(RequestCount(), 1u);
  EXPECT_FALSE(client->isDownloading);
}

TEST_F(MapDownloadTest, BadMapBytesAndFailedWritesInstallNothing) {
  // One byte less than the map, so the answer is too large by the smallest possible amount.
  BuildSettings::Current().mapFileMaxBytes = mapBody.size() - 1;
  Download("共享1");
  // Back to 16 MiB, so that the next failures come from the bytes and the file operations and not
  // from the size.
  BuildSettings::Current().mapFileMaxBytes = 16u << 20;
  mapAnswer = {200, "this is not a voxel map"};
  Download("共享1");
  EXPECT_EQ(failures.back(), "地图文件损坏，无法下载");
  mapAnswer = {200, mapBody};
  // Matches the record file by name, so writes of the voxel file and the cover are not affected
  // and the install breaks part-way.
  engine::Files::SetWriteFaultForTesting([](const std::filesystem::path& p) { return p.filename() == "mapdata.json"; });
  Download("共享1");
  engine::Files::SetWriteFaultForTesting(nullptr);
  // The staged install's last step, the move into maps/, fails.
  engine::Files::SetMoveFaultForTesting([](const std::filesystem::path&) { return true; });
  Download("共享1");
  engine::Files::SetMoveFaultForTesting(nullptr);
  // Oversized answer, bad bytes, failed record write and failed move, one failure each.
  EXPECT_EQ(failures.size(), 4u);
  EXPECT_EQ(successes, 0);
  EXPECT_FALSE(MapsHoldAnything());
  EXPECT_EQ(RecordFile(), "");
  std::error_code ec;
  const std::filesystem::path download = engine::Paths::PersistentDataPath() / MapDataSaver::stagingDirectory / "download";
  // A failed install also clears its scratch folder; whether the folder itself remains is left
  // open.
  EXPECT_TRUE(!std::filesystem::exists(download, ec) || std::filesystem::is_empty(download, ec));

  mapAnswer = {500, "{\"success\":false,\"message\":\"维护中\"}"};
  Download("共享1");
  EXPECT_EQ(failures.back(), "维护中");
  mapAnswer = {500, ""};
  Download("共享1");
  // With no message in the body, the HTTP status line is shown instead.
  EXPECT_EQ(failures.back(), "HTTP/1.1 500 Internal Server Error");
  EXPECT_FALSE(MapsHoldAnything());
}

TEST_F(MapDownloadTest, ARefusedCoverCountsAsMissingAndTheMapStillInstalls) {
  // Three ways to lose a cover: not found, not a JPEG, and a real JPEG with sides of 2049 pixels.
  const Route covers[] = {{404, ""}, {200, "GIF89a not a jpeg"}, {200, JpegBytes(2049)}};
  for (const Route& c : covers) {
    // Makes the name free for the next round; removing a folder that does not exist is no error.
    std::filesystem::remove_all(Folder("共享1"));
    cover = c;
    Download("共享1");
    EXPECT_TRUE(std::filesystem::exists(Folder("共享1") / "共享1.map")) << c.status;
    EXPECT_FALSE(std::filesystem::exists(Folder("共享1") / "共享1_screenshot.jpg")) << c.status;
  }
  EXPECT_EQ(successes, 3);
}

TEST_F(MapDownloadTest, AnUnreadableRecordFileIsLeftAsItIs) {
  ASSERT_TRUE(engine::Files::WriteFileAtomic(MapNetworkManager::DownloadRecordPath(), "garbage{"));
  Download("共享1");
  EXPECT_EQ(successes, 1);
  // The damaged file cannot show an earlier download, so this one counts as the first. The file is
  // not overwritten, so whatever it held can still be recovered.
  EXPECT_EQ(LastRequest().Param("addDownload"), "1");
  EXPECT_EQ(RecordFile(), "garbage{");
}

TEST_F(MapDownloadTest, PricedMapsOfOthersDownloadOnlyWhenBought) {
  engine::Prefs::SetString("unionId", "me");
  // The price check uses this record, not the one on the page, where the same map has level 1. The
  // page record is still needed, since DownloadMap finds the map by name there.
  MapData other{.mapName = "共享2", .authorId = "you", .level = 2};
  EXPECT_FALSE(client->TryDownloadMap(nullptr, {}));
  EXPECT_FALSE(client->TryDownloadMap(&other, {}));
  MapNetworkManager::purchasedMapsLookup = [](const MapData& m) { return m.mapName == "共享2"; };
  EXPECT_TRUE(client->TryDownloadMap(&other, {}));
  // The purchase was decided during the TryDownloadMap call, so the static lookup can be cleared
  // while the download is still running.
  MapNetworkManager::purchasedMapsLookup = nullptr;
  // The first download has to end before the next one starts, because a busy client refuses
  // another.
  ASSERT_TRUE(StepUntil(app, [&] { return successes == 1; }));
  MapData own{.mapName = "共享1", .authorId = "me", .level = 3};
  EXPECT_TRUE(client->TryDownloadMap(&own, {}));
  ASSERT_TRUE(StepUntil(app, [&] { return successes == 2; }));
}

}  // namespace

namespace {

// Serves a static tree from a map of path to content, and any path not in it gets 404. The client
// is pointed at this third server, so the page and the upload endpoint play no part.
class UnreviewedDownloadTest : public MapDownloadTest {
 protected:
  UnreviewedDownloadTest() {
    unreviewed.Get("/voxel/Server/maps/.*", [this](const TestRequest& req, TestResponse& res) {
      std::lock_guard lock(mutex);
      staticPaths.push_back(req.path);
      auto it = files.find(req.path);
      if (it == files.end()) {
        res.status = 404;
        return;
      }
      res.SetContent(it->second, "application/octet-stream");
    });
    EXPECT_TRUE(unreviewed.Start());
    client->serverBaseUrl = unreviewed.Url() + "/voxel/Server/";
  }
  // Publishes the voxel file and the record of one map; the record text is passed in raw so that a
  // test can damage it.
  void Serve(const std::string& name, const std::string& record) {
    std::lock_guard lock(mutex);
    files["/voxel/Server/maps/" + name + "/" + name + ".map"] = mapBody;
    files["/voxel/Server/maps/" + name + "/mapdata.json"] = record;
  }
  // Returns the text handed to `done`, which reports success and refusal alike; an empty tip means
  // it has not run yet.
  std::string Quick(const std::string& typed) {
    std::string tip;
    client->DownloadUnreviewedMap(typed, [&](const std::string& t) { tip = t; });
    EXPECT_TRUE(StepUntil(app, [&] { return !tip.empty(); })) << typed;
    return tip;
  }
  size_t StaticCount() {
    std::lock_guard lock(mutex);
    return staticPaths.size();
  }

  LocalTestServer unreviewed;
  std::map<std::string, std::string> files;
  std::vector<std::string> staticPaths;
};

TEST_F(UnreviewedDownloadTest, TypedNamesAreCheckedAndTheRecordIsRewrittenByUs) {
  for (const char* typed : {"", "   "}) EXPECT_EQ(Quick(typed), "请输入地图名称");
  for (const char* typed : {"..", "a/b"}) EXPECT_EQ(Quick(typed), "地图名称无效");
  // Refused names are stopped before a URL is requested.
  EXPECT_EQ(StaticCount(), 0u);

  // rfind with position 0 is a prefix test: the fixed text must come first, and the rest may vary
  // with the error.
  EXPECT_EQ(Quick("没有").rfind("未审核地图.map下载失败: ", 0), 0u);
  // The voxel file is good in both cases; the first record names another map and the second is not
  // JSON. Either is enough to refuse the download as a whole.
  Serve("另名", "\xEF\xBB\xBF{\"mapName\":\"别的\",\"level\":2}");
  Serve("坏记录", "not json");
  for (const char* typed : {"另名", "坏记录"}) EXPECT_EQ(Quick(typed), "地图文件损坏，无法下载") << typed;
  EXPECT_FALSE(MapsHoldAnything());

  Serve("待审", "\xEF\xBB\xBF{\"mapName\":\"待审\",\"authorName\":\"作者\",\"level\":2,\"extra\":\"dropped\"}");
  // The spaces around the typed name are trimmed before the paths are built, so the served files
  // are found.
  EXPECT_EQ(Quick(" 待审 "), "未审核地图下载成功: 待审");
  EXPECT_EQ(*engine::Files::ReadAllText(Folder("待审") / "待审.map"), mapBody);
  const std::string stored = *engine::Files::ReadAllText(Folder("待审") / "mapdata.json");
  // The stored record is written anew from the parsed fields, so keys that MapData does not know
  // disappear.
  EXPECT_EQ(stored.find("extra"), std::string::npos);
  EXPECT_EQ(engine::ReadRecord<MapData>(stored)->authorName, "作者");
  // A repeat meets the map just installed and is refused, so the local copy is not replaced.
  EXPECT_EQ(Quick("待审"), "本地已存在相同名称地图,无法下载");
}

}  // namespace
