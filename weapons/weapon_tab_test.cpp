// The weapon bar: the slot and switch keys, the tab that shows selected, and a tab's ammunition
// display.
#include <gtest/gtest.h>

#include "economy/fp_weapon_data.h"
#include "engine/platform/prefs.h"
#include "engine/ui/ui_factory.h"
#include "engine/ui/ui_system.h"
#include "player/fp_button.h"
#include "ui/input_config_manager.h"
#include "player/player_test_fixture.h"
#include "ui/button_layout_manager.h"
#include "weapons/fp_weapon.h"
#include "weapons/fp_weapon_controller.h"
#include "weapons/weapon_set_test_fixture.h"

using engine::KeyCode;
using playertest::PlayerFixture;

namespace {

// A player on a floor with three weapons, where tab 2 stays empty. The tests use that gap to check
// skipping and hiding.
class WeaponTabTest : public PlayerFixture {
 protected:
  void SetUp() override {
    Floor();
    rig = Spawn();
    set = &weapontest::AddThreeWeaponSet(*rig.body);
    // Each tab needs a mark of its own: SetSelected passes over a tab without one, and the key
    // test reads all four.
    for (int tab = 0; tab < 4; ++tab) set->weaponTabs[tab].selectIndicator = scene().CreateObject("Selected");
    set->InitializeWeapons();
    app.StepSeconds(1);
  }
  // The key gets a frame to itself, and the wait afterwards lets the next tap count as a fresh
  // switch.
  void Tap(KeyCode key) {
    input().TapKey(key);
    app.Step();
    app.StepSeconds(0.6);  // past the switch lock
  }
  PlayerRig rig;
  FP_WeaponController* set = nullptr;
};

TEST_F(WeaponTabTest, SlotAndSwitchKeysTakeTheirTabs) {
  // The cases build on each other, as each starts from the tab the last one left. From tab 0 the
  // path is 1, 3, 3, 0, 1, 3, 0, so their order matters.
  struct Case {
    KeyCode key;
    int expectTab;
    const char* why;
  } cases[] = {
      {KeyCode::Alpha2, 1, "slot 2"},
      {KeyCode::Alpha4, 3, "slot 4"},
      {KeyCode::Alpha3, 3, "an empty slot only logs"},
      {KeyCode::Tab, 0, "the next filled tab, wrapping"},
      {KeyCode::Tab, 1, "the next filled tab"},
      {KeyCode::Tab, 3, "the empty tab skipped"},
      {KeyCode::Alpha1, 0, "slot 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Tap(c.key);
    EXPECT_EQ(set->currentTabIndex, c.expectTab);
    EXPECT_EQ(set->currentWeapon.get(), set->weaponTabs[c.expectTab].weapon.get());
    // Checks all four marks, so an old mark left on fails as surely as a new one not set.
    for (int tab = 0; tab < 4; ++tab)
      EXPECT_EQ(set->weaponTabs[tab].selectIndicator->activeSelf(), tab == c.expectTab) << tab;
  }
}

TEST_F(WeaponTabTest, TheKeysRestWhileLockedPausedOrEdited) {
  // The layout exists through all the cases; only its edit mode, not its presence, stops the keys.
  auto& layout = scene().CreateObject("Layout").AddComponent<ButtonLayoutManager>();
  struct Case {
    const char* what;
    bool disabled, paused, toolPause, editing;
    bool switches;
  } cases[] = {
      {"the control lock", true, false, false, false, false},
      {"the match paused", false, true, false, false, false},
      {"the tool pause leaves the player going", false, true, true, false, true},
      {"the layout edited", false, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set->SetEnabled(!c.disabled);
    Game::Stop = c.paused;
    Game::toolStop = c.toolPause;
    layout.editMode = c.editing;
    const int before = set->currentTabIndex;
    // Picks a filled tab other than the current one, so an unchanged index can only mean that the
    // key was ignored. The third case moves to tab 1, after which the fourth taps slot 1.
    Tap(before == 0 ? KeyCode::Alpha2 : KeyCode::Alpha1);
    EXPECT_EQ(set->currentTabIndex != before, c.switches);
    set->SetEnabled(true);
    // The pause flags are static, so they would carry over into the next case and into later
    // tests.
    Game::Stop = Game::toolStop = false;
    layout.editMode = false;
  }
  set->SetEnabled(false);
  set->SwitchToTab(3);
  EXPECT_EQ(set->currentTabIndex, 3) << "direct calls still work";
}

// The bar at set-up and while the rifle fires: empty tabs hide, the counts follow the shots.
TEST_F(WeaponTabTest, TheBarFollowsTheWeaponInHand) {
  engine::Canvas& canvas = engine::UiFactory::CreateCanvas(scene(), "Hud", 0);
  // The tabs had no texts during the first set-up, so the set is initialised again below to fill
  // and hide them.
  for (FP_WeaponController::WeaponTab& t : set->weaponTabs) {
    t.ammoText = engine::UiFactory::CreateText(canvas.transform(), "Ammo", "", 20);
    t.totalAmmoText = engine::UiFactory::CreateText(canvas.transform(), "Total", "", 20);
  }
  set->InitializeWeapons();
  app.StepSeconds(0.6);
  const FP_WeaponController::WeaponTab& rifle = set->weaponTabs[0];
  EXPECT_FALSE(set->weaponTabs[2].ammoText->gameObject().activeSelf()) << "an empty tab hides its display";
  EXPECT_TRUE(set->weaponTabs[1].ammoText->gameObject().activeSelf());
  EXPECT_EQ(rifle.ammoText->text(), "30");
  EXPECT_EQ(rifle.totalAmmoText->text(), "90");
  input().PressMouse(0);
  // The first shot falls at once and the tenth at 0.9 s. Stopping halfway to the next one keeps
  // the count at 30 - 10 = 20 despite small timing differences.
  app.StepSeconds(0.95);  // ten shots, 0.1 s apart
  EXPECT_EQ(rifle.ammoText->text(), "20");
  EXPECT_EQ(rifle.ammoText->color, engine::Color::white());
  // Now 2.45 s have passed since the press. Shots at 0 to 2.4 s make 25, which leaves 5, under the
  // red limit of 30 / 5 = 6.
  app.StepSeconds(1.5);
  input().ReleaseMouse(0);
  app.Step();
  EXPECT_EQ(rifle.ammoText->text(), "5");
  EXPECT_EQ(rifle.ammoText->color, (engine::Color{1, 0, 0, 1})) << "below a fifth";
}

TEST_F(WeaponTabTest, TheAmmoDisplayTurnsRedWhenNearlyEmpty) {
  engine::Canvas& canvas = engine::UiFactory::CreateCanvas(scene(), "Hud", 0);
  // This tab belongs to no weapon set, so its methods are called directly and nothing else writes
  // to it.
  FP_WeaponController::WeaponTab tab;
  tab.ammoText = engine::UiFactory::CreateText(canvas.transform(), "Ammo", "", 20);
  tab.totalAmmoText = engine::UiFactory::CreateText(canvas.transform(), "Total", "", 20);
  tab.weaponIcon = scene().CreateObject("Icon", &canvas.transform()).AddComponent<engine::RawImage>();
  const engine::Color red{1, 0, 0, 1}, white = engine::Color::white();
  // The pairs sit on either side of each limit. With 2 in the magazine the fifth rounds down to 0,
  // so only the last-round rule turns 1 red; with a magazine of 1 that rule does not apply. The
  // total turns red only for the magazine of 0.
  struct Case {
    int magazine, loaded, reserve;
    engine::Color ammo, total;
  } cases[] = {
      {30, 5, 60, red, white}, {30, 6, 60, white, white}, {1, 1, 3, white, white}, {1, 0, 3, red, white},
      {2, 1, 4, red, white},   {0, 0, 0, red, red},  // a knife has no magazine
  };
  // No frame runs after the weapon is added, so the counts are exactly those the loop writes.
  FP_Weapon& w = scene().CreateObject("Weapon").AddComponent<FP_Weapon>();
  FP_WeaponData d;
  d.maxAmmo = 30;  // the weapon's own magazine size counts (an attachment may change it)
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.loaded << " of " << c.magazine);
    w.maxAmmo = c.magazine;
    w.currentAmmo = c.loaded;
    w.totalAmmo = c.reserve;
    tab.UpdateUI(&w, &d);
    EXPECT_EQ(tab.ammoText->text(), std::to_string(c.loaded));
    EXPECT_EQ(tab.totalAmmoText->text(), std::to_string(c.reserve));
    EXPECT_EQ(tab.ammoText->color, c.ammo);
    EXPECT_EQ(tab.totalAmmoText->color, c.total);
  }
  // An unselected tab ignores the alpha of 1 given here, while the selected one below takes its
  // 0.8.
  tab.SetSelected(false, 1);
  EXPECT_FLOAT_EQ(tab.weaponIcon->color.a, 0.3f) << "whatever alpha is passed";
  tab.SetSelected(true, 0.8f);
  EXPECT_FLOAT_EQ(tab.weaponIcon->color.a, 0.8f);
  tab.HideUI();
  EXPECT_FALSE(tab.ammoText->gameObject().activeSelf());
  EXPECT_FALSE(tab.weaponIcon->gameObject().activeSelf());
  tab.ShowUI();
  EXPECT_TRUE(tab.totalAmmoText->gameObject().activeSelf());
}

// The touch controls' inspect button, tapped with a finger: shown for a weapon with an inspect
// clip, it plays that clip; hidden for one without.
class InspectTest : public PlayerFixture {
 protected:
  void SetUp() override {
    engine::Screen::SetSize(1920, 1080);
    ui.Install(app.engine());
    // The UI system reads no input of its own, so the pointer events sent by Tap are the only
    // ones.
    ui.readInput = false;
    scene().CreateObject("Cfg").AddComponent<InputConfigManager>(InputConfigManager::InputMode::Touch);
    Floor();
    rig = Spawn();
    auto& canvas = engine::UiFactory::CreateCanvas(scene(), "HUD");
    touch = CreateTouchControls(canvas.transform(), *rig.input);
    set = &rig.body->AddComponent<FP_WeaponController>();
    for (const char* name : {"AK47", "Knife"}) {
      auto d = std::make_shared<FP_WeaponData>();
      d->weaponName = name;
      // Wrapping the literal in a string compares the text; two plain character pointers would
      // compare addresses.
      d->weaponType = name == std::string("Knife") ? WeaponType::Melee : WeaponType::Primary;
      set->weaponsData.weaponDatas.push_back(d);
    }
    const std::array<const char*, 4> names = {"AK47", "", "", "Knife"};
    // Tabs 1 and 2 are stored as empty, which leaves the rifle in tab 0 and the knife in tab 3.
    for (int tab = 0; tab < 4; ++tab) engine::Prefs::SetString(FP_WeaponController::kTabKeys[tab], names[tab]);
    BindWeaponTemplates(set->weaponsData);
    // A frame passes here before the weapons are set up; the last test covers the opposite order.
    app.Step();
    set->InitializeWeapons();
    app.StepSeconds(1);
  }
  // One finger down and up on the button, a frame each.
  void Tap(const FP_Button& button) {
    const engine::Vector2 at = button.GetComponent<engine::RectTransform>()->ScreenRect().center();
    // Down and up carry the same pointer id, which makes them one finger.
    ui.eventSystem().PointerDown(7, at);
    app.Step();
    ui.eventSystem().PointerUp(7, at);
    app.Step();
  }
  std::string Clip() { return set->currentWeapon->clips->currentClip(); }
  engine::UiSystem ui;
  TouchControls touch;
  PlayerRig rig;
  FP_WeaponController* set = nullptr;
};

TEST_F(InspectTest, TheButtonPlaysTheInspectClipOfAWeaponThatHasOne) {
  ASSERT_EQ(set->currentWeaponName, "AK47");
  EXPECT_EQ(set->viewButton.get(), &touch.inspect->gameObject()) << "the touch controls' button by default";
  ASSERT_TRUE(touch.inspect->gameObject().activeInHierarchy());
  Tap(*touch.inspect);
  EXPECT_EQ(Clip(), "inspect");
  // The template's inspect clip lasts 3 s, so it has just ended.
  app.StepSeconds(3.1);
  EXPECT_EQ(Clip(), "idle") << "then idle";

  set->SetEnabled(false);  // the control lock
  Tap(*touch.inspect);
  // The tap is over before the lock is lifted, and the frame after it would reveal a press that
  // had been kept for later.
  set->SetEnabled(true);
  app.Step();
  EXPECT_EQ(Clip(), "idle") << "a press while locked is dropped";

  set->SwitchToTab(3);
  app.StepSeconds(0.6);
  // The knife's template leaves the inspect clip unset, and ShowWeaponButtons hides the button for
  // such a weapon.
  EXPECT_FALSE(touch.inspect->gameObject().activeSelf()) << "the knife has no inspect clip";
  set->SwitchToTab(0);
  app.StepSeconds(0.6);
  EXPECT_TRUE(touch.inspect->gameObject().activeSelf());
  set->currentWeapon->Reload();  // refused: full; a reload from fewer plays its own clip instead
  // Three rounds are fewer than a full magazine but not none, so the reload is accepted and plays
  // "reload" rather than the clip for an empty one.
  set->currentWeapon->currentAmmo = 3;
  ASSERT_TRUE(set->currentWeapon->Reload());
  Tap(*touch.inspect);
  EXPECT_EQ(Clip(), "reload") << "no inspect during a reload";
}

TEST_F(InspectTest, AKnifeTakenInHandBeforeTheFirstFrameHidesTheButton) {
  // Copied before the old set is destroyed. The copy shares the records, whose templates are
  // already bound, so the new set needs no binding.
  const ::weapons table = set->weaponsData;
  engine::Destroy(*set);
  app.Step();
  // Shown by hand, so that finding it hidden at the end proves the new set did it.
  touch.inspect->gameObject().SetActive(true);
  set = &rig.body->AddComponent<FP_WeaponController>();
  set->weaponsData = table;
  // Only the knife's tab is filled, so it is the weapon that comes to hand.
  for (int tab = 0; tab < 4; ++tab) engine::Prefs::SetString(FP_WeaponController::kTabKeys[tab], tab == 3 ? "Knife" : "");
  set->InitializeWeapons();  // as a scene does while it is built
  ASSERT_EQ(set->currentWeaponName, "Knife");
  app.Step();
  EXPECT_FALSE(touch.inspect->gameObject().activeSelf());
}

}  // namespace
