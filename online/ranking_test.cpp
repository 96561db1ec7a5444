// Rankings against a local game server that deciphers the upload and checks its sign: when an
// upload happens, the cache's age rule, the own row, tabs and failures.
#include "online/ranking.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>
#include <mutex>
#include <string>
#include <vector>

#include "economy/coin_manager.h"
#include "engine/core/wall_clock.h"
#include "engine/platform/prefs.h"
#include "engine/testing/local_port.h"
#include "engine/testing/local_test_server.h"
#include "match/session/build_settings.h"
#include "online/request_log_test_support.h"

namespace {

using engine::LocalTestServer;
using engine::StepUntil;
using engine::TestRequest;
using engine::TestResponse;

// Both rows carry the same player name, so the own row can be told only by id. The gold value
// 5000000000 does not fit in 32 bits and would expose a narrowed score.
std::string Board(const std::string& type) {
  return "{\"success\":true,\"ranking\":[{\"id\":\"other\",\"name\":\"玩家\",\"level\":9,\"gold\":5000000000,"
         "\"diamond\":3},{\"id\":\"me\",\"name\":\"玩家\",\"level\":4,\"gold\":2,\"diamond\":1}],\"type\":\"" +
         type + "\"}";
}

class RankingTest : public ::testing::Test {
 protected:
  RankingTest() {
    // A fixed clock makes cache ages exact, so the tests can stand right on the 200-second limit.
    SetNow(1767225600);
    server.Post(std::string(ranking::kUploadPath), [this](const TestRequest& req, TestResponse& res) {
      uploads.Add(req);
      auto data = engine::ReadRecord<PlayerData>(req.body);
      std::lock_guard lock(mutex);
      // Recomputes the sign from the received fields, as a server would. Figures are recorded only
      // after it matches, so a wrong part order shows up as a refused upload.
      if (!data || data->sign != ranking::GenerateSign(data->id, data->name, data->encryptedLevel,
                                                        data->encryptedGold, data->encryptedDiamond)) {
        res.SetContent("{\"success\":false}", "application/json");
        return;
      }
      uploaded = {ranking::DecryptData(data->encryptedLevel), ranking::DecryptData(data->encryptedGold),
                  ranking::DecryptData(data->encryptedDiamond)};
      res.SetContent(uploadReply, "application/json");
    });
    server.Get(std::string(ranking::kRankingsPath), [this](const TestRequest& req, TestResponse& res) {
      fetches.Add(req);
      // The handler shares the reply texts and recorded figures with the test body, hence the
      // lock.
      std::lock_guard lock(mutex);
      // An empty boardReply stands for the default two-row board of the requested type.
      res.SetContent(boardReply.empty() ? Board(req.Param("type")) : boardReply, "application/json");
    });
    EXPECT_TRUE(server.Start());
    BuildSettings::Current().gameServerBase = server.Url();
    engine::Prefs::SetString("unionId", "me");
    engine::Prefs::SetString("unname", "玩家");
    // Gives the player two coins. No level or diamond manager is created here, so those figures
    // stay at the component's defaults of 1 and 0.
    app.scene().CreateObject("Coins").AddComponent<CoinManager>().AddCoins(2);
    board = &app.scene().CreateObject("Ranking").AddComponent<ranking>();
  }
  ~RankingTest() override {
    BuildSettings::Reset();
    engine::WallClock::SetUnixNowForTesting(std::nullopt);
  }

  // Starts the sequence with the given figures and waits for it to end.
  void Open() {
    // Waits on isLoading, which the sequence clears on success and on failure alike, so this also
    // works for tests that expect no board.
    board->OpenRankingList();
    ASSERT_TRUE(StepUntil(app, [&] { return !board->isLoading; }));
  }

