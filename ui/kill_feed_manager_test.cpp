// The kill feed: how many lines show, when they go, which one the sixth kill drops, the pool,
// the fade-out, and the name colours by relation to the local player.
#include "ui/kill_feed_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "economy/fp_weapon_data.h"
#include "engine/testing/headless_app.h"
#include "engine/ui/ui_factory.h"
#include "match/game.h"
#include "weapons/damage/idamageable.h"

namespace {

using Team = IDamageable::Team;

// A feed whose lines carry separate name texts, so colours and texts can be read apart.
class KillFeedTest : public ::testing::Test {
 protected:
  KillFeedTest() {
    feed = &app.scene().CreateObject("Feed").AddComponent<KillFeedManager>();
    feed->killFeedItemPrefab = [](engine::Scene&, engine::Transform* parent) -> engine::GameObject& {
      auto& line = engine::UiFactory::CreateObject(*parent, "Line");
      auto& item = line.AddComponent<KillFeedItem>();
      item.killerText = engine::UiFactory::CreateText(line.transform(), "Killer", "");
      item.victimText = engine::UiFactory::CreateText(line.transform(), "Victim", "");
      item.weaponText = engine::UiFactory::CreateText(line.transform(), "Weapon", "");
      return line;
    };
  }
  void Kill(const std::string& victimName) {
    GamePlayerData killer, victim;
    killer.playerName = "Blue1";
    victim.playerName = victimName;
    feed->AddKillMessage(killer, victim, nullptr, false, false);
  }
  std::vector<std::string> Shown() const {
    std::vector<std::string> names;
    for (const auto& item : feed->activeItems()) names.push_back(item->victimText->text());
    return names;
  }
  int VisibleLines() {
    int n = 0;
    for (auto* item : app.scene().FindObjectsOfType<KillFeedItem>(true))
      if (item->gameObject().activeSelf()) ++n;
    return n;
  }

  engine::HeadlessApp app{0.05};
  KillFeedManager* feed = nullptr;
};

}  // namespace

TEST_F(KillFeedTest, AtMostFiveLinesTheSixthDropsTheOldestAtOnce) {
  struct Case {
    int kills;
    std::vector<std::string> shown;  // oldest first
  } cases[] = {
      {1, {"v0"}},
      {5, {"v0", "v1", "v2", "v3", "v4"}},
      {6, {"v1", "v2", "v3", "v4", "v5"}},
  };
  for (const Case& c : cases) {
    feed->ClearAllKillMessages();
    for (int i = 0; i < c.kills; ++i) Kill("v" + std::to_string(i));
    EXPECT_EQ(Shown(), c.shown) << c.kills;
    EXPECT_EQ(VisibleLines(), static_cast<int>(c.shown.size())) << c.kills;  // the dropped one without a fade
    auto* newest = feed->activeItems().back().get();
    EXPECT_EQ(newest->transform().GetSiblingIndex(), newest->transform().parent()->childCount() - 1) << c.kills;
  }
}

TEST_F(KillFeedTest, ALineGoesFourSecondsAfterItAppearedThenFades) {
  Kill("first");
  app.StepSeconds(2);
  Kill("second");
  app.StepSeconds(1.9);  // 3.9 s
  EXPECT_EQ(Shown(), (std::vector<std::string>{"first", "second"}));
  app.StepSeconds(0.2);  // 4.1 s: the first expired and is fading
  EXPECT_EQ(Shown(), std::vector<std::string>{"second"});
  KillFeedItem* fading = nullptr;
  for (auto* item : app.scene().FindObjectsOfType<KillFeedItem>(true))
    if (item->victimText->text() == "first") fading = item;
  ASSERT_NE(fading, nullptr);
  EXPECT_TRUE(fading->gameObject().activeSelf());
  EXPECT_GT(fading->canvasGroup->alpha, 0.0f);
  EXPECT_LT(fading->canvasGroup->alpha, 1.0f);
  Kill("third");  // takes a new line: the fading one is not in the pool
  EXPECT_TRUE(fading->gameObject().activeSelf());
  EXPECT_NE(feed->activeItems().back().get(), fading);
  app.StepSeconds(0.5);
  EXPECT_FALSE(fading->gameObject().activeSelf());
  Kill("fourth");  // the faded line comes back from the pool, opaque
  EXPECT_EQ(feed->activeItems().back().get(), fading);
  EXPECT_EQ(fading->canvasGroup->alpha, 1.0f);
  app.StepSeconds(4.6);
  EXPECT_TRUE(feed->activeItems().empty());
  EXPECT_EQ(VisibleLines(), 0);
}

