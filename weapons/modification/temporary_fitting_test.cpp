// Fitting an inventory item's attachment names onto a weapon for the moment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "economy/log_capture.h"
#include "engine/platform/prefs.h"
#include "engine/testing/headless_app.h"
#include "weapons/modification/loadout_record.h"
#include "weapons/modification/modification_test_fixture.h"

namespace {

using Names = std::vector<std::string>;

TEST(TemporaryFitting, FitsTheNamesWithoutOwnershipOneAfterTheOther) {
  struct Case {
    const char* name;
    std::optional<Names> names;
    int answer;
    Names fitted;
    const char* summary;
    const char* failures;  // nullptr: no failure line
  };
  const std::vector<Case> cases = {
      {"two sights: the later replaces", Names{"A", "B"}, 2, {"B"}, "临时装备完成: 成功 2/2 个配件", nullptr},
      {"the same laser twice",
       Names{"L1", "L1", "Gone", ""},
       1,
       {"L1"},
       "临时装备完成: 成功 1/4 个配件",
       "装备失败的配件: L1, Gone"},
      {"no names: the defaults", std::nullopt, 2, {"D", "DM"}, "已加载 2 个默认配件", nullptr},
      {"an empty list: the defaults", Names{}, 2, {"D", "DM"}, "已加载 2 个默认配件", nullptr},
      {"a magazine", Names{"M"}, 1, {"M"}, "临时装备完成: 成功 1/1 个配件", nullptr},
  };
  for (const Case& c : cases) {
    engine::HeadlessApp app;
    LogCapture log;
    auto& m = modtest::MakeSystem(app.scene());
    m.SetBaseStats({});
    int events = 0;
    auto t = m.onAttachmentEquipped.Subscribe([&](auto) { ++events; });
    EXPECT_EQ(m.EquipAttachmentsTemporarily(c.names ? &*c.names : nullptr), c.answer) << c.name;
    EXPECT_EQ(m.GetCurrentEquippedAttachmentNames(), c.fitted) << c.name;
    EXPECT_TRUE(log.Has(c.summary)) << c.name;
    EXPECT_EQ(log.Count("装备失败的配件: "), c.failures ? 1 : 0) << c.name;
    if (c.failures) {
      EXPECT_TRUE(log.Has(c.failures)) << c.name;
    }
    EXPECT_EQ(events, 0) << c.name;
    EXPECT_FALSE(m.isLoading) << c.name;
    for (const auto& a : m.availableAttachments)
      EXPECT_EQ(modtest::PartShown(m, a.attachmentName), m.IsAttachmentEquipped(a.attachmentName)) << c.name;
  }
}

TEST(TemporaryFitting, WritesNothingUntilTheSavedSetIsBack) {
  engine::HeadlessApp app;
  auto& m = modtest::MakeSystem(app.scene());
  m.assetName = "HK416_Data";
  m.weaponName = "HK-416";
  ASSERT_TRUE(WriteStoredLoadout(LoadoutKey("HK416_Data"), {{"A"}, "", {"A"}, {}}));
  const std::string before = engine::Prefs::GetString(LoadoutKey("HK416_Data"));
  const Names names{"B", "M"};
  m.EquipAttachmentsTemporarily(&names);
  m.LoadOnCreate();
  EXPECT_EQ(m.GetCurrentEquippedAttachmentNames(), (Names{"B", "M"})) << "the item's names stand";
  m.purchasedAttachments.push_back("G");
  m.EquipAttachment(m.GetAttachmentByName("G"));
  EXPECT_FALSE(m.SaveLoadout());
  EXPECT_EQ(engine::Prefs::GetString(LoadoutKey("HK416_Data")), before);

  m.RestoreSavedConfiguration();
  EXPECT_EQ(m.GetCurrentEquippedAttachmentNames(), (Names{"A", "DM"}));
  EXPECT_TRUE(m.SaveLoadout());
}

}  // namespace
