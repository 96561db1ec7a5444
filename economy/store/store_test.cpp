/*
 * Drives the match purse in a headless app: payments reach its label, and its end button settles a
 * zombie match.
 */
#include "economy/store/store.h"

#include <gtest/gtest.h>

#include "engine/testing/headless_app.h"
#include "engine/ui/text.h"
#include "match/game.h"

namespace {

TEST(MatchPurse, PaymentsShowOnTheLabelAndTheEndButtonSettles) {
  engine::HeadlessApp app;
  auto& label = app.scene().CreateObject("coinText").AddComponent<engine::Text>();
  auto& go = app.scene().CreateObject("store");
  // Kept inactive while the store is added, so coinText is assigned before activation, after which
  // the label must already show zeros.
  go.SetActive(false);
  auto& purse = go.AddComponent<store>();
  purse.coinText = label;
  go.SetActive(true);
  EXPECT_EQ(store::instance, &purse);
  EXPECT_EQ(label.text(), "金币：0 钻石：0");
  purse.AddCoin(10);
  purse.AddCoin(5);
  purse.Add(3);
  EXPECT_EQ(label.text(), "金币：15 钻石：3");
  purse.Over();  // no match: nothing
  auto& game = app.scene().CreateObject("Game").AddComponent<Game>();
  game.gameMode = MatchGameMode::Zombie;
  purse.Over();
  EXPECT_TRUE(game.isEnding());
  app.scene().DestroyImmediate(go);
  EXPECT_EQ(store::instance, nullptr);
  app.engine().Shutdown();
}

}  // namespace
