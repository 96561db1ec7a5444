// The daily video limit by local date, and the ad wrapper's request: one at a time, 3 s of real
// time after each, a verified reward counted before the caller's action runs.
#include "persistence/platform/ad_limit_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/wall_clock.h"
#include "engine/platform/ad_sdk.h"
#include "engine/platform/prefs.h"
#include "engine/testing/headless_app.h"
#include "persistence/platform/example.h"

namespace {

using engine::Prefs;

// Pins the clock to noon on 10 March 2025, so the stored dates in the tests are today, yesterday
// or last year whatever day the tests run. The destructor lifts the pin for later tests.
class AdLimitTest : public ::testing::Test {
 protected:
  AdLimitTest() { engine::WallClock::SetNowForTesting(engine::LocalDateTime{2025, 3, 10, 12, 0, 0}); }
  ~AdLimitTest() override { engine::WallClock::SetNowForTesting(std::nullopt); }
  engine::HeadlessApp app;
};

TEST_F(AdLimitTest, TheDailyCountBelongsToTheLocalDate) {
  struct Case {
    const char* what;
    const char* date;  // nullptr: never written
    int count;
    bool can;
    int countAfter;
  };
  const Case cases[] = {
      {"nothing stored", nullptr, 0, true, 0},
      {"today under the limit", "2025-03-10", 49, true, 49},
      {"today at the limit", "2025-03-10", 50, false, 50},
      {"yesterday at the limit", "2025-03-09", 50, true, 0},
      {"last year", "2024-12-31", 50, true, 0},
      {"an unreadable date", "10/03/2025", 50, true, 0},
      {"an empty date", "", 50, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    (void)Prefs::DeleteAll();
    if (c.date) (void)Prefs::SetString(AdLimitManager::kDateKey, c.date);
    (void)Prefs::SetInt(AdLimitManager::kCountKey, c.count);
    // The check has to come before the count is read, because it does the reset. For "yesterday at
    // the limit" the stored 50 would still be returned without it.
    EXPECT_EQ(AdLimitManager::CanWatchAdToday(), c.can);
    EXPECT_EQ(AdLimitManager::GetTodayAdCount(), c.countAfter);
  }
}

TEST_F(AdLimitTest, CountingStopsAtTheLimitAndStampsToday) {
  (void)Prefs::SetString(AdLimitManager::kDateKey, "2025-03-09");
  (void)Prefs::SetInt(AdLimitManager::kCountKey, 50);
  AdLimitManager::IncrementAdCountToday();  // yesterday's count is reset first
  EXPECT_EQ(AdLimitManager::GetTodayAdCount(), 1);
  EXPECT_EQ(Prefs::GetString(AdLimitManager::kDateKey), "2025-03-10");
  (void)Prefs::SetInt(AdLimitManager::kCountKey, 50);
  // The date is now today, so nothing is reset: 50 < 50 is false and the call returns before it
  // writes.
  AdLimitManager::IncrementAdCountToday();
  EXPECT_EQ(AdLimitManager::GetTodayAdCount(), 50);
  EXPECT_FALSE(AdLimitManager::CanWatchAdToday());
}

class RewardAdTest : public AdLimitTest {
 protected:
  RewardAdTest() {
    auto fake = std::make_unique<engine::FakeAdSdk>();
    // Taken before the move: the SDK slot owns the fake from Install on, and this pointer serves
    // the tests until the destructor installs nullptr.
    ads = fake.get();
    ads->ready = true;
    engine::AdSdk::Install(std::move(fake));
    example = &app.scene().CreateObject("Ads").AddComponent<Example>();
    Example::tell = [this](const std::string& text) { told.push_back(text); };
  }
  ~RewardAdTest() override {
    // The hook is static and captures this fixture, so it must be cleared before told is
    // destroyed.
    Example::tell = nullptr;
    engine::AdSdk::Install(nullptr);
  }
  engine::FakeAdSdk* ads = nullptr;
  Example* example = nullptr;
  std::vector<std::string> told;
  int rewards = 0;
  void Ask() { example->ShowRewardAd([this] { ++rewards; }); }
};

TEST_F(RewardAdTest, OneRequestAtATimeAndACooldownAfterEach) {
  Ask();
  Ask();  // ignored while the first runs
  EXPECT_EQ(ads->videoRequests, 1);
  ASSERT_TRUE(ads->FinishVideo({true, true, "coin", ""}));
  EXPECT_EQ(rewards, 1);
  EXPECT_EQ(AdLimitManager::GetTodayAdCount(), 1);

  // 2.5 s lies inside the 3 s cooldown; the further 0.6 s below makes 3.1 s and lets the next
  // request through.
  app.StepSeconds(2.5);
  Ask();
  EXPECT_EQ(ads->videoRequests, 1);
  // One text only: the request ignored while the first was running told the player nothing.
  EXPECT_EQ(told, std::vector<std::string>{Example::kCooldownText});
  app.StepSeconds(0.6);
  Ask();
  EXPECT_EQ(ads->videoRequests, 2);
}

TEST_F(RewardAdTest, OnlyAVerifiedRewardCountsAndRuns) {
  struct Case {
    const char* what;
    engine::RewardedVideoResult result;
    // Serves as the expected daily count too, since the stored values are deleted before each row
    // and one verified video adds one to both.
    int rewards;
  };
  const Case cases[] = {
      {"load failed", {false, false, "", "no fill"}, 0},
      {"closed early", {true, false, "", ""}, 0},
      {"verified", {true, true, "coin", ""}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rewards = 0;
    (void)Prefs::DeleteAll();
    Ask();
    ASSERT_TRUE(ads->FinishVideo(c.result));
    EXPECT_EQ(rewards, c.rewards);
    EXPECT_EQ(AdLimitManager::GetTodayAdCount(), c.rewards);
    EXPECT_FALSE(example->IsWatching());
    // A failed or closed video starts the cooldown as well, so each row waits it out, or the next
    // row's request would be refused.
    app.StepSeconds(Example::kCooldownSeconds + 0.1);
  }
}

TEST_F(RewardAdTest, AVideoEndingAfterTheWrapperIsGoneDoesNothing) {
  Ask();
  engine::Destroy(example->gameObject());
  app.Step();
  // The fake still delivers the result, but the callback's reference to the wrapper is now empty,
  // so it returns before counting or paying.
  ASSERT_TRUE(ads->FinishVideo({true, true, "coin", ""}));
  EXPECT_EQ(rewards, 0);
}

}  // namespace