  engine::HeadlessApp app;
  LocalTestServer server;
  RequestLog uploads, fetches;
  std::mutex mutex;
  std::vector<std::string> uploaded;
  std::string uploadReply = "{\"success\":true}";
  std::string boardReply;
  // Remembers the time it sets, so tests can move the clock relative to the previous step.
  void SetNow(int64_t seconds) {
    now = seconds;
    engine::WallClock::SetUnixNowForTesting(now);
  }
  int64_t now = 0;
  ranking* board = nullptr;
};

// The first opening uploads because nothing is stored yet, and that forces all three boards. Later
// openings with unchanged figures need the level board alone, so the fetch count grows by one at
// most.
TEST_F(RankingTest, AnUploadHappensOnlyWhenSomethingChangedAndTheCacheServesFor200Seconds) {
  Open();
  ASSERT_EQ(uploads.Count(), 1u);
  EXPECT_EQ(uploaded[1], "2");
  EXPECT_EQ(uploaded[0], "1");  // no level system: the panel's default
  EXPECT_EQ(fetches.Count(), 3u);  // level, gold and diamond, forced
  ASSERT_EQ(board->rankingItems.size(), 2u);
  EXPECT_EQ(board->rankingItems[0].playerNameText, "玩家");  // a namesake stays white
  EXPECT_EQ(board->rankingItems[0].nameColor, (engine::Color{1, 1, 1, 1}));
  EXPECT_EQ(board->rankingItems[1].playerNameText, "玩家 (我)");
  EXPECT_EQ(board->rankingItems[1].nameColor, ranking::kOwnColor);

  // An age of 199 is still below the limit, so neither count moves.
  SetNow(now + 199);
  Open();
  EXPECT_EQ(uploads.Count(), 1u);
  EXPECT_EQ(fetches.Count(), 3u);  // the level board from the cache
  SetNow(now + 1);  // exactly 200 s
  Open();
  EXPECT_EQ(fetches.Count(), 4u);
  // The fetch just before stamped the stored board with the current time, so going back 1000
  // seconds gives an age of -1000, which is not accepted as fresh.
  SetNow(now - 1000);  // a cache stamped in the future
  Open();
  EXPECT_EQ(fetches.Count(), 5u);
  EXPECT_EQ(uploads.Count(), 1u);

  // The name is part of the comparison, so changing it alone causes an upload although the figures
  // are the same.
  engine::Prefs::SetString("unname", "新名字");
  Open();
  EXPECT_EQ(uploads.Count(), 2u);
}

// A refusal ends the sequence before any board is fetched and leaves no player record, so the next
// opening would try the upload again.
TEST_F(RankingTest, ARefusedUploadIsNotCachedAndStopsTheSequence) {
  uploadReply = "{\"success\":false}";
  Open();
  EXPECT_EQ(uploads.Count(), 1u);
  EXPECT_EQ(fetches.Count(), 0u);
  EXPECT_EQ(engine::Prefs::GetString(ranking::CACHE_KEY_PLAYER), "");

  // The server would still refuse an upload here; the sequence gets past that because an empty id
  // skips the upload, and then it fetches the level board alone.
  engine::Prefs::SetString("unionId", "");
  Open();
  EXPECT_EQ(uploads.Count(), 1u);  // nothing uploaded without an id, the boards still shown
  EXPECT_EQ(fetches.Count(), 1u);
  ASSERT_EQ(board->rankingItems.size(), 2u);
  for (const RankingRow& row : board->rankingItems) EXPECT_EQ(row.playerNameText.find("(我)"), std::string::npos);
}

// Two fetches are expected in total: the level board at the opening and the gold board at the
// first visit to its tab.
TEST_F(RankingTest, TabsFetchOnlyEmptyBoardsAndClosingEmptiesThem) {
  engine::Prefs::SetString("unionId", "");
  Open();
  ASSERT_EQ(fetches.Count(), 1u);
  board->OnGoldButtonClick();
  ASSERT_TRUE(StepUntil(app, [&] { return board->rankingItems.size() == 2 && board->currentRankingType == "gold"; }));
  // The wait above can end at once, since the two level rows stay on screen while gold is being
  // fetched. This one waits for the gold board itself.
  ASSERT_TRUE(StepUntil(app, [&] { return !board->goldRanking.empty(); }));
  EXPECT_EQ(board->rankingItems[0].scoreText, "5000000000");
  EXPECT_EQ(board->sortTypeText, "金币");
  board->OnGoldButtonClick();  // the selected tab
  board->OnLevelButtonClick();
  board->OnGoldButtonClick();  // its board has rows
  // Gives an unwanted request time to reach the server before the count is checked.
  app.Step(10);
  EXPECT_EQ(fetches.Count(), 2u);

  // Closing returns to the level tab and empties the lists in memory.
  board->OnCloseButtonClick();
  EXPECT_EQ(board->currentRankingType, "level");
  EXPECT_TRUE(board->levelRanking.empty() && board->goldRanking.empty() && board->diamondRanking.empty());
}

TEST_F(RankingTest, AStalledFetchEndsAtTheTimeOut) {
  LocalTestServer stalled;
  // The reply comes after 2.5 seconds and the limit is set to 1, so the client gives up first. A
  // "{}" received in time would fail without a tip, so the tip checked below shows that the
  // time-out was taken.
  stalled.Get(std::string(ranking::kRankingsPath), [](const TestRequest&, TestResponse& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    res.SetContent("{}", "application/json");
  });
  ASSERT_TRUE(stalled.Start());
  BuildSettings::Current().gameServerBase = stalled.Url();
  BuildSettings::Current().gameServerTimeoutSeconds = 1;
  // Without an id there is no upload, so the stalled board request is the first one sent.
  engine::Prefs::SetString("unionId", "");
  std::vector<std::string> tips;
  auto told = board->onTip.Subscribe([&](const std::string& t) { tips.push_back(t); });
  Open();
  EXPECT_FALSE(board->isLoading);
  EXPECT_TRUE(board->levelRanking.empty());
  EXPECT_EQ(tips, std::vector<std::string>{"无法连接服务器，请稍后再试"});
}

// No server (a closed port) or an untrusted one: the opening ends and says so, once.
TEST_F(RankingTest, NoServerIsSaidPlainlyOnce) {
  std::vector<std::string> tips;
  auto told = board->onTip.Subscribe([&](const std::string& t) { tips.push_back(t); });
  // The first address has no listener and the second is turned down by the address check before
  // sending. Both end in UploadData with the same tip.
  for (const std::string base : {"http://127.0.0.1:" + std::to_string(engine::UnusedLocalPort()),
                                 "http://127.0.0.2:" + std::to_string(engine::UnusedLocalPort())}) {
    SCOPED_TRACE(base);
    tips.clear();
    // With no stored record ShouldUploadData returns true, so both rounds go through the upload
    // path.
    engine::Prefs::DeleteKey(ranking::CACHE_KEY_PLAYER);
    BuildSettings::Current().gameServerBase = base;
    Open();
    // Comparing the whole list shows that each opening gives exactly one tip, and that the second
    // opening may speak again.
    EXPECT_EQ(tips, std::vector<std::string>{"无法连接服务器，请稍后再试"});
    EXPECT_TRUE(board->levelRanking.empty());
  }
  EXPECT_EQ(uploads.Count(), 0u);
}

}  // namespace
