// The authored item table and its reader: the shipped file loads and holds what the other rooms
// rely on; malformed tables are refused whole.
#include <gtest/gtest.h>

#include <set>

#include "inventory/grid_item_database.h"

namespace game {
namespace {

// Loads the table at DefaultItemTablePath() afresh for each test, because gtest builds a new
// fixture every time. The load is asserted in SetUp, so a table that does not load ends the test
// there, with the reader's error, and no body runs with a null db. The tests on this fixture check
// the data itself; the ItemTableReader tests below feed ParseItemDatabase small texts instead and
// need no fixture.
class ShippedTable : public ::testing::Test {
 protected:
  void SetUp() override {
    auto loaded = LoadItemDatabase(DefaultItemTablePath());
    ASSERT_TRUE(loaded) << loaded.error();
    db = loaded.value();
  }
  std::shared_ptr<GridItemDatabase> db;
};

TEST_F(ShippedTable, CoversEveryTypeWithDistinctNames) {
  std::set<int> types;
  std::set<std::string> names;
  for (const auto& def : db->items) {
    // The reader keeps null entries, so this is a real check on the table; ASSERT stops the test
    // before the lines below dereference one.
    ASSERT_TRUE(def);
    types.insert(static_cast<int>(def->itemType));
    // insert() reports false in second when an earlier item already has this normalized name.
    EXPECT_TRUE(names.insert(def->GetNormalizedName()).second) << "duplicate " << def->itemName();
    EXPECT_GE(def->width, 1);
    EXPECT_GE(def->height, 1);
    EXPECT_GE(def->value, 0);
  }
  EXPECT_EQ(types.size(), static_cast<size_t>(GridItemData::kItemTypeCount));
}

TEST_F(ShippedTable, KindsCarryTheirNestedRecords) {
  for (const auto& def : db->items) {
    const ItemType t = def->itemType;
    SCOPED_TRACE(def->itemName());
    // Each check compares two booleans, so it fails both when a kind lacks its record and when
    // another kind carries it.
    EXPECT_EQ(def->weaponData.has_value(), IsWeaponType(t));
    EXPECT_EQ(def->bulletData.has_value(), t == ItemType::子弹);
    EXPECT_EQ(def->armorData.has_value(), IsArmorType(t));
    EXPECT_EQ(def->armorRepairKitData.has_value(), t == ItemType::修甲包);
    if (t == ItemType::子弹) {
      EXPECT_GE(def->maxCount, 2);  // ammunition stacks
    }
    if (def->armorData) {
      EXPECT_GT(def->armorData->maxArmorValue, 0);
    }
  }
}

TEST_F(ShippedTable, WeaponsAcceptAmmunitionThatExists) {
  for (const auto& def : db->items) {
    if (!def->weaponData) continue;
    SCOPED_TRACE(def->itemName());
    ASSERT_TRUE(def->weaponData->bullets);
    EXPECT_FALSE(def->weaponData->bullets->empty());
    EXPECT_GT(def->weaponData->maxBulletCount, 0);
    for (const auto& ammo : *def->weaponData->bullets) {
      // The ammunition lists hold names, so each must resolve to an item of this same table, and
      // that item must carry bullet data.
      const GridItemData* a = db->FindByName(ammo);
      ASSERT_TRUE(a) << ammo;
      EXPECT_TRUE(a->bulletData) << ammo;
    }
  }
}

TEST_F(ShippedTable, NamesTheOtherRoomsLookFor) {
  for (const char* name :
       {"3级防弹头盔", "接应点撤离券", "便捷医疗包", "高级医疗箱", "血牛针剂", "回血针剂", "肾上腺素"})
    EXPECT_TRUE(db->FindByName(name)) << name;
}

TEST(ItemTableReader, RefusesMalformedTables) {
  const std::vector<std::string> bad = {
      "not json",
      "[]",
      R"({"items":{}})",
      R"({"items":[{"itemName":""}]})",
      R"({"items":[{"itemName":"A","width":0}]})",
      R"({"items":[{"itemName":"A","height":17}]})",
      R"({"items":[{"itemName":"A","itemType":"武器"}]})",
      R"({"items":[{"itemName":"A","itemType":14}]})",
      R"({"items":[{"itemName":"A","maxCount":"10"}]})",
      R"({"items":[{"itemName":"A","count":-1}]})",
      R"({"items":[{"itemName":"A","weaponData":[]}]})",
      R"({"items":[{"itemName":"A","weaponData":{"bullets":["x",3]}}]})",
      R"({"items":[{"itemName":"A","armorData":{"armorValue":"full"}}]})",
      R"({"items":[{"itemName":"A","spawnProbability":1e300}]})",
      R"({"levelRevealDurations":"fast","items":[]})",
      "{\"items\":[" +
          [] {
            // One null plus kMaxItemDefinitions more makes the list one entry too long. Null
            // entries are accepted in the next test, so only the length can cause the refusal.
            std::string many = "null";
            for (size_t i = 0; i < kMaxItemDefinitions; ++i) many += ",null";
            return many;
          }() +
          "]}",
  };
  for (const auto& text : bad) EXPECT_FALSE(ParseItemDatabase(text)) << text.substr(0, 80);
}

TEST(ItemTableReader, ReadsTypesByNameOrNumberAndKeepsDefaults) {
  auto db = ParseItemDatabase(R"({"items":[
    {"itemName":"A","itemType":"修甲包","armorRepairKitData":{"name":"A","level":2}},
    null,
    {"itemName":"B","itemType":3,"weaponData":{"currentBulletData":null}}]})");
  ASSERT_TRUE(db) << db.error();
  ASSERT_EQ(db.value()->items.size(), 3u);
  const GridItemData& a = *db.value()->items[0];
  EXPECT_EQ(a.itemType, ItemType::修甲包);
  EXPECT_EQ(a.armorRepairKitData->level, 2);
  EXPECT_EQ(a.width, 1);
  EXPECT_TRUE(a.rotatable);
  EXPECT_FLOAT_EQ(a.spawnProbability, 1);
  // A null entry keeps its index: B stays at 2, as the next lines rely on.
  EXPECT_FALSE(db.value()->items[1]);
  const GridItemData& b = *db.value()->items[2];
  EXPECT_EQ(b.itemType, ItemType::手雷);
  EXPECT_FALSE(b.weaponData->currentBulletData);
  EXPECT_FALSE(b.weaponData->bullets);
  // The text gives no levelRevealDurations, so this value is the built-in default.
  EXPECT_FLOAT_EQ(db.value()->GetRevealDuration(2), 0.7f);
}

}  // namespace
}  // namespace game
