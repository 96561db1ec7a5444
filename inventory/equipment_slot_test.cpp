// The weapon, armour and key slots: what each takes, the swap of a dropped weapon, loading
// ammunition, the tab switch of the extraction mode.
#include "inventory/weapon_slot.h"

#include "engine/core/time.h"
#include "inventory/hub_test_fixture.h"

namespace game {
namespace {

using testing::HubFixture;
using testing::WarningLog;

// Shorthands for the hub's panels. They dereference without a check, so the hub must be built with
// its slots.
class SlotTest : public HubFixture {
 protected:
  WeaponSlot& main() { return *hub->mainWeaponSlot; }
  WeaponSlot& vice() { return *hub->viceWeaponSlot; }
  GridInventoryBase& bag() { return *hub->backpackPanel; }
  // Needs a weapon in the slot; an empty one would dereference null.
  GridItemData::WeaponData& Loaded(WeaponSlot& s) { return *s.GetWeaponItem()->itemData->weaponData; }
  // A rifle in the main slot holding `rounds` of `name`.
  void ArmMain(int rounds, const std::string& name = "5.8mm 普通弹") {
    Put(main(), "突击步枪", 1, 0, 0);
    Loaded(main()).bulletCount = rounds;
    // An empty weapon carries no round name, which leaves it free to adopt another kind.
    Loaded(main()).bulletName = rounds > 0 ? name : "";
  }
};

TEST_F(SlotTest, EachSlotTakesItsOwnKinds) {
  WarningLog warnings;
  struct Case {
    GridInventoryBase* slot;
    const char* item;
    bool taken;
    const char* warning;
  } cases[] = {
      {&main(), "制式手枪", true, nullptr},  // both weapon types fit both slots
      {&vice(), "突击步枪", true, nullptr},
      {&main(), "1级防弹头盔", false, "[WeaponSlot] Place Refused: Item '1级防弹头盔' type is '头盔', but slot accepts '主武器'."},
      {hub->armorSlot.get(), "1级防弹头盔", false, "[ArmorSlot] Place Refused: Item '1级防弹头盔' type is '头盔', but slot accepts '防弹衣'."},
      {hub->helmetSlot.get(), "3级防弹头盔", true, nullptr},
      {hub->armorSlot.get(), "2级防弹衣", true, nullptr},
      {hub->keychainPanel.get(), "螺丝", false, "[KeychainSlot] Place Refused: Item '螺丝' type is '低级变卖品', but keychain only accepts '钥匙'."},
      {hub->keychainPanel.get(), "仓库钥匙", true, nullptr},
  };
  // The slots are not emptied between rows, but none accepts more than one item, so no row sets
  // off a swap. The helmet refused by the main slot meets the pistol from the first row, which
  // shows that the type is judged even when the cell is taken.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " into " + c.slot->gameObject().name());
    GridItemUI* item = Make(c.item);
    EXPECT_EQ(c.slot->AddItem(item, false), c.taken);
    EXPECT_EQ(item->gridPosition == engine::Vector2Int(0, 0), c.taken);
    if (c.warning) EXPECT_TRUE(warnings.Contains(c.warning));
  }
  GridItemUI* rounds = Make("5.8mm 普通弹", 10);
  EXPECT_FALSE(hub->armorSlot->AddItem(rounds, false));
  // The main slot still holds the pistol here, so CanPlace refuses the rounds with a weapon
  // present; after the Remove below, Place refuses them on the bare slot.
  Put(bag(), "5.8mm 普通弹", 10);
  GridItemUI* onEmpty = bag().Items().back();
  EXPECT_FALSE(hub->mainWeaponSlot->CanPlace(onEmpty, 0, 0));
  hub->mainWeaponSlot->Remove(hub->mainWeaponSlot->GetWeaponItem());
  EXPECT_FALSE(hub->mainWeaponSlot->Place(onEmpty, 0, 0)) << "ammunition onto an empty slot";
}

TEST_F(SlotTest, AWeaponInASlotOwnsItsRecord) {
  GridItemUI* rifle = Put(bag(), "突击步枪", 1);
  const GridItemData* before = rifle->itemData.get();
  const auto held = std::make_unique<GridItemData>(*before);  // keeps the old address taken
  ASSERT_TRUE(main().Place(rifle, 0, 0));
  EXPECT_NE(rifle->itemData.get(), before);
  EXPECT_FALSE(rifle->rotated);
  EXPECT_EQ(rifle->gridPosition, engine::Vector2Int(0, 0));
  EXPECT_TRUE(main().Place(rifle, 0, 0)) << "onto itself: nothing changes";
  EXPECT_EQ(main().GetWeaponItem(), rifle);
  main().Remove(rifle);
  // MakeRoomFor reads a negative x as having no former cell to hand to an occupant, so Remove has
  // to reset the position.
  EXPECT_EQ(rifle->gridPosition, engine::Vector2Int(-1, -1));
  EXPECT_EQ(main().GetWeaponItem(), nullptr);
}

TEST_F(SlotTest, ADroppedWeaponSwapsWithTheOneInTheSlot) {
  enum class Bag { Empty, CornerTaken, Full };
  struct Case {
    const char* what;
    Bag bag;
    bool swapped;
    engine::Vector2Int rifleAt;  // where the old weapon lands in the backpack
  } cases[] = {
      {"to the newcomer's cells", Bag::Empty, true, {0, 0}},
      {"else by first fit", Bag::CornerTaken, true, {0, 1}},
      {"else the drop fails", Bag::Full, false, {-1, -1}},
  };
  // Each row starts with the rifle in the slot and the smaller weapon at the backpack's corner,
  // whose cells the swap offers to the rifle.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GridItemUI* rifle = Put(main(), "突击步枪", 1, 0, 0);
    GridItemUI* smg = Put(bag(), "冲锋枪", 1, 0, 0);  // 3 x 2
    // The screw at (3, 0) is in the rifle's way at (0, 0), so first fit puts it one row down, at
    // (0, 1).
    if (c.bag == Bag::CornerTaken) Put(bag(), "螺丝", 1, 3, 0);
    // The newcomer covers 6 of the 30 cells and screws take the others. Its departure frees only a
    // 3 x 2 patch, too small for the rifle, so both weapons must return to where they were.
    if (c.bag == Bag::Full)
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
          if (!bag().ItemAt(x, y)) Put(bag(), "螺丝", 1, x, y);
    EXPECT_EQ(main().Place(smg, 0, 0), c.swapped);
    if (c.swapped) {
      EXPECT_EQ(main().GetWeaponItem(), smg);
      EXPECT_EQ(rifle->currentPanel.get(), &bag());
      EXPECT_EQ(rifle->gridPosition, c.rifleAt);
    } else {
      EXPECT_EQ(main().GetWeaponItem(), rifle) << "nothing moves";
      EXPECT_EQ(smg->currentPanel.get(), &bag());
      EXPECT_EQ(smg->gridPosition, engine::Vector2Int(0, 0));
    }
    // Leftovers would change where the next row's first fit lands.
    Empty({&main(), &bag()});
  }
}

