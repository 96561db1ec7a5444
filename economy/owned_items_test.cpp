// Owned weapons and roles (counts with unsalted check values), and the authored weapon records.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "economy/fp_weapon_data.h"
#include "economy/log_capture.h"
#include "economy/role_data.h"
#include "engine/platform/prefs.h"
#include "engine/testing/headless_app.h"

using engine::Prefs;

namespace {

// A weapon or a role, seen through the operations they share.
struct OwnedKind {
  const char* name;       // weaponName / roleName
  // The whole preference key of the check value, prefix included.
  const char* hashKey;
  std::function<bool()> owned;
  std::function<void()> grant;  // GetWeapon / GetRole
  // Adds one like grant, but also logs the new count.
  std::function<void()> addCount;
  std::function<void()> removeAll;  // DeleteWeapon / DeleteRole
  std::function<int()> count;
};

// Gives each test one weapon and one role over the same preferences; their different names keep
// their keys apart. The app is declared first, so it is built before the log capture and the
// records and destroyed after them.
class OwnedItemsTest : public ::testing::Test {
 protected:
  OwnedItemsTest() {
    ak.weaponName = "AK";
    ghost.roleName = "Ghost";
  }
  // The lambdas capture the fixture and work on its own records, so they must not outlive the
  // test.
  std::vector<OwnedKind> Kinds() {
    return {
        {"AK", "WeaponHash_AK", [this] { return ak.WhetherOrNotToHave(); }, [this] { ak.GetWeapon(); },
         [this] { ak.AddCount(); }, [this] { ak.DeleteWeapon(); }, [this] { return ak.GetCount(); }},
        {"Ghost", "RoleHash_Ghost", [this] { return ghost.WhetherOrNotToHave(); }, [this] { ghost.GetRole(); },
         [this] { ghost.AddCount(); }, [this] { ghost.DeleteRole(); }, [this] { return ghost.GetCount(); }},
    };
  }
  // Builds expected values with the same hash function the code uses, so it checks only the hashed
  // text and the key. The literal digests in the first test are what pin the function itself.
  static std::string CheckValue(const std::string& name, int count) {
    return FP_WeaponData::GenerateHash(name + "_" + std::to_string(count));
  }

