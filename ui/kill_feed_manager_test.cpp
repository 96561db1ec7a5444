#include "ui/kill_feed_manager.h"

#include <gtest/gtest.h>

#include "engine/testing/headless_app.h"

TEST(KillFeed, AtMostFiveLinesEachGoneAfterFourSeconds) {
  engine::HeadlessApp app;
  auto& feed = app.scene().CreateObject("Feed").AddComponent<KillFeedManager>();
  GamePlayerData killer, victim;
  killer.playerName = "Blue1";
  for (int i = 0; i < 7; ++i) {
    victim.playerName = "Red" + std::to_string(i);
    feed.AddKillMessage(killer, victim, nullptr, false, false);
  }
  ASSERT_EQ(feed.activeItems().size(), 5u);
  EXPECT_NE(feed.activeItems().front()->killerText->text().find("Red2"), std::string::npos);  // the oldest went
  EXPECT_NE(feed.activeItems().back()->killerText->text().find("Red6"), std::string::npos);
  app.StepSeconds(2);
  feed.AddKillMessage(killer, victim, nullptr, true, true);
  app.StepSeconds(2.1);
  ASSERT_EQ(feed.activeItems().size(), 1u);  // the five older lines expired
  EXPECT_NE(feed.activeItems().front()->killerText->text().find("爆头"), std::string::npos);
  app.StepSeconds(2);
  EXPECT_TRUE(feed.activeItems().empty());
  int pooledShown = 0;
  for (auto* item : app.scene().FindObjectsOfType<KillFeedItem>(true))
    if (item->gameObject().activeSelf()) ++pooledShown;
  EXPECT_EQ(pooledShown, 0);
}