TEST_F(SlotTest, AmmunitionDroppedOnTheSlotLoadsTheWeapon) {
  struct Case {
    const char* what;
    int loaded;  // rounds in the weapon before, of 30
    const char* ammo;
    int stack;
    bool usedUp;
    int loadedAfter, stackAfter;
    const char* nameAfter;
  } cases[] = {
      {"tops up 25 of 30", 25, "5.8mm 普通弹", 30, false, 30, 25, "5.8mm 普通弹"},
      {"a small stack is used up", 25, "5.8mm 普通弹", 3, true, 28, 0, "5.8mm 普通弹"},
      {"no mixing while loaded", 25, "5.8mm 穿甲弹", 30, false, 25, 30, "5.8mm 普通弹"},
      {"an empty weapon takes another listed kind", 0, "5.8mm 穿甲弹", 40, false, 30, 10, "5.8mm 穿甲弹"},
      {"a kind not in its list", 0, "9mm 手枪弹", 30, false, 0, 30, ""},
      {"nothing needed", 30, "5.8mm 普通弹", 30, false, 30, 30, "5.8mm 普通弹"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WarningLog warnings;
    ArmMain(c.loaded);
    GridItemUI* rounds = Put(bag(), c.ammo, c.stack);
    const bool fromEmpty = c.loaded == 0;
    // Place answers true only when the whole stack went in. Topping up 25 of 30 takes 5 from a
    // stack of 30 and leaves 25, so it answers false although rounds moved; a stack of 3 brings
    // the weapon to 28 and answers true.
    EXPECT_EQ(main().Place(rounds, 0, 0), c.usedUp);
    EXPECT_EQ(Loaded(main()).bulletCount, c.loadedAfter);
    EXPECT_EQ(Loaded(main()).bulletName, c.nameAfter);
    if (!c.usedUp) {
      EXPECT_EQ(rounds->itemData->count, c.stackAfter);
      EXPECT_EQ(rounds->currentPanel.get(), &bag()) << "the rest stays where it was";
    }
    if (std::string(c.what) == "no mixing while loaded")
      EXPECT_TRUE(warnings.Contains("[WeaponSlot] Cannot mix ammo types. Current: 5.8mm 普通弹, Trying: 5.8mm 穿甲弹"));
    // Loading an empty weapon must also set its bullet record to the adopted kind, not just the
    // name; name and damage are compared with the item table.
    if (fromEmpty && c.loadedAfter > 0) {
      ASSERT_TRUE(Loaded(main()).currentBulletData);
      EXPECT_EQ(Loaded(main()).currentBulletData->name, db->FindByName(c.ammo)->bulletData->name);
      EXPECT_EQ(Loaded(main()).currentBulletData->damage, db->FindByName(c.ammo)->bulletData->damage);
    }
    // The used-up stack is looked for only after a frame has passed.
    app.Step();
    if (c.usedUp) EXPECT_TRUE(bag().FindItemsByName(c.ammo).empty()) << "the used-up stack is gone";
    Empty({&main(), &bag()});
  }
}

TEST_F(SlotTest, ReloadTakesFromTheBackpackInItemOrder) {
  ArmMain(0);
  Put(bag(), "9mm 手枪弹", 10, 0, 0);    // not in the rifle's list
  Put(bag(), "5.8mm 穿甲弹", 12, 1, 0);  // first listed stack: its name is adopted
  Put(bag(), "5.8mm 普通弹", 20, 2, 0);  // another kind: skipped
  Put(bag(), "5.8mm 穿甲弹", 40, 3, 0);
  // The 12 piercing rounds go in first and fix the kind, then 18 of the 40 fill the weapon to 30,
  // which leaves 22. The 20 plain rounds stay untouched.
  main().Reload();
  EXPECT_EQ(Loaded(main()).bulletName, "5.8mm 穿甲弹");
  EXPECT_EQ(Loaded(main()).bulletCount, 30);
  app.Step();
  EXPECT_EQ(hub->GetItemCountInBackpack("5.8mm 穿甲弹"), 22);
  EXPECT_EQ(hub->GetItemCountInBackpack("5.8mm 普通弹"), 20);
  EXPECT_EQ(bag().ItemAt(1, 0), nullptr) << "the first stack was used up";
}

TEST_F(SlotTest, InTheExtractionModeAWeaponSlotSwitchesToItsTabAfterAMoment) {
  // The second pass repeats the same steps outside the extraction mode and expects no switch at
  // all.
  for (bool extraction : {true, false}) {
    SCOPED_TRACE(extraction);
    std::vector<int> switched;
    hub->scene.isExtractionMatch = [extraction] { return extraction; };
    hub->weapons.switchToTab = [&](int tab, bool force) {
      EXPECT_TRUE(force);
      switched.push_back(tab);
    };
    engine::Time::SetTimeScale(0);  // unscaled time: a paused match switches too
    Put(vice(), "制式手枪", 1, 0, 0);
    // The two steps add up to 0.06 s: the first stops short of the 0.05 s delay and the second
    // passes it.
    app.Step(1, 0.04);
    EXPECT_TRUE(switched.empty()) << "not before 0.05 s";
    app.Step(1, 0.02);
    EXPECT_EQ(switched, extraction ? std::vector<int>{1} : std::vector<int>{});
    // The time scale is global, so it has to be put back for whatever runs next.
    engine::Time::SetTimeScale(1);
    // Empties the slot so that the next pass places its pistol afresh.
    vice().Remove(vice().GetWeaponItem());
  }
}

TEST_F(SlotTest, UnloadingPutsTheRoundsBackAndKeepsWhatFindsNoRoom) {
  struct Case {
    const char* what;
    const char* ammo;
    bool crowded;  // backpack and safe full but for 10 rounds of room
    int left;      // rounds still loaded
    int inBag;     // rounds of that name in the backpack afterwards
  } cases[] = {
      {"all of it into the backpack, never the slot", "5.8mm 普通弹", false, 0, 25},
      {"only part finds room", "5.8mm 普通弹", true, 15, 60},
      {"a kind the table lacks becomes a plain stack", "怪弹", false, 0, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArmMain(25, c.ammo);
    if (c.crowded) {
      // Placed before the fill so that it keeps a cell. A stack holds 60, so this one has room for
      // 10 of the 25 loaded rounds: 15 stay in the weapon and the backpack ends with 60.
      Put(bag(), "5.8mm 普通弹", 50, 0, 0);
      Fill(bag());
      Fill(*hub->safePanel);
    }
    // True as soon as some rounds moved, even in the crowded row where 15 stay loaded.
    EXPECT_TRUE(main().GetWeaponItem()->UnloadAmmo());
    EXPECT_EQ(Loaded(main()).bulletCount, c.left);
    // The name is cleared only with the last round; a partly unloaded weapon keeps its kind.
    EXPECT_EQ(Loaded(main()).bulletName, c.left > 0 ? c.ammo : "");
    EXPECT_EQ(hub->GetItemCountInBackpack(c.ammo), c.inBag);
    const std::vector<GridItemUI*> stacks = bag().FindItemsByName(c.ammo);
    ASSERT_FALSE(stacks.empty());
    // Holds for the unlisted name too: its stack still gets the ammunition type and the limit of
    // 60.
    EXPECT_EQ(stacks.front()->itemData->itemType, ItemType::子弹);
    EXPECT_EQ(stacks.front()->itemData->maxCount, 60);
    Empty({&main(), &bag(), hub->safePanel.get()});
  }
  // Unlike the crowded row, no started stack of this kind is left to top up, so not one round can
  // move and the answer is false.
  ArmMain(25);
  Fill(bag());
  Fill(*hub->safePanel);
  EXPECT_FALSE(main().GetWeaponItem()->UnloadAmmo());
  EXPECT_EQ(Loaded(main()).bulletCount, 25) << "nothing fits: the weapon keeps every round";
}

TEST_F(SlotTest, TheCartridgeTextCountsTheReserveWhereTheWeaponLies) {
  ArmMain(25);
  Put(bag(), "5.8mm 普通弹", 30);
  Put(bag(), "5.8mm 穿甲弹", 10);
  Put(bag(), "9mm 手枪弹", 50);  // not for this rifle
  Put(*hub->containerPanel, "5.8mm 普通弹", 7);
  // The reserve adds up both kinds the rifle accepts, 30 + 10, not just the loaded one. The 9mm
  // rounds and the container's 7 are left out.
  EXPECT_EQ(main().GetWeaponItem()->CartridgeText(), "25/40");
  GridItemUI* loot = Put(*hub->containerPanel, "突击步枪", 1);
  EXPECT_EQ(loot->CartridgeText(), "0/7") << "a weapon in the container counts the container's rounds";
  // An item that is not a weapon has no cartridge text.
  EXPECT_EQ(Put(bag(), "螺丝", 1)->CartridgeText(), "");
  GridItemUI* helmet = Put(*hub->helmetSlot, "1级防弹头盔", 1, 0, 0);
  // A quarter of the armour left gives a fill of 0.75, so the fill shows the share lost, not the
  // share remaining.
  helmet->itemData->armorData->armorValue = helmet->itemData->armorData->maxArmorValue / 4;
  EXPECT_FLOAT_EQ(helmet->ArmorFill(), 0.75f);
}

}  // namespace
}  // namespace game
