// The store platform glue on the scripted SDK: the stored login, every compliance answer, the
// 30 s limit, the start-up retries, the login itself and the start gate.
#include "persistence/platform/tap_sdk_compliance.h"

#include <gtest/gtest.h>

#include <string>

#include "economy/log_capture.h"
#include "engine/platform/prefs.h"
#include "engine/platform/store_sdk.h"
#include "engine/testing/headless_app.h"
#include "persistence/platform/sdk_management.h"

using engine::FakeStoreSdk;
using engine::Prefs;

namespace {

// Puts a scripted SDK in place before the component exists and wires two hidden panels to it, so a
// panel found active was shown by the code under test. The fake belongs to the SDK slot, and sdk
// stays usable until the destructor empties that slot.
class ComplianceTest : public ::testing::Test {
 protected:
  ComplianceTest() {
    auto fake = std::make_unique<FakeStoreSdk>();
    sdk = fake.get();
    engine::StoreSdk::Install(std::move(fake));
    login = &app.scene().CreateObject("Login");
    login->SetActive(false);
    age = &app.scene().CreateObject("Age");
    age->SetActive(false);
    c = &app.scene().CreateObject("Platform").AddComponent<TapSDKCompliance>();
    c->taptapLoginedUI = *login;
    c->ageAlertUI = *age;
  }
  ~ComplianceTest() override { engine::StoreSdk::Install(nullptr); }

  void StoreLogin(const char* unionId = "u-1", const char* name = "玩家") {
    ASSERT_TRUE(Prefs::SetString("unionId", unionId));
    ASSERT_TRUE(Prefs::SetString("unname", name));
  }
  // Asks for all three traces of a logout, both stored keys and the flag, so a partial one does
  // not pass.
  bool LoggedOut() { return Prefs::GetString("unionId").empty() && Prefs::GetString("unname").empty() && !c->isLogin; }

