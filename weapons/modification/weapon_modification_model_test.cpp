// The equipped set and the statistics it gives, driven through the component's own operations.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "economy/log_capture.h"
#include "engine/testing/headless_app.h"
#include "weapons/modification/modification_test_fixture.h"

namespace {

using modtest::MakeSystem;
using modtest::PartShown;

WeaponModificationSystem::BaseStats Base() {
  WeaponModificationSystem::BaseStats b;
  b.damage = 10;
  b.moveSpeed = 1.2f;
  b.recoilVertical = 0.5f;
  b.magazineSize = 30;
  b.magazineTotal = 300;
  b.reloadSpeed = 1;
  b.zoomLevel = 50;
  b.aimTransitionTime = 0.25f;
  return b;
}

TEST(WeaponModificationStats, EquippedListGivesTheCurrentValues) {
  struct Case {
    const char* name;
    std::vector<std::string> equip;  // owned, equipped in this order
    float damage, move, recoilV, reload, zoom;
    int mag, total;
    bool statsEvent;
  };
  const std::vector<Case> cases = {
      {"none equipped: the base", {}, 10, 1.2f, 0.5f, 1, 50, 30, 300, false},
      {"a grip clamps the move factor after it", {"G"}, 10, 1.0f, 0.5f, 1, 50, 30, 300, true},
      {"recoil cannot go below zero, damage may", {"Mz"}, -10, 1.0f, 0, 1, 50, 30, 300, true},
      {"a magazine replaces both sizes; any attachment clamps the move factor",
       {"M"},
       10,
       1.0f,
       0.5f,
       1,
       50,
       40,
       200,
       true},
      {"reload speed is reduced", {"Br"}, 10, 1.0f, 0.5f, 0.5f, 50, 30, 300, true},
      {"a sight replaces the zoom", {"A"}, 10, 1.0f, 0.5f, 1, 2, 30, 300, true},
  };
  for (const Case& c : cases) {
    engine::HeadlessApp app;
    auto& m = MakeSystem(app.scene(), c.equip);
    m.SetBaseStats(Base());
    int events = 0;
    auto token = m.onStatsUpdated.Subscribe([&] { ++events; });
    for (const std::string& n : c.equip) m.EquipAttachment(m.GetAttachmentByName(n));
    EXPECT_FLOAT_EQ(m.CurrentDamage, c.damage) << c.name;
    EXPECT_FLOAT_EQ(m.CurrentMoveSpeed, c.move) << c.name;
    EXPECT_FLOAT_EQ(m.CurrentRecoilVertical, c.recoilV) << c.name;
    EXPECT_FLOAT_EQ(m.CurrentReloadSpeed, c.reload) << c.name;
    EXPECT_FLOAT_EQ(m.CurrentZoomLevel, c.zoom) << c.name;
    EXPECT_EQ(m.CurrentMagazineSize, c.mag) << c.name;
    EXPECT_EQ(m.CurrentMagazineTotal, c.total) << c.name;
    EXPECT_EQ(events, c.statsEvent ? 1 : 0) << c.name << ": one calculation per equip";
    m.CalculateFinalStats();
    EXPECT_EQ(events, c.statsEvent ? 2 : 0) << c.name;
  }
}

TEST(WeaponModificationStats, ASightReplacesAimValuesAndARemovedOneStopsActing) {
  engine::HeadlessApp app;
  auto& m = MakeSystem(app.scene(), {"A", "B", "C", "Mz"});
  m.SetBaseStats(Base());
  m.EquipAttachment(m.GetAttachmentByName("A"));
  EXPECT_EQ(m.CurrentAimOffsetPosition, engine::Vector3(0, 1, 0));
  EXPECT_FLOAT_EQ(m.CurrentAimTransitionTime, 0.3f);
  EXPECT_EQ(m.CurrentAimRecoil, nullptr) << "a sight without aimed recoil leaves the definition's in use";
  m.EquipAttachment(m.GetAttachmentByName("B"));
  EXPECT_EQ(m.CurrentAimOffsetPosition, engine::Vector3(0, 0, 0));
  EXPECT_FLOAT_EQ(m.CurrentAimTransitionTime, 0.2f);

  auto sound = engine::AudioClip::FromSamples("suppressed", {0, 0}, 1, 44100);
  auto& muzzle = const_cast<modtest::WA&>(*m.GetAttachmentByName("Mz"));
  muzzle.shootSound = sound;
  m.EquipAttachment(&muzzle);
  EXPECT_EQ(m.CurrentShootSound, sound);
  m.RemoveAttachment(&muzzle, false);
  EXPECT_EQ(m.CurrentShootSound, nullptr) << "the weapon's own sound comes back";
}

TEST(WeaponModificationEquip, ReplacingASightNotifiesOnceEachWay) {
  engine::HeadlessApp app;
  LogCapture log;
  auto& m = MakeSystem(app.scene(), {"A", "B"});
  std::vector<std::string> seen;
  auto on = m.onAttachmentEquipped.Subscribe([&](auto a) { seen.push_back("+" + a->attachmentName); });
  auto off = m.onAttachmentUnequipped.Subscribe([&](auto a) { seen.push_back("-" + a->attachmentName); });
  m.EquipAttachment(m.GetAttachmentByName("A"));
  seen.clear();
  m.EquipAttachment(m.GetAttachmentByName("B"));
  EXPECT_EQ(seen, (std::vector<std::string>{"-A", "+B"}));
  EXPECT_TRUE(log.Has("配件类型 Sight 已经装备，正在卸载旧配件"));
  EXPECT_FALSE(PartShown(m, "A"));
  EXPECT_TRUE(PartShown(m, "B"));

  seen.clear();
  m.EquipAttachment(m.GetAttachmentByName("C"));  // not owned
  m.EquipAttachment(nullptr);
  m.RemoveAttachment(nullptr, true);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(m.GetCurrentEquippedAttachmentNames(), (std::vector<std::string>{"B"}));
}

TEST(WeaponModificationEquip, LasersTakeOnePerPosition) {
  engine::HeadlessApp app;
  LogCapture log;
  auto& m = MakeSystem(app.scene(), {"L1", "L2", "L3"});
  m.EquipAttachment(m.GetAttachmentByName("L1"));
  m.EquipAttachment(m.GetAttachmentByName("L2"));
  EXPECT_TRUE(log.Has("镭射安装位置 0 已被占用，无法安装 L2"));
  m.EquipAttachment(m.GetAttachmentByName("L3"));
  EXPECT_EQ(m.GetCurrentEquippedAttachmentNames(), (std::vector<std::string>{"L1", "L3"}));
  EXPECT_FALSE(m.CanInstallLaserAtPosition(0));
  m.UnequipAttachmentOfType(AttachmentType::Laser, false);
  EXPECT_TRUE(log.Has("镭射配件需要指定位置来卸载，请使用 UnequipLaserAtPosition 方法"));
  EXPECT_EQ(m.GetEquippedAttachmentCount(), 2);
  m.UnequipLaserAtPosition(2, false);
  EXPECT_EQ(m.GetCurrentEquippedAttachmentNames(), (std::vector<std::string>{"L1"}));
}

TEST(WeaponModificationEquip, CyclingWalksTheOwnedListInCatalogueOrder) {
  engine::HeadlessApp app;
  auto& m = MakeSystem(app.scene(), {"A", "B", "C"});
  struct Step {
    const char* before;  // nullptr: no sight equipped
    const char* after;
  };
  // D is a default, so owned too: the owned sights are A, B, C, D.
  for (const Step& s : {Step{"B", "C"}, Step{"C", "D"}, Step{"D", "A"}, Step{nullptr, "A"}}) {
    m.ClearAllAttachmentsCompletely();
    if (s.before) m.EquipAttachment(m.GetAttachmentByName(s.before));
    m.SwitchSight();
    auto now = m.GetEquippedAttachmentByType(AttachmentType::Sight);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->attachmentName, s.after) << (s.before ? s.before : "none");
  }
}

