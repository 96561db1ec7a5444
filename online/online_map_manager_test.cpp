// The online map browser against the stand-in: the page line and which paging buttons work, the
// author filter only for the toggle's reload, the sort choice, the upload confirmation's checks
// in order, and the quick download's tips.
#include "online/online_map_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/wall_clock.h"
#include "engine/platform/files.h"
#include "engine/testing/local_port.h"
#include "engine/platform/prefs.h"
#include "engine/ui/canvas.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_factory.h"
#include "mapeditor/map_data_saver.h"
#include "match/session/build_settings.h"
#include "online/map_network_manager.h"
#include "online/stand_in/game_server_stand_in.h"

namespace {

using engine::StepUntil;
namespace UiFactory = engine::UiFactory;

const std::string kList = std::string(GameServerStandIn::kMapService) + "map_list.php";

class OnlineBrowserTest : public ::testing::Test {
 protected:
  OnlineBrowserTest() {
    EXPECT_TRUE(stand.Start());
    // Points the settings at the local server before the client component is created.
    BuildSettings::Current().UseServer(stand.Url());
    engine::Canvas& canvas = UiFactory::CreateCanvas(app.scene(), "Canvas");
    engine::Transform& c = canvas.transform();
    client = &app.scene().CreateObject("Net").AddComponent<MapNetworkManager>();
    auto& go = app.scene().CreateObject("Online");
    // The object stays inactive while its control pointers are filled in and is activated last, so
    // the browser's start-up finds its controls in place.
    go.SetActive(false);
    browser = &go.AddComponent<OnlineMapManager>();
    browser->prevPageButton = &UiFactory::CreateButton(c, "Prev", "上一页");
    browser->nextPageButton = &UiFactory::CreateButton(c, "Next", "下一页");
    browser->startPageButton = &UiFactory::CreateButton(c, "First", "首页");
    browser->endPageButton = &UiFactory::CreateButton(c, "Last", "尾页");
    browser->pageInfoText = &UiFactory::CreateText(c, "Page", "");
    // Created without options; the first test expects three, so filling them in is the browser's
    // job.
    browser->mapModeDropdown = &UiFactory::CreateDropdown(c, "Sort", {});
    browser->onlyMyMapToggle = &UiFactory::CreateToggle(c, "Mine", "只看我的");
    // Switches the toggle off without running its change handler, so no list request goes out
    // during set-up and tests begin unfiltered.
    browser->onlyMyMapToggle->SetIsOnWithoutNotify(false);
    browser->quickDownloadButton = &UiFactory::CreateButton(c, "Quick", "快速下载");
    browser->quickDownloadPanel = &UiFactory::CreateObject(c, "QuickPanel");
    browser->quickDownloadInput = &UiFactory::CreateInputField(c, "QuickName", "");
    browser->uploadPanel = &UiFactory::CreateObject(c, "UploadPanel");
    browser->uploadMapNameInput = &UiFactory::CreateText(c, "UploadName", "");
    browser->uploadStatusText = &UiFactory::CreateText(c, "UploadStatus", "");
    go.SetActive(true);
    // Tips are appended in order, so said.back() is the latest and an empty list means nothing has
    // been said since the last clear.
    tips = browser->onTip.Subscribe([this](const std::string& t) { said.push_back(t); });
    app.Step(2);
  }
  ~OnlineBrowserTest() override {
    // The settings and the test clock are shared by the whole process; without this the next test
    // would inherit this one's server address or fixed time.
    BuildSettings::Reset();
    engine::WallClock::SetNowForTesting(std::nullopt);
  }

  // Waits for the page a control asked for.
  void Delivered(const std::function<void()>& ask) {
    // Subscribes before asking, so a page that arrives quickly is still counted. A time-out here
    // ends just this helper: the test body goes on, and its later checks may fail as a
    // consequence.
    int pages = 0;
    auto token = client->OnOnlineMapsLoaded.Subscribe([&](const std::vector<MapData>&) { ++pages; });
    ask();
    ASSERT_TRUE(StepUntil(app, [&] { return pages > 0; }));
  }
  // One digit per button in the order first, previous, next, last. "0011" is the first of several
  // pages (forward works, back does not), "1100" the last one, and "0000" a single page.
  std::string Usable() const {
    std::string s;
    for (engine::Button* b : {browser->startPageButton, browser->prevPageButton, browser->nextPageButton,
                              browser->endPageButton})
      s += b->interactable() ? "1" : "0";
    return s;
  }
  // Takes the newest logged list request. back() needs a non-empty log, so call this only after a
  // page has been delivered.
  engine::TestRequest LastList() const { return stand.RequestsTo(kList).back(); }

