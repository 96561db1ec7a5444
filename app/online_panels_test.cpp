// The game server's panels on the real menu, against the stand-in: the ranking board from its
// menu button with the own row in gold, the author messages that opening the map library reads,
// and the two code panels of the account panel, all pressed with the pointer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pointer_test_support.h"
#include "economy/coin_manager.h"
#include "economy/wallets.h"
#include "engine/core/dev_tools.h"
#include "engine/core/wall_clock.h"
#include "engine/platform/device_id.h"
#include "engine/platform/files.h"
#include "engine/ui/debug_gui.h"
#include "engine/platform/prefs.h"
#include "engine/testing/local_test_server.h"
#include "engine/ui/input_field.h"
#include "match/session/build_settings.h"
#include "online/cdk.h"
#include "online/cdk_manager.h"
#include "mapeditor/map_data_saver.h"
#include "mapeditor/purchased_map_saver.h"
#include "online/ranking.h"
#include "online/stand_in/game_server_stand_in.h"

namespace app {
namespace {

using engine::GameObject;
using engine::StepUntil;
using engine::Text;

class OnlinePanelsTest : public ::testing::Test {
 protected:
  OnlinePanelsTest() {
    // EXPECT, because the ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(stand.Start());
    BuildSettings::Current().UseServer(stand.Url());
    engine::DeviceId::SetForTesting("00112233445566778899aabbccddeeff");
  }
  ~OnlinePanelsTest() override {
    engine::DeviceId::SetForTesting(std::nullopt);
    BuildSettings::Current().UseServer("http://127.0.0.1:9");  // the app tests' offline address
  }

  void Open() {
    p.OpenMenuAndLogIn();
    // A failed ASSERT inside a helper returns from that helper only, so its failure has to be
    // looked for here before going on.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    // Each class of the first visit is replaced by the reloaded menu's.
    ASSERT_NE(CoinManager::Instance, nullptr);
  }
  // For results that hang on a server reply, which takes real time: a fixed number of steps could
  // be too few.
  bool Until(const std::function<bool()>& done) { return StepUntil(p.app, done); }
  // Gives the texts in child order. A missing content object gives an empty list, and a child
  // without a Text of its own is left out, so the size can be below the child count.
  std::vector<std::string> Rows(std::string_view content) {
    std::vector<std::string> rows;
    if (GameObject* go = p.Find(content))
      for (engine::Transform* row : go->transform().children())
        if (auto* text = row->gameObject().GetComponent<Text>()) rows.push_back(text->text());
    return rows;
  }
  void Type(std::string_view field, const std::string& text) {
    GameObject* target = p.Find(field);
    // Looked up before the click, only so that a failure can name the object that lay over the
    // field.
    GameObject* top = target ? p.driver.TopAt(engine::UiDriver::ScreenCenter(*target)) : nullptr;
    ASSERT_TRUE(p.Click(field)) << field << " covered by " << (top ? top->name() : "nothing") << " active "
                                << (target && target->activeInHierarchy());
    // Typing adds to what the field holds. Without this, entering a code twice could leave
    // "VS-COIN-100VS-COIN-100".
    if (auto* input = p.Find(field)->GetComponent<engine::InputField>()) input->SetText("");
    p.app.input().TypeText(text);
    p.app.Step();
  }

  // 地图, then 在线地图: the seeded author reward shows first and is dismissed as a person would.
  void OpenOnlineMaps() {
    ASSERT_TRUE(p.Click("MainButtons/MapButton"));
    ASSERT_TRUE(Until([&] { return p.Shown("RewardDisplay"); }));
    // The reward takes a tap only after a short delay. It is dismissed before the message panel,
    // and both have to be gone before the map list is used.
    p.app.StepSeconds(0.3);
    ASSERT_TRUE(p.Click("RewardDisplay/Box"));
    ASSERT_TRUE(p.Click("AuthorMessagePanel/Box/CloseButton"));
    ASSERT_TRUE(p.Shown("MapListPanel"));
    ASSERT_TRUE(p.Click("MapListPanel/Box/OnlineButton"));
    ASSERT_TRUE(p.Shown("OnlineMapPanel"));
  }