TEST(WeaponModificationEquip, SwitchingTheOnlyLaserRefitsIt) {
  engine::HeadlessApp app;
  LogCapture log;
  auto& m = MakeSystem(app.scene(), {"L3"});
  m.EquipAttachment(m.GetAttachmentByName("L3"));
  int off = 0, on = 0;
  auto t1 = m.onAttachmentUnequipped.Subscribe([&](auto) { ++off; });
  auto t2 = m.onAttachmentEquipped.Subscribe([&](auto) { ++on; });
  m.SwitchLaserAtPosition(2);
  EXPECT_EQ(off, 1);
  EXPECT_EQ(on, 1);
  EXPECT_TRUE(m.IsAttachmentEquipped("L3"));
  m.SwitchLaserAtPosition(0);
  EXPECT_TRUE(log.Has("位置 0 没有可用的镭射配件"));
}

TEST(WeaponModificationEquip, ClearingOutsideALoadLeavesTheDefaults) {
  engine::HeadlessApp app;
  auto& m = MakeSystem(app.scene(), {"A", "M", "G"});
  for (const char* n : {"A", "M", "G"}) m.EquipAttachment(m.GetAttachmentByName(n));
  m.ClearAllAttachments();
  EXPECT_EQ(m.GetCurrentEquippedAttachmentNames(), (std::vector<std::string>{"D", "DM"}));
  EXPECT_TRUE(PartShown(m, "D"));
  EXPECT_FALSE(PartShown(m, "A"));
  m.isLoading = true;
  m.ClearAllAttachments();
  EXPECT_TRUE(m.GetCurrentEquippedAttachmentNames().empty()) << "quiet while loading";
}

