// The least weapon set as the player's input reaches it: fire, aim and reload from the mouse and
// the R key, the lean handed to the look, and the pause and control lock that stop them.
#include "weapons/fp_weapon_controller.h"

#include <gtest/gtest.h>

#include "engine/platform/prefs.h"
#include "player/mouse_cursor_manager.h"
#include "player/player_test_fixture.h"
#include "weapons/damage/damage_hooks.h"
#include "weapons/weapon_templates.h"

using engine::KeyCode;
using playertest::PlayerFixture;

namespace {

// Puts a bare weapon straight into currentWeapon, past SwitchWeapon: no tabs, no definition and no
// switch lock, so input reaches it from the first frame.
class WeaponSetTest : public PlayerFixture {
 protected:
  void SetUp() override {
    Floor();
    rig = Spawn();
    set = &rig.body->AddComponent<FP_WeaponController>();
    weapon = &scene().CreateObject("Rifle").AddComponent<FP_Weapon>();
    set->currentWeapon = *weapon;
    // One frame lets Start find the input and the camera look before a test presses anything.
    app.Step();
  }
  PlayerRig rig;
  FP_WeaponController* set = nullptr;
  FP_Weapon* weapon = nullptr;
};

TEST_F(WeaponSetTest, MouseButtonsFireAndAim) {
  EXPECT_EQ(FP_WeaponController::instance, set);
  input().PressMouse(0);
  app.Step();
  EXPECT_TRUE(set->isFiring);
  EXPECT_FALSE(weapon->isAim);
  input().ReleaseMouse(0);
  // Held aiming ends with the release; toggled aiming with the next press.
  for (bool held : {true, false}) {
    // Both modes share one weapon, so each pass must end with aim off or the next would start
    // aimed.
    SCOPED_TRACE(held ? "held" : "toggled");
    set->longPress = held;
    input().PressMouse(1);
    app.Step();
    EXPECT_FALSE(set->isFiring);
    EXPECT_TRUE(weapon->isAim);
    input().ReleaseMouse(1);
    app.Step();
    // After the release, held aiming is over while toggled aiming goes on until the second press
    // below.
    EXPECT_EQ(weapon->isAim, !held);
    if (held) continue;
    input().PressMouse(1);
    app.Step();
    EXPECT_FALSE(weapon->isAim);
    input().ReleaseMouse(1);
    app.Step();
    EXPECT_FALSE(weapon->isAim);
  }
}

TEST_F(WeaponSetTest, ReloadTakesFromTheReserve) {
  struct Case {
    int current, total, magazine;
    int afterCurrent, afterTotal;
  };
  // At 5/100 with a magazine of 30 the reload takes 25, giving 30/75; at 5/10 it can take only 10,
  // giving 15/0. A full magazine and an empty reserve change nothing.
  const Case cases[] = {{5, 100, 30, 30, 75}, {5, 10, 30, 15, 0}, {30, 10, 30, 30, 10}, {0, 0, 30, 0, 0}};
  for (const Case& k : cases) {
    weapon->currentAmmo = k.current;
    weapon->totalAmmo = k.total;
    weapon->maxAmmo = k.magazine;
    input().TapKey(KeyCode::R);
    // The extra 0.1 s carries the clock past the end of the reload, so the counts are read after
    // they have moved.
    app.StepSeconds(weapon->ReloadDuration() + 0.1);
    EXPECT_EQ(weapon->currentAmmo, k.afterCurrent) << k.current << "/" << k.total;
    EXPECT_EQ(weapon->totalAmmo, k.afterTotal);
  }
}

TEST_F(WeaponSetTest, PauseAndControlLockStopTheRequests) {
  // Pass 0 pauses the game, where Update runs but returns early; pass 1 disables the component, so
  // Update does not run.
  for (int lock = 0; lock < 2; ++lock) {
    SCOPED_TRACE(lock);
    if (lock == 0) Game::Stop = true;
    else set->SetEnabled(false);
    input().PressMouse(0);
    app.Step();
    EXPECT_FALSE(set->isFiring);
    // Released while still locked, so the frame after unlocking sees no held button and the next
    // pass starts clean.
    input().ReleaseMouse(0);
    Game::Stop = false;
    set->SetEnabled(true);
    app.Step();
  }
  // Update stops only for a pause without toolStop, so with both flags set the press gets through.
  Game::Stop = Game::toolStop = true;
  input().PressMouse(0);
  app.Step();
  EXPECT_TRUE(set->isFiring) << "a tool pause leaves the weapon working";
}

// While the map editor owns the clicks (create mode), they place and remove voxels: no shot, no aim.
TEST_F(WeaponSetTest, TheMapEditorsClicksAreNoShotsAndNoAim) {
  // The hook is static and would outlast this test; the destructor takes it away at the end of the
  // scope.
  struct EditorOwnsClicks {
    EditorOwnsClicks() { FP_Input::editorTakesKeys = [] { return true; }; }
    ~EditorOwnsClicks() { FP_Input::editorTakesKeys = nullptr; }
  };
  // With held aiming the result depends only on the button's present state, not on how many
  // presses came before.
  set->longPress = true;
  {
    EditorOwnsClicks editing;
    for (int button : {0, 1}) {
      input().PressMouse(button);
      // Three frames with the button down, so a press that got through late would show as well.
      app.Step(3);
      EXPECT_FALSE(set->isFiring) << button;
      EXPECT_FALSE(weapon->isAim) << button;
      input().ReleaseMouse(button);
      app.Step();
    }
  }
  input().PressMouse(1);
  app.Step();
  EXPECT_TRUE(weapon->isAim) << "out of the editor the right button aims again";
}

// "A newcomer's road": Escape frees the cursor; while it is free the right button aims nothing,
// and the left click in the view that holds it again is no shot for as long as it stays down.
TEST_F(WeaponSetTest, TheClickThatHoldsAFreedCursorAgainFiresNothing) {
  scene().CreateObject("Cursor").AddComponent<CursorBinding>();
  MouseCursorManager::LockCursor();
  app.Step();
  input().TapKey(KeyCode::Escape);
  app.Step();
  // Asserted rather than expected, since everything below depends on the cursor being free.
  ASSERT_NE(engine::Cursor::lockState(), engine::CursorLockMode::Locked);
  input().PressMouse(1);
  app.Step(3);
  EXPECT_FALSE(weapon->isAim) << "a free cursor aims nothing";
  input().ReleaseMouse(1);
  input().PressMouse(0);
  // The cursor is held again while the button is still down, so every frame of the hold is
  // checked, not just the first.
  for (int frame = 0; frame < 5; ++frame) {
    app.Step();
    EXPECT_FALSE(set->isFiring) << frame;
  }
  EXPECT_EQ(engine::Cursor::lockState(), engine::CursorLockMode::Locked) << "the click held the cursor";
  // The button has to come up first: the click that held the cursor stays spent until its release.
  input().ReleaseMouse(0);
  app.Step();
  input().PressMouse(0);
  app.Step();
  EXPECT_TRUE(set->isFiring) << "the next press fires";
  input().ReleaseMouse(0);
  input().PressMouse(1);
  app.Step();
  EXPECT_TRUE(weapon->isAim);
}

}  // namespace

