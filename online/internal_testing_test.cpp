// The tester list against a local server: exact line matches switch the lottery's test mode,
// everything else is logged; and the id field's copy button.
#include "online/internal_testing.h"

#include <gtest/gtest.h>

#include <string>

#include "economy/log_capture.h"
#include "economy/lottery.h"
#include "engine/platform/clipboard.h"
#include "engine/platform/prefs.h"
#include "engine/testing/local_port.h"
#include "engine/testing/local_test_server.h"
#include "engine/ui/ui_factory.h"
#include "match/main_menu.h"
#include "match/session/build_settings.h"

using engine::LocalTestServer;
using engine::Prefs;
using engine::StepUntil;
using engine::TestRequest;
using engine::TestResponse;

namespace {

class TesterListTest : public ::testing::Test {
 protected:
  // The tests write their local server address through BuildSettings::Current(), which outlives
  // the fixture, so it is reset before the next test runs.
  ~TesterListTest() override { BuildSettings::Reset(); }

  // The preference is written first because Start reads it. The object stays inactive until both
  // references are assigned, so that Start finds the input field when activation lets it run.
  InternalTesting& Panel(const std::string& unionId) {
    EXPECT_TRUE(Prefs::SetString("unionId", unionId));
    auto& canvas = engine::UiFactory::CreateCanvas(app.scene());
    auto& go = app.scene().CreateObject("Account");
    go.SetActive(false);
    lottery = &app.scene().CreateObject("Lottery").AddComponent<Lottery>();
    auto& testing = go.AddComponent<InternalTesting>();
    testing.lottery = *lottery;
    testing.inputField = engine::UiFactory::CreateInputField(canvas.transform(), "Id", "");
    go.SetActive(true);
    return testing;
  }
  // The first step gives Start its chance to launch the routine. Without it, checkRunning() could
  // be false because nothing had begun, and the wait would end at once.
  void Run(InternalTesting& testing) {
    app.Step();
    ASSERT_TRUE(StepUntil(app, [&] { return !testing.checkRunning(); }));
  }

  engine::HeadlessApp app;
  LogCapture log;
  // Points at the Lottery of the latest Panel call. A new one per call keeps a testMode set by one
  // case from leaking into the next.
  Lottery* lottery = nullptr;
};

TEST_F(TesterListTest, ExactLineSwitchesTheTestMode) {
  struct Case {
    const char* unionId;
    const char* body;
    bool testMode;
    const char* logged;  // a line that did not match
  };
  // Only '\n' separates lines, so "a\r\nb\r\n" yields "a\r" and "b\r", and the id "b" matches
  // neither. An empty id meets only blank lines, which are skipped, and "B" differs from "b" by
  // case.
  const Case cases[] = {{"b", "a\nb\n", true, "a"},
                        {"b", "a\r\nb\r\n", false, "b\r"},
                        {"", "\n\n", false, nullptr},
                        {"B", "a\nb\n", false, "b"}};
  for (const Case& c : cases) {
    LocalTestServer server;
    std::string path;
    server.Get("/ids.txt", [&](const TestRequest& req, TestResponse& res) {
      path = req.path;
      res.SetContent(c.body, "text/plain");
    });
    ASSERT_TRUE(server.Start());
    BuildSettings::Current().gameServerBase = server.Url();
    log.Clear();
    InternalTesting& testing = Panel(c.unionId);
    Run(testing);
    EXPECT_EQ(path, "/ids.txt");
    EXPECT_EQ(testing.unionId, c.unionId);
    EXPECT_EQ(testing.inputField->text(), c.unionId);
    EXPECT_EQ(lottery->testMode, c.testMode) << c.unionId << " / " << c.body;
    if (c.logged) {
      EXPECT_TRUE(log.Has(c.logged)) << c.body;
    }
  }
}

TEST_F(TesterListTest, AListBehindARedirectSwitchesNothing) {
  for (const char* elsewhere : {"127.0.0.2", "127.0.0.1"}) {
    SCOPED_TRACE(elsewhere);
    LocalTestServer other;
    // Checked beside testMode, because a list that was fetched from the second server and then
    // discarded would leave testMode false as well.
    bool reached = false;
    other.Get("/ids.txt", [&](const TestRequest&, TestResponse& res) {
      reached = true;
      res.SetContent("b\n", "text/plain");
    });
    ASSERT_TRUE(other.Start(elsewhere));
    LocalTestServer server;
    const std::string target = other.Url() + "/ids.txt";
    server.Get("/ids.txt", [&](const TestRequest&, TestResponse& res) { res.Redirect(target); });
    ASSERT_TRUE(server.Start());
    BuildSettings::Current().gameServerBase = server.Url();
    InternalTesting& testing = Panel("b");
    Run(testing);
    EXPECT_FALSE(reached);
    EXPECT_FALSE(lottery->testMode);
  }
}

TEST_F(TesterListTest, FailedTransferIsLogged) {
  // With nothing listening on the port, the transfer itself fails and no list is parsed.
  BuildSettings::Current().gameServerBase = "http://127.0.0.1:" + std::to_string(engine::UnusedLocalPort());
  InternalTesting& testing = Panel("b");
  Run(testing);
  EXPECT_EQ(log.Count("加载失败: "), 1);
  EXPECT_FALSE(lottery->testMode);
}

TEST_F(TesterListTest, CopyPutsTheIdOnTheClipboardWithAToast) {
  // The list request is left to fail here: Start fills the field before the request goes out, and
  // Copy needs nothing else from the panel.
  BuildSettings::Current().gameServerBase = "http://127.0.0.1:" + std::to_string(engine::UnusedLocalPort());
  auto& menu = app.scene().CreateObject("Menu").AddComponent<main>();
  auto& toast = app.scene().CreateObject("Tip");
  // Starting hidden makes the later activeSelf() check prove that Copy brought the toast up.
  toast.SetActive(false);
  menu.tipObject = toast;
  InternalTesting& testing = Panel("u-42");
  Run(testing);
  testing.Copy();
  EXPECT_EQ(engine::Clipboard::GetText(), "u-42");
  EXPECT_TRUE(toast.activeSelf());
  EXPECT_TRUE(log.Has("复制成功"));
}

}  // namespace
