// Runtime permissions on the scripted bridge: the start menu's synchronous entry, the decision
// whether to ask, a full run with its answers, time-outs and pauses, the retry panel and resume.
#include "persistence/permission_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "economy/log_capture.h"
#include "engine/core/time.h"
#include "engine/platform/android_bridge.h"
#include "engine/platform/prefs.h"
#include "engine/testing/headless_app.h"
#include "engine/ui/ui_factory.h"
#include "match/main_menu.h"

using engine::FakeAndroidBridge;
using engine::Prefs;

namespace {

constexpr const char* kFine = "android.permission.ACCESS_FINE_LOCATION";
constexpr const char* kCoarse = "android.permission.ACCESS_COARSE_LOCATION";
constexpr const char* kPhone = "android.permission.READ_PHONE_STATE";
// A fixed present, so the stored refusal times and the limits in the tests can be compared
// exactly.
constexpr int64_t kNow = 1700000000;

// Builds a hidden panel with its confirm button and a manager on a scripted bridge. No permission
// is granted unless a test says so.
class PermissionTest : public ::testing::Test {
 protected:
  PermissionTest() {
    auto fake = std::make_unique<FakeAndroidBridge>();
    bridge = fake.get();
    engine::AndroidBridge::Install(std::move(fake));
    auto& canvas = engine::UiFactory::CreateCanvas(app.scene());
    auto& panel = engine::UiFactory::CreateObject(canvas.transform(), "Intro");
    panel.SetActive(false);
    engine::Button& confirm = engine::UiFactory::CreateButton(panel.transform(), "Confirm", "同 意");
    auto& go = app.scene().CreateObject("Permissions");
    // Kept inactive until the fields are filled, because Awake looks up the button's label once.
    // Woken earlier it would find no button, and Caption would read through a null label.
    go.SetActive(false);
    manager = &go.AddComponent<PermissionManager>();
    manager->permissionIntroUI = panel;
    manager->permissionIntroConfirmButton = confirm;
    manager->unixClock = [] { return kNow; };
    go.SetActive(true);
  }
  ~PermissionTest() override { engine::AndroidBridge::Install(nullptr); }

  engine::GameObject& panel() { return *manager->permissionIntroUI; }
  std::string Caption() { return manager->confirmLabel()->text(); }

