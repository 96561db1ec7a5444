// The stand-in server against the game's own clients: every answer it gives must be one the
// clients accept, every request they send must pass its checks, and its bookkeeping (downloads,
// reviews, payouts, codes, the board) must follow the requests.
#include "online/stand_in/game_server_stand_in.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "economy/coin_manager.h"
#include "economy/wallets.h"
#include "engine/core/log.h"
#include "engine/core/wall_clock.h"
#include "engine/platform/files.h"
#include "engine/platform/prefs.h"
#include "engine/platform/web.h"
#include "engine/ui/input_field.h"
#include "mapeditor/map_data_saver.h"
#include "match/session/build_settings.h"
#include "online/cdk.h"
#include "online/map_network_manager.h"
#include "online/message_network_manager.h"
#include "online/ranking.h"
#include "world/map_file.h"

namespace {

using engine::StepUntil;
using engine::TestRequest;

const std::string kList = std::string(GameServerStandIn::kMapService) + "map_list.php";
// Downloads go through this script too: the download test below reads its "addDownload" parameter
// from the requests recorded here.
const std::string kUpload = std::string(GameServerStandIn::kMapService) + "map_upload.php";

class StandInTest : public ::testing::Test {
 protected:
  explicit StandInTest(GameServerStandIn::Options options = {}) : stand(options) {
    EXPECT_TRUE(stand.Start());
    BuildSettings::Current().UseServer(stand.Url());
  }
  ~StandInTest() override {
    BuildSettings::Reset();
    engine::WallClock::SetNowForTesting(std::nullopt);
  }

  GameServerStandIn stand;
  engine::HeadlessApp app;
};

// Turns the client's events into counters and a list of failure texts, so a test can start a
// request, step the app until something changes and then compare. The event tokens belong to this
// class, so they are destroyed before the app in the base class, whose scene holds the client.
class StandInMapTest : public StandInTest {
 protected:
  StandInMapTest() {
    client = &app.scene().CreateObject("Net").AddComponent<MapNetworkManager>();
    loaded = client->OnOnlineMapsLoaded.Subscribe([this](const std::vector<MapData>&) { ++lists; });
    uploaded = client->OnMapUploadSuccess.Subscribe([this](const MapData&) { ++uploads; });
    refused = client->OnMapUploadFailed.Subscribe([this](const std::string& text) { failures.push_back(text); });
    downloaded = client->OnMapDownloadSuccess.Subscribe([this](const std::string&) { ++downloads; });
    failedDownload =
        client->OnMapDownloadFailed.Subscribe([this](const std::string& text) { failures.push_back(text); });
  }

  // Waits for the success event alone, so a load that fails shows up as a wait that runs out. An
  // ASSERT here leaves this helper but not the test that called it.
  void Load(int page, const std::string& sort = "time", const std::string& author = "") {
    const int before = lists;
    client->LoadOnlineMaps(page, 10, sort, author);
    ASSERT_TRUE(StepUntil(app, [&] { return lists > before; }));
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const MapData& m : client->onlineMaps) names.push_back(m.mapName);
    return names;
  }
  // Waits for the flag instead of the counter, so a refused download ends the wait as well; the
  // caller then checks the counters or the failures to learn which it was.
  void Download(const std::string& name) {
    client->DownloadMap(name);
    ASSERT_TRUE(StepUntil(app, [&] { return !client->isDownloading; }));
  }

  MapNetworkManager* client = nullptr;
  engine::EventToken loaded, uploaded, refused, downloaded, failedDownload;
  int lists = 0, uploads = 0, downloads = 0;
  std::vector<std::string> failures;
};