  engine::HeadlessApp app;
  LogCapture log;
  FP_WeaponData ak;
  roleData ghost;
};

// The literals fix both the text that is hashed and the encoding of the digest. If either changed,
// check values already stored would stop matching and their items would no longer count as owned.
TEST_F(OwnedItemsTest, CheckValueOfAKWithOneIsTheDigestOfAK_1) {
  EXPECT_EQ(FP_WeaponData::GenerateHash("AK_1"), "ARDzVvQEp1fCzm3PYXNZ4w0X/Amf963an6hd8k/95hA=");
  ak.GetWeapon();
  EXPECT_EQ(Prefs::GetInt("AK_count"), 1);
  EXPECT_EQ(Prefs::GetString("WeaponHash_AK"), "ARDzVvQEp1fCzm3PYXNZ4w0X/Amf963an6hd8k/95hA=");
  ghost.GetRole();
  EXPECT_EQ(Prefs::GetString("RoleHash_Ghost"), "4knfDJWS4Q44LPlqjWsX5toka6CG2d4C5S4ngAzGYog=");
}

// Asking for ownership also writes: the missing count reads as 0, and a check value for 0 is
// created and logged.
TEST_F(OwnedItemsTest, NothingStoredIsNotOwnedAndGetsACheckValueForZero) {
  for (const OwnedKind& kind : Kinds()) {
    EXPECT_FALSE(kind.owned()) << kind.name;
    EXPECT_EQ(Prefs::GetString(kind.hashKey), CheckValue(kind.name, 0)) << kind.name;
    EXPECT_TRUE(log.Has(std::string("未找到哈希值，初始化数据: ") + kind.name)) << kind.name;
  }
}

// Saves from before the check values hold counts without them; they stay owned.
TEST_F(OwnedItemsTest, CountWithoutCheckValueIsAcceptedAndInitialised) {
  for (const OwnedKind& kind : Kinds()) {
    // Only the count is written, so validation finds no check value, creates one for the 1 it
    // reads and accepts it.
    ASSERT_TRUE(Prefs::SetInt(std::string(kind.name) + "_count", 1));
    EXPECT_TRUE(kind.owned()) << kind.name;
    EXPECT_EQ(Prefs::GetString(kind.hashKey), CheckValue(kind.name, 1)) << kind.name;
  }
}

// A grant stores 1 with its check value. Writing 5 directly leaves the check value of 1 behind, so
// ownership is denied, but the 5 stays. The next grant adds one to the stored 5 and writes 6 with
// a new check value, after which the two agree again.
TEST_F(OwnedItemsTest, EditedCountIsNotOwnedUntilTheNextGrantRewritesBoth) {
  for (const OwnedKind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    kind.grant();
    ASSERT_TRUE(kind.owned());
    ASSERT_TRUE(Prefs::SetInt(std::string(kind.name) + "_count", 5));
    // Drops the messages of the grant and the first check, so the count of 1 below covers just the
    // next ownership check.
    log.Clear();
    EXPECT_FALSE(kind.owned());
    EXPECT_TRUE(log.HasType(std::string("检测到武器数据被篡改: ") + kind.name, engine::LogType::Warning));
    // The expected text ends before the computed hash; matching part of the message is enough.
    EXPECT_EQ(log.Count(std::string("数据验证失败: ") + kind.name + ", 数量=5, 存储哈希=" + CheckValue(kind.name, 1)), 1);
    EXPECT_EQ(kind.count(), 5) << "the stored count is left as it is";
    kind.grant();
    EXPECT_EQ(kind.count(), 6);
    EXPECT_EQ(Prefs::GetString(kind.hashKey), CheckValue(kind.name, 6));
    EXPECT_TRUE(kind.owned());
  }
}

TEST_F(OwnedItemsTest, CountChangesKeepTheirCheckValues) {
  for (const OwnedKind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    kind.addCount();
    kind.addCount();
    EXPECT_TRUE(log.Has(std::string("添加数量: ") + kind.name + ", 新数量=2"));
    EXPECT_EQ(Prefs::GetString(kind.hashKey), CheckValue(kind.name, 2));
    // Removal stores 0 with a matching check value and does not delete the keys, so ownership then
    // ends because of the count and not because of a mismatch.
    kind.removeAll();
    EXPECT_EQ(kind.count(), 0);
    EXPECT_EQ(Prefs::GetString(kind.hashKey), CheckValue(kind.name, 0));
    EXPECT_FALSE(kind.owned());
  }
}

// With nothing stored the call writes no key and logs nothing. From 2 it goes down to 1 and renews
// the check value, so the weapon is still owned.
TEST_F(OwnedItemsTest, DeleteCountNeverGoesBelowZero) {
  ak.DeleteCount();
  EXPECT_FALSE(Prefs::HasKey("AK_count"));
  EXPECT_FALSE(Prefs::HasKey("WeaponHash_AK"));
  EXPECT_TRUE(log.entries().empty());
  ak.GetWeapon();
  ak.GetWeapon();
  ak.DeleteCount();
  EXPECT_EQ(ak.GetCount(), 1);
  EXPECT_TRUE(log.Has("删除数量: AK, 新数量=1"));
  EXPECT_TRUE(ak.WhetherOrNotToHave());
}

TEST_F(OwnedItemsTest, FailedCountWriteIsLoggedAndChangesNothing) {
  ak.GetWeapon();
  // Without an installed store the second grant cannot be written. The store has to be back before
  // the reads below, which then find the 1 of the first grant and its matching check value.
  Prefs::Install(nullptr);
  ak.GetWeapon();
  Prefs::Install(&app.prefs());
  EXPECT_EQ(log.Count("获取武器时发生错误: "), 1);
  EXPECT_EQ(ak.GetCount(), 1);
  EXPECT_TRUE(ak.WhetherOrNotToHave());
}

// ---------------------------------------------------------------------------------------------
// Authored records

TEST(WeaponRecord, DefaultsAreTheAuthoredOnes) {
  const FP_WeaponData d;
  // Holding everything as double lets one table cover whole numbers and floats. The f suffix on
  // the expected fractions is needed: the comparison is exact, and 0.1f widened to double is not
  // equal to 0.1.
  struct Case {
    const char* field;
    double actual;
    double expected;
  };
  std::vector<Case> cases = {
      {"fireRate", d.fireRate, 0.1f},           {"maxAmmo", double(d.maxAmmo), 30},
      {"totalAmmo", double(d.totalAmmo), 90},   {"bulletCount", double(d.bulletCount), 6},
      {"maxPenetration", double(d.maxPenetration), 2}, {"damage", d.damage, 10},
      {"moveSpeedDecay", d.moveSpeedDecay, 0.9f}, {"projectileSpeed", d.projectileSpeed, 50},
      {"followupSpreadGain", d.followupSpreadGain, 0.05f}, {"aimFOV", d.aimFOV, 40},
      {"sniperAimFOV", d.sniperAimFOV, 60},     {"aimTransitionTime", d.aimTransitionTime, 0.2f},
      {"explosionRadius", d.explosionRadius, 5}, {"maxDistance", d.maxDistance, 100},
      {"aimOffsetPosition.y", d.aimOffsetPosition.y, -0.1f}, {"aimOffsetPosition.z", d.aimOffsetPosition.z, 0.2f},
      {"aimOffsetRotation.x", d.aimOffsetRotation.x, -2},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.field;
  EXPECT_EQ(d.weaponName, "默认武器");
  EXPECT_TRUE(d.canBeModified && d.isAutomatic);
  EXPECT_FALSE(d.isBolt || d.isSingleShot || d.hideAim || d.isNotSellable);
  EXPECT_EQ(d.weaponDataType, WeaponDataType::步枪);
  EXPECT_EQ(d.currencyType, CurrencyType::金币);
  const roleData r;
  EXPECT_EQ(r.weaponSize, 1);
  EXPECT_TRUE(r.roleName.empty());
}

// A field of the wrong kind falls back on its own and does not cost the record its other values:
// the text price reads as 0 and the two-number offset as zeros, while maxAmmo still becomes 35.
// The absent totalAmmo keeps 90.
TEST(WeaponRecord, ReadKeepsDefaultsForMissingOrWrongFields) {
  auto list = ReadWeapons(R"({"weaponDatas": [
      {"weaponName": "AK", "price": "free", "maxAmmo": 35, "currencyType": 1, "aimOffsetPosition": [1, 2, 3],
       "defaultOffsetPosition": [1, 2], "recoil": {"recoilAmountY": 0.5}},
      {"weaponName": "Knife", "weaponType": 2}]})");
  ASSERT_TRUE(list) << list.error();
  ASSERT_EQ(list->weaponDatas.size(), 2u);
  const FP_WeaponData& ak = *list->weaponDatas[0];
  EXPECT_EQ(ak.price, 0);
  EXPECT_EQ(ak.maxAmmo, 35);
  EXPECT_EQ(ak.totalAmmo, 90);
  EXPECT_EQ(ak.currencyType, CurrencyType::钻石);
  EXPECT_EQ(ak.aimOffsetPosition, engine::Vector3(1, 2, 3));
  EXPECT_EQ(ak.defaultOffsetPosition, engine::Vector3(0, 0, 0));
  EXPECT_EQ(ak.recoil.recoilAmountY, 0.5f);
  EXPECT_EQ(list->weaponDatas[1]->weaponType, WeaponType::Melee);
}

