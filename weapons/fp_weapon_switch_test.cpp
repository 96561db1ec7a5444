// Switching tabs: the refusals, the switch lock, the input it holds back, a reload it cancels, and
// the set-up from the stored choices with their defaults.
#include <gtest/gtest.h>

#include "economy/fp_weapon_data.h"
#include "economy/log_capture.h"
#include "engine/platform/prefs.h"
#include "inventory/inventory_controller.h"
#include "inventory/weapon_slot.h"
#include "match/game.h"
#include "player/player_test_fixture.h"
#include "weapons/fp_weapon.h"
#include "weapons/fp_weapon_controller.h"
#include "weapons/weapon_templates.h"

using playertest::PlayerFixture;

namespace {

class WeaponSwitchTest : public PlayerFixture {
 protected:
  // The weapon type keeps its default, which places a weapon in tab 0 when it is put in by
  // ReplaceCurrentWeapon.
  static std::shared_ptr<FP_WeaponData> Data(const char* name) {
    auto d = std::make_shared<FP_WeaponData>();
    d->weaponName = name;
    return d;
  }
  // The order matters: the table and its templates first, then the stored names, then
  // InitializeWeapons, which reads both. Tab 2 is left empty on purpose, and the last second
  // outlasts the switch lock.
  void SetUp() override {
    Floor();
    rig = Spawn();
    set = &rig.body->AddComponent<FP_WeaponController>();
    set->weaponsData.weaponDatas = {Data("AK47"), Data("Glock"), Data("Grenade"), Data("Knife")};
    BindWeaponTemplates(set->weaponsData);
    Store({"AK47", "Glock", "", "Knife"});
    set->InitializeWeapons();
    app.StepSeconds(1);
  }
  static void Store(std::array<const char*, 4> names) {
    // An empty string is a stored choice of no weapon. That is not the same as a missing key,
    // which brings in the tab's default.
    for (int tab = 0; tab < 4; ++tab) engine::Prefs::SetString(FP_WeaponController::kTabKeys[tab], names[tab]);
  }
  // Null for an empty tab, so callers must not follow the result for tab 2 of this set-up.
  FP_Weapon* Tab(int i) { return set->weaponTabs[i].weapon.get(); }
  PlayerRig rig;
  FP_WeaponController* set = nullptr;
};

TEST_F(WeaponSwitchTest, RefusalsTheLockAndTheEmptyTab) {
  ASSERT_EQ(set->currentTabIndex, 0);
  // The rows run in order on one controller, each starting from the tab the last one left. The
  // forced switch to tab 3 restarts the 0.5 s lock, so the request after 0.45 s is refused and the
  // one 0.1 s later, at about 0.55 s, goes through.
  struct Case {
    int tab;
    bool force;
    double waitBefore;
    int expectTab;
    const char* why;
  } cases[] = {
      {7, true, 1, 0, "out of range"},
      {-1, true, 1, 0, "out of range"},
      {0, false, 1, 0, "the current tab"},
      {1, false, 1, 1, "a switch"},
      {3, false, 0.2, 1, "within the switch time"},
      {3, true, 0, 3, "forced during a switch"},
      {0, false, 0.45, 3, "the forced switch restarted the lock"},
      {0, false, 0.1, 0, "the lock is over"},
      {2, true, 1, 0, "an empty tab only logs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    app.StepSeconds(c.waitBefore);
    // Opened after the wait, so it holds only what the switch itself logs.
    LogCapture log;
    set->SwitchToTab(c.tab, c.force);
    EXPECT_EQ(set->currentTabIndex, c.expectTab);
    EXPECT_EQ(set->currentWeapon.get(), Tab(c.expectTab));
    EXPECT_EQ(set->currentWeaponName, set->weaponTabs[c.expectTab].weaponName);
    // The two spaces in the message enclose the name of the tab, which is empty.
    if (c.tab == 2) EXPECT_TRUE(log.Has("无效的武器ID:  在武器槽 2"));
    // Just one weapon object may be active. Tab 2 is left out because it has no object to ask.
    for (int t : {0, 1, 3}) EXPECT_EQ(Tab(t)->gameObject().activeSelf(), t == c.expectTab) << t;
  }
  set->SwitchToTab(1);
  app.StepSeconds(0.45);
  EXPECT_TRUE(set->isSwitching) << "until 0.5 s after the switch";
  app.StepSeconds(0.1);
  EXPECT_FALSE(set->isSwitching);
}

TEST_F(WeaponSwitchTest, WhileSwitchingTheInputWaitsAndAReloadIsDropped) {
  FP_Weapon* rifle = Tab(0);
  // Three rounds of thirty with a filled reserve, so that the reload has something to do and can
  // begin.
  rifle->maxAmmo = 30;
  rifle->currentAmmo = 3;
  rifle->totalAmmo = 90;
  ASSERT_TRUE(rifle->Reload());
  set->SwitchToTab(1);
  EXPECT_FALSE(rifle->isReloading);
  // Had the reload only been hidden, its end would move rounds into the magazine during this wait.
  app.StepSeconds(3);
  EXPECT_EQ(rifle->currentAmmo, 3) << "nothing moved";
  set->SwitchToTab(0);
  // The button stays down through the lock. The aim then begins on its own once the lock ends,
  // without a second press.
  input().PressMouse(1);
  app.Step();
  EXPECT_FALSE(rifle->isAim) << "aim input waits for the switch";
  app.StepSeconds(0.6);
  EXPECT_TRUE(rifle->isAim);
  input().ReleaseMouse(1);
}

TEST_F(WeaponSwitchTest, ASwitchToAWeaponThatIsGoneKeepsTheOldOne) {
  engine::Destroy(Tab(1)->gameObject());
  app.Step();
  // The tab now has a name but no weapon, a state the controller has to survive. The switch is
  // forced so that the lock cannot be what refuses it.
  set->weaponTabs[1].weapon = {};
  set->weaponTabs[1].weaponName = "Glock";
  LogCapture log;
  set->SwitchToTab(1, true);
  EXPECT_EQ(set->currentTabIndex, 0);
  EXPECT_EQ(set->currentWeapon.get(), Tab(0));
  EXPECT_TRUE(Tab(0)->gameObject().activeSelf());
}

// The in-hand column follows the order of tabs 0, 1, 3, 2, taking the first that holds a weapon. A
// stored name missing from the table leaves its tab empty instead of falling back to the default,
// as the second row shows for tab 0.
TEST_F(WeaponSwitchTest, SetUpTakesTheStoredChoicesOrTheDefaultsAndTheFirstOfTheOrder) {
  struct Case {
    std::array<const char*, 4> stored;  // nullptr: never stored
    std::array<const char*, 4> tabs;
    int inHand;
  } cases[] = {
      {{nullptr, nullptr, nullptr, nullptr}, {"M3A1冲锋枪", "M1911", "", "军用匕首"}, 0},
      {{"无此武器", nullptr, nullptr, nullptr}, {"", "M1911", "", "军用匕首"}, 1},
      {{"", "", "震撼弹", "军用匕首"}, {"", "", "震撼弹", "军用匕首"}, 3},  // melee before special
      {{"", "", "震撼弹", ""}, {"", "", "震撼弹", ""}, 2},
  };
  set->weaponsData = {};  // the shipped table
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inHand);
    for (int tab = 0; tab < 4; ++tab) {
      if (c.stored[tab]) engine::Prefs::SetString(FP_WeaponController::kTabKeys[tab], c.stored[tab]);
      else engine::Prefs::DeleteKey(FP_WeaponController::kTabKeys[tab]);
    }
    set->InitializeWeapons();
    for (int tab = 0; tab < 4; ++tab) EXPECT_EQ(set->weaponTabs[tab].weaponName, c.tabs[tab]) << tab;
    EXPECT_EQ(set->currentTabIndex, c.inHand);
    ASSERT_TRUE(set->currentWeapon);
    EXPECT_EQ(set->currentWeaponName, c.tabs[c.inHand]);
  }
}

}  // namespace

