// The network time against a local server: the day stamp in UTC whatever the process's time zone,
// and every failure leaving it empty with the callback run once.
#include "online/network_time_fetcher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "engine/testing/local_port.h"
#include "engine/testing/local_test_server.h"
#include "match/session/build_settings.h"

namespace {

using engine::LocalTestServer;
using engine::StepUntil;
using engine::TestRequest;
using engine::TestResponse;

class NetworkTimeTest : public ::testing::Test {
 protected:
  // The settings are shared by the whole process, so changes made by one test must not reach the
  // next.
  ~NetworkTimeTest() override { BuildSettings::Reset(); }

  // One Get against a server answering `body` (or `base` when given); the callback count.
  int Fetch(const std::string& base) {
    BuildSettings::Current().timeServiceBase = base;
    auto& fetcher = app.scene().CreateObject("Time").AddComponent<NetworkTimeFetcher>();
    int calls = 0;
    // A value that no fetch produces, so a stamp that was never written cannot pass for an empty
    // one.
    NetworkTimeFetcher::CurTimestamp = "unchanged";
    fetcher.Get([&] { ++calls; });
    EXPECT_TRUE(StepUntil(app, [&] { return calls > 0; }));
    // Three more frames give a wrong second callback the time to show up in the count.
    app.Step(3);
    return calls;
  }
  // The server and the body it refers to live until Fetch has returned, so both outlast the
  // request.
  int FetchBody(const std::string& body) {
    LocalTestServer server;
    server.Get(std::string(kTimeServicePath), [&](const TestRequest&, TestResponse& res) {
      res.SetContent(body, "application/json");
    });
    EXPECT_TRUE(server.Start());
    return Fetch(server.Url());
  }

  engine::HeadlessApp app;
};

TEST_F(NetworkTimeTest, AnswerGivesTheUtcDay) {
  EXPECT_EQ(FetchBody("{\"t\":1700000000123}"), 1);
  EXPECT_EQ(NetworkTimeFetcher::CurTimestamp, "20231114");
  // The same time with a space on each side and a line break after the brace, which the parser has
  // to strip.
  EXPECT_EQ(FetchBody("{\"t\": 1700000000123 }\n"), 1);
  EXPECT_EQ(NetworkTimeFetcher::CurTimestamp, "20231114");
}

TEST_F(NetworkTimeTest, BadAnswersAndFailedTransfersLeaveItEmpty) {
  // Each body fails for its own reason: no colon, text in place of digits, nothing between colon
  // and brace, and no content at all.
  for (const char* body : {"1700000000123", "{\"t\":\"soon\"}", "{\"t\":}", ""}) {
    EXPECT_EQ(FetchBody(body), 1) << body;
    EXPECT_EQ(NetworkTimeFetcher::CurTimestamp, "") << body;
  }
  // Nothing is expected to listen on this port, so the transfer itself fails and no body is
  // parsed.
  EXPECT_EQ(Fetch("http://127.0.0.1:" + std::to_string(engine::UnusedLocalPort())), 1);
  EXPECT_EQ(NetworkTimeFetcher::CurTimestamp, "");

  LocalTestServer slow;
  slow.Get(std::string(kTimeServicePath), [](const TestRequest&, TestResponse& res) {
    // Longer than the one-second timeout set below. The answer is a good one, so a timeout that
    // was ignored would show as a filled stamp.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    res.SetContent("{\"t\":1700000000123}", "application/json");
  });
  ASSERT_TRUE(slow.Start());
  // Fetch changes just the base address, so this timeout still holds when the request is made.
  BuildSettings::Current().timeServiceTimeoutSeconds = 1;
  EXPECT_EQ(Fetch(slow.Url()), 1);
  EXPECT_EQ(NetworkTimeFetcher::CurTimestamp, "");
}

// The two times lie five seconds after and one second before midnight UTC, which is 1700006400. In
// Shanghai both fall on the 15th and in Los Angeles both on the 14th, so a version using local
// time would fail in either zone.
TEST(NetworkTimeDay, MidnightUtcIsTheNewDayInEveryTimeZone) {
  const char* old = std::getenv("TZ");
  // Copied because setenv may make the pointer from getenv invalid; later the pointer is just
  // tested for null.
  const std::string saved = old ? old : "";
  for (const char* zone : {"Asia/Shanghai", "America/Los_Angeles", "UTC"}) {
    setenv("TZ", zone, 1);
    tzset();
    EXPECT_EQ(NetworkTimeFetcher::TimestampToDateString(1700006405), "20231115") << zone;  // 00:00:05 UTC
    EXPECT_EQ(NetworkTimeFetcher::TimestampToDateString(1700006399), "20231114") << zone;
  }
  if (old) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  // The C library must read the restored variable again, or later code would keep the last zone of
  // the loop.
  tzset();
}

TEST(NetworkTimeParse, OnlyTheSecondPieceCounts) {
  EXPECT_EQ(NetworkTimeFetcher::ParseMilliseconds("{\"t\":-5}"), -5);
  EXPECT_EQ(NetworkTimeFetcher::ParseMilliseconds("{\"a\":1,\"b\":2}"), std::nullopt);  // "1,\"b\"" is no number
  // Twenty digits, while the largest signed 64-bit value has nineteen; overflow must give no
  // value, not a clipped one.
  EXPECT_EQ(NetworkTimeFetcher::ParseMilliseconds("{\"t\":99999999999999999999}"), std::nullopt);
}

}  // namespace