  GameServerStandIn stand;
  engine::HeadlessApp app;
  MapNetworkManager* client = nullptr;
  OnlineMapManager* browser = nullptr;
  engine::EventToken tips;
  std::vector<std::string> said;
};

// Walks through the unfiltered list of three pages, then the filtered one of a single page,
// comparing what the browser shows with the parameters the server received.
TEST_F(OnlineBrowserTest, PagingFollowsTheDeliveredPageAndOnlyTheToggleFiltersByAuthor) {
  EXPECT_EQ(browser->mapModeDropdown->options.size(), 3u);
  EXPECT_FALSE(browser->onlyMyMapToggle->gameObject().activeSelf());
  EXPECT_EQ(Usable(), "0000");  // one page until one is delivered
  Delivered([&] { browser->LoadOnlineMaps(); });
  EXPECT_EQ(browser->pageInfoText->text(), "第1/3页");
  EXPECT_EQ(Usable(), "0011");
  Delivered([&] { browser->OnNextPage(); });
  EXPECT_EQ(LastList().Param("page"), "2");
  EXPECT_EQ(LastList().Param("pageSize"), "10");
  EXPECT_EQ(LastList().Param("sortMode"), "time");
  EXPECT_EQ(browser->onlineMaps.size(), 10u);
  EXPECT_EQ(browser->pageInfoText->text(), "第2/3页");
  EXPECT_EQ(Usable(), "1111");
  Delivered([&] { browser->OnEndPage(); });
  EXPECT_EQ(browser->pageInfoText->text(), "第3/3页");
  EXPECT_EQ(Usable(), "1100");
  Delivered([&] { browser->OnStartPage(); });
  EXPECT_EQ(LastList().Param("page"), "1");

  // The id must be stored before the toggle is switched on, because the reload it triggers sends
  // this id as the author filter.
  engine::Prefs::SetString("unionId", "author-2");
  browser->ShowOnlineMapsUI();
  // SetIsOn notifies, so the toggle itself asks for the reload. The filtered result fits on one
  // page, which turns off all four buttons.
  Delivered([&] { browser->onlyMyMapToggle->SetIsOn(true); });
  EXPECT_EQ(LastList().Param("authorId"), "author-2");
  EXPECT_EQ(browser->pageInfoText->text(), "第1/1页");
  EXPECT_EQ(Usable(), "0000");
  for (const MapData& m : browser->onlineMaps) EXPECT_EQ(m.authorId, "author-2");

  // Back to the unfiltered list first: the filtered one has a single page, so the next-page step
  // would have nowhere to go.
  Delivered([&] { browser->onlyMyMapToggle->SetIsOn(false); });
  Delivered([&] { browser->OnNextPage(); });  // a page change drops the filter, the toggle keeps its state
  EXPECT_EQ(LastList().Param("authorId"), "");
  // Option index 2 sends "level". The reload keeps page 2 instead of returning to page 1.
  Delivered([&] { browser->mapModeDropdown->SetValue(2); });
  EXPECT_EQ(LastList().Param("sortMode"), "level");
  EXPECT_EQ(LastList().Param("page"), "2");  // the same page number
}

// Each stage satisfies one more condition than the stage before, so the tip that comes back shows
// which check stopped the upload. Moving a check in UploadMap changes the expected tips here.
TEST_F(OnlineBrowserTest, TheUploadConfirmationChecksInOrder) {
  engine::WallClock::SetNowForTesting(engine::LocalDateTime{2026, 3, 4, 10, 0, 0});
  MapData record;
  record.mapName = "确认地图";
  record.authorId = "me";
  record.authorName = "我";
  // Writes a sample file. With bytes == 0 it keeps its natural size; any other value pads it with
  // zeros or cuts it to exactly that length.
  auto put = [&](const std::string& what, size_t bytes) {
    const auto path = what == "map" ? *MapDataSaver::GetMapFilePath(record.mapName)
                                    : *MapDataSaver::GetLocalCoverPath(record.mapName);
    std::vector<uint8_t> data = what == "map" ? GameServerStandIn::SampleMapFile(1) : GameServerStandIn::SampleCover(1, 32);
    if (bytes) data.resize(bytes, 0);
    ASSERT_TRUE(engine::Files::WriteFileAtomic(path, data));
  };
  // Returns the first tip given during the call itself, without stepping the app, so it suits the
  // checks that answer at once and not the outcome of a transfer.
  auto confirm = [&]() {
    said.clear();
    browser->UploadMap();
    return said.empty() ? std::string() : said.front();
  };
  browser->SetUploadMapName("   ");
  EXPECT_EQ(confirm(), "地图名称不能为空");
  // The surrounding spaces must be trimmed: the later stages store their files under the bare name
  // and are expected to be found.
  browser->SetUploadMapName(" 确认地图 ");
  EXPECT_EQ(confirm(), "本地不存在该地图，请先创建地图");
  // A folder holding an unreadable record gets past the existence check and fails at loading,
  // which separates those two tips.
  ASSERT_TRUE(engine::Files::CreateDirectories(*MapDataSaver::GetMapFolder(record.mapName)));
  ASSERT_TRUE(engine::Files::WriteFileAtomic(*MapDataSaver::GetMapFolder(record.mapName) / "mapdata.json",
                                             std::string_view("not a record")));
  EXPECT_EQ(confirm(), "加载本地地图数据失败");
  ASSERT_TRUE(MapDataSaver::SaveMapData(record));
  EXPECT_EQ(confirm(), "地图为空，无法上传");
  // A file of exactly 102400 bytes counts as untouched and is refused.
  put("map", OnlineMapManager::kEmptyMapBytes);
  EXPECT_EQ(confirm(), "你的地图太空旷了,在丰富一下吧");
  // 102399 and 102401 bytes both reach the cover check, so the size test is for equality and not a
  // minimum.
  for (size_t size : {OnlineMapManager::kEmptyMapBytes - 1, OnlineMapManager::kEmptyMapBytes + 1}) {
    put("map", size);
    EXPECT_EQ(confirm(), "地图没有封面，无法上传。请先为地图设置封面。") << size << " goes on";
  }
  // Restores a map of natural size and adds the cover, so every check passes. The panel is opened
  // first so that its closing can be observed.
  put("map", 0);
  put("cover", 0);
  browser->uploadPanel->SetActive(true);
  said.clear();
  browser->UploadMap();
  // The status text changes within the call, before any step of the app; the success text comes
  // after the transfer.
  EXPECT_EQ(browser->uploadStatusText->text(), "正在上传...");
  ASSERT_TRUE(StepUntil(app, [&] { return !client->isUploading; }));
  EXPECT_EQ(browser->uploadStatusText->text(), "上传成功！");
  EXPECT_EQ(said.back(), "地图 '确认地图' 上传成功，等待审核");
  EXPECT_FALSE(browser->uploadPanel->activeSelf());
  EXPECT_TRUE(stand.FindMap("确认地图"));
}

// The cases share one local store and depend on their order: the fifth saves the map that makes
// the sixth, with the same name, be refused as a duplicate.
TEST_F(OnlineBrowserTest, TheQuickDownloadTipsEveryOutcome) {
  const MapData awaiting{"待审地图", "自由模式", "me", "我", "", true, "2026-03-04 10:00:00", 1, 0, 1, "", 0};
  stand.AddMap({awaiting, GameServerStandIn::SampleMapFile(2), {}, false});
  struct Case {
    std::string typed;
    std::string tip;
  };
  const Case cases[] = {
      {"  ", "请输入地图名称"},
      {"..", "地图名称无效"},
      {"a/b", "地图名称无效"},
      {"不存在的地图", "未审核地图.map下载失败: HTTP/1.1 404 Not Found"},
      {" 待审地图 ", "未审核地图下载成功: 待审地图"},
      {"待审地图", "本地已存在相同名称地图,无法下载"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    said.clear();
    browser->ShowQuickDownloadPanel();
    browser->quickDownloadInput->SetText(c.typed);
    browser->OnQuickDownloadConfirm();
    // Some tips come at once and others after a transfer; waiting for the first one covers both.
    ASSERT_TRUE(StepUntil(app, [&] { return !said.empty(); }));
    EXPECT_EQ(said.back(), c.tip);
  }
  // The 404 case must leave no local map behind, or a later attempt at that name would be refused
  // as a duplicate.
  EXPECT_TRUE(MapDataSaver::MapExists("待审地图"));
  EXPECT_FALSE(MapDataSaver::MapExists("不存在的地图"));
}

// Starts from page 2 so that a kept page can be told from a reset to page 1.
TEST_F(OnlineBrowserTest, AListThatDoesNotArriveKeepsThePageAndSaysWhy) {
  Delivered([&] { browser->LoadOnlineMaps(); });
  Delivered([&] { browser->OnNextPage(); });
  const std::vector<MapData> shown = browser->onlineMaps;
  struct Case {
    const char* what;
    StandInAnswer answer;
    std::string tip;
  };
  // An error status, an unparsable body and a well-formed refusal are different failures that
  // share one tip.
  const Case cases[] = {
      {"a 500", {500, "", "application/json", 0, {}}, "在线地图加载失败"},
      {"not JSON", {200, "<html>", "text/html", 0, {}}, "在线地图加载失败"},
      {"refused", {200, "{\"success\":false}", "application/json", 0, {}}, "在线地图加载失败"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    said.clear();
    stand.Script(kList, c.answer);
    browser->LoadOnlineMaps();
    ASSERT_TRUE(StepUntil(app, [&] { return !said.empty(); }));
    // Compares the whole list, so a second tip for the same failure would also fail the test.
    EXPECT_EQ(said, std::vector<std::string>{c.tip});
    EXPECT_EQ(browser->pageInfoText->text(), "第2/3页");
    EXPECT_EQ(browser->onlineMaps.size(), shown.size());
  }
  said.clear();
  // Nothing listens on this port, so no reply arrives at all, and the tip names the connection
  // instead of the list.
  client->serverBaseUrl = "http://127.0.0.1:" + std::to_string(engine::UnusedLocalPort()) + "/voxel/Server/";
  browser->LoadOnlineMaps();
  ASSERT_TRUE(StepUntil(app, [&] { return !said.empty(); }));
  EXPECT_EQ(said, std::vector<std::string>{"无法连接服务器，请稍后再试"});
}

}  // namespace