  engine::HeadlessApp app{0.05};
  LogCapture log;
  FakeAndroidBridge* bridge = nullptr;
  PermissionManager* manager = nullptr;
};

TEST_F(PermissionTest, StartEntryAnswersTrueAtOnceEvenAfterRefusals) {
  // A refusal ten seconds old would stop ShouldRequestPermission, yet this entry must not look at
  // it.
  ASSERT_TRUE(Prefs::SetString(std::string("PermissionDeniedTime_") + kFine, std::to_string(kNow - 10)));
  for (int i = 0; i < 2; ++i) {
    std::optional<bool> answer;
    manager->StartPermissionRequest([&](bool ok) { answer = ok; });
    EXPECT_EQ(answer, true);
  }
  EXPECT_TRUE(bridge->requests().empty());
  EXPECT_FALSE(Prefs::HasKey("PermissionRequest"));
}

TEST_F(PermissionTest, WhetherToAsk) {
  struct Case {
    const char* name;
    bool granted;
    int requested;                     // "PermissionRequested_" value, 0: absent
    std::optional<std::string> denied;  // "PermissionDeniedTime_" value
    bool ask;
    const char* line;
  };
  // The two times lie on either side of the limit: 86399 s is not yet more than the limit, 86400 s
  // is. The last text is no number and so counts as no refusal.
  const Case cases[] = {
      {"granted", true, 0, std::nullopt, false, "权限已授予: "},
      {"requested", false, 1, std::nullopt, false, "权限已申请过: "},
      {"never refused", false, 0, std::nullopt, true, nullptr},
      {"refused a second short of a day", false, 0, std::to_string(kNow - 86399), false,
       "权限在冷却期内: android.permission.READ_PHONE_STATE - 23小时"},
      {"refused a day ago", false, 0, std::to_string(kNow - 86400), true, nullptr},
      {"unreadable time", false, 0, std::string("昨天"), true, nullptr},
  };
  for (const Case& c : cases) {
    // The cases share one store, so a key left by one would decide the next.
    ASSERT_TRUE(Prefs::DeleteAll());
    log.Clear();
    bridge->SetGranted(kPhone, c.granted);
    if (c.requested) {
      ASSERT_TRUE(Prefs::SetInt(std::string("PermissionRequested_") + kPhone, c.requested));
    }
    if (c.denied) {
      ASSERT_TRUE(Prefs::SetString(std::string("PermissionDeniedTime_") + kPhone, *c.denied));
    }
    EXPECT_EQ(manager->ShouldRequestPermission(kPhone), c.ask) << c.name;
    if (c.line) {
      EXPECT_EQ(log.Count(c.line), 1) << c.name;
    }
  }
}

TEST_F(PermissionTest, RunWithGrantedDeniedAndUnansweredThenRetry) {
  auto& menuGo = app.scene().CreateObject("Menu");
  // The menu's component supplies the message box that the retry button writes to at the end.
  main& menu = menuGo.AddComponent<main>();
  menu.messageBox = app.scene().CreateObject("MessageBox");
  menu.messageBox->SetActive(false);
  menu.messageBoxText = engine::UiFactory::CreateText(engine::UiFactory::CreateCanvas(app.scene()).transform(), "M", "");
  bridge->Script(kFine, FakeAndroidBridge::Answer::Granted);
  // The phone permission gets no script, so its request stays unanswered and has to time out.
  bridge->Script(kCoarse, FakeAndroidBridge::Answer::Denied);
  std::optional<bool> result;
  manager->onAllPermissionsResult = [&](bool all) { result = all; };
  engine::Time::SetTimeScale(0);  // the answer limit and pauses run on the unscaled clock

  manager->OnIntroConfirm();
  EXPECT_EQ(Prefs::GetInt("PermissionRequest"), 1);
  app.Step(2);
  ASSERT_EQ(bridge->requests().size(), 1u);
  app.StepSeconds(0.4);
  EXPECT_EQ(bridge->requests().size(), 1u);  // the 0.5 s pause
  // Now 0.6 s after the first count, past the half-second pause, so the second request is out. The
  // refusal it gets is followed by the same pause before the third.
  app.StepSeconds(0.2);
  ASSERT_EQ(bridge->requests().size(), 2u);
  app.StepSeconds(0.7);
  ASSERT_EQ(bridge->requests().size(), 3u);
  // Still below the 15 s limit, even with the few tenths that passed since the third request went
  // out.
  app.StepSeconds(14.5);
  EXPECT_TRUE(manager->isProcessing);
  // Brings the wait past 15.5 s, the limit plus the pause that follows the last request as well.
  app.StepSeconds(1.2);
  EXPECT_TRUE(log.Has(std::string("[超时] 权限申请未响应: ") + kPhone));
  EXPECT_FALSE(manager->isProcessing);
  EXPECT_EQ(result, false);

  EXPECT_EQ(Prefs::GetInt(std::string("PermissionRequested_") + kFine), 1);
  EXPECT_EQ(Prefs::GetString(std::string("PermissionDeniedTime_") + kCoarse), std::to_string(kNow));
  // Silence is stored with the same time as the explicit refusal above.
  EXPECT_EQ(Prefs::GetString(std::string("PermissionDeniedTime_") + kPhone), std::to_string(kNow));
  EXPECT_EQ(Caption(), "重 试");
  EXPECT_TRUE(panel().activeSelf());
  // The run has replaced the button's listener, so this click asks for nothing and only shows the
  // tip.
  manager->permissionIntroConfirmButton->onClick.Invoke();
  EXPECT_EQ(menu.messageBoxText->text(), "请手动开启所需权限后重新启动游戏");
}

TEST_F(PermissionTest, AllGrantedHidesThePanel) {
  for (const char* p : {kFine, kCoarse, kPhone}) bridge->Script(p, FakeAndroidBridge::Answer::Granted);
  // Shown first, so that finding it hidden at the end proves something.
  panel().SetActive(true);
  manager->OnIntroConfirm();
  // Enough for three answers and three pauses of 0.5 s.
  app.StepSeconds(3);
  EXPECT_FALSE(manager->isProcessing);
  EXPECT_EQ(Caption(), "同 意");
  EXPECT_FALSE(panel().activeSelf());
}

TEST_F(PermissionTest, LateAnswerDoesNotCountForTheNextRequest) {
  manager->requiredPermissions = {kFine, kCoarse};
  manager->OnIntroConfirm();
  // Neither permission is scripted, so the first wait runs its full 15 s. The 0.6 s after it cover
  // the pause and let the second request go out.
  app.StepSeconds(15.1);  // the first request gave up
  app.StepSeconds(0.6);
  ASSERT_EQ(bridge->requests().size(), 2u);
  // Answers the first request while the second is waiting. The grant must neither end that wait
  // nor be stored for the other permission.
  bridge->Respond(0, FakeAndroidBridge::Answer::Granted);
  app.Step();
  EXPECT_TRUE(manager->isProcessing);
  EXPECT_TRUE(log.Mentions("已忽略过期的权限回调"));
  app.StepSeconds(15.5);
  EXPECT_FALSE(manager->isProcessing);
  EXPECT_FALSE(Prefs::HasKey(std::string("PermissionRequested_") + kCoarse));
  // The second request ran into its own time-out, which is recorded as a refusal.
  EXPECT_TRUE(Prefs::HasKey(std::string("PermissionDeniedTime_") + kCoarse));
}

TEST_F(PermissionTest, ResumeWithPermissionsMissingOffersTheRetry) {
  for (bool firstLaunch : {true, false}) {
    manager->isFirstLaunch = firstLaunch;
    // Hidden again for each round, because a panel already showing makes the resume return early.
    panel().SetActive(false);
    manager->OnApplicationPause(true);
    manager->OnApplicationPause(false);
    EXPECT_EQ(panel().activeSelf(), !firstLaunch) << firstLaunch;
  }
  EXPECT_TRUE(log.Has("应用从后台返回"));
}

}  // namespace
