// The application object: the interface sounds on the game clock, the player id, the digest and
// the start-up version query against a local server; and every object kept for the whole run
// (one instance, surviving scene loads).
#include "match/aus.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "economy/coin_manager.h"
#include "economy/log_capture.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/platform/application.h"
#include "engine/platform/prefs.h"
#include "engine/testing/headless_app.h"
#include "engine/testing/local_port.h"
#include "engine/testing/local_test_server.h"
#include "match/session/build_settings.h"
#include "match/session/configuration.h"
#include "persistence/permission_manager.h"
#include "persistence/platform/tap_sdk_compliance.h"
#include "ui/input_config_manager.h"
#include "ui/localization_manager.h"

using engine::LocalTestServer;
using engine::Prefs;
using engine::StepUntil;
using engine::TestRequest;
using engine::TestResponse;

namespace {

// 8000 samples at 8000 per second last one second, so a sound is still playing when a test counts
// it a few frames after starting it.
engine::AudioClipPtr Clip(const char* name) {
  return engine::AudioClip::FromSamples(name, std::vector<int16_t>(8000, 100), 1, 8000);  // 1 s
}

// Gives each test its own app and one aus object whose four clips share a single source. The clips
// have different names, because Count finds the playing sounds by name.
class AusTest : public ::testing::Test {
 protected:
  AusTest() {
    auto& go = app.scene().CreateObject("aus");
    auto& source = go.AddComponent<engine::AudioSource>();
    source.playOnAwake = false;
    a = &go.AddComponent<aus>();
    a->audioSource = source;
    a->clickSound = Clip("click");
    a->buySound = Clip("buy");
    a->failSound = Clip("fail");
    a->successSound = Clip("success");
  }
  // The build settings and the quit request are static and outlive the app. Without this, a server
  // address or a quit left by one test would reach the next.
  ~AusTest() override {
    BuildSettings::Reset();
    engine::Application::ResetQuitRequest();
  }
  int Count(const char* clip) { return app.audio().CountPlaying(clip); }

