// The weapon catalogue's lookups and maintenance, and the shipped weapon table.
#include "weapons/weapon_id_list.h"

#include <gtest/gtest.h>

#include <set>

#include "economy/log_capture.h"
#include "engine/testing/headless_app.h"

namespace {

// The damage is only a marker here: it tells records of the same name apart when a lookup returns
// one of them.
std::shared_ptr<FP_WeaponData> Named(const char* name, int damage = 10) {
  auto d = std::make_shared<FP_WeaponData>();
  d->weaponName = name;
  d->damage = static_cast<float>(damage);
  return d;
}

class WeaponIdListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list = &app.scene().CreateObject("Catalogue").AddComponent<WeaponIdList>();
    // The records sit at indexes 0 to 2. Two share a name and differ in damage, 1 and 2, so the
    // value read back shows which one was found.
    list->weapons.weaponDatas = {Named("AK47", 1), Named("AWM"), Named("AK47", 2)};
  }
  engine::HeadlessApp app;
  WeaponIdList* list = nullptr;
};

TEST_F(WeaponIdListTest, LookupsFindTheFirstNamesakeAndNothingForUnknownsOrOutOfRange) {
  EXPECT_EQ(WeaponIdList::Instance, list);
  EXPECT_EQ(list->GetWeaponId("AK47"), 0);
  EXPECT_EQ(list->GetWeaponData("AK47")->damage, 1) << "the first of two namesakes";
  EXPECT_EQ(list->GetWeaponId("AWM"), 1);
  EXPECT_EQ(list->GetWeaponId("ak47"), -1) << "names compare case-sensitively";
  EXPECT_EQ(list->GetWeaponData("Nope"), nullptr);
  EXPECT_EQ(list->GetWeaponId("Nope"), -1);
  // Ids are indexes into the list, so -1 lies just below it and 3 just past its three records.
  for (int id : {-1, 3}) EXPECT_EQ(list->GetWeaponName(id), "") << id;
  EXPECT_EQ(list->GetWeaponName(1), "AWM");
}

TEST_F(WeaponIdListTest, MaintenanceListsNamesAndLogsTheUnresolved) {
  // Each call appends the three record names, so two calls leave 3 + 3 = 6 and the repeats stay.
  list->初始化();
  list->初始化();
  EXPECT_EQ(list->weaponNames.size(), 6u) << "never emptied first";
  // This seventh name has no record, so it is logged as an error and adds nothing: seven names
  // give six resolved records.
  list->weaponNames.push_back("M4A1");
  LogCapture log;
  list->测试();
  EXPECT_TRUE(log.HasType("找不到武器数据：M4A1", engine::LogType::Error));
  EXPECT_EQ(list->_weaponDatas.size(), 6u);
  // The third name came from the record with damage 2, but resolving goes by name and so lands on
  // the first AK47.
  EXPECT_EQ(list->_weaponDatas[2]->damage, 1) << "the first namesake again";
}

TEST_F(WeaponIdListTest, ASecondCatalogueReplacesTheFirstAndLeavingClearsIt) {
  auto& second = app.scene().CreateObject("Second").AddComponent<WeaponIdList>();
  EXPECT_EQ(WeaponIdList::Instance, &second);
  app.scene().Destroy(second);
  app.Step();
  // The first catalogue still exists at this point, yet it does not become the instance again.
  EXPECT_EQ(WeaponIdList::Instance, nullptr) << "no dangling catalogue";
}

// The table the game ships: what the weapon set and the stored choices rely on.
TEST(ShippedWeaponTable, AssetNamesAreUniqueTypesMatchTheirGroupAndTheDefaultsExist) {
  auto loaded = LoadWeapons();
  ASSERT_TRUE(loaded) << loaded.error();
  std::set<std::string> names, assets;
  for (const auto& d : loaded->weaponDatas) {
    // Stops the test at a null record, which the lines below would dereference.
    ASSERT_TRUE(d);
    SCOPED_TRACE(d->weaponName);
    names.insert(d->weaponName);
    EXPECT_FALSE(d->name.empty());
    EXPECT_TRUE(assets.insert(d->name).second) << "the asset name keys the loadout";
    // A type other than the three tested below belongs to the primary group.
    WeaponType expected = WeaponType::Primary;
    if (d->weaponDataType == WeaponDataType::手枪) expected = WeaponType::Secondary;
    if (d->weaponDataType == WeaponDataType::近战武器) expected = WeaponType::Melee;
    if (d->weaponDataType == WeaponDataType::投掷武器) expected = WeaponType::Special;
    EXPECT_EQ(d->weaponType, expected);
  }
  for (const char* must : {"M3A1冲锋枪", "M1911", "军用匕首", "HK-416", "震撼弹", "AWM"})
    EXPECT_TRUE(names.count(must)) << must;
}

}  // namespace
