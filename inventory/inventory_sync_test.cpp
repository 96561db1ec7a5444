// The fighter's armour follows the equipment slots and comes back to them; wear bars, the helmet
// overlay and the ammunition refresh follow the items.
#include "inventory/inventory_controller.h"

#include "engine/ui/graphic.h"
#include "engine/ui/ui_factory.h"
#include "inventory/hub_test_fixture.h"

namespace game {
namespace {

using testing::HubFixture;

// The fighter is replaced by two optional records and the overlay by a list of the calls it
// received, both filled through the hub's scene hooks. The tests put items into slots, step the
// app or call a sync directly, and compare these recordings with the item's own record. The later
// tests leave the hooks aside and check the wear fill and the count of ammunition refreshes.
class SyncTest : public HubFixture {
 protected:
  SyncTest() {
    hub->scene.armorToFighter = [this](int type, const GridItemData::ArmorData* a) {
      // The type is the index, 0 for the helmet and 1 for the vest. A null record becomes an empty
      // optional, so a cleared piece can be told from one with zero values.
      fighter[type] = a ? std::optional<GridItemData::ArmorData>(*a) : std::nullopt;
    };
    hub->scene.helmetOverlay = [this](bool open) { overlay.push_back(open); };
  }
  std::optional<GridItemData::ArmorData> fighter[2];
  std::vector<bool> overlay;
};

TEST_F(SyncTest, TheFighterWearsCopiesOfWhatTheSlotsHold) {
  GridItemUI* helmet = Put(*hub->helmetSlot, "1级防弹头盔", 1, 0, 0);
  GridItemUI* vest = Put(*hub->armorSlot, "2级防弹衣", 1, 0, 0);
  // No sync is called here: stepping the app is enough for both records to arrive.
  app.Step(2);
  ASSERT_TRUE(fighter[0]);
  ASSERT_TRUE(fighter[1]);
  EXPECT_EQ(fighter[0]->armorValue, helmet->itemData->armorData->armorValue);
  // Changing the fighter's side shows whether the two share a record.
  fighter[0]->armorValue = 1;
  EXPECT_NE(helmet->itemData->armorData->armorValue, 1) << "a copy, never the item's record";
  // A helmet without armour data keeps the fighter's; a vest without it clears the fighter's.
  helmet->itemData->armorData.reset();
  vest->itemData->armorData.reset();
  // Called directly, so the two results below come from this one run with both items still worn.
  hub->SyncArmorDataFromSlots();
  EXPECT_TRUE(fighter[0]);
  EXPECT_FALSE(fighter[1]);
  // Drops the calls made while the helmet was put on, so the list holds only what the removal
  // causes.
  overlay.clear();
  hub->helmetSlot->Remove(helmet);
  EXPECT_EQ(overlay, std::vector<bool>{false}) << "hidden at once";
  EXPECT_TRUE(fighter[0]) << "cleared at the next sync";
  app.Step(2);
  EXPECT_FALSE(fighter[0]);
}

TEST_F(SyncTest, OnlyTheBestHelmetOpensTheVisorOverlay) {
  struct Case {
    const char* helmet;
    bool open;
  } cases[] = {{"3级防弹头盔", true}, {"1级防弹头盔", false}};
  for (const Case& c : cases) {
    // Emptying the slot in the previous round also calls the overlay, so the list starts afresh
    // before the helmet goes on.
    overlay.clear();
    Put(*hub->helmetSlot, c.helmet, 1, 0, 0);
    EXPECT_EQ(overlay, std::vector<bool>{c.open}) << c.helmet;
    Empty({hub->helmetSlot.get()});
  }
}

TEST_F(SyncTest, TheFightersWearComesBackToTheSlotItem) {
  GridItemUI* vest = Put(*hub->armorSlot, "2级防弹衣", 1, 0, 0);
  // This reference stays usable across the sync, which assigns the fields of an existing record
  // one by one.
  auto& a = *vest->itemData->armorData;
  a.maxArmorValue = 0;
  a.armorLevel = 0;
  a.currentMaxArmorValue = 0;
  // The fields are value, maximum, current maximum and level. The record's current maximum is 0
  // too, so the expected 80 can only come from the maximum filled in just before.
  hub->SyncArmorDataToSlot(1, GridItemData::ArmorData{30, 80, 0, 2});
  EXPECT_FLOAT_EQ(a.armorValue, 30);
  EXPECT_FLOAT_EQ(a.maxArmorValue, 80) << "a missing maximum is taken from the fighter";
  EXPECT_FLOAT_EQ(a.armorLevel, 2);
  EXPECT_FLOAT_EQ(a.currentMaxArmorValue, 80);
  GridItemUI* helmet = Put(*hub->helmetSlot, "1级防弹头盔", 1, 0, 0);
  helmet->itemData->armorData.reset();
  hub->SyncArmorDataToSlot(0, GridItemData::ArmorData{5, 40, 40, 1});
  ASSERT_TRUE(helmet->itemData->armorData) << "a piece without data takes the fighter's whole record";
  EXPECT_FLOAT_EQ(helmet->itemData->armorData->maxArmorValue, 40);
}

TEST_F(SyncTest, TheWearBarGrowsAsTheArmourWearsDown) {
  engine::GameObject& display = app.scene().CreateObject("HelmetUI");
  hub->helmetUI = display;
  hub->helmetFill = display.AddComponent<engine::Image>();
  struct Case {
    float value, max, currentMax;
    float fill;
  } cases[] = {{40, 40, 0, 0}, {20, 40, 0, 0.5f}, {20, 80, 40, 0.5f}, {0, 40, 0, 1}, {10, 0, 0, 0}};
  // The third case tells the two maxima apart: 20 measured against the current maximum of 40 is
  // 0.5, while against 80 it would be 0.75. The last has no maximum at all and must give 0 without
  // a division.
  for (const Case& c : cases) {
    GridItemUI* helmet = Put(*hub->helmetSlot, "1级防弹头盔", 1, 0, 0);
    *helmet->itemData->armorData = {c.value, c.max, c.currentMax, 1};
    hub->UpdateArmorUI();
    EXPECT_TRUE(display.activeSelf());
    EXPECT_FLOAT_EQ(hub->helmetFill->fillAmount(), c.fill) << c.value << " of " << c.max << "/" << c.currentMax;
    Empty({hub->helmetSlot.get()});
  }
  // The last round emptied the slot, so this update must hide the display.
  hub->UpdateArmorUI();
  EXPECT_FALSE(display.activeSelf());
  EXPECT_FLOAT_EQ(hub->helmetFill->fillAmount(), 0);
}

TEST_F(SyncTest, AmmunitionAsksForARefreshOnlyWhereAWeaponReadsIt) {
  int refreshes = 0;
  hub->weapons.refreshAllWeaponAmmo = [&] { ++refreshes; };
  hub->ReadWarehouse();
  struct Case {
    GridInventoryBase* panel;
    bool refresh;
  } cases[] = {{hub->warehousePanel.get(), false}, {hub->backpackPanel.get(), true}, {hub->safePanel.get(), true}};
  for (const Case& c : cases) {
    // Adding, removing and placing again all count towards one case. Only whether the total is
    // above zero is checked, so several refreshes for one move are allowed.
    refreshes = 0;
    GridItemUI* rounds = Put(*c.panel, "9mm 手枪弹", 10, 0, 0);
    c.panel->Remove(rounds);
    ASSERT_TRUE(c.panel->Place(rounds, 0, 0, false));  // moved within the panel
    EXPECT_EQ(refreshes > 0, c.refresh) << c.panel->gameObject().name();
    Empty({c.panel});
  }
}

}  // namespace
}  // namespace game