TEST_F(KillFeedTest, WithoutTheFadeAnExpiredLineGoesAtOnce) {
  feed->useFadeOutAnimation = false;
  Kill("first");
  app.StepSeconds(4.05);
  EXPECT_TRUE(feed->activeItems().empty());
  EXPECT_EQ(VisibleLines(), 0);
}

TEST_F(KillFeedTest, NamesAreColouredByTheirRelationToTheLocalPlayer) {
  auto& game = app.scene().CreateObject("Game").AddComponent<Game>();
  auto receiver = [&](const char* name, Team team) -> IDamageable& {
    auto& d = app.scene().CreateObject(name).AddComponent<IDamageable>();
    d.team = team;
    return d;
  };
  IDamageable& player = receiver("Player", Team::Blue);
  IDamageable& mate = receiver("Mate", Team::Blue);
  IDamageable& enemy = receiver("Enemy", Team::Red);
  IDamageable& other = receiver("Other", Team::Red);
  IDamageable& neutral = receiver("Neutral", Team::Neutral);
  game.player = player;
  const engine::Color P = feed->playerColor, E = feed->enemyColor, T = feed->teammateColor;
  struct Case {
    IDamageable* killer;
    IDamageable* victim;
    engine::Color killerColor, victimColor;
  } cases[] = {
      {&player, &enemy, P, E},   {&player, &mate, P, E},  // the player's own kill comes first
      {&enemy, &player, E, P},   {&neutral, &player, E, P},
      {&neutral, &mate, E, E},   {&mate, &neutral, E, E},
      {&mate, &enemy, T, E},     {&enemy, &mate, E, T},
      {&enemy, &other, E, E},    {&player, &neutral, P, E},
  };
  for (const Case& c : cases) {
    GamePlayerData killer, victim;
    killer.playerName = c.killer->name();
    killer.team = *c.killer;
    victim.playerName = c.victim->name();
    victim.team = *c.victim;
    FP_WeaponData weapon;
    weapon.weaponName = "AK";
    feed->AddKillMessage(killer, victim, &weapon, true, false);
    const KillFeedItem& line = *feed->activeItems().back();
    EXPECT_EQ(line.killerText->color, c.killerColor) << killer.playerName << " -> " << victim.playerName;
    EXPECT_EQ(line.victimText->color, c.victimColor) << killer.playerName << " -> " << victim.playerName;
    EXPECT_EQ(line.weaponText->text(), "AK");
  }
}

// Without a template the line is one rich text: both names in their colours, a name's own '<'
// kept from opening a tag, the weapon in brackets only when it has a name, and one line per kill
// however long the names are.
TEST(KillFeedPlainLine, OneLineOfTextWithColouredNames) {
  engine::HeadlessApp app;
  engine::Canvas& canvas = engine::UiFactory::CreateCanvas(app.scene(), "Canvas");
  engine::GameObject& box = engine::UiFactory::CreateObject(canvas.transform(), "KillFeed");
  engine::UiFactory::Place(box, {-260, -220}, {480, 240}, {1, 1});
  box.AddComponent<engine::VerticalLayoutGroup>().spacing = 4;
  auto& feed = box.AddComponent<KillFeedManager>();
  feed.killFeedContainer = box;
  struct Case {
    std::string killer, weapon;
    bool headshot;
    std::string line;
  } cases[] = {
      {"<b>Blue1", "AK", true, "<color=#CC3333>＜b>Blue1</color> [AK] <color=#CC3333>Red1</color> (爆头)"},
      {"Blue1", "", false, "<color=#CC3333>Blue1</color> <color=#CC3333>Red1</color>"},
      {"一个名字很长很长很长的玩家", "M4A1 突击步枪", false,
       "<color=#CC3333>一个名字很长很长很长的玩家</color> [M4A1 突击步枪] <color=#CC3333>Red1</color>"},
  };
  for (const Case& c : cases) {
    GamePlayerData killer, victim;
    killer.playerName = c.killer;
    victim.playerName = "Red1";
    FP_WeaponData weapon;
    weapon.weaponName = c.weapon;
    feed.AddKillMessage(killer, victim, &weapon, c.headshot, false);
    app.Step(1);
    engine::Text& text = *feed.activeItems().back()->killerText;
    EXPECT_EQ(text.text(), c.line);
    EXPECT_EQ(text.layout().lines.size(), 1u) << c.line;
  }
}
