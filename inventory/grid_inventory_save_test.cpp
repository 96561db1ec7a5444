// The "GridInventory_" + id record: the exact saved text, the load rules, unknown names, and
// items that no longer fit (never destroyed).
#include "inventory/grid_inventory_save.h"

#include <gtest/gtest.h>

#include "engine/platform/prefs.h"
#include "inventory/grid_test_fixture.h"

namespace game {
namespace {

using engine::Prefs;
using engine::Vector2Int;
using testing::GridFixture;
using testing::WarningLog;

// Each test starts with `big`, an 8 x 6 panel with id 8, so its record is "GridInventory_8". Tests
// that make another panel with id 8 share that record: one panel writes it, the other reads it.
class SaveFormat : public GridFixture {
 public:  // the golden cases fill the panel through these
  SaveFormat() { big = &MakePanel(8, 6, 8); }

  // Returns the stored text unparsed, so that key order, left-out keys and number format take part
  // in a comparison.
  std::string Saved(int id = 8) { return Prefs::GetString("GridInventory_" + std::to_string(id)); }
  // The placement check is EXPECT_TRUE because ASSERT_TRUE returns without a value and so cannot
  // stand in a function that returns one. The item comes back even when placing failed.
  GridItemUI* PlaceFromTable(const std::string& name, int x, int y, int count = -1) {
    GridItemUI* item = MakeFromTable(name, count, big);
    EXPECT_TRUE(big->Place(item, x, y)) << name;
    return item;
  }
  // Builds a record in the writer's own key order, without spaces, so the result can be compared
  // with saved text as well as loaded. `item` may be empty or hold several entries already joined
  // by commas.
  static std::string Wrap(const std::string& item, int c = 8, int r = 6) {
    return "{\"c\":" + std::to_string(c) + ",\"r\":" + std::to_string(r) + ",\"i\":[" + item + "]}";
  }

