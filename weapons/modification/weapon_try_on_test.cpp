// Try-on: what is tried shows at once, is never stored, and leaving brings the committed set back.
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
// Contains the assetName set in the fixture; the two have to change together.
constexpr const char* kKey = "WeaponLoadoutHK416_Data";

// Starts each test with a committed set that is owned, fitted and stored: attachment A and skin
// S1. The trials are measured against it.
struct TryFixture {
  engine::HeadlessApp app;
  WeaponModificationSystem* m = nullptr;
  engine::GameObject* badge = nullptr;
  TryFixture() {
    m = &modtest::MakeSystem(app.scene());
    m->assetName = "HK416_Data";
    m->weaponName = "HK-416";
    badge = &app.scene().CreateObject("badge", &m->gameObject().transform());
    badge->SetActive(false);
    m->availableSkins = {{.skinName = "经典", .isDefault = true},
                         {.skinName = "S1", .extraObjects = {badge}, .price = 100},
                         {.skinName = "S2", .price = 200}};
    m->LoadOnCreate();
    // Ownership comes before the fitting below, because EquipAttachment does nothing for a part
    // that is not owned.
    m->purchasedAttachments = {"A"};
    m->AddToPurchasedSkins("S1");
    m->EquipAttachment(m->GetAttachmentByName("A"));
    m->EquipSkinByName("S1");
  }
  AttachmentSaveData Stored() const { return ReadStoredLoadout(kKey).data; }
};

TEST(WeaponTryOn, LeavingATrialBringsBackTheOwnedSightAndItsFigures) {
  TryFixture f;
  // Read while A is fitted, as the figure that leaving the trial has to bring back.
  const float zoomA = f.m->CurrentZoomLevel;
  const std::string before = engine::Prefs::GetString(kKey);
  // A and B are both sights, so trying B takes A off and the zoom becomes B's 3.
  f.m->TryEquipAttachment(f.m->GetAttachmentByName("B"));  // not owned: trying needs no ownership
  EXPECT_TRUE(f.m->IsAttachmentEquipped("B"));
  EXPECT_FALSE(f.m->IsAttachmentEquipped("A"));
  EXPECT_FLOAT_EQ(f.m->CurrentZoomLevel, 3);
  EXPECT_TRUE(modtest::PartShown(*f.m, "B"));
  f.m->EquipAttachment(f.m->GetAttachmentByName("M"));  // unowned: nothing
  // Tried on top of B, so two tried parts are on while only G is the current one; leaving must
  // remove both.
  f.m->TryEquipAttachment(f.m->GetAttachmentByName("G"));
  // Compares the raw stored text, so a change to any field of the record would show.
  EXPECT_EQ(engine::Prefs::GetString(kKey), before) << "nothing fitted in a trial is stored";

  f.m->ExitTryMode();
  EXPECT_FALSE(f.m->IsInTryMode());
  EXPECT_EQ(f.m->GetEquippedAttachmentByType(AttachmentType::Sight)->attachmentName, "A");
  EXPECT_FALSE(f.m->IsAttachmentEquipped("B"));
  EXPECT_FALSE(f.m->IsAttachmentEquipped("G"));
  EXPECT_FALSE(modtest::PartShown(*f.m, "B"));
  EXPECT_FLOAT_EQ(f.m->CurrentZoomLevel, zoomA);
  EXPECT_TRUE(f.m->IsSkinEquipped("S1"));
  EXPECT_EQ(f.Stored().equippedAttachmentNames, (Names{"DM", "A"}));
}

TEST(WeaponTryOn, ALaserCannotBeTriedAtAnOccupiedPosition) {
  TryFixture f;
  LogCapture log;
  f.m->purchasedAttachments.push_back("L1");
  // L1 takes position 0. L2 wants the same place and is refused, while L3 goes to a free one and
  // can be tried.
  f.m->EquipAttachment(f.m->GetAttachmentByName("L1"));
  f.m->TryEquipAttachment(f.m->GetAttachmentByName("L2"));
  EXPECT_TRUE(log.Has("镭射安装位置 0 已被占用，无法试装 L2"));
  EXPECT_FALSE(f.m->IsAttachmentEquipped("L2"));
  f.m->TryEquipAttachment(f.m->GetAttachmentByName("L3"));
  EXPECT_TRUE(f.m->IsAttachmentInTryMode("L3"));
  // Removes L3 and clears the current try; L1 is not touched, since the call acts on the current
  // try alone.
  f.m->TryUnequipCurrentAttachment();
  EXPECT_FALSE(f.m->IsAttachmentEquipped("L3"));
  EXPECT_EQ(f.m->GetCurrentTryAttachment(), nullptr);
}

TEST(WeaponTryOn, TryingASkinTakesTheWornLookOffFirst) {
  TryFixture f;
  // The badge must be showing first, or finding it hidden later would prove nothing.
  ASSERT_TRUE(f.badge->activeSelf());
  f.m->TryEquipSkin(f.m->GetSkinByName("S2"));
  EXPECT_FALSE(f.badge->activeSelf()) << "the worn skin's objects do not stay under the tried one";
  EXPECT_TRUE(f.m->IsSkinInTryMode("S2"));
  // S2 is on the model while the record still names S1: a tried skin is not written.
  EXPECT_EQ(f.Stored().currentSkinName, "S1");
  f.m->ExitTryMode();
  EXPECT_TRUE(f.m->IsSkinEquipped("S1"));
  EXPECT_TRUE(f.badge->activeSelf());
}

TEST(WeaponTryOn, WritesDuringATrialStoreTheCommittedSet) {
  TryFixture f;
  f.m->TryEquipAttachment(f.m->GetAttachmentByName("C"));
  f.m->TryEquipSkin(f.m->GetSkinByName("S2"));
  // A purchase during the trial, or the snapshot's save, writes the set from before the trial.
  f.m->purchasedAttachments.push_back("C");
  ASSERT_TRUE(f.m->SaveLoadout());
  const AttachmentSaveData stored = f.Stored();
  EXPECT_EQ(stored.equippedAttachmentNames, (Names{"DM", "A"}));
  EXPECT_EQ(stored.currentSkinName, "S1");
  EXPECT_EQ(stored.purchasedAttachments, (Names{"A", "C"}));
  EXPECT_TRUE(f.m->IsAttachmentEquipped("C")) << "the trial goes on";
}

}  // namespace
