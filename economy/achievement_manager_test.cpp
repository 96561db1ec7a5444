// The achievement registry: the end-of-session reset with its guards, unlocks told to the
// notifier popups, and the popup's timing.
#include "economy/achievement_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "economy/achievement_notifier_ui.h"
#include "economy/log_capture.h"
#include "engine/platform/prefs.h"
#include "engine/testing/headless_app.h"
#include "engine/ui/ui_factory.h"
#include "match/aus.h"
#include "match/game.h"
#include "match/session/configuration.h"

using engine::Prefs;

namespace {

constexpr const char* kSessionLine = "Session ended. Resetting session-based achievement conditions.";

// The target of 100 lies far above the counts used here, 3 to 5, so no condition is met by
// accident.
std::shared_ptr<KillWithWeaponCondition> Kills(const char* name, int count, bool perSession) {
  auto c = std::make_shared<KillWithWeaponCondition>();
  c->name = name;
  c->requiredKillCount = 100;
  c->currentKillCount = count;
  c->resetOnSessionEnd = perSession;
  return c;
}

// A registry with a locked achievement holding a session-bound and a lasting counter, and an
// unlocked one whose session-bound counter must survive.
struct Registry {
  // The counters declared below are initialised before this body runs, so it can already put them
  // in the lists. The registry shares these objects, which lets a test read the counts through its
  // own typed pointers.
  explicit Registry(engine::HeadlessApp& app) {
    config = &app.scene().CreateObject("configuration").AddComponent<configuration>();
    manager = &app.scene().CreateObject("Achievements").AddComponent<AchievementManager>();
    manager->achievements.push_back({"1", {session, lasting}});
    // Its condition has the same name as the one in achievement "1"; only the id keeps their keys
    // apart, "Condition_1_session" and "Condition_2_session".
    manager->achievements.push_back({"2", {unlockedSession}, true});
  }
  std::shared_ptr<KillWithWeaponCondition> session = Kills("session", 3, true);
  std::shared_ptr<KillWithWeaponCondition> lasting = Kills("lasting", 4, false);
  std::shared_ptr<KillWithWeaponCondition> unlockedSession = Kills("session", 5, true);
  configuration* config = nullptr;
  AchievementManager* manager = nullptr;
};

}  // namespace