namespace {

// A template carrying the weapon component, as the registered ones do.
engine::Prefab WeaponTemplate(const char* name) {
  // The lambda keeps only the pointer to the name, so the text must live as long as the template.
  // The string literals passed here do.
  return [name](engine::Scene& scene, engine::Transform* parent) -> engine::GameObject& {
    auto& go = scene.CreateObject(name);
    if (parent) go.transform().SetParent(parent, false);
    go.AddComponent<FP_Weapon>();
    return go;
  };
}

TEST_F(WeaponSwitchTest, ReplacingPutsTheWeaponInTheTabOfItsTypeOrSaysWhyNot) {
  auto pistol = Data("M1911");
  pistol->weaponType = WeaponType::Secondary;
  pistol->weaponPrefab = WeaponTemplate("M1911");
  auto knife = Data("军用匕首");
  knife->weaponType = WeaponType::Melee;
  knife->weaponPrefab = WeaponTemplate("军用匕首");
  auto stun = Data("震撼弹");
  stun->weaponType = WeaponType::Special;
  stun->weaponPrefab = WeaponTemplate("震撼弹");
  auto rifle = Data("HK-416");
  rifle->weaponPrefab = WeaponTemplate("HK-416");
  auto odd = Data("Odd");
  // A value outside the enum, to reach the branch for a type that has no tab.
  odd->weaponType = static_cast<WeaponType>(7);
  auto bare = Data("Bare");  // no template
  set->weaponsData.weaponDatas.insert(set->weaponsData.weaponDatas.end(), {pistol, knife, stun, rifle, odd, bare});
  struct Case {
    const char* name;
    bool ok;
    // -1 marks a refusal that comes before any tab is chosen. The last row has a valid name and
    // type and fails only when the weapon is to be created, so its tab is checked as well.
    int tab;
    const char* log;
  } cases[] = {
      {"", false, -1, "武器名称不能为空"},
      {"Nope", false, -1, "找不到武器数据: Nope"},
      {"Odd", false, -1, "无效的武器类型: 7"},
      {"M1911", true, 1, "成功替换武器: Glock -> M1911 (槽位: 1)"},
      {"军用匕首", true, 3, "成功替换武器: Knife -> 军用匕首 (槽位: 3)"},
      {"震撼弹", true, 2, "成功替换武器:  -> 震撼弹 (槽位: 2)"},
      {"HK-416", true, 0, "成功替换武器: AK47 -> HK-416 (槽位: 0)"},  // the weapon in hand
      {"Bare", false, 0, "无法实例化武器: Bare"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    EXPECT_EQ(set->ReplaceCurrentWeapon(c.name, true, nullptr), c.ok);
    EXPECT_TRUE(log.Has(c.log));
    // Gives the replaced objects a frame to go away before they are counted.
    app.Step();
    if (c.tab < 0) continue;
    const FP_Weapon* w = Tab(c.tab);
    EXPECT_EQ(w != nullptr, c.ok);
    // A failed creation still clears the tab: the HK-416 put there one row earlier is gone and the
    // name is empty.
    EXPECT_EQ(set->weaponTabs[c.tab].weaponName, c.ok ? c.name : "");
    if (w) EXPECT_EQ(w->weaponData->weaponName, c.name);
  }
  EXPECT_EQ(set->currentWeapon.get(), nullptr) << "the replaced weapon in hand leaves no weapon in hand";
  // Five weapons were replaced or dropped along the way; the pistol, the knife and the stun
  // grenade remain.
  EXPECT_EQ(rig.body->GetComponentsInChildren<FP_Weapon>(true).size(), 3u) << "replaced weapons are destroyed";
  set->SwitchToTab(1, true);
  EXPECT_EQ(set->currentWeaponName, "M1911");
}

TEST_F(WeaponSwitchTest, TheTabCallsDoNothingInAKnifeOnlyMatch) {
  auto& game = scene().CreateObject("Game").AddComponent<Game>();
  game.knife = true;
  // The call counts tabs from one, so it selects index 1.
  set->Tab2();
  EXPECT_EQ(set->currentTabIndex, 0);
  game.knife = false;
  set->Tab2();
  EXPECT_EQ(set->currentTabIndex, 1);
}

// Shotguns follow autoFireToggle and sniper rifles follow sniperToggle. In the rows that expect
// false for them the other toggle is on, so mixing up the two would fail. A rifle does not fire on
// release even with both on.
TEST_F(WeaponSwitchTest, ReleaseToFireFollowsTheCategoryAndItsToggle) {
  struct Case {
    WeaponDataType kind;
    bool autoFire, sniper, onRelease;
  } cases[] = {
      {WeaponDataType::霰弹枪, true, false, true},  {WeaponDataType::霰弹枪, false, true, false},
      {WeaponDataType::狙击枪, false, true, true},  {WeaponDataType::狙击枪, true, false, false},
      {WeaponDataType::步枪, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    set->currentWeapon->weaponData->weaponDataType = c.kind;
    set->autoFireToggle = c.autoFire;
    set->sniperToggle = c.sniper;
    set->UpdateAuto();
    EXPECT_EQ(set->currentWeapon->fireOnRelease, c.onRelease);
  }
  set->autoFireToggle = true;
  // Only the data changes and UpdateAuto is not called, so the flag can come only from the switch.
  Tab(1)->weaponData->weaponDataType = WeaponDataType::霰弹枪;
  set->SwitchToTab(1, true);
  EXPECT_TRUE(Tab(1)->fireOnRelease) << "a switch re-derives it";
}

}  // namespace

namespace {

TEST_F(WeaponSwitchTest, InTheExtractionModeTheTwoGunsKeepTheSlotsOfTheirOwnTabs) {
  auto& game = scene().CreateObject("Game").AddComponent<Game>();
  auto& hub = scene().CreateObject("Hub").AddComponent<game::InventoryController>();
  auto& mainSlot = scene().CreateObject("Main").AddComponent<game::WeaponSlot>();
  auto& viceSlot = scene().CreateObject("Vice").AddComponent<game::WeaponSlot>();
  hub.mainWeaponSlot = mainSlot;
  hub.viceWeaponSlot = viceSlot;
  struct Case {
    MatchGameMode mode;
    bool bound;
  } cases[] = {{MatchGameMode::Td, false}, {MatchGameMode::DMZ, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(GameModeName(c.mode));
    game.gameMode = c.mode;
    // Visiting 1, then 3, then 0 ends with the main gun in hand and the second gun put away by a
    // switch to the knife. The switches are forced because a single frame is far shorter than the
    // lock.
    for (int tab : {1, 3, 0}) {
      set->SwitchToTab(tab, true);
      app.Step();
    }
    EXPECT_EQ(Tab(0)->boundSlot.get(), c.bound ? &mainSlot : nullptr) << "in hand, tab 0";
    EXPECT_EQ(Tab(1)->boundSlot.get(), c.bound ? &viceSlot : nullptr) << "left for tab 3: its own slot";
    EXPECT_EQ(Tab(3)->boundSlot.get(), nullptr) << "the knife is never bound";
  }
}

}  // namespace

namespace {

// The callback runs before the call returns, so it may capture locals by reference. It reads the
// active state at that moment, which shows that the weapon is hidden first.
TEST_F(WeaponSwitchTest, PuttingTheWeaponAwayHidesItThenRunsTheCallback) {
  FP_Weapon* held = set->currentWeapon.get();
  ASSERT_NE(held, nullptr);
  held->currentAmmo = 3;
  ASSERT_TRUE(held->Reload());
  bool hiddenAtTheCall = false;
  set->UnEquipZombieWeaponWithCallback([&] { hiddenAtTheCall = !held->gameObject().activeSelf(); });
  EXPECT_TRUE(hiddenAtTheCall);
  EXPECT_FALSE(held->isReloading);
  // An empty function must be skipped, because calling one would throw.
  set->UnEquipZombieWeaponWithCallback({});  // without a callback it only hides
}

}  // namespace