  engine::HeadlessApp app{0.05};
  aus* a = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Sounds

TEST(AusSounds, ClicksAreLimitedOnTheScaledGameClock) {
  // Every case needs a fresh app whose clock starts at 0: lastClickTime starts at 0 as well, so
  // the time of the first press is part of the rule under test.
  struct Case {
    double firstAt;  // game seconds
    double gap;      // before a second press; < 0: no second press
    int clicks;
  };
  // Against the 0.2 s limit: a press at 0.1 is too close to the initial mark 0 and stays silent,
  // while 0.25 passes. Presses at 0.5 and 0.6 give one click, because the gap of 0.1 is too short;
  // 0.5 and 0.75 give two.
  const Case cases[] = {{0.1, -1, 0}, {0.25, -1, 1}, {0.5, 0.1, 1}, {0.5, 0.25, 2}};
  for (const Case& c : cases) {
    engine::HeadlessApp fresh{0.05};
    auto& go = fresh.scene().CreateObject("aus");
    auto& source = go.AddComponent<engine::AudioSource>();
    source.playOnAwake = false;
    auto& sounds = go.AddComponent<aus>();
    sounds.audioSource = source;
    sounds.clickSound = Clip("click");
    fresh.StepSeconds(c.firstAt);
    sounds.PlayClickSound();
    if (c.gap >= 0) {
      fresh.StepSeconds(c.gap);
      sounds.PlayClickSound();
    }
    fresh.Step();
    EXPECT_EQ(fresh.audio().CountPlaying("click"), c.clicks) << "first at " << c.firstAt << ", gap " << c.gap;
  }
}

TEST_F(AusTest, AtMostOneClickWhileTheClockStands) {
  // Moves the clock well past 0.2 s so that the first press is heard. With the scale at 0 the four
  // later presses see a difference of 0 and are dropped, although frames still run.
  app.StepSeconds(1);
  engine::Time::SetTimeScale(0);
  for (int i = 0; i < 5; ++i) {
    a->PlayClickSound();
    app.Step();
  }
  EXPECT_EQ(Count("click"), 1);
}

TEST_F(AusTest, PurchaseSoundsOverlapWithoutLimit) {
  // No step runs between the calls, so all fifteen sounds start at the same game time. Each clip
  // must still count five times, which a limit like that of the clicks would prevent.
  for (int i = 0; i < 5; ++i) {
    a->PlayBuySound();
    a->PlayFailSound();
    a->PlaySuccessSound();
  }
  app.Step();
  EXPECT_EQ(Count("buy"), 5);
  EXPECT_EQ(Count("fail"), 5);
  EXPECT_EQ(Count("success"), 5);
}

// ---------------------------------------------------------------------------------------------
// The objects kept for the whole run

struct KeptObject {
  const char* name;
  std::function<engine::Component&(engine::GameObject&)> add;
  // Reads the static pointer at the moment of the call, so the checks see its current value and
  // not the one from when the table was built.
  std::function<engine::Component*()> instance;
};

// T is deduced from the type of the static pointer. The slot is captured by reference because the
// table is filled before any of the instances exists.
template <class T>
KeptObject Kept(const char* name, T*& slot) {
  return {name, [](engine::GameObject& go) -> engine::Component& { return go.AddComponent<T>(); },
          [&slot]() -> engine::Component* { return slot; }};
}

TEST(ApplicationObjects, ASecondInstanceRemovesItsObjectAndTheFirstOutlivesSceneLoads) {
  const KeptObject cases[] = {
      Kept("aus", aus::instance),
      Kept("configuration", configuration::instance),
      Kept("PermissionManager", PermissionManager::Instance),
      Kept("InputConfigManager", InputConfigManager::Instance),
      Kept("LocalizationManager", LocalizationManager::Instance),
      Kept("CoinManager", CoinManager::Instance),
  };
  for (const KeptObject& c : cases) {
    SCOPED_TRACE(c.name);
    engine::HeadlessApp app;
    // The next scene builds its own copy, as the menu scene does on every visit.
    engine::SceneManager::Register("next", 1, [add = c.add](engine::Scene& s) { add(s.CreateObject("again")); });
    engine::Component& first = c.add(app.scene().CreateObject("first"));
    c.add(app.scene().CreateObject("second"));
    app.Step();
    // Compares addresses: the pointer must still name the first component, not merely some
    // component of the same type.
    EXPECT_EQ(c.instance(), &first);
    // Looks for the object by name, because the whole duplicate object has to go and not just its
    // component.
    EXPECT_EQ(app.scene().FindObject("second"), nullptr);
    ASSERT_TRUE(engine::SceneManager::LoadScene(1));
    app.Step(2);
    EXPECT_EQ(c.instance(), &first);
    EXPECT_NE(app.scene().FindObject("first"), nullptr);
    // "again" is built by the loaded scene, so its absence shows that the kept instance also wins
    // against a copy made after a load.
    EXPECT_EQ(app.scene().FindObject("again"), nullptr);
  }
}

// ---------------------------------------------------------------------------------------------
// Player id and digest

TEST_F(AusTest, IdsUseTheAlphabetAndDoNotRepeat) {
  std::set<std::string> seen;
  for (int i = 0; i < 10000; ++i) {
    std::string id = aus::GenerateRandomString(8);
    ASSERT_EQ(id.size(), 8u);
    for (char ch : id) ASSERT_NE(aus::kIdAlphabet.find(ch), std::string_view::npos) << id;
    seen.insert(id);
  }
  // The set drops duplicates, so a single repeated id would leave 9999.
  EXPECT_EQ(seen.size(), 10000u);
}

TEST_F(AusTest, StartDataCreatesTheIdOnceAndKeepsIt) {
  // Nothing listens on this port, so the queries started below can get no answer that would log
  // out or quit in the middle of the test.
  BuildSettings::Current().gameServerBase = "http://127.0.0.1:" + std::to_string(engine::UnusedLocalPort());
  EXPECT_FALSE(Prefs::HasKey("hs"));
  a->StartData();
  std::string id = Prefs::GetString("hs");
  EXPECT_EQ(id.size(), 8u);
  a->StartData();
  EXPECT_EQ(Prefs::GetString("hs"), id);
  // Lets the query of the second StartData finish before the fixture is torn down.
  ASSERT_TRUE(StepUntil(app, [&] { return !a->versionQueryRunning(); }));
}

// The expected digests are fixed values, so a change of letter case or text encoding shows up
// here.
TEST(AusDigest, Get32IsTheHexMd5OfTheUtf8Bytes) {
  EXPECT_EQ(aus::get32(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(aus::get32("abc"), "900150983cd24fb0d6963f7d28e17f72");
  // "中文": E4 B8 AD E6 96 87, digest computed from those bytes.
  EXPECT_EQ(aus::get32("\xE4\xB8\xAD\xE6\x96\x87"), "a7bac2239fcdcb3a067903d8077c4a07");
}

// ---------------------------------------------------------------------------------------------
// Version query

class VersionQueryTest : public AusTest {
 protected:
  // Runs before each test, and is called again inside the tests that loop over cases, to put back
  // the login entries which a logout has cleared. With an id already stored, StartData keeps it,
  // so the request can be checked against "Abc23456".
  void SetUp() override {
    compliance = &app.scene().CreateObject("Platform").AddComponent<TapSDKCompliance>();
    ASSERT_TRUE(Prefs::SetString("hs", "Abc23456"));
    ASSERT_TRUE(Prefs::SetString("unionId", "u-1"));
    ASSERT_TRUE(Prefs::SetString("unname", "玩家"));
  }
  // Clears the static quit request left by an earlier case, then steps the app until the routine
  // has ended, so callers can check the final outcome straight away.
  void Query() {
    engine::Application::ResetQuitRequest();
    a->StartData();
    ASSERT_TRUE(StepUntil(app, [&] { return !a->versionQueryRunning(); }));
  }
  // Judges the logout by its effect on the stored account data: both entries must read back empty.
  bool LoggedOut() { return Prefs::GetString("unionId").empty() && Prefs::GetString("unname").empty(); }

  TapSDKCompliance* compliance = nullptr;
};

TEST_F(VersionQueryTest, PostsTheIdWithACacheBustingNumber) {
  LocalTestServer server;
  std::string path, token, field;
  size_t fields = 0;
  server.Post("/GetVersion.php", [&](const TestRequest& req, TestResponse& res) {
    path = req.path;
    token = req.Param("t");
    field = req.Param("str");
    fields = req.params.size();
    res.SetContent("1", "text/plain");
  });
  ASSERT_TRUE(server.Start());
  BuildSettings::Current().gameServerBase = server.Url();
  Query();
  EXPECT_EQ(path, "/GetVersion.php");
  EXPECT_EQ(field, "Abc23456");
  EXPECT_EQ(fields, 2u);  // "t" of the query and the one form field
  // The upper bound is excluded, so tokens run from 100000 to 999998 and always have six digits.
  ASSERT_EQ(token.size(), 6u);
  int t = std::stoi(token);
  EXPECT_GE(t, 100000);
  EXPECT_LT(t, 999999);
}

TEST_F(VersionQueryTest, OnlyAnAnswerOfZeroLogsOutAndQuits) {
  struct Case {
    const char* body;
    int status;
    bool stops;
  };
  // The reply is trimmed, so " 0\n" stops the game, but "00" is a different text and doesn't. With
  // status 500 even a "0" is ignored, because CheckVersion leaves at the failed reply before it
  // looks at the text.
  const Case cases[] = {{" 0\n", 200, true}, {"0", 200, true}, {"00", 200, false},
                        {"1", 200, false},   {"", 200, false}, {"0", 500, false}};
  for (const Case& c : cases) {
    // Needed on every pass: after a case that stops the game the login entries are gone, and
    // LoggedOut would wrongly hold for "00" as well.
    SetUp();
    LocalTestServer server;
    server.Post("/GetVersion.php", [&](const TestRequest&, TestResponse& res) {
      res.status = c.status;
      res.SetContent(c.body, "text/plain");
    });
    ASSERT_TRUE(server.Start());
    BuildSettings::Current().gameServerBase = server.Url();
    Query();
    EXPECT_EQ(engine::Application::QuitRequested(), c.stops) << '"' << c.body << "\" " << c.status;
    EXPECT_EQ(LoggedOut(), c.stops) << '"' << c.body << "\" " << c.status;
  }
}

TEST_F(VersionQueryTest, RefusedConnectionAndTimeOutChangeNothing) {
  BuildSettings::Current().gameServerBase = "http://127.0.0.1:" + std::to_string(engine::UnusedLocalPort());
  Query();
  EXPECT_FALSE(engine::Application::QuitRequested());
  EXPECT_FALSE(LoggedOut());

  LocalTestServer server;
  server.Post("/GetVersion.php", [](const TestRequest&, TestResponse& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    res.SetContent("0", "text/plain");
  });
  ASSERT_TRUE(server.Start());
  BuildSettings::Current().gameServerBase = server.Url();
  // The server waits 2.5 s before it sends its "0", so with a limit of 1 s the query has already
  // failed and the late answer must have no effect.
  BuildSettings::Current().gameServerTimeoutSeconds = 1;
  Query();
  EXPECT_FALSE(engine::Application::QuitRequested());
  EXPECT_FALSE(LoggedOut());
}

TEST_F(VersionQueryTest, ZeroFromAnUntrustedAddressIsIgnored) {
  // Plain HTTP to a host other than this machine's loopback name: the query goes out, the "0"
  // comes back, and nothing happens.
  LocalTestServer server;
  bool asked = false;
  server.Post("/GetVersion.php", [&](const TestRequest&, TestResponse& res) {
    asked = true;
    res.SetContent("0", "text/plain");
  });
  ASSERT_TRUE(server.Start("127.0.0.2"));
  BuildSettings::Current().gameServerBase = server.Url();
  LogCapture log;
  Query();
  // Shows that the query was sent and its answer dropped afterwards; a request that never left
  // would pass the next two checks as well.
  EXPECT_TRUE(asked);
  EXPECT_FALSE(engine::Application::QuitRequested());
  EXPECT_FALSE(LoggedOut());
  // Tells this path apart from a failed request, which also leaves the login untouched but logs
  // another message.
  EXPECT_TRUE(log.Has("版本查询的回复来自不受信任的地址，已忽略"));
}

TEST_F(VersionQueryTest, AZeroFromWhereTheServerRedirectsCountsForNothing) {
  // The "0" lies behind a redirect of the trusted server: on another loopback address, or on
  // another plain HTTP service of the same machine.
  for (const char* elsewhere : {"127.0.0.2", "127.0.0.1"}) {
    SCOPED_TRACE(elsewhere);
    SetUp();
    LocalTestServer other;
    int reached = 0;
    auto zero = [&](const TestRequest&, TestResponse& res) {
      ++reached;
      res.SetContent("0", "text/plain");
    };
    // Registered for both methods, since a client that follows a redirect may repeat the request
    // as a GET or as a POST.
    other.Get("/GetVersion.php", zero);
    other.Post("/GetVersion.php", zero);
    ASSERT_TRUE(other.Start(elsewhere));
    LocalTestServer server;
    const std::string target = other.Url() + "/GetVersion.php";
    server.Post("/GetVersion.php", [&](const TestRequest&, TestResponse& res) {
      // Status 307 asks the client to repeat the same method and body at the target, so a followed
      // redirect would arrive there as a POST with the player's id.
      res.Redirect(target, 307);
    });
    ASSERT_TRUE(server.Start());
    BuildSettings::Current().gameServerBase = server.Url();
    Query();
    EXPECT_EQ(reached, 0);
    EXPECT_FALSE(engine::Application::QuitRequested());
    EXPECT_FALSE(LoggedOut());
  }
}

TEST(TrustedServerBase, HttpsOrPlainHttpToTheLoopbackName) {
  for (const char* base : {"http://example.com", "http://127.0.0.1@example.com", "ftp://127.0.0.1", "http://127.0.0.2"})
    EXPECT_FALSE(IsTrustedServerBase(base)) << base;
  for (const char* base : {"https://game.example.com", "http://127.0.0.1:8080", "http://localhost", "http://[::1]:80"})
    EXPECT_TRUE(IsTrustedServerBase(base)) << base;
}

}  // namespace

namespace {

// The trailing slash of the given origin is dropped, because paths such as "/GetVersion.php" bring
// their own. The map base gets a path of its own and does end in a slash.
TEST(BuildSettingsServer, OneOriginServesEveryService) {
  BuildSettings settings;
  settings.UseServer("http://127.0.0.1:8123/");
  EXPECT_EQ(settings.gameServerBase, "http://127.0.0.1:8123");
  EXPECT_EQ(settings.timeServiceBase, "http://127.0.0.1:8123");
  EXPECT_EQ(settings.giftCodeServiceBase, "http://127.0.0.1:8123");
  EXPECT_EQ(settings.mapServiceBase, "http://127.0.0.1:8123/voxel/Server/");
}

}  // namespace