// With 25 maps and ten to a page, pages 1 to 3 hold 10, 10 and 5 maps, and page 2 by time starts
// at 25 - 10 = 15. Filtering by "author-2" leaves 8, which fit on one page, and an author with no
// maps still gets a page total of 1, not 0.
TEST_F(StandInMapTest, TheSeededListPagesSortsAndFiltersByAuthor) {
  struct Case {
    int page;
    const char* sort;
    const char* author;
    int totalPages;
    size_t count;
    std::string first;
  };
  // 25 maps (levels 1-3, three authors), made one day apart: newest first by time.
  const Case cases[] = {
      {1, "time", "", 3, 10, "样例地图25"},
      {2, "time", "", 3, 10, "样例地图15"},
      {3, "time", "", 3, 5, "样例地图5"},
      {9, "time", "", 3, 5, "样例地图5"},  // clamped to the last page
      {1, "level", "", 3, 10, "样例地图24"},  // level 3 first, newest among them
      {1, "download", "", 3, 10, "样例地图20"},
      {1, "time", "author-2", 1, 8, "样例地图23"},
      {1, "time", "nobody", 1, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sort) + " page " + std::to_string(c.page) + " " + c.author);
    Load(c.page, c.sort, c.author);
    EXPECT_EQ(client->onlineMapTotalPages, c.totalPages);
    // Fatal, so front() below is not reached with fewer maps than the row expects; the row that
    // expects none skips it, as front() on an empty vector is undefined.
    ASSERT_EQ(client->onlineMaps.size(), c.count);
    if (c.count) {
      EXPECT_EQ(client->onlineMaps.front().mapName, c.first);
    }
    for (const MapData& m : client->onlineMaps) {
      if (*c.author) {
        EXPECT_EQ(m.authorId, c.author);
      }
    }
  }
  // Depends on the table's order: the last row is the one for "nobody", so a row added after it
  // changes what this reads.
  const TestRequest last = stand.RequestsTo(kList).back();
  EXPECT_EQ(last.Param("authorId"), "nobody");
  EXPECT_EQ(last.Param("version"), "3");
}

TEST_F(StandInMapTest, OnlyAFirstDownloadCountsAndTheMapInstallsWithItsCover) {
  Load(1);
  const std::string name = "样例地图25";
  const int before = stand.FindMap(name)->record.downloadCount;
  Download(name);
  ASSERT_EQ(downloads, 1) << (failures.empty() ? "" : failures.back());
  EXPECT_EQ(stand.FindMap(name)->record.downloadCount, before + 1);
  EXPECT_TRUE(MapDataSaver::MapExists(name));
  auto cover = engine::Files::ReadAllBytes(*MapDataSaver::GetLocalCoverPath(name), 4u << 20);
  ASSERT_TRUE(cover);
  EXPECT_EQ(*cover, stand.FindMap(name)->cover);

  // With the installed copy gone, the "addDownload=0" sent next cannot come from finding the map
  // on disk: the client must know of the earlier download some other way.
  ASSERT_TRUE(MapDataSaver::DeleteMap(name));
  Download(name);
  EXPECT_EQ(downloads, 2);
  EXPECT_EQ(stand.FindMap(name)->record.downloadCount, before + 1);  // "addDownload=0" is not counted
  EXPECT_EQ(stand.RequestsTo(kUpload).back().Param("addDownload"), "0");
}

// A map made here, with a cover, as the editor leaves it.
MapData MakeLocalMap(const std::string& name) {
  MapData record;
  record.mapName = name;
  record.mapMode = "自由模式";
  record.authorId = "me";
  record.authorName = "我";
  record.createTime = "2026-03-04 10:00:00";
  record.createTimestamp = 639080280000000000;
  EXPECT_TRUE(MapDataSaver::SaveMapData(record));
  EXPECT_TRUE(engine::Files::WriteFileAtomic(*MapDataSaver::GetMapFilePath(name), GameServerStandIn::SampleMapFile(3)));
  EXPECT_TRUE(engine::Files::WriteFileAtomic(*MapDataSaver::GetLocalCoverPath(name), GameServerStandIn::SampleCover(3, 64)));
  return record;
}