// The tabs come from the stored equipped names; unknown names leave their tab empty.
class WeaponTabsTest : public PlayerFixture {
 protected:
  // Sets just what these tests read: the name, the magazine size in maxAmmo and the starting
  // reserve in totalAmmo.
  static std::shared_ptr<FP_WeaponData> Data(const char* name, int magazine, int reserve) {
    auto d = std::make_shared<FP_WeaponData>();
    d->weaponName = name;
    d->maxAmmo = magazine;
    d->totalAmmo = reserve;
    return d;
  }
  void SetUp() override {
    Floor();
    rig = Spawn();
    set = &rig.body->AddComponent<FP_WeaponController>();
    // Filled before any InitializeWeapons call, so the shipped list is not loaded. The null entry
    // makes sure that lookups by name step over gaps.
    set->weaponsData.weaponDatas = {Data("AK47", 30, 90), nullptr, Data("Glock", 15, 45), Data("Knife", 0, 0)};
    // LoadWeaponsData returns early for a filled list, so the templates have to be bound here.
    BindWeaponTemplates(set->weaponsData);
    app.Step();
  }
  PlayerRig rig;
  FP_WeaponController* set = nullptr;
};

TEST_F(WeaponTabsTest, StoredNamesFillTheTabsAndTheFirstFilledIsInHand) {
  // The four stored names come first, then the names the tabs should end up with, then the tab in
  // hand. In the last row nothing is filled: the index stays 0 and there is no weapon.
  struct Case {
    const char *main, *sub, *third, *melee;
    const char* tabs[4];
    int inHand;
  } cases[] = {
      {"AK47", "Glock", "", "Knife", {"AK47", "Glock", "", "Knife"}, 0},
      {"", "Glock", "", "", {"", "Glock", "", ""}, 1},
      {"Nope", "", "", "Knife", {"", "", "", "Knife"}, 3},  // unknown name: empty tab, a warning
      {"", "", "", "", {"", "", "", ""}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.main);
    engine::Prefs::SetString("MainWeaponName", c.main);
    engine::Prefs::SetString("SubWeaponName", c.sub);
    engine::Prefs::SetString("ThirdWeaponName", c.third);
    engine::Prefs::SetString("MeleeWeaponName", c.melee);
    // All rows use the same set, so each call after the first must also remove the weapons of the
    // row before.
    set->InitializeWeapons();
    app.Step();
    size_t filled = 0;
    for (int tab = 0; tab < FP_WeaponController::kTabCount; ++tab) {
      EXPECT_EQ(set->weaponTabs[tab].weaponName, c.tabs[tab]) << tab;
      const bool has = *c.tabs[tab] != '\0';
      EXPECT_EQ(set->weaponTabs[tab].weapon.get() != nullptr, has) << tab;
      filled += has ? 1 : 0;
    }
    EXPECT_EQ(set->weapons.size(), filled);  // a second call replaces the set, never adds to it
    // Passing true counts hidden weapons too; without it only the one in hand would be found. A
    // leftover from an earlier row would make the number too large.
    EXPECT_EQ(rig.body->GetComponentsInChildren<FP_Weapon>(true).size(), filled);
    EXPECT_EQ(set->currentTabIndex, c.inHand);
    FP_Weapon* hand = set->currentWeapon.get();
    EXPECT_EQ(hand != nullptr, filled > 0);
    if (hand) {
      EXPECT_EQ(set->currentWeaponName, c.tabs[c.inHand]);
      EXPECT_TRUE(hand->gameObject().activeSelf());
      EXPECT_EQ(hand->currentAmmo, hand->weaponData->maxAmmo);  // a full magazine and reserve
      EXPECT_EQ(hand->totalAmmo, hand->weaponData->totalAmmo);
    }
  }
}