TEST(WeaponRecord, ReadRefusesBrokenLists) {
  std::string tooMany = R"({"weaponDatas": [)";
  // The <= makes the list one record longer than the limit: a limit of 3 would give the four names
  // W0 to W3. The names differ and are not empty, so only the size is left as a reason to refuse
  // it.
  for (size_t i = 0; i <= kMaxWeaponRecords; ++i) tooMany += (i ? "," : "") + std::string(R"({"weaponName":"W)") + std::to_string(i) + "\"}";
  tooMany += "]}";
  // Damage to the structure, an entry that is no object or an empty name refuses the whole list,
  // unlike a wrong field inside a record.
  for (const std::string& text : std::vector<std::string>{
           "", "[]", R"({"weaponDatas": {}})", R"({"weaponDatas": [3]})", R"({"weaponDatas": [{"weaponName": ""}]})",
           R"({"weaponDatas": [{"weaponName": "AK"})", tooMany}) {
    // Cut to 60 characters because the oversized list is long.
    EXPECT_FALSE(ReadWeapons(text)) << text.substr(0, 60);
  }
}

TEST(WeaponRecord, ShippedListLoadsWithDistinctNames) {
  auto list = LoadWeapons();
  ASSERT_TRUE(list) << list.error();
  ASSERT_FALSE(list->weaponDatas.empty());
  std::set<std::string> names;
  for (const auto& w : list->weaponDatas) {
    // insert reports false in second when the name is already in the set. The store keys are made
    // from the name, so duplicates would be counted as one weapon.
    EXPECT_TRUE(names.insert(w->weaponName).second) << "two entries would share one owned count: " << w->weaponName;
    EXPECT_NE(w->weaponName, "默认武器");
    // Melee weapons are exempt, since they may have no ammunition.
    if (w->weaponType != WeaponType::Melee) EXPECT_GT(w->maxAmmo, 0) << w->weaponName;
  }
}

}  // namespace