  // Declared before p and so destroyed after it: the server is still there while the app shuts
  // down.
  GameServerStandIn stand;
  PointerApp p;
};

TEST_F(OnlinePanelsTest, TheRankingButtonShowsTheThreeBoardsWithTheOwnRowInGold) {
  Open();
  ASSERT_TRUE(p.ClickLabelled("排行榜"));
  auto* board = engine::Scene::Active()->FindObjectOfType<ranking>();
  ASSERT_NE(board, nullptr);
  // The end of loading is not enough, since a failed load also clears isLoading. Entries in the
  // list show that this one succeeded.
  ASSERT_TRUE(Until([&] { return !board->isLoading && !board->levelRanking.empty(); }));
  p.app.Step(2);
  EXPECT_TRUE(p.Shown("RankingPanel"));
  const std::string me = engine::Prefs::GetString("unionId");
  ASSERT_FALSE(me.empty());
  ASSERT_TRUE(stand.Player(me));  // uploaded
  const std::vector<std::string> level = Rows("RankingPanel/Box/RankingList/Viewport/Content");
  EXPECT_EQ(level.size(), 31u);
  bool gold = false;
  // Rows gives only the texts, so the children are walked again for the colour. With no row marked
  // " (我)", gold stays false, and a missing own row fails the test just as a wrong colour does.
  for (engine::Transform* row : p.Find("RankingPanel/Box/RankingList/Viewport/Content")->transform().children()) {
    auto* text = row->gameObject().GetComponent<Text>();
    if (text->text().find(" (我)") != std::string::npos) gold = text->color == ranking::kOwnColor;
  }
  EXPECT_TRUE(gold);
  // The gold and diamond lists are already filled here, before either tab has been pressed.
  EXPECT_FALSE(board->goldRanking.empty());
  EXPECT_FALSE(board->diamondRanking.empty());

  ASSERT_TRUE(p.Click("RankingPanel/Box/GoldTab"));
  EXPECT_EQ(board->currentRankingType, "gold");
  ASSERT_TRUE(p.Click("RankingPanel/Box/CloseButton"));
  EXPECT_FALSE(p.Shown("RankingPanel"));
  // Closing empties the list, so a later wait for a filled board cannot be met by old entries.
  EXPECT_TRUE(board->levelRanking.empty());
}

TEST_F(OnlinePanelsTest, OpeningTheMapLibraryShowsTheSeededAuthorReward) {
  Open();
  // Read before the library opens, because opening it pays the reward. The check is on the
  // difference: a start of 300 must end at 1000.
  const int64_t before = CoinManager::Instance->GetCurrentCoins();
  ASSERT_TRUE(p.Click("MainButtons/MapButton"));
  ASSERT_TRUE(Until([&] { return p.Shown("AuthorMessagePanel"); }));
  p.app.Step(2);
  const std::vector<std::string> rows = Rows("AuthorMessagePanel/Box/MessageList/Viewport/Content");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], "地图奖励结算：金币：700 钻石：0");
  EXPECT_EQ(CoinManager::Instance->GetCurrentCoins(), before + 700);
  // The reward display shows what was paid; a tap dismisses it once its hint is up.
  ASSERT_TRUE(p.Shown("RewardDisplay"));
  EXPECT_EQ(p.Find("RewardDisplay/Box/Name")->GetComponent<Text>()->text(), "金币");
  EXPECT_EQ(p.Find("RewardDisplay/Box/Number")->GetComponent<Text>()->text(), "700");
  p.app.StepSeconds(0.3);
  ASSERT_TRUE(p.Click("RewardDisplay/Box"));
  EXPECT_FALSE(p.Shown("RewardDisplay"));
  ASSERT_TRUE(p.Click("AuthorMessagePanel/Box/CloseButton"));
  EXPECT_FALSE(p.Shown("AuthorMessagePanel"));
}