// Names are stored for two tabs only. The third tab's default is empty and the default knife is
// not in this fixture's list, so neither adds a weapon.
TEST_F(WeaponTabsTest, ShotsAreCountedPerWeaponAndFoundByName) {
  engine::Prefs::SetString("MainWeaponName", "AK47");
  engine::Prefs::SetString("SubWeaponName", "Glock");
  set->InitializeWeapons();
  ASSERT_NE(set->GetWeaponDatas("Glock"), nullptr);
  EXPECT_EQ(set->GetWeaponDatas("AWM"), nullptr);
  set->GetWeaponDatas("AK47")->shotCount = 30;
  set->GetWeaponDatas("Glock")->shotCount = 12;
  // Weapons are made in tab order, so the main weapon's shots come first.
  const std::vector<Game::WeaponShots> shots = set->CollectShots();
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[0].shotCount, 30);
  EXPECT_EQ(shots[0].weaponData->weaponName, "AK47");
  EXPECT_EQ(shots[1].shotCount, 12);
  EXPECT_FALSE(set->GetWeaponDatas("Glock")->gameObject().activeSelf());  // only the weapon in hand shows
}

namespace {

TEST_F(WeaponTabsTest, TheHitRoadReachesTheSetWhileItLives) {
  engine::Prefs::SetString("MainWeaponName", "AK47");
  set->InitializeWeapons();
  auto& enemy = scene().CreateObject("Enemy").AddComponent<IDamageable>();
  enemy.team = IDamageable::Team::Red;
  // Die is given no attacker; player and weapon can come only from the hooks the set installed.
  enemy.Die();
  EXPECT_EQ(enemy.health, 0);
  EXPECT_EQ(enemy.enemy.get(), rig.damageable) << "the debug kill is the player's";
  EXPECT_EQ(enemy.weapon, set->currentWeapon->weaponData.get()) << "with the weapon in hand";

  set->feedbackSource = scene().CreateObject("Sounds").AddComponent<engine::AudioSource>();
  // Long clips are still sounding when the playing ones are counted.
  set->headshotSound = playertest::LongClip("headshot");
  set->hitSound = playertest::LongClip("hit");
  auto& other = scene().CreateObject("Other").AddComponent<IDamageable>();
  other.team = IDamageable::Team::Red;
  other.TakeDamage(10, nullptr, rig.damageable, nullptr, true);
  // Longer than the headshot sound's delay of 0.05 s; the hit sound below waits 0.15 s and gets
  // 0.2 s.
  app.StepSeconds(0.1);
  EXPECT_EQ(app.audio().CountPlaying("headshot"), 1);

  // Changed after the hooks were installed: the lambdas have to return the present values, not
  // those from installation.
  set->bulletSpeed = 0.01f;
  set->bulletThroughWall = true;
  EXPECT_FLOAT_EQ(weaponSetHooks.bulletSpeed(), 0.01f);
  EXPECT_TRUE(weaponSetHooks.bulletThroughWall());
  weaponSetHooks.hit();
  app.StepSeconds(0.2);
  EXPECT_EQ(app.audio().CountPlaying("hit"), 1);

  // Destroying the component alone runs its OnDestroy, while the player and the enemies stay in
  // the scene for the last check.
  scene().Destroy(*set);
  app.Step();
  EXPECT_FALSE(weaponSetHooks.present()) << "the hooks go with the set";
  other.Die();
  EXPECT_EQ(other.enemy.get(), nullptr) << "without the set nobody is credited";
}

}  // namespace