  engine::HeadlessApp app{0.1};
  LogCapture log;
  FakeStoreSdk* sdk = nullptr;
  engine::GameObject* login = nullptr;
  engine::GameObject* age = nullptr;
  TapSDKCompliance* c = nullptr;
};

TEST_F(ComplianceTest, EveryCallbackCode) {
  struct Case {
    int code;
    bool passes, logsOut, loginPanel, agePanel;
  };
  const Case cases[] = {
      {500, true, false, false, false},  {1000, false, true, true, false}, {1001, false, true, true, false},
      {1030, false, false, false, false}, {1050, false, false, false, false}, {1100, false, true, false, true},
      {1200, false, true, false, false},  {7777, false, true, false, false},
  };
  for (const Case& k : cases) {
    // A row that logged out emptied the keys, so each row stores the login again. The component
    // and its initialised SDK carry over from row to row.
    StoreLogin();
    login->SetActive(false);
    age->SetActive(false);
    log.Clear();
    c->StartOpenSDK();
    app.Step();
    ASSERT_TRUE(sdk->SendCompliance(k.code));
    app.Step(2);
    EXPECT_EQ(c->lastComplianceResult(), k.passes) << k.code;
    // 1030 and 1050 fail here although the login is kept, because the gate needs the compliance
    // flag as well. For a row that logged out, this call also opens the login panel tested below.
    EXPECT_EQ(c->CanStartGame(), k.passes) << k.code;
    EXPECT_EQ(LoggedOut(), k.logsOut) << k.code;
    EXPECT_EQ(login->activeSelf(), k.loginPanel || k.logsOut) << k.code;  // the gate shows it once logged out
    EXPECT_EQ(age->activeSelf(), k.agePanel) << k.code;
  }
  EXPECT_TRUE(log.HasType("未知回调代码: 7777", engine::LogType::Warning));
}

TEST_F(ComplianceTest, RealNameStopRestartsTheCheckOnlyWithAnId) {
  StoreLogin();
  c->StartOpenSDK();
  app.Step();
  ASSERT_TRUE(sdk->SendCompliance(9002));
  app.Step(2);
  // The first request came from the start road, the second from the callback handler.
  EXPECT_EQ(sdk->complianceRequests.size(), 2u);  // restarted
  EXPECT_FALSE(c->lastComplianceResult());       // the waiting check ended as not passed
  EXPECT_FALSE(LoggedOut());

  // Without an id the handler has nothing to restart with, so the same code now logs out and the
  // request count stays at 2.
  ASSERT_TRUE(Prefs::SetString("unionId", ""));
  ASSERT_TRUE(sdk->SendCompliance(9002));
  EXPECT_EQ(sdk->complianceRequests.size(), 2u);
  EXPECT_TRUE(LoggedOut());
  EXPECT_TRUE(login->activeSelf());
}

TEST_F(ComplianceTest, NoAnswerWithinThirtySecondsFails) {
  StoreLogin();
  c->StartOpenSDK();
  // No answer is sent. 29.5 s stays under the 30 s limit, and one more second makes 30.5 s.
  app.StepSeconds(29.5);
  EXPECT_FALSE(log.Has("合规检查超时"));
  app.StepSeconds(1);
  EXPECT_TRUE(log.Has("合规检查超时"));
  EXPECT_FALSE(c->lastComplianceResult());
  EXPECT_FALSE(c->CanStartGame());
}

TEST_F(ComplianceTest, StoredIdWithoutNameCountsAsLoggedOut) {
  // The id alone is not enough, so no compliance request is made and the login panel opens.
  StoreLogin("u-1", "");
  c->StartOpenSDK();
  app.Step();
  EXPECT_TRUE(log.Has("未检测到登录状态，请先登录"));
  EXPECT_TRUE(sdk->complianceRequests.empty());
  EXPECT_TRUE(login->activeSelf());
  EXPECT_FALSE(c->CanStartGame());
}

TEST_F(ComplianceTest, InitialisationRetriesThreeTimesASecondApart) {
  // One failure more than the three retries, so the first attempt and every retry fail.
  sdk->failInitializations = 4;
  c->StartOpenSDK();
  app.Step();
  EXPECT_EQ(sdk->initializeCalls, 1);
  EXPECT_TRUE(log.Has("正在重试第 1 次..."));
  // Still short of the 1 s wait, so no second attempt yet.
  app.StepSeconds(0.8);
  EXPECT_EQ(sdk->initializeCalls, 1);
  // 3.3 s in all, past the retries due at about 1, 2 and 3 s.
  app.StepSeconds(2.5);
  EXPECT_EQ(sdk->initializeCalls, 4);
  EXPECT_TRUE(log.Has("正在重试第 3 次..."));
  EXPECT_FALSE(log.Has("正在重试第 4 次..."));
  EXPECT_TRUE(log.Has("达到最大重试次数，请检查网络连接或重启游戏"));
  // Long enough for a fifth attempt, had the loop not ended.
  app.StepSeconds(3);
  EXPECT_EQ(sdk->initializeCalls, 4);
  EXPECT_FALSE(c->CanStartGame());
  EXPECT_TRUE(login->activeSelf());
}

TEST_F(ComplianceTest, LoginStoresTheAccountAndChecksIt) {
  // Initialises the SDK first, which registers the callback that the compliance answer further
  // down depends on.
  c->StartOpenSDK();
  app.Step();
  sdk->loginScript.push_back({engine::StoreLoginStatus::Cancelled, {}, ""});
  c->SetLogin();
  app.Step(2);
  EXPECT_TRUE(log.Has("用户取消登录"));
  EXPECT_TRUE(login->activeSelf());

  sdk->loginScript.push_back({engine::StoreLoginStatus::Failed, {}, "网络错误"});
  c->SetLogin();
  app.Step(2);
  EXPECT_TRUE(log.Has("登录失败: 网络错误"));

  sdk->loginScript.push_back({engine::StoreLoginStatus::Success, {"u-9", "o-9", "小明", ""}, ""});
  // 1030 refuses without logging out, so the stored account can still be examined below. It also
  // ends Login before the scene is loaded again.
  sdk->complianceScript.push_back(1030);
  c->SetLogin();
  app.Step(3);
  EXPECT_EQ(sdk->loginScopes.back(), std::vector<std::string>{"public_profile"});
  EXPECT_EQ(Prefs::GetString("unionId"), "u-9");
  EXPECT_EQ(Prefs::GetString("unname"), "小明");
  EXPECT_EQ(Prefs::GetString("hs").size(), 8u);
  EXPECT_TRUE(log.Has("合规检查未通过，停留在当前界面"));
  // The player is logged in by now; the compliance flag alone holds the gate shut.
  EXPECT_FALSE(c->CanStartGame());
}

TEST(ComplianceFlavour, GateAnswersFromTheFlavourOutsideTapTap) {
  struct Case {
    SDKType flavour;
    bool canStart;
  };
  for (Case k : {Case{SDKType::好游快爆, true}, Case{SDKType::空, false}}) {
    engine::HeadlessApp app;
    auto fake = std::make_unique<FakeStoreSdk>();
    FakeStoreSdk* sdk = fake.get();
    engine::StoreSdk::Install(std::move(fake));
    auto& go = app.scene().CreateObject("Platform");
    // Inactive until the flavour is set, so that Awake publishes this row's flavour and not the
    // build's.
    go.SetActive(false);
    go.AddComponent<SDKManagement>().currentSDKType = k.flavour;
    auto& c = go.AddComponent<TapSDKCompliance>();
    go.SetActive(true);
    c.StartOpenSDK();
    app.Step(3);
    // The start returns before its routine begins, and the gate answers without an initialised
    // SDK.
    EXPECT_EQ(sdk->initializeCalls, 0);
    EXPECT_EQ(c.CanStartGame(), k.canStart);
    engine::StoreSdk::Install(nullptr);
    // The published flavour is static and would otherwise reach later tests.
    SDKManagement::Forget();
  }
}

}  // namespace