TEST_F(OnlinePanelsTest, TheAccountPanelRedeemsRewardCodesAndGiftCodes) {
  Open();
  auto* cdk = engine::Scene::Active()->FindObjectOfType<CDK>(true);
  ASSERT_NE(cdk, nullptr);
  std::vector<std::string> said;
  // The subscription lasts as long as the token. Declared after said, the token is destroyed
  // first, so the callback cannot write to a list that is gone.
  auto token = cdk->onMessage.Subscribe([&](const std::string& text) { said.push_back(text); });
  const int64_t before = CoinManager::Instance->GetCurrentCoins();

  ASSERT_TRUE(p.ClickLabelled("账号"));
  ASSERT_TRUE(p.Click("AccountPanel/Box/CdkButton"));
  ASSERT_TRUE(p.Shown("CdkPanel"));
  // The same code goes in twice: the first pass is paid, the second is refused.
  for (const char* expected : {"获得金币:100", "您已经兑换过了"}) {
    // Waits just past the click interval, so that the press is not turned away for coming too soon
    // after the last one.
    p.app.StepSeconds(CDK::CLICK_INTERVAL + 0.1);
    Type("CdkPanel/Box/CodeInput", "VS-COIN-100");
    // Counted before the press, so the wait needs a new message. In the second pass the first
    // pass's text is still in said and would otherwise end the wait at once.
    const size_t count = said.size();
    ASSERT_TRUE(p.Click("CdkPanel/Box/RedeemButton"));
    ASSERT_TRUE(Until([&] { return said.size() > count && !cdk->isRedeeming; }));
    EXPECT_EQ(said.back(), expected);
    // A reward shows in the message panel, a refusal in the passing message box.
    if (p.Shown("MsgUI")) {
      ASSERT_TRUE(p.Click("MsgUI/Box/CloseButton"));
    }
    // Gives the passing message time to go before the next pass or the close button.
    p.app.StepSeconds(3.5);
  }
  // Two submissions but one payment: 100 more, not 200.
  EXPECT_EQ(CoinManager::Instance->GetCurrentCoins(), before + 100);
  ASSERT_TRUE(p.Click("CdkPanel/Box/CloseButton"));
  EXPECT_FALSE(p.Shown("CdkPanel"));

  ASSERT_TRUE(p.Click("AccountPanel/Box/GiftButton"));
  ASSERT_TRUE(p.Shown("GiftCodePanel"));
  p.app.Step(2);
  EXPECT_EQ(p.Find("GiftCodePanel/Box/Title")->GetComponent<Text>()->text(), "兑换礼包码");
  Type("GiftCodePanel/Box/CodeInput", "VS-GIFT");
  ASSERT_TRUE(p.Click("GiftCodePanel/Box/ConfirmButton"));
  ASSERT_TRUE(Until([&] { return !p.Shown("GiftCodePanel"); }));
  // Counted from the same start: 100 from the reward code and 500 from the gift code make 600.
  EXPECT_EQ(CoinManager::Instance->GetCurrentCoins(), before + 600);
  // 金币, diamond and ticket, one after another on the reward display.
  std::vector<std::string> shown;
  // The bound keeps a display that will not close from holding the test here. Fewer than three
  // rewards end the loop early and fail the comparison; a fourth would still be showing at the
  // check after it.
  for (int i = 0; i < 3 && p.Shown("RewardDisplay"); ++i) {
    shown.push_back(p.Find("RewardDisplay/Box/Name")->GetComponent<Text>()->text());
    p.app.StepSeconds(0.3);
    ASSERT_TRUE(p.Click("RewardDisplay/Box"));
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"金币", "钻石", "货币"}));
  EXPECT_FALSE(p.Shown("RewardDisplay"));
  const auto requests = stand.RequestsTo(CDKManager::SUBMIT_SIMPLE_API);
  ASSERT_EQ(requests.size(), 1u);
  // The id set in the fixture's constructor is what makes this text predictable.
  EXPECT_NE(requests[0].body.find("\"character_id\":\"00112233445566778899aabbccddeeff\""), std::string::npos);
}

