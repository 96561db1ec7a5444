// The desktop stand-ins answer as the game expects on a machine without the platform services;
// the fakes deliver exactly what a test scripts, at the next main-thread pump.
#include <gtest/gtest.h>

#include "engine/core/main_thread.h"
#include "engine/platform/ad_sdk.h"
#include "engine/platform/android_bridge.h"
#include "engine/platform/store_sdk.h"

namespace engine {
namespace {

// The main-thread queue and the installed SDK pointers are shared by the whole process. Clearing
// them around each test keeps a callback that captured one test's locals by reference from running
// in the pump of the next.
class PlatformSdkTest : public ::testing::Test {
 protected:
  void SetUp() override { MainThread::Clear(); }
  void TearDown() override {
    MainThread::Clear();
    StoreSdk::Install(nullptr);
    AdSdk::Install(nullptr);
    AndroidBridge::Install(nullptr);
  }
};

TEST_F(PlatformSdkTest, DesktopStoreLogsInALocalAccountAndPassesComplianceOnTheNextPump) {
  DesktopStoreSdk sdk;
  std::vector<int> codes;
  sdk.RegisterComplianceCallback([&](int code, const std::string&) { codes.push_back(code); });
  EXPECT_FALSE(sdk.StartCompliance("x").ok) << "a check before initialisation is refused";
  ASSERT_TRUE(sdk.Initialize({}).ok);
  EXPECT_FALSE(sdk.StartCompliance("").ok);
  ASSERT_TRUE(sdk.StartCompliance("local-player").ok);
  StoreLoginResult login;
  sdk.Login({"public_profile"}, [&](const StoreLoginResult& r) { login = r; });
  // Both requests are still waiting here; the single Pump below delivers the compliance code and
  // the login together.
  EXPECT_TRUE(codes.empty()) << "answers never come back inside the call";
  MainThread::Pump();
  // Comparing the whole vector also proves that the two refused StartCompliance calls queued
  // nothing, since an extra answer would make it longer.
  EXPECT_EQ(codes, std::vector<int>{StoreComplianceCode::kPassed});
  EXPECT_EQ(login.status, StoreLoginStatus::Success);
  EXPECT_FALSE(login.account.unionId.empty());
  EXPECT_FALSE(login.account.name.empty());
}

TEST_F(PlatformSdkTest, FakeStoreAnswersOnlyWhatIsScripted) {
  FakeStoreSdk sdk;
  // The first two calls use up the failures and the third succeeds; refused calls are counted too,
  // hence 3.
  sdk.failInitializations = 2;
  EXPECT_FALSE(sdk.Initialize({}).ok);
  EXPECT_FALSE(sdk.Initialize({}).ok);
  EXPECT_TRUE(sdk.Initialize({}).ok);
  EXPECT_EQ(sdk.initializeCalls, 3);

  std::vector<int> codes;
  sdk.RegisterComplianceCallback([&](int code, const std::string&) { codes.push_back(code); });
  // One scripted code answers one request: "a" takes 1030 and "b" finds the script empty, yet both
  // are recorded as requests.
  sdk.complianceScript = {1030};
  sdk.StartCompliance("a");
  sdk.StartCompliance("b");  // nothing scripted: no answer
  MainThread::Pump();
  EXPECT_EQ(codes, std::vector<int>{1030});
  EXPECT_EQ(sdk.complianceRequests, (std::vector<std::string>{"a", "b"}));

  int answered = 0;
  sdk.Login({"public_profile"}, [&](const StoreLoginResult& r) { answered += r.status == StoreLoginStatus::Cancelled; });
  MainThread::Pump();
  // Pumping alone does not answer the fake's login; it stays pending until AnswerLogin.
  EXPECT_TRUE(sdk.loginPending());
  EXPECT_TRUE(sdk.AnswerLogin({StoreLoginStatus::Cancelled, {}, {}}));
  EXPECT_FALSE(sdk.AnswerLogin({StoreLoginStatus::Cancelled, {}, {}})) << "a login is answered once";
  // No pump stands between AnswerLogin and this check, so the callback has to run inside
  // AnswerLogin.
  EXPECT_EQ(answered, 1);
}

TEST_F(PlatformSdkTest, PostedFakeAnswersDieWithTheFake) {
  auto sdk = std::make_unique<FakeStoreSdk>();
  int calls = 0;
  sdk->RegisterComplianceCallback([&](int, const std::string&) { ++calls; });
  sdk->complianceScript = {500};
  sdk->StartCompliance("a");
  // The answer 500 is already posted when the fake goes away, so the pump has to drop it. The
  // counter outlives the fake and would show a late call.
  sdk.reset();
  MainThread::Pump();
  EXPECT_EQ(calls, 0);
}

TEST_F(PlatformSdkTest, AdSdkCompletions) {
  DesktopAdSdk desktop;
  AdSdkStartResult got;
  desktop.Start({}, [&](const AdSdkStartResult& r) { got = r; });
  MainThread::Pump();
  EXPECT_TRUE(got.success);
  EXPECT_TRUE(desktop.IsReady());

  FakeAdSdk fake;
  int calls = 0;
  // Counts failures only: the scripted "no fill" adds 1. A second, successful completion would add
  // 0, so its refusal is checked through the return value of Complete.
  fake.Start({}, [&](const AdSdkStartResult& r) { calls += !r.success; });
  MainThread::Pump();
  EXPECT_EQ(calls, 0) << "the fake waits for the test";
  EXPECT_TRUE(fake.Complete({false, 40001, "no fill"}));
  EXPECT_FALSE(fake.Complete({true, 0, ""}));
  EXPECT_EQ(calls, 1);
}

TEST_F(PlatformSdkTest, PermissionAnswers) {
  using A = FakeAndroidBridge::Answer;
  struct Case {
    A answer;
    const char* expected;  // which callback ran, "" for none
    bool grantedAfter;
  };
  // Every row gets its own bridge, so a grant from one row cannot leak into the next.
  const std::vector<Case> cases = {
      {A::Granted, "granted", true},
      {A::Denied, "denied", false},
      {A::DeniedNeverAsk, "never", false},
      {A::None, "", false},
  };
  for (const Case& c : cases) {
    FakeAndroidBridge bridge;
    bridge.Script("p", c.answer);
    std::string ran;
    // The callbacks append instead of assigning, so if two of them ran, the text would be
    // something like "granteddenied" and match no row.
    bridge.RequestUserPermission("p", {[&](const std::string&) { ran += "granted"; },
                                       [&](const std::string&) { ran += "denied"; },
                                       [&](const std::string&) { ran += "never"; }});
    EXPECT_EQ(ran, "") << "never inside the request";
    MainThread::Pump();
    EXPECT_EQ(ran, c.expected);
    EXPECT_EQ(bridge.HasUserAuthorizedPermission("p"), c.grantedAfter);
  }

  FakeAndroidBridge late;
  std::string ran;
  late.RequestUserPermission("p", {[&](const std::string&) { ran += "granted"; }, {}, {}});
  // Nothing was scripted, so the request at index 0 waits for Respond, which runs the callback
  // itself without a pump.
  EXPECT_TRUE(late.Respond(0, A::Granted));
  EXPECT_FALSE(late.Respond(0, A::Denied)) << "one answer per request";
  EXPECT_EQ(ran, "granted");

  DesktopAndroidBridge desktop;
  // The desktop bridge reports a permission as held before anything was requested.
  EXPECT_TRUE(desktop.HasUserAuthorizedPermission("android.permission.READ_PHONE_STATE"));
  bool granted = false;
  desktop.RequestUserPermission("x", {[&](const std::string&) { granted = true; }, {}, {}});
  MainThread::Pump();
  EXPECT_TRUE(granted);
}

}  // namespace
}  // namespace engine