TEST_F(StandInMapTest, AnUploadAwaitsReviewIsFetchedByNameAndListedOnceApproved) {
  engine::WallClock::SetNowForTesting(engine::LocalDateTime{2026, 3, 4, 10, 0, 0});
  const MapData record = MakeLocalMap("我的新地图");
  client->UploadMap(record, MapDataSaver::GetMapFilePath(record.mapName)->string());
  ASSERT_TRUE(StepUntil(app, [&] { return !client->isUploading; }));
  ASSERT_EQ(uploads, 1) << (failures.empty() ? "" : failures.back());
  auto stored = stand.FindMap("我的新地图");
  ASSERT_TRUE(stored);
  EXPECT_FALSE(stored->approved);
  EXPECT_EQ(stored->record.authorName, "我");
  EXPECT_EQ(stored->record.createTimestamp, record.createTimestamp);
  EXPECT_EQ(stored->mapFile, GameServerStandIn::SampleMapFile(3));
  // An empty list still raises the loaded event, so Load returns. The same query finds the map
  // after approval, which shows that review, not the author filter, hides it here.
  Load(1, "time", "me");
  EXPECT_TRUE(client->onlineMaps.empty());

  // The quick download reaches a map awaiting review; the local copy goes first.
  ASSERT_TRUE(MapDataSaver::DeleteMap("我的新地图"));
  std::string tip;
  client->DownloadUnreviewedMap("我的新地图", [&](const std::string& t) { tip = t; });
  ASSERT_TRUE(StepUntil(app, [&] { return !tip.empty(); }));
  EXPECT_EQ(tip, "未审核地图下载成功: 我的新地图");
  // The local copy was deleted above, so this author id must have come back from the server with
  // the download.
  EXPECT_EQ(MapDataSaver::LoadMapData("我的新地图")->authorId, "me");

  // Approval is the admin script's, which no client calls.
  auto approve = engine::WebRequest::Get(
      stand.Url() + std::string(GameServerStandIn::kMapService) + "map_admin.php?action=approve&mapName=" +
          engine::Web::EscapeURL("我的新地图"),
      5);
  bool approved = false;
  engine::Web::Send(std::move(approve), [&](engine::WebResponse r) { approved = r.ok(); });
  ASSERT_TRUE(StepUntil(app, [&] { return approved; }));
  Load(1, "time", "me");
  EXPECT_EQ(Names(), std::vector<std::string>{"我的新地图"});
}

TEST_F(StandInMapTest, ARefusedUploadCountsNothing) {
  const MapData record = MakeLocalMap("样例地图1");  // a name the server already holds
  client->UploadMap(record, MapDataSaver::GetMapFilePath(record.mapName)->string());
  ASSERT_TRUE(StepUntil(app, [&] { return !client->isUploading; }));
  EXPECT_EQ(uploads, 0);
  ASSERT_FALSE(failures.empty());
  EXPECT_EQ(failures.back(), "地图名称已存在");
  EXPECT_EQ(engine::Prefs::GetInt("MapUploadCount", 0), 0);
}

// The two message events feed separate counts, so Read can wait for whichever comes first; when
// neither does, its expectation fails and it returns false.
class StandInPayTest : public StandInTest {
 protected:
  StandInPayTest() {
    auto& wallets = app.scene().CreateObject("Wallets");
    coins = &wallets.AddComponent<CoinManager>();
    diamonds = &wallets.AddComponent<DiamondManager>();
    messages = &app.scene().CreateObject("Messages").AddComponent<MessageNetworkManager>();
    loaded = messages->OnMessagesLoaded.Subscribe([this](const std::vector<MessageData>&, int, int) { ++reads; });
    failed = messages->OnMessagesLoadFailed.Subscribe([this](const std::string& text) { readFailures.push_back(text); });
    app.Step(2);
  }
  // One read for `id`; true when its answer was taken (paid or not), false when it failed.
  bool Read(const std::string& id) {
    const int readsBefore = reads;
    const size_t failuresBefore = readFailures.size();
    messages->GetMyMessages(id);
    EXPECT_TRUE(StepUntil(app, [&] { return reads > readsBefore || readFailures.size() > failuresBefore; }));
    return reads > readsBefore;
  }