TEST_F(OnlinePanelsTest, TheOnlineMapsPageDownloadAndQuickDownloadFromTheMapLibrary) {
  Open();
  const MapData awaiting{"待审地图", "自由模式", "me", "我", "", true, "2026-03-04 10:00:00", 1, 0, 1, "", 0};
  stand.AddMap({awaiting, GameServerStandIn::SampleMapFile(4), {}, false});
  OpenOnlineMaps();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(p.Shown("OnlineMapPanel"));
  Text* pageLine = p.Find("OnlineMapPanel/Box/PageInfo")->GetComponent<Text>();
  // The same Text is rewritten on each page change, so its content tells when a page has arrived
  // and the pointer stays good for the next wait.
  ASSERT_TRUE(Until([&] { return pageLine->text() == "第1/3页"; }));
  EXPECT_TRUE(p.Shown("OnlineMapPanel/Box/SortDropdown"));
  EXPECT_TRUE(p.Shown("OnlineMapPanel/Box/OnlyMyMapToggle"));
  p.app.Step(2);
  const std::string content = "OnlineMapPanel/Box/OnlineMapList/Viewport/Content";
  EXPECT_EQ(p.Find(content)->transform().childCount(), 10);
  ASSERT_TRUE(p.Click("OnlineMapPanel/Box/NextPageButton"));
  ASSERT_TRUE(Until([&] { return pageLine->text() == "第2/3页"; }));
  p.app.Step(2);

  // Page 2, newest first: 样例地图15, 14, 13 (level 1, free).
  ASSERT_TRUE(p.Click(content + "/Row2"));
  ASSERT_TRUE(Until([&] { return MapDataSaver::MapExists("样例地图13"); }));
  EXPECT_EQ(stand.FindMap("样例地图13")->record.downloadCount, 41);  // 40 seeded + this first download
  // A priced map of another author is not downloaded without buying it: its row opens the
  // library's purchase panel in front of the browser, and the bought map downloads at once.
  ASSERT_TRUE(p.Click(content + "/Row0"));  // 样例地图15, level 3
  // Nothing signals that a download did not start, so a few steps are given for one to show
  // itself.
  p.app.Step(5);
  EXPECT_FALSE(MapDataSaver::MapExists("样例地图15"));
  ASSERT_TRUE(p.Shown("PurchasePanel"));
  Text* tip = p.Find("Tip/Text")->GetComponent<Text>();
  ASSERT_TRUE(p.Click("PurchasePanel/Box/ConfirmButton"));
  // The refusal leaves the panel open, which is why the second confirm below needs no new press on
  // the row.
  EXPECT_EQ(tip->text(), "钻石不足，无法购买该地图");
  EXPECT_FALSE(MapDataSaver::MapExists("样例地图15"));
  DiamondManager::Instance->AddDiamonds(10, false);
  ASSERT_TRUE(p.Click("PurchasePanel/Box/ConfirmButton"));
  ASSERT_TRUE(Until([&] { return MapDataSaver::MapExists("样例地图15"); }));
  // Ending at 0 shows that the whole price was taken: from an empty purse, 0 + 10 - 10 = 0.
  EXPECT_EQ(DiamondManager::Instance->GetCurrentDiamonds(), 0);
  EXPECT_FALSE(p.Shown("PurchasePanel"));
  // The purchase is recorded under the map's name together with its author's id, so both are
  // needed to find it.
  EXPECT_TRUE(PurchasedMapSaver::IsMapPurchased("样例地图15", stand.FindMap("样例地图15")->record.authorId));

  ASSERT_TRUE(p.Click("OnlineMapPanel/Box/QuickDownloadButton"));
  ASSERT_TRUE(p.Shown("QuickDownloadPanel"));
  // A map still awaiting review can be fetched by typing its exact name.
  Type("QuickDownloadPanel/Box/MapNameInput", "待审地图");
  ASSERT_TRUE(p.Click("QuickDownloadPanel/Box/ConfirmButton"));
  ASSERT_TRUE(Until([&] { return MapDataSaver::MapExists("待审地图"); }));
  EXPECT_FALSE(p.Shown("QuickDownloadPanel"));
}

