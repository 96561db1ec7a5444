// Attachment prices come from a table read once per weapon list, not from a weapon model built
// for every query.
#include "economy/utilitys.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "weapons/modification/weapon_modification_system.h"

namespace {

using Attachment = WeaponModificationSystem::WeaponAttachment;

// A weapon entry whose template counts how often it is built.
std::shared_ptr<FP_WeaponData> CountedWeapon(const char* name, std::vector<Attachment> list, int& builds) {
  auto w = std::make_shared<FP_WeaponData>();
  w->weaponName = name;
  // The attachment list is copied into the template, but the counter is captured by reference, so
  // builds must outlive every use of the weapon.
  w->weaponPrefab = [list, &builds](engine::Scene& scene, engine::Transform*) -> engine::GameObject& {
    ++builds;
    auto& go = scene.CreateObject("model");
    go.AddComponent<WeaponModificationSystem>().availableAttachments = list;
    return go;
  };
  return w;
}

TEST(AttachmentPriceTable, EachTemplateIsBuiltOnceForAnyNumberOfQueries) {
  int builds = 0;
  weapons list;
  list.weaponDatas = {CountedWeapon("AK", {{.attachmentName = "消音器", .currencyType = CurrencyType::钻石, .price = 12}}, builds),
                      CountedWeapon("M4", {{.attachmentName = "红点", .currencyType = CurrencyType::金币, .price = 500}}, builds), nullptr};
  for (int i = 0; i < 100; ++i) {
    // 12 diamonds x 30 = 360, while the gold price of 500 is taken as it is. The third query
    // expects 0 because a known attachment still has no price on a weapon that does not list it.
    ASSERT_EQ(Utilitys::GetAttachmentPrice("消音器", &list, "AK"), 360);
    ASSERT_EQ(Utilitys::GetAttachmentPrice("红点", &list, "M4"), 500);
    ASSERT_EQ(Utilitys::GetAttachmentPrice("红点", &list, "AK"), 0);
  }
  // One build for each of the two templates, both during the first query; the null entry has
  // nothing to build.
  EXPECT_EQ(builds, 2);
  // A second list asked in turn keeps its own table.
  weapons other;
  // Same weapon and attachment names at another price, so an answer from the wrong table would
  // show as 5 against 360.
  other.weaponDatas = {CountedWeapon("AK", {{.attachmentName = "消音器", .currencyType = CurrencyType::金币, .price = 5}}, builds)};
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(Utilitys::GetAttachmentPrice("消音器", &other, "AK"), 5);
    ASSERT_EQ(Utilitys::GetAttachmentPrice("消音器", &list, "AK"), 360);
  }
  // Only the new list's template was built; alternating between the lists did not push either
  // table out.
  EXPECT_EQ(builds, 3);
}

// Each case alters one thing that IsReadFrom compares: the record's address, the number of
// entries, the name, or whether a template is set.
TEST(AttachmentPriceTable, AChangedListIsReadAgain) {
  struct Case {
    const char* name;
    void (*change)(weapons&, int&);
    int expected;  // price of "红点" on "AK" afterwards
  };
  const Case cases[] = {
      {"an entry replaced",
       [](weapons& l, int& b) { l.weaponDatas[0] = CountedWeapon("AK", {{.attachmentName = "红点", .currencyType = CurrencyType::金币, .price = 700}}, b); }, 700},
      {"an entry added in front",
       [](weapons& l, int& b) {
         // Inserted in front because the first listing entry wins: 2 diamonds x 30 = 60 replaces
         // 500, which an entry added behind would not do.
         l.weaponDatas.insert(l.weaponDatas.begin(), CountedWeapon("AK", {{.attachmentName = "红点", .currencyType = CurrencyType::钻石, .price = 2}}, b));
       },
       60},
      {"an entry renamed", [](weapons& l, int&) { l.weaponDatas[0]->weaponName = "AKM"; }, 0},
      {"a template removed", [](weapons& l, int&) { l.weaponDatas[0]->weaponPrefab = nullptr; }, 0},
  };
  for (const Case& c : cases) {
    int builds = 0;
    // The kept tables outlive this list, and a later record may reuse a freed address; their
    // expired weak pointers prevent a false match.
    weapons list;
    list.weaponDatas = {CountedWeapon("AK", {{.attachmentName = "红点", .currencyType = CurrencyType::金币, .price = 500}}, builds)};
    // Builds the table before the change; without this query the next one would read the list for
    // the first time and prove nothing.
    ASSERT_EQ(Utilitys::GetAttachmentPrice("红点", &list, "AK"), 500) << c.name;
    c.change(list, builds);
    EXPECT_EQ(Utilitys::GetAttachmentPrice("红点", &list, "AK"), c.expected) << c.name;
  }
}

TEST(AttachmentPriceTable, AnOwnTableAnswersWithoutBuildingAgain) {
  int builds = 0;
  weapons list;
  // Duplicates on two levels: 消音器 appears twice within the first entry and again in the second, so
  // 360 must win over both 1 and 999.
  list.weaponDatas = {CountedWeapon("AK", {{.attachmentName = "消音器", .currencyType = CurrencyType::钻石, .price = 12}, {.attachmentName = "消音器", .currencyType = CurrencyType::金币, .price = 1}}, builds),
                      CountedWeapon("AK", {{.attachmentName = "消音器", .currencyType = CurrencyType::金币, .price = 999}, {.attachmentName = "握把", .currencyType = CurrencyType::金币, .price = 40}}, builds)};
  const AttachmentPriceTable table(list);
  EXPECT_EQ(table.Price("消音器", "AK"), 360);  // the first listing entry, the first of the name
  EXPECT_EQ(table.Price("握把", "AK"), 40);     // a later entry of the same name lists it
  EXPECT_EQ(table.Price("", "AK"), 0);
  EXPECT_TRUE(table.IsReadFrom(list));
  // Both builds happened in the constructor; Price and IsReadFrom add none.
  EXPECT_EQ(builds, 2);
}

}  // namespace
