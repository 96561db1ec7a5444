// Item records and the item database: normalised identity, lookups, copy rules, reveal times.
#include "inventory/grid_item_data.h"

#include <gtest/gtest.h>

#include "inventory/grid_item_data_utility.h"
#include "inventory/grid_item_database.h"

namespace game {
namespace {

// Goes through SetItemName because the name is private. The unique_ptr result can be pushed
// straight into GridItemDatabase::items, which owns its entries.
std::unique_ptr<GridItemData> Def(const std::string& name, ItemType type = ItemType::其他) {
  auto d = std::make_unique<GridItemData>();
  d->SetItemName(name);
  d->itemType = type;
  return d;
}

// Each case pairs raw UTF-8 input with the exact bytes expected back, so a change in trimming,
// lower-casing or re-encoding shows up as a byte difference.
TEST(NormalizeItemName, TrimsUnicodeBlanksAndLowersByInvariantRules) {
  struct Case {
    std::string in, out;
  };
  // Some literals are split in two because a hex escape takes in every hex digit that follows:
  // written as one piece, the A after \xFF would become part of the escape.
  const std::vector<Case> cases = {
      {"  AK47\t", "ak47"},
      {"\xE3\x80\x80M4A1\xC2\xA0", "m4a1"},                      // ideographic and no-break spaces
      {"\xEF\xBC\xAD\xEF\xBC\x94", "\xEF\xBD\x8D\xEF\xBC\x94"},  // full-width "Ｍ４" -> "ｍ４"
      {"\xC3\x89"
       "CLAIR \xCE\xA9",
       "\xC3\xA9"
       "clair \xCF\x89"},                        // É, Greek Ω
      {"\xD0\x90\xD0\x9A", "\xD0\xB0\xD0\xBA"},  // Cyrillic АК
      {"3级防弹头盔", "3级防弹头盔"},
      {"  a  b  ", "a  b"},  // inner blanks stay
      {"   ", ""},
      {"", ""},
      {"\xFF"
       "A\xC3",
       "\xFF"
       "a\xC3"},  // broken UTF-8 passes through
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeItemName(c.in), c.out) << c.in;
}

// The name is read between the writes on purpose. That read fills the cache, so the last
// expectation would still see "rifle" if SetItemName did not reset it.
TEST(GridItemData, NormalisedNameFollowsEveryWriteOfTheName) {
  GridItemData rec;
  EXPECT_EQ(rec.GetNormalizedName(), "");
  rec.SetItemName(" Rifle ");
  EXPECT_EQ(rec.GetNormalizedName(), "rifle");
  rec.SetItemName("AMMO");
  EXPECT_EQ(rec.GetNormalizedName(), "ammo");
}

// Valid numbers run from 0 to 13, so 99 and -1 take the std::to_string path. The reverse lookup
// compares whole names, which is why a fragment shared by two type names finds nothing.
TEST(ItemTypeText, NamesEveryTypeAndNumbersTheRest) {
  EXPECT_EQ(ItemTypeText(ItemType::主武器), "主武器");
  EXPECT_EQ(ItemTypeText(ItemType::修甲包), "修甲包");
  EXPECT_EQ(ItemTypeText(static_cast<ItemType>(99)), "99");
  EXPECT_EQ(ItemTypeText(static_cast<ItemType>(-1)), "-1");
  EXPECT_EQ(ItemTypeFromName("防弹衣"), ItemType::防弹衣);
  EXPECT_FALSE(ItemTypeFromName("武器"));
}

// The tests rely on these positions: 0 empty name, 1 Medkit, 2 null, 3 Gold Bar, 4 the second
// medkit, 5 Screws. Inserting an entry in the middle shifts the expected indexes.
class DatabaseTest : public ::testing::Test {
 protected:
  DatabaseTest() {
    db.items.push_back(Def(""));  // never found
    db.items.push_back(Def("Medkit", ItemType::药品));
    db.items.push_back(nullptr);  // missing entries are skipped
    db.items.push_back(Def("Gold Bar", ItemType::高级变卖品));
    db.items.push_back(Def(" medkit ", ItemType::其他));  // normalises like the earlier one
    db.items.push_back(Def("Screws", ItemType::低级变卖品));
  }
  GridItemDatabase db;
};

// "gold  bar" misses because only outer blanks are trimmed, and the empty query gives -1 although
// entry 0 has an empty name. Index 4 is never a result, since index 1 has the same normalised
// form.
TEST_F(DatabaseTest, FindByNameTakesTheFirstNormalisedMatch) {
  struct Case {
    std::string query;
    int index;
  };
  const std::vector<Case> cases = {{"MEDKIT", 1}, {"  medkit", 1}, {"gold bar", 3}, {"gold  bar", -1},
                                   {"", -1},      {"screws ", 5},  {"nothing", -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(db.IndexOfName(c.query), c.index) << c.query;
    // Compares addresses, so a lookup that returned an equal copy would fail here.
    EXPECT_EQ(db.FindByName(c.query), c.index < 0 ? nullptr : db.items[static_cast<size_t>(c.index)].get()) << c.query;
  }
}

// Gold Bar has type 9 and Screws type 7, yet Gold Bar comes first: the result follows list
// position, not type number.
TEST_F(DatabaseTest, SellablesAreTypesSevenToTenInListOrder) {
  auto sellable = db.GetAllSellableItems();
  ASSERT_EQ(sellable.size(), 2u);
  EXPECT_EQ(sellable[0]->itemName(), "Gold Bar");
  EXPECT_EQ(sellable[1]->itemName(), "Screws");
}

// The default list has five entries, so levels 0 to 4 index it directly: level 3 gives 1.0. Level
// -3 is raised to 0, while 5 and 1000 lie past the end and take defaultRevealDuration, 0.5.
TEST(GridItemDatabase, RevealDurationByLevel) {
  GridItemDatabase db;
  struct Case {
    int level;
    float seconds;
  };
  for (const Case& c : std::vector<Case>{{-3, 0.3f}, {0, 0.3f}, {3, 1.0f}, {4, 1.3f}, {5, 0.5f}, {1000, 0.5f}})
    EXPECT_FLOAT_EQ(db.GetRevealDuration(c.level), c.seconds) << c.level;
  db.levelRevealDurations = std::vector<float>{0.3f, -1.0f};
  EXPECT_FLOAT_EQ(db.GetRevealDuration(1), 0.5f);  // a negative entry falls back
  // With no list at all, even level 0 uses the default.
  db.levelRevealDurations.reset();
  db.defaultRevealDuration = 0.8f;
  EXPECT_FLOAT_EQ(db.GetRevealDuration(0), 0.8f);
}

// Count -1 copies the definition's 4. Count -5 neither copies nor sets anything, so the new record
// keeps its initial 0.
TEST(GridItemDataUtility, CloneCountRules) {
  auto def = Def("Ammo", ItemType::子弹);
  def->count = 4;
  struct Case {
    int count, expected;
  };
  for (const Case& c : std::vector<Case>{{-1, 4}, {0, 0}, {7, 7}, {-5, 0}})
    EXPECT_EQ(GridItemDataUtility::CloneItemData(def.get(), c.count)->count, c.expected) << c.count;
  EXPECT_EQ(GridItemDataUtility::CloneItemData(nullptr), nullptr);
}

TEST(GridItemDataUtility, CloneOwnsFreshNestedRecordsAndResetsSpawnSettings) {
  auto def = Def("Rifle", ItemType::主武器);
  def->spawnProbability = 0.2f;
  def->spawnCountMin = 3;
  def->spawnCountMax = 5;
  def->width = 4;
  def->value = 30000;
  def->weaponData.emplace();
  def->weaponData->bullets = std::vector<std::string>{"Ammo"};
  def->weaponData->currentBulletData = GridItemData::BulletData{"Ammo", 2, 40};
  def->weaponData->reloadTime = 2.5f;
  // Fills the definition's name cache before cloning, so the checks at the end run against a
  // definition that already holds a cached name.
  def->GetNormalizedName();

  auto copy = GridItemDataUtility::CloneItemData(def.get());
  EXPECT_FLOAT_EQ(copy->spawnProbability, 1);
  EXPECT_EQ(copy->spawnCountMin, 1);
  EXPECT_EQ(copy->spawnCountMax, 1);
  EXPECT_EQ(copy->width, 4);
  EXPECT_EQ(copy->value, 30000);
  // The definition has 2.5, but the copied weapon record starts from defaults and CopyWeaponData
  // leaves this field out.
  EXPECT_FLOAT_EQ(copy->weaponData->reloadTime, 0);
  ASSERT_TRUE(copy->modificationItems);  // present and empty, never none
  EXPECT_TRUE(copy->modificationItems->empty());
  EXPECT_FALSE(copy->armorData);

  // Changes the copy's list and nested bullet, then looks at the definition: storage shared
  // between the two would show up there.
  copy->weaponData->bullets->push_back("AP Ammo");
  copy->weaponData->currentBulletData->name = "AP Ammo";
  EXPECT_EQ(def->weaponData->bullets->size(), 1u);
  EXPECT_EQ(def->weaponData->currentBulletData->name, "Ammo");

  copy->SetItemName("Other");
  EXPECT_EQ(def->GetNormalizedName(), "rifle");
  EXPECT_EQ(copy->GetNormalizedName(), "other");
}

// The destination starts with armour and a list that the source lacks, so stale data would be
// visible. Its count of 9 survives because copyCount is false.
TEST(GridItemDataUtility, CopyDropsNestedRecordsTheSourceLacks) {
  auto src = Def("Bolt");
  GridItemData dst;
  dst.armorData.emplace();
  dst.modificationItems = std::vector<std::string>{"scope"};
  dst.count = 9;
  GridItemDataUtility::CopyItemData(&dst, src.get(), /*copyCount=*/false);
  EXPECT_FALSE(dst.armorData);
  EXPECT_TRUE(dst.modificationItems && dst.modificationItems->empty());
  EXPECT_EQ(dst.count, 9);
  EXPECT_EQ(dst.itemName(), "Bolt");
}

// Unlike a clone, a basic record keeps modificationItems as none, and its type stays at the member
// default.
TEST(GridItemDataUtility, BasicRecordForUnknownNames) {
  struct Case {
    int count, expected;
  };
  for (const Case& c : std::vector<Case>{{0, 1}, {1, 1}, {-4, 1}, {7, 7}}) {
    auto rec = GridItemDataUtility::CreateBasicItemData("Thing", c.count);
    EXPECT_EQ(rec->count, c.expected);
    EXPECT_EQ(rec->maxCount, 1);
    EXPECT_EQ(rec->itemType, ItemType::主武器);
    EXPECT_TRUE(rec->rotatable);
    EXPECT_EQ(rec->width * rec->height, 1);
    EXPECT_FALSE(rec->modificationItems);
  }
}

// The three null results come from different checks: no database, an empty name, and a name that
// no definition matches.
TEST(GridItemDataUtility, CreateFromDatabaseNeedsAKnownName) {
  GridItemDatabase db;
  db.items.push_back(Def("Medkit", ItemType::药品));
  EXPECT_EQ(GridItemDataUtility::CreateItemDataFromDatabase(nullptr, "Medkit"), nullptr);
  EXPECT_EQ(GridItemDataUtility::CreateItemDataFromDatabase(&db, ""), nullptr);
  EXPECT_EQ(GridItemDataUtility::CreateItemDataFromDatabase(&db, "Nope"), nullptr);
  auto rec = GridItemDataUtility::CreateItemDataFromDatabase(&db, " MEDKIT", 3);
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->count, 3);
  EXPECT_EQ(rec->itemType, ItemType::药品);
}

}  // namespace
}  // namespace game