TEST(AchievementSessionEnd, ResetsSessionCountersOfLockedAchievementsUnlessRefused) {
  // The places differ in two facts the guard reads: whether a match on a built map is running, and
  // whether the set-up's map is public.
  enum class Where { Menu, StockMatch, PublicBuiltMap, PrivateBuiltMap, MenuAfterPrivateMap };
  struct Case {
    Where where;
    bool customPlayerCount;
    bool resets;
  } cases[] = {
      {Where::Menu, false, true},
      {Where::Menu, true, false},  // the match just left had custom team sizes
      {Where::StockMatch, false, true},
      {Where::PublicBuiltMap, false, true},
      {Where::PrivateBuiltMap, false, false},
      {Where::MenuAfterPrivateMap, false, true},  // the set-up still holds the private map
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.where));
    // A new app for each case: the refused cases expect absent keys, which the saves of an earlier
    // case would otherwise have left behind.
    engine::HeadlessApp app;
    Registry r(app);
    r.config->customPlayerCount = c.customPlayerCount;
    r.config->mapData.mapName = c.where == Where::StockMatch || c.where == Where::Menu ? "" : "mine";
    r.config->mapData.isPublic = c.where == Where::PublicBuiltMap;
    // The two menu cases get no Game, so no match is running and the map record is not judged.
    // That is why MenuAfterPrivateMap resets although its map is private.
    if (c.where != Where::Menu && c.where != Where::MenuAfterPrivateMap)
      app.scene().CreateObject("Game").AddComponent<Game>().mc = c.where != Where::StockMatch;
    LogCapture log;

    r.manager->OnSessionEnd();

    // Only the first counter may change: the second is not bound to the session, and the third
    // belongs to an unlocked achievement.
    EXPECT_EQ(r.session->currentKillCount, c.resets ? 0 : 3);
    EXPECT_EQ(r.lasting->currentKillCount, 4);
    EXPECT_EQ(r.unlockedSession->currentKillCount, 5);
    EXPECT_EQ(log.Has(kSessionLine), c.resets);
    if (c.resets) {  // saved: the cleared counter as 0, both flags of both achievements
      // The default of -1 tells a stored 0 from a missing entry.
      EXPECT_EQ(Prefs::GetInt("Condition_1_session", -1), 0);
      EXPECT_EQ(Prefs::GetInt("Condition_1_lasting"), 4);
      EXPECT_FALSE(Prefs::HasKey("Condition_2_session"));  // an unlocked one's progress is not saved
      EXPECT_EQ(Prefs::GetInt("Achievement_1_Completed", -1), 0);
      EXPECT_EQ(Prefs::GetInt("Achievement_2_Completed"), 1);
      EXPECT_EQ(Prefs::GetInt("Achievement_2_Claimed", -1), 0);
    } else {
      // A refused reset returns before SaveProgress, so not even the flags are written.
      EXPECT_FALSE(Prefs::HasKey("Achievement_1_Completed"));
      EXPECT_FALSE(Prefs::HasKey("Condition_1_session"));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Unlocks and the notifier popup

namespace {

// Builds a popup with the notifier on the root and the panel as its child. Hiding the panel then
// leaves the notifier's object active and its routine running.
struct Popup {
  explicit Popup(engine::HeadlessApp& app, const char* name) {
    auto& canvas = engine::UiFactory::CreateCanvas(app.scene());
    auto& root = engine::UiFactory::CreateObject(canvas.transform(), name);
    notifier = &root.AddComponent<AchievementNotifierUI>();
    auto& panel = engine::UiFactory::CreateObject(root.transform(), "Panel");
    notifier->notificationPanel = panel;
    notifier->achievementTitle = engine::UiFactory::CreateText(panel.transform(), "Title", "");
    notifier->achievementDesc = engine::UiFactory::CreateText(panel.transform(), "Desc", "");
  }
  bool shown() const { return notifier->notificationPanel->activeSelf(); }
  std::string title() const { return notifier->achievementTitle->text(); }
  AchievementNotifierUI* notifier = nullptr;
};

engine::AudioClipPtr Clip(const char* name) {
  // 80000 mono samples at 8000 per second. The clip outlasts the moments at which sounds are
  // counted, so each one started is still playing then.
  return engine::AudioClip::FromSamples(name, std::vector<int16_t>(80000, 100), 1, 8000);  // 10 s
}

// Sets up a registry without achievements and the sound object holding the success clip, so a test
// can count the sounds by the clip's name.
class AchievementUnlockTest : public ::testing::Test {
 protected:
  AchievementUnlockTest() {
    config = &app.scene().CreateObject("configuration").AddComponent<configuration>();
    auto& go = app.scene().CreateObject("aus");
    auto& source = go.AddComponent<engine::AudioSource>();
    source.playOnAwake = false;
    sounds = &go.AddComponent<aus>();
    sounds->audioSource = source;
    sounds->successSound = Clip("success");
    manager = &app.scene().CreateObject("Achievements").AddComponent<AchievementManager>();
  }
  // The returned reference points into the registry's vector and may dangle after the next Add, so
  // use it before adding another.
  Achievement& Add(const char* id, const char* title) {
    Achievement a{id, {}};
    a.title = title;
    a.description = std::string(title) + "的描述";
    manager->achievements.push_back(a);
    return manager->achievements.back();
  }
  int SuccessSounds() { return app.audio().CountPlaying("success"); }

  // Steps of 0.05 s, fine enough to stop just before or after the popup's 0.1 s delay.
  engine::HeadlessApp app{0.05};
  configuration* config = nullptr;
  aus* sounds = nullptr;
  AchievementManager* manager = nullptr;
};

}  // namespace

TEST_F(AchievementUnlockTest, AnUnlockIsToldToBothPopupsAndSaved) {
  Popup menuPopup(app, "MenuPopup"), hudPopup(app, "HudPopup");
  manager->notifierUI = menuPopup.notifier;
  manager->notifierUI2 = hudPopup.notifier;
  // Lets Start run, which hides the panel; a panel is created active.
  app.Step();
  EXPECT_FALSE(menuPopup.shown());  // hidden from the start
  Add("7", "百发百中");
  LogCapture log;
  AchievementManager::PostEvent(nullptr);  // no conditions: the first event unlocks it
  EXPECT_TRUE(manager->achievements[0].isUnlocked);
  EXPECT_TRUE(log.Has("成就已解锁: 百发百中!"));
  EXPECT_EQ(Prefs::GetInt("Achievement_7_Completed"), 1);
  app.Step(3);  // 0.15 s
  EXPECT_EQ(SuccessSounds(), 3);  // the registry's, then one per popup
  for (const Popup* p : {&menuPopup, &hudPopup}) {
    EXPECT_TRUE(p->shown());
    EXPECT_EQ(p->title(), "百发百中");
    EXPECT_EQ(p->notifier->achievementDesc->text(), "百发百中的描述");
  }
  AchievementManager::PostEvent(nullptr);  // already unlocked: told once only
  // Ends 6.25 s after the unlock, past the hide due at 0.1 + 6 = 6.1 s.
  app.StepSeconds(6.1);
  EXPECT_FALSE(menuPopup.shown());
  EXPECT_FALSE(hudPopup.shown());
}

TEST_F(AchievementUnlockTest, RefusedWithCustomCountsAndOnPrivateBuiltMaps) {
  Popup popup(app, "Popup");
  manager->notifierUI = popup.notifier;
  Add("7", "百发百中");
  config->customPlayerCount = true;
  // PostEvent still evaluates with a custom count; the refusal comes from UnlockAchievement.
  AchievementManager::PostEvent(nullptr);
  EXPECT_FALSE(manager->achievements[0].isUnlocked);
  // Cleared so that the map alone can cause the second refusal, this time in PostEvent itself.
  config->customPlayerCount = false;
  app.scene().CreateObject("Game").AddComponent<Game>().mc = true;
  AchievementManager::PostEvent(nullptr);
  EXPECT_FALSE(manager->achievements[0].isUnlocked);
  // Longer than the reveal delay, so a popup started by mistake would be visible by now.
  app.StepSeconds(0.5);
  EXPECT_FALSE(popup.shown());
  EXPECT_EQ(SuccessSounds(), 0);
}

// No queue: a second unlock 1 s later replaces the first at once and stays its full 6 s.
TEST_F(AchievementUnlockTest, ASecondUnlockReplacesThePopupOnScreen) {
  Popup popup(app, "Popup");
  manager->notifierUI = popup.notifier;
  app.Step();
  manager->UnlockAchievement(Add("7", "第一个"));
  app.StepSeconds(1);
  EXPECT_EQ(popup.title(), "第一个");
  manager->UnlockAchievement(Add("8", "第二个"));
  EXPECT_FALSE(popup.shown());  // hidden during the 0.1 s before the new texts
  app.StepSeconds(0.15);
  EXPECT_EQ(popup.title(), "第二个");
  // Two unlocks with two sounds each, the registry's and the popup's; the first pair is still
  // playing after 1.15 s.
  EXPECT_EQ(SuccessSounds(), 4);
  // The first popup's own hide was due at 6.1 s.
  app.StepSeconds(5.5);  // 6.65 s after the first: its hide must not fire
  EXPECT_TRUE(popup.shown());
  // Now 7.25 s after the first unlock; the second popup was due to hide at 1 + 0.1 + 6 = 7.1 s.
  app.StepSeconds(0.6);
  EXPECT_FALSE(popup.shown());
}