  GridInventoryPanel* big = nullptr;
};

// Pins the writer's output character for character. Other code reads this text, so a change in key
// order, omissions or float form has to show up here.
TEST_F(SaveFormat, GoldenTexts) {
  struct Case {
    const char* name;
    std::function<void(SaveFormat&)> fill;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"empty panel", [](SaveFormat&) {}, R"({"c":8,"r":6,"i":[]})"},
      {"loaded weapon keeps its ammunition keys and has no av",
       [](SaveFormat& f) {
         auto* rifle = f.PlaceFromTable("Rifle", 1, 2);
         // A non-zero count is what makes AppendItem write "wbc", "wbn" and "cbn". The expected
         // "cbn" is "Ammo" although this case never sets it: CaptureItem takes it from the bullet
         // data the item already has.
         rifle->itemData->weaponData->bulletCount = 30;
         rifle->itemData->weaponData->bulletName = "Ammo";
         rifle->itemData->modificationItems = std::vector<std::string>{"红点瞄准镜", "消音器"};
       },
       Wrap(R"({"n":"Rifle","t":0,"r":false,"x":1,"y":2,"c":1,"wbc":30,"wbn":"Ammo","cbn":"Ammo","cav":0.0,)"
            R"("mi":["红点瞄准镜","消音器"],"w":4,"h":2,"rt":true,"mc":1,"l":false})")},
      {"weapon with nothing loaded stores no ammunition keys",
       [](SaveFormat& f) { f.PlaceFromTable("Rifle", 0, 0)->itemData->weaponData->bulletName = "Ammo"; },
       Wrap(
           R"({"n":"Rifle","t":0,"r":false,"x":0,"y":0,"c":1,"cav":0.0,"mi":[],"w":4,"h":2,"rt":true,"mc":1,"l":false})")},
      {"cartridges lose all four keys", [](SaveFormat& f) { f.PlaceFromTable("Ammo", 7, 5, 7)->isLocked = true; },
       Wrap(
           R"({"n":"Ammo","t":2,"r":false,"x":7,"y":5,"c":7,"cav":0.0,"mi":[],"w":1,"h":1,"rt":true,"mc":10,"l":true})")},
      {"armour keeps a non-zero av",
       [](SaveFormat& f) {
         auto* vest = f.PlaceFromTable("Vest", 0, 0);
         vest->itemData->armorData->armorValue = 37.5f;
         // A whole number, to pin that AppendFloat adds ".0": 60 is written as "60.0", while 37.5
         // already has a point and stays as it is.
         vest->itemData->armorData->currentMaxArmorValue = 60;
       },
       Wrap(
           R"({"n":"Vest","t":6,"r":false,"x":0,"y":0,"c":1,"av":37.5,"cav":60.0,"mi":[],"w":3,"h":3,"rt":false,"mc":1,"l":false})")},
      {"armour worn down to 0 drops av; 0.25 stays",
       [](SaveFormat& f) {
         // Both items are armour by type, so "av" hangs on the value alone: exactly 0 drops the
         // key, and 0.25 must not be rounded down to it.
         f.PlaceFromTable("Vest", 0, 0)->itemData->armorData->armorValue = 0;
         f.PlaceFromTable("Helmet", 3, 0)->itemData->armorData->armorValue = 0.25f;
       },
       Wrap(
           R"({"n":"Vest","t":6,"r":false,"x":0,"y":0,"c":1,"cav":0.0,"mi":[],"w":3,"h":3,"rt":false,"mc":1,"l":false},)"
           R"({"n":"Helmet","t":5,"r":false,"x":3,"y":0,"c":1,"av":0.25,"cav":0.0,"mi":[],"w":2,"h":2,"rt":false,"mc":1,"l":false})")},
      {"view without a record",
       [](SaveFormat& f) {
         // With no record, CaptureItem falls back to an empty name, type 11, count 1 and limit 1,
         // and takes the size from the view. Rotation belongs to the view, so "r" is still true.
         auto* bare = GridItemUIUtility::CreateItemUI(&f.big->transform(), nullptr, true);
         f.big->Place(bare, 2, 1);
       },
       Wrap(R"({"n":"","t":11,"r":true,"x":2,"y":1,"c":1,"cav":0.0,"mi":[],"w":1,"h":1,"rt":false,"mc":1,"l":false})")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Remove takes items out of the panel's list, so the loop runs over a copy of it.
    for (GridItemUI* item : std::vector<GridItemUI*>(big->Items())) big->Remove(item);
    c.fill(*this);
    ASSERT_TRUE(big->SaveData());
    EXPECT_EQ(Saved(), c.text);
  }
}

// The names hold pieces that look like separators between JSON values; the last one spells out a
// run of empty ammunition keys. They survive because AppendString escapes quotes and backslashes
// and AppendItem omits keys instead of cutting them from finished text.
TEST_F(SaveFormat, NamesThatLookLikeJsonPunctuationSurvive) {
  const std::vector<std::string> names = {"a, ,b", "x,}", "{,y", "引号\"与\\斜杠",
                                          ",\"wbc\":0,\"wbn\":\"\",\"cbn\":\"\""};
  for (size_t i = 0; i < names.size(); ++i) {
    // One cell per name, all in row 0, so the column index later tells which name to expect.
    GridItemUI* item = MakeItem(names[i], 1, 1, true, 1, 1, big);
    ASSERT_TRUE(big->Place(item, static_cast<int>(i), 0));
  }
  ASSERT_TRUE(big->SaveData());
  const std::string text = Saved();
  // Has the same id as `big`, so it loads the record `big` has just written.
  auto& copy = MakePanel(8, 6, 8);
  copy.LoadData();
  for (size_t i = 0; i < names.size(); ++i) {
    GridItemUI* item = copy.ItemAt(static_cast<int>(i), 0);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->itemData->itemName(), names[i]);
  }
  ASSERT_TRUE(copy.SaveData());
  // Saving what was loaded must give the same text again; a name altered on either path would show
  // here.
  EXPECT_EQ(Saved(), text);
}

TEST_F(SaveFormat, RoundTripAcrossARestart) {
  auto* rifle = PlaceFromTable("Rifle", 0, 0);
  rifle->itemData->weaponData->bulletCount = 12;
  rifle->itemData->weaponData->bulletName = "AP Ammo";
  // Changes the name alone, leaving the other bullet numbers in memory as they were. After a load
  // they must belong to "AP Ammo", because LoadAmmunition looks up "cbn" and copies that
  // definition's bullet data.
  rifle->itemData->weaponData->currentBulletData->name = "AP Ammo";
  GridItemUI* ammo = MakeFromTable("Ammo", 7, big);
  ammo->rotated = true;
  ASSERT_TRUE(big->Place(ammo, 5, 4));
  auto& helmetArmor = *PlaceFromTable("Helmet", 6, 0)->itemData->armorData;
  helmetArmor.armorValue = 12.5f;
  helmetArmor.currentMaxArmorValue = 40;  // a load turns "not set" into the definition's maximum
  GridItemUI* tall = MakeFromTable("Tall", -1, big);
  tall->rotated = true;
  ASSERT_TRUE(big->Place(tall, 0, 4));
  ASSERT_TRUE(big->SaveData());
  const std::string text = Saved();
  // Text and picture are both taken before the store is reopened, so the new panel is compared
  // with the state that was saved.
  const std::string before = Picture(*big);

  app.ReopenPrefs();
  auto& again = MakePanel(8, 6, 8);
  again.LoadData();
  EXPECT_EQ(Picture(again), before);
  const GridItemData& loaded = *again.ItemAt(0, 0)->itemData;
  EXPECT_EQ(loaded.weaponData->bulletCount, 12);
  EXPECT_EQ(loaded.weaponData->currentBulletData->name, "AP Ammo");
  EXPECT_EQ(loaded.weaponData->currentBulletData->damage, 45);  // from the ammunition's definition
  EXPECT_FLOAT_EQ(again.ItemAt(6, 0)->itemData->armorData->armorValue, 12.5f);
  EXPECT_TRUE(again.ItemAt(0, 4)->rotated);
  ASSERT_TRUE(again.SaveData());
  // The second save repeats the first exactly, so loading has neither filled in nor dropped a
  // value that is written.
  EXPECT_EQ(Saved(), text);
}

// LoadData takes the larger of panel and record on each axis: a saved 10 x 4 on an 8 x 6 panel
// gives 10 x 6. A record with 0 columns or rows skips the resize altogether, so 0 x 9 leaves 8 x 6
// although 9 is more than 6.
TEST_F(SaveFormat, LoadGrowsThePanelButNeverShrinksIt) {
  struct Case {
    int savedColumns, savedRows, columns, rows;
  };
  for (const Case& c : std::vector<Case>{{10, 8, 10, 8}, {6, 4, 8, 6}, {10, 4, 10, 6}, {0, 9, 8, 6}}) {
    // The entry gives no type, size or limit, since a known name takes them from its definition.
    // Cell (5, 3) is the last one of the smallest saved size, 6 x 4, and so lies inside the panel
    // in each case.
    Prefs::SetString("GridInventory_8", Wrap(R"({"n":"Bolt","x":5,"y":3,"c":4})", c.savedColumns, c.savedRows));
    auto& p = MakePanel(8, 6, 8);
    p.LoadData();
    EXPECT_EQ(p.columns(), c.columns);
    EXPECT_EQ(p.rows(), c.rows);
    ASSERT_TRUE(p.ItemAt(5, 3));
    EXPECT_EQ(p.ItemAt(5, 3)->itemData->count, 4);
    engine::Destroy(p.gameObject());
    app.Step(1);
  }
}

// The Bolt placed first must outlive each load, which holds as long as LoadData returns before it
// reaches DestroyContent.
TEST_F(SaveFormat, UnusableRecordsLeaveThePanelAsItIs) {
  PlaceFromTable("Bolt", 2, 2, 3);
  const std::string picture = Picture(*big);
  struct Case {
    std::string text;
    bool warns;
  };
  // `warns` is about the general "empty or invalid" line. Refused records log it, and so does a
  // readable record with no items; an empty text returns silently. The 65 columns are one more
  // than the default capacity of 64.
  const std::vector<Case> cases = {
      {"", false},
      {R"({"c":8,"r":6,"i":[]})", true},
      {R"({"c":8,"r":6})", true},
      {"{\"c\":8,", true},
      {R"({"c":65,"r":6,"i":[{"n":"Bolt"}]})", true},
      {R"({"c":8,"r":6,"i":[1,2]})", true},
      {"[1]", true},
  };
  for (const auto& c : cases) {
    WarningLog warnings;
    Prefs::SetString("GridInventory_8", c.text);
    big->LoadData();
    EXPECT_EQ(Picture(*big), picture) << c.text;
    EXPECT_EQ(warnings.Contains("[GridInventoryBase] LoadData: 保存数据为空或无效，跳过加载。inventoryID: 8"), c.warns)
        << c.text;
  }
  // A missing key reads as the empty default passed to GetString, so it takes the same silent path
  // as the first case.
  Prefs::DeleteKey("GridInventory_8");
  big->LoadData();
  EXPECT_EQ(Picture(*big), picture);
}

TEST_F(SaveFormat, LoadReplacesTheContent) {
  PlaceFromTable("Bolt", 0, 0);
  Prefs::SetString("GridInventory_8", Wrap(R"({"n":"Medkit","x":3,"y":3,"c":2})"));
  big->LoadData();
  // The second load would leave two Medkits, or one in the panel and one waiting, if the content
  // were not destroyed first.
  big->LoadData();
  ASSERT_EQ(big->Items().size(), 1u);
  EXPECT_EQ(big->ItemAt(3, 3)->itemData->itemName(), "Medkit");
  // The entry has no "t", which reads as 0, a weapon type. The expected type can therefore come
  // from the definition alone.
  EXPECT_EQ(big->ItemAt(3, 3)->itemData->itemType, ItemType::药品);
}

// LoadArmour settles the maximum before it clamps the durability. With "cav" 60, a saved 80
// becomes 60; with "cav" 0 or absent, the definition's 80 is the maximum and 30 stays 30; -5 is
// raised to 0.
TEST_F(SaveFormat, ArmourValuesAreClampedToTheCurrentMaximum) {
  struct Case {
    std::string fields;
    float armorValue, currentMax;
  };
  const std::vector<Case> cases = {
      {R"("av":80,"cav":60)", 60, 60}, {R"("av":30,"cav":0)", 30, 80}, {R"("av":30)", 30, 80},
      {R"("cav":70)", 0, 70},          {R"("av":0.25)", 0.25f, 80},    {R"("av":-5)", 0, 80},
  };
  for (const auto& c : cases) {
    Prefs::SetString("GridInventory_8", Wrap(R"({"n":"Vest","t":6,"x":0,"y":0,"c":1,)" + c.fields + "}"));
    big->LoadData();
    ASSERT_TRUE(big->ItemAt(0, 0)) << c.fields;
    const auto& armor = *big->ItemAt(0, 0)->itemData->armorData;
    EXPECT_FLOAT_EQ(armor.armorValue, c.armorValue) << c.fields;
    EXPECT_FLOAT_EQ(armor.currentMaxArmorValue, c.currentMax) << c.fields;
  }
}

TEST_F(SaveFormat, LoadedAmmunitionOfWeapons) {
  struct Case {
    std::string fields;
    std::optional<std::string> current;  // none: no current bullet data
    int loaded;
  };
  // "cbn" decides the bullet data independently of "wbc". A name that resolves to ammunition
  // replaces the data, a name that does not clears it, and an absent name keeps the definition's
  // copy. The loaded count is kept in all three.
  const std::vector<Case> cases = {
      {R"("wbc":20,"wbn":"AP Ammo","cbn":"AP Ammo")", "AP Ammo", 20},
      {R"("wbc":5,"wbn":"Ammo","cbn":"Unknown Round")", std::nullopt, 5},
      {R"("wbc":5,"wbn":"Ammo","cbn":"Bolt")", std::nullopt, 5},  // named, but no bullet data
      {R"("wbc":5,"wbn":"Ammo")", "Ammo", 5},                     // the definition's copy stays
      {"", "Ammo", 0},
      {R"("wbc":-4,"wbn":"Ammo")", "Ammo", 0},
  };
  for (const auto& c : cases) {
    // The comma goes in only when there are extra fields; a trailing one would make the record
    // invalid JSON and LoadData would refuse it.
    Prefs::SetString("GridInventory_8", Wrap(R"({"n":"Rifle","x":0,"y":0,"c":1,"mi":["x"])" +
                                             (c.fields.empty() ? "" : "," + c.fields) + "}"));
    big->LoadData();
    ASSERT_TRUE(big->ItemAt(0, 0)) << c.fields;
    const auto& weapon = *big->ItemAt(0, 0)->itemData->weaponData;
    EXPECT_EQ(weapon.bulletCount, c.loaded) << c.fields;
    // Mapped to an optional name so that having no bullet data is told apart from bullet data with
    // an empty name.
    EXPECT_EQ(weapon.currentBulletData ? std::optional<std::string>(weapon.currentBulletData->name) : std::nullopt,
              c.current)
        << c.fields;
    EXPECT_EQ(big->ItemAt(0, 0)->itemData->modificationItems, std::vector<std::string>{"x"});
  }
}

// " rifle" must still find Rifle, whose definition overrides the saved type 11, size 1 x 1 and
// limit 50. Relic is in no definition, so its own fields count: type 42 is kept, while "w" 0, "c"
// 0 and "mc" -3 are each raised to 1.
TEST_F(SaveFormat, KnownNamesTakeTheDefinitionUnknownNamesTheSavedFields) {
  Prefs::SetString("GridInventory_8",
                   Wrap(R"({"n":" rifle","t":11,"r":false,"x":0,"y":0,"c":3,"w":1,"h":1,"rt":false,"mc":50},)"
                        R"({"n":"Relic","t":42,"r":true,"x":5,"y":0,"c":0,"wbc":5,"wbn":"Ammo","av":9,"cav":9,)"
                        R"("w":0,"h":2,"rt":true,"mc":-3,"l":true})"));
  big->LoadData();
  const GridItemData& rifle = *big->ItemAt(0, 0)->itemData;
  EXPECT_EQ(rifle.itemType, ItemType::主武器);
  EXPECT_EQ(rifle.width, 4);
  EXPECT_EQ(rifle.maxCount, 1);
  EXPECT_EQ(rifle.count, 1);  // the definition's limit; the other two lie beside it
  // The saved count of 3 against a limit of 1 gives the saved stack and two split-off ones, so the
  // total stays 3.
  EXPECT_EQ(big->GetItemTotalCount("Rifle"), 3);
  EXPECT_EQ(rifle.value, 30000);
  GridItemUI* relicView = big->ItemAt(5, 0);
  ASSERT_TRUE(relicView);
  const GridItemData& relic = *relicView->itemData;
  EXPECT_EQ(static_cast<int>(relic.itemType), 42);
  EXPECT_EQ(relic.width, 1);
  EXPECT_EQ(relic.height, 2);
  EXPECT_EQ(relic.maxCount, 1);
  EXPECT_EQ(relic.count, 1);
  EXPECT_EQ(relic.value, 0);
  EXPECT_TRUE(relic.rotatable);
  // Unknown builds a plain record, so the entry's "wbc" and "av" leave no weapon or armour data
  // behind.
  EXPECT_FALSE(relic.weaponData || relic.armorData || relic.bulletData);
  EXPECT_TRUE(relicView->rotated);
  EXPECT_TRUE(relicView->isLocked);
  // Both names show as R: the rifle covers columns 0 to 3 and Relic 5 and 6. The split-off rifles
  // are four cells long and two wide, so they cannot use the single free columns 4 and 7.
  EXPECT_EQ(Picture(*big).substr(0, 8), "RRRR.RR.");  // rotated 1 x 2 lies across two columns
}

TEST_F(SaveFormat, AnItemThatNoLongerFitsIsPlacedElsewhereOrWaits) {
  WarningLog warnings;
  // The second entry overlaps the first: it goes by first fit instead of being dropped.
  Prefs::SetString("GridInventory_8", Wrap(R"({"n":"Box","x":0,"y":0,"c":1},{"n":"Bolt","x":1,"y":1,"c":2})"));
  big->LoadData();
  EXPECT_EQ(Picture(*big).substr(0, 9), "BBB...../");
  EXPECT_TRUE(warnings.Contains("[GridInventoryBase] LoadData: 无法放置物品 Bolt 到位置 (1, 1)"));

  // A 1 x 1 panel (never shrunk by a load) with two saved stacks: the second waits, is saved
  // again as it was, and goes in once room is made.
  auto& tiny = MakePanel(1, 1, 20001);
  // Written out in full, in the writer's order, because the saved text is compared with it below.
  // Both entries claim the only cell, so the second has to wait.
  const std::string text = Wrap(
      R"({"n":"Bolt","t":7,"r":false,"x":0,"y":0,"c":2,"cav":0.0,"mi":[],"w":1,"h":1,"rt":true,"mc":20,"l":false},)"
      R"({"n":"Medkit","t":4,"r":false,"x":0,"y":0,"c":1,"cav":0.0,"mi":[],"w":1,"h":1,"rt":true,"mc":3,"l":false})",
      1, 1);
  Prefs::SetString("GridInventory_20001", text);
  tiny.LoadData();
  ASSERT_EQ(tiny.OverflowItems().size(), 1u);
  EXPECT_TRUE(warnings.Contains("Medkit"));
  ASSERT_TRUE(tiny.SaveData());
  // SaveData writes placed items first and then the waiting ones with the cell they were saved at,
  // which gives back the same two entries in the same order.
  EXPECT_EQ(Saved(20001), text);
  EXPECT_EQ(tiny.GetItemTotalCount("Medkit"), 0);  // waiting items are not usable
  // Uses up the whole stack of 2, which frees the panel's one cell for the waiting Medkit; the
  // move is checked after a step.
  tiny.ConsumeItem("Bolt", 2);
  app.Step(1);
  ASSERT_TRUE(tiny.ItemAt(0, 0));
  EXPECT_EQ(tiny.ItemAt(0, 0)->itemData->itemName(), "Medkit");
  EXPECT_TRUE(tiny.OverflowItems().empty());
}

// A refused load sets loadRefused_, and SaveData then returns false before it touches the store.
// Otherwise the first change to the empty panel would replace a record that might still be
// recovered.
TEST_F(SaveFormat, ARefusedRecordIsNeverWrittenOver) {
  struct Case {
    const char* name;
    std::string text;
    Vector2Int maxCapacity;
  };
  // The last count, with a limit of 20, leaves 2147483627 extra units, or 107374183 stacks with
  // the first one. Split compares that with kMaxSavedItems before it clones anything, so the
  // refusal costs no memory.
  const std::vector<Case> cases = {
      {"not JSON", "{\"c\":8,", {64, 64}},
      {"wider than the configured capacity", Wrap(R"({"n":"Bolt","x":0,"y":0,"c":1})", 11, 6), {10, 10}},
      {"taller than the default capacity", Wrap(R"({"n":"Bolt","x":0,"y":0,"c":1})", 8, 65), {64, 64}},
      {"a count that would split into millions of stacks", Wrap(R"({"n":"Bolt","x":0,"y":0,"c":2147483647})"),
       {64, 64}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WarningLog warnings;
    auto& p = MakePanel(8, 6, 8);
    // Set before the load, since LoadData compares the saved size with it on each axis.
    p.maxCapacity = c.maxCapacity;
    // Makes the AddItem below try a save of its own, so the automatic path is tested along with
    // the explicit one.
    p.autoSave = true;
    Prefs::SetString("GridInventory_8", c.text);
    p.LoadData();
    EXPECT_TRUE(p.loadRefused());
    EXPECT_TRUE(p.Items().empty());
    // Neither the automatic save of a change nor an explicit one replaces the stored text.
    p.AddItem("Medkit", 1);
    EXPECT_FALSE(p.SaveData());
    EXPECT_EQ(Saved(), c.text);
    EXPECT_TRUE(warnings.Contains("GridInventory_8 的已存记录未能读取，保留原记录，不覆盖"));
    // A load that succeeds lifts it.
    Prefs::SetString("GridInventory_8", Wrap(R"({"n":"Bolt","x":0,"y":0,"c":2})"));
    p.LoadData();
    EXPECT_FALSE(p.loadRefused());
    EXPECT_TRUE(p.SaveData());
    EXPECT_NE(Saved().find(R"("n":"Bolt")"), std::string::npos);
    engine::Destroy(p.gameObject());
    app.Step(1);
  }
  // Clearing on purpose lifts it too.
  auto& p = MakePanel(8, 6, 8);
  Prefs::SetString("GridInventory_8", "{");
  p.LoadData();
  ASSERT_TRUE(p.loadRefused());
  // ClearData lifts the refusal only when the key was really deleted; a failed delete leaves the
  // flag set.
  p.ClearData();
  EXPECT_FALSE(p.loadRefused());
  EXPECT_TRUE(p.SaveData());
}

// The limit is the panel's own maxCapacity, not the default of 64. A record of exactly 80 x 70 is
// accepted because the check refuses larger sizes only, and the Bolt sits in the last cell, which
// exists only after the panel has grown.
TEST_F(SaveFormat, TheSizeCapIsThePanelsConfiguredCapacity) {
  big->maxCapacity = {80, 70};
  Prefs::SetString("GridInventory_8", Wrap(R"({"n":"Bolt","x":79,"y":69,"c":1})", 80, 70));
  big->LoadData();
  EXPECT_FALSE(big->loadRefused());
  EXPECT_EQ(big->columns(), 80);
  EXPECT_EQ(big->rows(), 70);
  EXPECT_TRUE(big->ItemAt(79, 69));
}

TEST_F(SaveFormat, StacksAndMagazinesBeyondTheirLimitSplitAndLoseNothing) {
  struct Case {
    const char* name;
    std::string entries;
    std::vector<int> bolts;  // stacks of Bolt (limit 20) in reading order
    std::vector<int> rounds; // stacks of Ammo (limit 10) in reading order
    int loaded;              // rounds left in the rifle at (0, 0), or -1 for no rifle
  };
  // Worked through: 45 Bolts stay as 20 with 25 split into 20 and 5. In the third case the 25
  // keeps 20 at (1, 0), the 3 takes (0, 0), and only then do the spare 5 look for room; placed at
  // once, they could have taken the cell of the 3. A magazine of 30 holding 45 gives back 15
  // rounds, as 10 and 5. With 32 and no "wbn", the name comes from the current bullet data.
  const std::vector<Case> cases = {
      {"a stack above its limit", R"({"n":"Bolt","x":0,"y":0,"c":45})", {20, 20, 5}, {}, -1},
      {"a stack at its limit", R"({"n":"Bolt","x":0,"y":0,"c":20})", {20}, {}, -1},
      {"saved cells are taken before split-off units",
       R"({"n":"Bolt","x":1,"y":0,"c":25},{"n":"Bolt","x":0,"y":0,"c":3})", {3, 20, 5}, {}, -1},
      {"a magazine above its size", R"({"n":"Rifle","x":0,"y":0,"c":1,"wbc":45,"wbn":"Ammo","cbn":"Ammo"})", {},
       {10, 5}, 30},
      {"rounds with no name go back as the loaded ammunition", R"({"n":"Rifle","x":0,"y":0,"c":1,"wbc":32})", {},
       {2}, 30},
      {"several weapons in one stack: the rounds stay with the first",
       R"({"n":"Rifle","x":0,"y":0,"c":2,"wbc":30,"wbn":"Ammo"})", {}, {}, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WarningLog warnings;
    auto& p = MakePanel(8, 6, 8);
    const std::string text = Wrap(c.entries);
    Prefs::SetString("GridInventory_8", text);
    p.LoadData();
    EXPECT_EQ(CountsInReadingOrder(p, "Bolt"), c.bolts);
    EXPECT_EQ(CountsInReadingOrder(p, "Ammo"), c.rounds);
    if (c.loaded >= 0) {
      ASSERT_TRUE(p.ItemAt(0, 0));
      EXPECT_EQ(p.ItemAt(0, 0)->itemData->weaponData->bulletCount, c.loaded);
    }
    // A warning is demanded only where something was split off.
    if (c.bolts.size() > 1 || !c.rounds.empty()) {
      EXPECT_TRUE(warnings.Contains("GridInventory_8")) << "the warning names the record";
    }
    // An empty 8 x 6 panel has room for all the pieces, so a waiting item here would mean that
    // first fit had failed.
    EXPECT_TRUE(p.OverflowItems().empty());
    engine::Destroy(p.gameObject());
    app.Step(1);
  }
  // Two rifles in one stack: the second lies beside the first, empty.
  auto& p = MakePanel(8, 6, 8);
  Prefs::SetString("GridInventory_8", Wrap(R"({"n":"Rifle","x":0,"y":0,"c":2,"wbc":30,"wbn":"Ammo"})"));
  p.LoadData();
  ASSERT_EQ(p.Items(ItemType::主武器).size(), 2u);
  // AddStacks empties the magazine of each clone; without that, the 30 loaded rounds would be
  // doubled by the split.
  EXPECT_EQ(p.Items(ItemType::主武器)[1]->itemData->weaponData->bulletCount, 0);
}

TEST_F(SaveFormat, SplitOffUnitsWithNoRoomWaitAndAreSavedAgain) {
  auto& tiny = MakePanel(1, 1, 20001);
  Prefs::SetString("GridInventory_20001", Wrap(R"({"n":"Bolt","x":0,"y":0,"c":45})", 1, 1));
  tiny.LoadData();
  ASSERT_TRUE(tiny.ItemAt(0, 0));
  EXPECT_EQ(tiny.ItemAt(0, 0)->itemData->count, 20);
  // Of the 45 units, 20 take the only cell; the split-off stacks of 20 and 5 find no room and
  // wait.
  ASSERT_EQ(tiny.OverflowItems().size(), 2u);
  ASSERT_TRUE(tiny.SaveData());
  // The written record holds all 45, each stack within its limit, and reads back the same.
  auto& again = MakePanel(1, 1, 20001);
  // The record now has three entries of 20, 20 and 5, none above the limit, so this load splits
  // nothing and again leaves two stacks waiting.
  again.LoadData();
  int total = again.ItemAt(0, 0)->itemData->count;
  for (GridItemUI* waiting : again.OverflowItems()) total += waiting->itemData->count;
  EXPECT_EQ(total, 45);
  EXPECT_EQ(again.OverflowItems().size(), 2u);
}

TEST_F(SaveFormat, NumbersBroughtIntoRangeAreWarnedAboutByRecordAndItem) {
  struct Case {
    std::string entry;
    const char* field;  // nullptr: nothing to warn about
  };
  // A number its field cannot hold leaves the field at its default, and the range checks follow. A
  // "c" of 3000000000 is beyond int32_t, so it reads as 0 and is then raised to 1, with a warning
  // for each step. An "x" of 0.5 reads as 0, which is why the Bolt is still found at (0, 0).
  const std::vector<Case> cases = {
      {R"({"n":"Bolt","x":0,"y":0,"c":3})", nullptr},
      {R"({"n":"Bolt","x":0,"y":0,"c":0})", "c"},
      {R"({"n":"Bolt","x":0,"y":0,"c":-7})", "c"},
      {R"({"n":"Rifle","x":0,"y":0,"c":1,"wbc":-4,"wbn":"Ammo"})", "wbc"},
      {R"({"n":"Relic","t":11,"x":0,"y":0,"c":1,"w":1,"h":1,"mc":0})", "mc"},
      {R"({"n":"Relic","t":11,"x":0,"y":0,"c":1,"w":0,"h":1,"mc":1})", "w"},
      // Numbers their fields cannot hold keep the field's default, said aloud.
      {R"({"n":"Bolt","x":0,"y":0,"c":3000000000})", "c"},
      {R"({"n":"Bolt","x":0.5,"y":0,"c":3})", "x"},
      {R"({"n":"Rifle","x":0,"y":0,"c":1,"wbc":"lots","wbn":"Ammo"})", "wbc"},
      {R"({"n":"Vest","t":6,"x":0,"y":0,"c":1,"cav":-3})", "cav"},
      {R"({"n":"Vest","t":6,"x":0,"y":0,"c":1,"av":-5})", "av"},
      {R"({"n":"Vest","t":6,"x":0,"y":0,"c":1,"av":1e300})", "av"},
      {R"({"n":"Vest","t":6,"x":0,"y":0,"c":1,"av":20,"cav":1e300})", "cav"},
  };
  for (const Case& c : cases) {
    // A new log for each case, so that a warning from an earlier entry cannot satisfy a later one.
    WarningLog warnings;
    Prefs::SetString("GridInventory_8", Wrap(c.entry));
    big->LoadData();
    ASSERT_TRUE(big->ItemAt(0, 0)) << c.entry;
    // When no warning is expected this is empty, and an empty text is found in any line. The
    // search below then matches whatever warning names an item of this record, and the case
    // requires that there is none.
    const std::string expected = c.field ? std::string("的 ") + c.field + " 值" : "";
    const bool warned = std::any_of(warnings.lines.begin(), warnings.lines.end(), [&](const std::string& l) {
      // Range warnings and unread-number warnings share the form of record, item, field and value,
      // so one search covers both.
      return l.find("GridInventory_8 中物品") != std::string::npos && l.find(expected) != std::string::npos;
    });
    EXPECT_EQ(warned, c.field != nullptr) << c.entry;
  }
  // Checks the last case: "cav" 1e300 does not fit a float and stays 0, which LoadArmour reads as
  // absent.
  EXPECT_FLOAT_EQ(big->ItemAt(0, 0)->itemData->armorData->currentMaxArmorValue, 80);  // the definition's
}

// Overrides the hook that PlaceLoadedItem asks; true sends loaded items to AddItem without trying
// their saved cell.
struct HelmetSlotForTest : GridInventoryPanel {
  bool PlacesLoadedItemsByFirstFit() const override { return true; }
};

TEST_F(SaveFormat, ASlotIgnoringCellsPlacesByFirstFit) {
  auto& slot = app.scene().CreateObject("Slot").AddComponent<HelmetSlotForTest>();
  slot.controller = hub;
  slot.inventoryID = 1007;
  slot.SetCapacity(2, 2);
  // The saved cell (3, 2) lies outside the 2 x 2 slot, so it cannot be the one used.
  Prefs::SetString("GridInventory_1007", Wrap(R"({"n":"Helmet","t":5,"x":3,"y":2,"c":1,"av":20})", 2, 2));
  slot.LoadData();
  ASSERT_TRUE(slot.ItemAt(0, 0));
  EXPECT_EQ(slot.ItemAt(0, 0)->gridPosition, Vector2Int(0, 0));
}

TEST_F(SaveFormat, LoadingTriggersNoSaves) {
  big->autoSave = true;
  const std::string text = Wrap(R"({"n":"Box","x":0,"y":0,"c":1},{"n":"Bolt","x":1,"y":1,"c":2})");
  Prefs::SetString("GridInventory_8", text);
  PlaceFromTable("Medkit", 5, 5);  // saved at once: autoSave is on
  // Shows that automatic saving does work here; without this check, the unchanged text after the
  // load would prove little.
  EXPECT_NE(Saved(), text);
  Prefs::SetString("GridInventory_8", text);
  big->LoadData();  // the Bolt moved by first fit, yet nothing is written back
  EXPECT_EQ(Saved(), text);
  // The loading flag must be cleared when LoadData returns, so an ordinary change is saved again.
  big->ConsumeItem("Bolt", 1);
  EXPECT_NE(Saved(), text);
}

TEST_F(SaveFormat, ResizingAndArrangingAnEmptyPanelWriteNothing) {
  // A panel sized or arranged before its record was read must not overwrite that record.
  big->autoSave = true;
  // The marker is not JSON, so no save could produce it, and any write at all is noticed.
  Prefs::SetString("GridInventory_8", "stored");
  ASSERT_TRUE(big->SetCapacity(10, 8));
  ASSERT_TRUE(big->AutoArrange());
  // Arranging goes on over several steps, and SaveData only notes a pending save meanwhile, so the
  // text is checked once it is over.
  ASSERT_TRUE(StepUntil([] { return !GridInventoryBase::IsArrangeInProgress(); }));
  EXPECT_EQ(Saved(), "stored");
  // Fills the last cell of the 10 x 8 panel and, with autoSave on, is saved at once, so the marker
  // has to be put back before the next resize.
  PlaceFromTable("Bolt", 9, 7);
  Prefs::SetString("GridInventory_8", "stored");
  ASSERT_TRUE(big->SetCapacity(12, 9));  // the put-back saves once, with the new size
  // The first 14 characters cover both sizes, up to the comma after "r".
  EXPECT_EQ(Saved().substr(0, 14), R"({"c":12,"r":9,)");
}

TEST_F(SaveFormat, ClearAndGuards) {
  // An empty panel is written too, as a record with no items, so there is a key for ClearData to
  // delete.
  ASSERT_TRUE(big->SaveData());
  EXPECT_TRUE(Prefs::HasKey("GridInventory_8"));
  big->ClearData();
  EXPECT_FALSE(Prefs::HasKey("GridInventory_8"));
  WarningLog warnings;
  // Id 0 counts as not set. SaveData returns before it writes, so no shared "GridInventory_0"
  // record comes into being.
  big->inventoryID = 0;
  EXPECT_FALSE(big->SaveData());
  EXPECT_FALSE(Prefs::HasKey("GridInventory_0"));
  big->inventoryID = 8;
  engine::Destroy(big->gameObject());
  // Destruction has been requested but the object can still be called; LoadData tests for that
  // before it reads the store.
  big->LoadData();
  EXPECT_TRUE(warnings.Contains("LoadData: 面板已销毁，跳过加载。inventoryID: 8"));
}

TEST(SaveText, StringsAreEscapedAndBrokenUtf8Replaced) {
  struct Case {
    std::string written, readBack;
  };
  // A broken sequence is replaced one byte at a time. C3 lacks its second byte, so it alone is
  // replaced and the "(" (28) survives; the surrogate ED A0 80 gives three replacements, and the
  // cut E6 96 gives two. Control characters below 0x20 are escaped, while "/" and 0x7F are written
  // as they are.
  const std::vector<Case> cases = {
      {"plain 文字 \xF0\x9F\x98\x80", "plain 文字 \xF0\x9F\x98\x80"},
      {"q\"b\\s/\b\f\n\r\t\x01\x1F\x7F", "q\"b\\s/\b\f\n\r\t\x01\x1F\x7F"},
      {"bad \xC3\x28 end", "bad \xEF\xBF\xBD( end"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"cut \xE6\x96", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    InventorySaveData data{8, 6, {}};
    data.i.push_back({});
    data.i[0].n = c.written;
    // Attachments go through the list form of Field, so the same text is checked inside an array
    // as well.
    data.i[0].mi = {c.written};
    const std::string text = WriteInventorySaveText(data);
    auto back = ParseInventorySaveText(text);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(back->i[0].n, c.readBack);
    EXPECT_EQ(back->i[0].mi, std::vector<std::string>{c.readBack});
  }
}

TEST(SaveText, FloatsReadBackExactly) {
  // The values include forms with an exponent, such as 1e-7, where AppendFloat must not add ".0",
  // and the largest finite float. EXPECT_EQ is meant: the shortest form has to give back the very
  // same float.
  for (float v : {0.1f, 37.5f, 0.25f, 1e-7f, 123456.789f, 3.4028235e38f, 80.0f}) {
    InventorySaveData data{8, 6, {}};
    data.i.push_back({});
    // Type 6 is body armour; for a type that is not armour "av" would be left out and read back as
    // 0.
    data.i[0].t = 6;
    data.i[0].av = v;
    data.i[0].cav = v;
    auto back = ParseInventorySaveText(WriteInventorySaveText(data));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->i[0].av, v);
    EXPECT_EQ(back->i[0].cav, v);
  }
}

TEST(SaveText, ParserRefusesOversizedInput) {
  EXPECT_FALSE(ParseInventorySaveText(R"({"c":8,"r":6,"i":[[[[[[[[[[]]]]]]]]]]})"));
  EXPECT_FALSE(ParseInventorySaveText(std::string(kMaxSaveTextBytes + 1, ' ')));
  // One entry here and kMaxSavedItems more in the loop make 8193, one too many. With the record
  // itself that is 8194 objects, so the pre-scan refuses the text before the JSON parser runs.
  std::string many = R"({"c":8,"r":6,"i":[{})";
  for (size_t i = 0; i < kMaxSavedItems; ++i) many += ",{}";
  EXPECT_FALSE(ParseInventorySaveText(many + "]}"));
  auto ok = ParseInventorySaveText(R"({"c":8,"r":6,"i":[{"n":"a","av":1e300,"extra":[1,2]}]})");
  EXPECT_TRUE(ok);  // unknown keys and numbers out of range are the loader's concern
}

}  // namespace
}  // namespace game