TEST(WeaponModificationEquip, NormalisingKeepsTheLastPerSlotAndAddsRequiredDefaults) {
  engine::HeadlessApp app;
  auto& m = MakeSystem(app.scene(), {"A", "B", "M", "L1", "L2"});
  struct Case {
    std::vector<std::string> fitted;  // set by hand, slot rules not applied
    std::vector<std::string> normal;
  };
  const std::vector<Case> cases = {
      {{"A", "M", "B", "L1", "L2"}, {"B", "M", "L2"}},
      {{"L1", "M"}, {"M", "L1", "D"}},
      {{}, {"D", "DM"}},
  };
  for (const Case& c : cases) {
    m.ClearAllAttachmentsCompletely();
    for (const std::string& n : c.fitted) m.equippedAttachments.push_back(m.GetAttachmentByName(n));
    m.NormalizeEquippedState();
    EXPECT_EQ(m.GetCurrentEquippedAttachmentNames(), c.normal);
    for (const auto& a : m.availableAttachments)
      EXPECT_EQ(PartShown(m, a.attachmentName), m.IsAttachmentEquipped(a.attachmentName)) << a.attachmentName;
  }
}

TEST(WeaponModificationQueries, LaserPositionsAndTypeStatistics) {
  engine::HeadlessApp app;
  auto& m = MakeSystem(app.scene(), {"L3", "L1", "L2"});
  EXPECT_EQ(m.GetAvailableLaserPositions(), (std::vector<int>{0, 2}));
  EXPECT_EQ(m.GetAvailableLaserCountAtPosition(0), 2);
  m.EquipAttachment(m.GetAttachmentByName("L1"));
  const std::map<AttachmentType, int> expected = {{AttachmentType::Sight, 4},    {AttachmentType::Barrel, 1},
                                                  {AttachmentType::Magazine, 2}, {AttachmentType::Grip, 1},
                                                  {AttachmentType::Muzzle, 1},   {AttachmentType::Stock, 0},
                                                  {AttachmentType::Laser, 1}};
  EXPECT_EQ(m.GetAttachmentTypeStatistics(), expected);
  EXPECT_FALSE(m.IsAttachmentPurchased(""));
  EXPECT_TRUE(m.IsAttachmentPurchased("D"));
  EXPECT_FALSE(m.IsAttachmentPurchased("C"));
}

}  // namespace