// Development builds: a local map with a cover goes up through "在线调试" and the upload panel,
// awaits review, and is listed once the same window approved it.
TEST_F(OnlinePanelsTest, TheOnlineDebugWindowUploadsAndApprovesALocalMap) {
  if (!engine::DevTools::Enabled()) GTEST_SKIP() << "the window exists in development builds only";
  Open();
  // Holds the clock at the record's own creation time while the map is uploaded and approved.
  engine::WallClock::SetNowForTesting(engine::LocalDateTime{2026, 6, 1, 10, 0, 0});
  MapData record;
  record.mapName = "我的上传";
  record.mapMode = "自由模式";
  record.authorId = engine::Prefs::GetString("unionId");
  record.authorName = "我";
  record.createTime = "2026-06-01 10:00:00";
  record.createTimestamp = engine::WallClock::Ticks({2026, 6, 1, 10, 0, 0});  // newer than every sample
  ASSERT_TRUE(MapDataSaver::SaveMapData(record));
  // The record, the map file and the cover are stored separately, and all three are put in place
  // before the upload panel is opened.
  ASSERT_TRUE(engine::Files::WriteFileAtomic(*MapDataSaver::GetMapFilePath(record.mapName),
                                             GameServerStandIn::SampleMapFile(5)));
  ASSERT_TRUE(engine::Files::WriteFileAtomic(*MapDataSaver::GetLocalCoverPath(record.mapName),
                                             GameServerStandIn::SampleCover(5, 64)));
  // The debug window's controls are not scene objects, so p.Click cannot find them by path. The
  // step draws a frame first, giving ButtonCenter a current position to report.
  auto press = [&](std::string_view label) {
    p.app.Step();
    const std::optional<engine::Vector2> at = engine::DebugGui::ButtonCenter(label);
    ASSERT_TRUE(at) << label;
    p.ClickAt(*at);
  };
  // The input's label is found the same way as a button's, and the click puts the typing into that
  // field.
  press("本地地图");
  p.app.input().TypeText("我的上传");
  // The typed text has to reach mapName in a draw before the next button reads it.
  p.app.Step(2);
  press("打开上传面板");
  ASSERT_TRUE(p.Shown("UploadPanel"));
  EXPECT_EQ(p.Find("UploadPanel/Box/MapName")->GetComponent<Text>()->text(), "我的上传");
  ASSERT_TRUE(p.Click("UploadPanel/Box/ConfirmButton"));
  Text* status = p.Find("UploadPanel/Box/Status")->GetComponent<Text>();
  // The panel closes on success but is only hidden, so its status text can still be read.
  ASSERT_TRUE(Until([&] { return status->text() == "上传成功！"; }));
  EXPECT_FALSE(p.Shown("UploadPanel"));
  ASSERT_TRUE(stand.FindMap("我的上传"));
  EXPECT_FALSE(stand.FindMap("我的上传")->approved);

  press("审核通过");
  // Waits on the server's own record, so the approval is in force before the list is requested.
  ASSERT_TRUE(Until([&] { return stand.FindMap("我的上传")->approved; }));
  engine::WallClock::SetNowForTesting(std::nullopt);

  OpenOnlineMaps();
  ASSERT_FALSE(HasFatalFailure());
  const std::string first = "OnlineMapPanel/Box/OnlineMapList/Viewport/Content/Row0";
  // The rows are built after the list's reply, so the first one may not exist yet when the panel
  // shows.
  ASSERT_TRUE(Until([&] { return p.Find(first) != nullptr; }));
  // rfind at position 0 tests the beginning only, since the row's text may go on after the map's
  // name.
  EXPECT_EQ(p.Find(first)->GetComponentInChildren<Text>()->text().rfind("我的上传", 0), 0u);
}

// Without a server (the placeholder-free offline address of the app tests) the ranking board and
// the online list end at once and say so; the menu still answers.
TEST_F(OnlinePanelsTest, WithoutAServerTheScreensSaySo) {
  BuildSettings::Current().UseServer("http://127.0.0.1:9");
  Open();
  Text* tip = p.Find("Tip/Text")->GetComponent<Text>();
  ASSERT_TRUE(p.ClickLabelled("排行榜"));
  auto* board = engine::Scene::Active()->FindObjectOfType<ranking>();
  ASSERT_TRUE(Until([&] { return !board->isLoading && tip->text() == "无法连接服务器，请稍后再试"; }));
  p.app.StepSeconds(3);  // the tip passes
  GameObject* top = p.driver.TopAt(engine::UiDriver::ScreenCenter(*p.Find("RankingPanel/Box/CloseButton")));
  ASSERT_TRUE(p.Click("RankingPanel/Box/CloseButton")) << (top ? top->name() : "nothing");
  // Both failures give the same text. Without clearing it, the wait below could be met by the
  // ranking board's message.
  tip->SetText("");
  ASSERT_TRUE(p.Click("MainButtons/MapButton"));
  // With no server there are no author messages to dismiss, so the online button can be pressed at
  // once.
  ASSERT_TRUE(p.Click("MapListPanel/Box/OnlineButton"));
  ASSERT_TRUE(Until([&] { return tip->text() == "无法连接服务器，请稍后再试"; }));
  // An empty list still counts as one page, not as zero.
  EXPECT_EQ(p.Find("OnlineMapPanel/Box/PageInfo")->GetComponent<Text>()->text(), "第1/1页");
  EXPECT_EQ(stand.Requests().size(), 0u);
}

}  // namespace
}  // namespace app
