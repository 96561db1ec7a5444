// Extraction-mode ammunition: the weapon in hand reads its magazine from its slot's item and its
// reserve from the backpack, and a switch by key writes both back.
#include <gtest/gtest.h>

#include "economy/fp_weapon_data.h"
#include "engine/platform/prefs.h"
#include "inventory/grid_inventory_panel.h"
#include "inventory/grid_item_data_utility.h"
#include "inventory/grid_item_database.h"
#include "inventory/grid_item_ui.h"
#include "inventory/inventory_controller.h"
#include "inventory/inventory_hub_builder.h"
#include "inventory/weapon_slot.h"
#include "match/game.h"
#include "player/player_test_fixture.h"
#include "weapons/fp_weapon.h"
#include "weapons/fp_weapon_controller.h"
#include "weapons/weapon_set_test_fixture.h"

using engine::KeyCode;
using playertest::PlayerFixture;

namespace {

constexpr const char* kRounds = "5.8mm 普通弹";

struct Case {
  const char* what;
  MatchGameMode mode;
  bool hub;
  int bag;               // rounds in the backpack
  int loaded;            // rounds in the main slot's rifle
  int magazine, reserve; // the rifle's counts when it is put away
  // expected
  int mainAtStart, reserveAtStart;  // the rifle's counts in hand after set-up
  int viceAfterAFrame;              // the second weapon's magazine one frame after set-up
  int slotAfter, bagAfter;          // the main slot's rifle and the backpack after the switch
  int bagAdded;                     // rounds put in the backpack while the rifle is away
  int magazineBack, reserveBack;    // the rifle's counts taken in hand again
  bool kindless = false;            // the main slot's rifle starts with no kind loaded
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class WeaponAmmoSyncTest : public PlayerFixture, public ::testing::WithParamInterface<Case> {
 protected:
  game::GridItemUI* Make(const char* name, int count = -1) {
    auto rec = game::GridItemDataUtility::CloneItemData(db->FindByName(name), count);
    return game::GridItemUIUtility::CreateItemUI(&hubObject->transform(), std::move(rec), false);
  }
  void SetUp() override {
    const Case& c = GetParam();
    Floor();
    rig = Spawn();
    scene().CreateObject("Game").AddComponent<Game>().gameMode = c.mode;
    if (c.hub) {
      db = game::LoadItemDatabase(game::DefaultItemTablePath()).value();
      hubObject = &scene().CreateObject("Canvas");
      hub = &game::BuildInventoryHub(hubObject->transform(), db, false);
      app.Step();
      for (auto [slot, loaded] : {std::pair{hub->mainWeaponSlot.get(), c.loaded}, {hub->viceWeaponSlot.get(), 9}}) {
        game::GridItemUI* rifle = Make("突击步枪");
        rifle->itemData->weaponData->bulletCount = loaded;
        rifle->itemData->weaponData->bulletName = c.kindless && slot == hub->mainWeaponSlot.get() ? "" : kRounds;
        ASSERT_TRUE(slot->Place(rifle, 0, 0, false));
      }
      if (c.bag > 0) ASSERT_TRUE(hub->backpackPanel->AddItem(Make(kRounds, c.bag), false));
    }
    set = &weapontest::AddThreeWeaponSet(*rig.body);
    set->InitializeWeapons();
  }
  void Tap(KeyCode key) {
    input().TapKey(key);
    app.Step();
    app.StepSeconds(0.6);  // past the switch lock
  }
  int Bag() const { return hub ? hub->GetItemCountInBackpack(kRounds) : -1; }
  int Slot() const { return hub ? hub->mainWeaponSlot->GetWeaponItem()->itemData->weaponData->bulletCount : -1; }
  FP_Weapon* Tab(int i) { return set->weaponTabs[i].weapon.get(); }

  PlayerRig rig;
  std::shared_ptr<game::GridItemDatabase> db;
  engine::GameObject* hubObject = nullptr;
  game::InventoryController* hub = nullptr;
  FP_WeaponController* set = nullptr;
};

TEST_P(WeaponAmmoSyncTest, ASwitchWritesTheCountsBackAndTheNextReadsThem) {
  const Case& c = GetParam();
  FP_Weapon* rifle = Tab(0);
  ASSERT_EQ(set->currentWeapon.get(), rifle);
  EXPECT_EQ(rifle->currentAmmo, c.mainAtStart);
  EXPECT_EQ(rifle->totalAmmo, c.reserveAtStart);
  EXPECT_EQ(Tab(1)->currentAmmo, 30) << "the weapon not in hand waits for the delayed read";
  app.Step();
  app.Step();
  EXPECT_EQ(Tab(1)->currentAmmo, c.viceAfterAFrame);
  app.StepSeconds(0.6);  // past the set-up's switch lock

  // Shots and a reload, as the weapon counts them.
  rifle->currentAmmo = c.magazine;
  rifle->totalAmmo = c.reserve;
  Tap(KeyCode::Alpha2);
  ASSERT_EQ(set->currentWeapon.get(), Tab(1));
  EXPECT_EQ(Slot(), c.slotAfter);
  EXPECT_EQ(Bag(), c.bagAfter);
  if (hub) EXPECT_EQ(hub->mainWeaponSlot->GetWeaponItem()->itemData->weaponData->bulletName, kRounds) << "unloadable";

  if (c.bagAdded > 0) ASSERT_TRUE(hub->backpackPanel->AddItem(Make(kRounds, c.bagAdded), false));
  if (hub) EXPECT_EQ(Bag(), c.bagAfter + c.bagAdded);
  Tap(KeyCode::Alpha1);
  ASSERT_EQ(set->currentWeapon.get(), rifle);
  EXPECT_EQ(rifle->currentAmmo, c.magazineBack);
  EXPECT_EQ(rifle->totalAmmo, c.reserveBack);
  if (hub) EXPECT_EQ(Bag(), c.bagAfter + c.bagAdded) << "the second weapon spent nothing of what came meanwhile";
}

// Counts: bag, loaded, put-away magazine/reserve -> start, vice, slot/bag after, added, back.
INSTANTIATE_TEST_SUITE_P(
    Cases, WeaponAmmoSyncTest,
    ::testing::Values(
        Case{"ReloadSpentReserve", MatchGameMode::DMZ, true, 50, 20, 12, 42, 20, 50, 9, 12, 42, 10, 12, 52},
        Case{"PartialMagazine", MatchGameMode::DMZ, true, 50, 30, 5, 50, 30, 50, 9, 5, 50, 0, 5, 50},
        Case{"EmptyReserve", MatchGameMode::DMZ, true, 0, 30, 7, 0, 30, 0, 9, 7, 0, 0, 7, 0},
        Case{"LoadedFromEmpty", MatchGameMode::DMZ, true, 50, 0, 30, 20, 0, 50, 9, 30, 20, 0, 30, 20, true},
        Case{"NoHub", MatchGameMode::DMZ, false, 0, 0, 12, 42, 30, 90, 30, -1, -1, 0, 12, 42},
        Case{"NotExtraction", MatchGameMode::Td, true, 50, 20, 12, 42, 30, 90, 30, 20, 50, 0, 12, 42}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.what); });

}  // namespace