  CoinManager* coins = nullptr;
  DiamondManager* diamonds = nullptr;
  MessageNetworkManager* messages = nullptr;
  engine::EventToken loaded, failed;
  int reads = 0;
  std::vector<std::string> readFailures;
};

// The coins run up as 700 for the seeded message, nothing for the second read, 700 for the reward
// and 700 for the amount set by hand, so 2100 at the end. Comparing with the starting balance
// keeps the test independent of what a new wallet holds.
TEST_F(StandInPayTest, AFirstReadPaysTheSeededMessageAndRewardsAddUpUntilTheNextRead) {
  const int64_t coinsBefore = coins->GetCurrentCoins();
  ASSERT_TRUE(Read("author-9"));
  EXPECT_EQ(coins->GetCurrentCoins(), coinsBefore + 700);
  ASSERT_TRUE(Read("author-9"));  // cleared by the read
  EXPECT_EQ(coins->GetCurrentCoins(), coinsBefore + 700);

  // A buyer's two rewards, signed by the client and checked by the stand-in.
  messages->AddCoinReward("author-9");
  messages->AddDiamondReward("author-9");
  // The two rewards are separate requests, so the wait needs both amounts. Exactly 700 also shows
  // that the seeded 700 was cleared by the read; otherwise it would be 1400.
  ASSERT_TRUE(StepUntil(app, [&] {
    auto p = stand.Pending("author-9");
    return p && p->coin == 700 && p->diamond == 7;
  }));
  const int diamondsBefore = diamonds->GetCurrentDiamonds();
  ASSERT_TRUE(Read("author-9"));
  EXPECT_EQ(coins->GetCurrentCoins(), coinsBefore + 1400);
  EXPECT_EQ(diamonds->GetCurrentDiamonds(), diamondsBefore + 7);

  // The same enciphered answer again pays nothing.
  stand.SetPending("author-9", {700, 0, {"再来一次"}});
  ASSERT_TRUE(Read("author-9"));
  stand.RepeatLastAnswer(std::string(MessageNetworkManager::kPath));
  // The result is ignored, because the balance is what counts here: a second payment would bring
  // it to 2800.
  Read("author-9");
  EXPECT_EQ(coins->GetCurrentCoins(), coinsBefore + 2100);
}

TEST_F(StandInPayTest, AnAuthorIdWithReservedCharactersIsSignedRawAndSentEscaped) {
  const int64_t coinsBefore = coins->GetCurrentCoins();
  ASSERT_TRUE(Read("a b&c"));
  EXPECT_EQ(stand.RequestsTo(MessageNetworkManager::kPath).back().Param("authorId"), "a b&c");
  EXPECT_EQ(coins->GetCurrentCoins(), coinsBefore + 700);
}

TEST_F(StandInPayTest, ARedirectedReadPaysNothing) {
  engine::LocalTestServer other;
  int reached = 0;
  other.Get(std::string(MessageNetworkManager::kPath), [&](const TestRequest&, engine::TestResponse& res) {
    ++reached;
    res.SetContent("{\"success\":true}", "application/json");
  });
  ASSERT_TRUE(other.Start("127.0.0.2"));
  StandInAnswer away;
  away.redirectTo = other.Url() + std::string(MessageNetworkManager::kPath) + "?action=read";
  stand.Script(std::string(MessageNetworkManager::kPath), away);
  const int64_t coinsBefore = coins->GetCurrentCoins();
  EXPECT_FALSE(Read("author-1"));
  // Checked apart from the balance: a client could follow the redirect, reject the answer and
  // still have sent its request to another server.
  EXPECT_EQ(reached, 0);
  EXPECT_EQ(coins->GetCurrentCoins(), coinsBefore);
  EXPECT_TRUE(Read("author-1"));  // the script was for one request
  // The scripted answer did not use up the seeded message, so its 700 is still there for the
  // second read.
  EXPECT_EQ(coins->GetCurrentCoins(), coinsBefore + 700);
}

TEST_F(StandInPayTest, TheRankingUploadIsDecryptedAndTheBoardHoldsTheOwnRow) {
  engine::Prefs::SetString("unionId", "me");
  engine::Prefs::SetString("unname", "我自己");
  // Adds the difference, so the balance is exactly 5,000,000,000 whatever the wallet started with.
  // That is above 4,294,967,295, the largest unsigned 32-bit value, so a gold amount narrowed on
  // the way would not match.
  coins->AddCoins(5000000000LL - coins->GetCurrentCoins());
  auto* board = &app.scene().CreateObject("Ranking").AddComponent<ranking>();
  board->OpenRankingList();
  ASSERT_TRUE(StepUntil(app, [&] { return !board->isLoading; }));
  auto own = stand.Player("me");
  ASSERT_TRUE(own);
  EXPECT_EQ(own->name, "我自己");
  EXPECT_EQ(own->gold, 5000000000LL);
  EXPECT_EQ(board->levelRanking.size(), 31u);
  ASSERT_FALSE(board->goldRanking.empty());
  EXPECT_EQ(board->goldRanking.front().id, "me");  // the richest of the seeded board
  bool marked = false;
  for (const RankingRow& row : board->rankingItems)
    if (row.playerNameText == "我自己 (我)") marked = row.nameColor == ranking::kOwnColor;
  EXPECT_TRUE(marked);
}

TEST_F(StandInPayTest, SeededCodesPayOnceAndABadSignatureIsRefused) {
  auto& panel = app.scene().CreateObject("CDK");
  auto* input = &panel.AddComponent<engine::InputField>();
  auto* cdk = &panel.AddComponent<CDK>();
  cdk->cdkInput = input;
  std::vector<std::string> shown;
  auto token = cdk->onMessage.Subscribe([&](const std::string& text) { shown.push_back(text); });
  auto click = [&](const std::string& code) {
    // Steps past the click interval, with 0.1 s to spare, so the button does not drop this click
    // as coming too soon after the last.
    app.StepSeconds(CDK::CLICK_INTERVAL + 0.1);
    input->SetText(code);
    const size_t before = shown.size();
    cdk->OnCDKButtonClick();
    // Needs a new message as well as a finished redemption, because a code answered without a
    // request may never raise the flag.
    EXPECT_TRUE(StepUntil(app, [&] { return !cdk->isRedeeming && shown.size() > before; })) << code;
    return shown.empty() ? std::string() : shown.back();
  };
  const int64_t coinsBefore = coins->GetCurrentCoins();
  const int diamondsBefore = diamonds->GetCurrentDiamonds();
  EXPECT_EQ(click("VS-COIN-100"), "获得金币:100");
  EXPECT_EQ(click("VS-DIAMOND-10"), "获得钻石:10");
  EXPECT_EQ(coins->GetCurrentCoins(), coinsBefore + 100);
  EXPECT_EQ(diamonds->GetCurrentDiamonds(), diamondsBefore + 10);
  EXPECT_EQ(click("VS-COIN-100"), "您已经兑换过了");
  // Three clicks, two requests: the repeated code was answered by the client itself, without
  // asking the server.
  EXPECT_EQ(stand.CountTo(CDK::kRedeemPath), 2u);

  // Another build's secret: the stand-in refuses the signature, pays nothing and keeps the code.
  stand.AddCode("VS-LATER", {"coin", "5"});
  BuildSettings::Current().gameServerSecret = "999999zz";
  EXPECT_EQ(click("VS-LATER"), "兑换失败: 签名验证失败");
  EXPECT_EQ(coins->GetCurrentCoins(), coinsBefore + 100);
  BuildSettings::Current().gameServerSecret = BuildSettings{}.gameServerSecret;
  // Removes any local note of this code, so the last click has to reach the server. Its 5 coins
  // then show that the refusal did not spend the code.
  engine::Prefs::DeleteKey("CDK_VS-LATER");
  EXPECT_EQ(click("VS-LATER"), "获得金币:5");
}

}  // namespace
