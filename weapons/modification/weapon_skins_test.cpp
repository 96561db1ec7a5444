// Putting skins on and taking them off a weapon model, and the skins kept in its records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/prefs.h"
#include "engine/render/render.h"
#include "engine/testing/headless_app.h"
#include "weapons/modification/loadout_record.h"
#include "weapons/modification/modification_test_fixture.h"

namespace {

using Mats = std::vector<engine::MaterialPtr>;
using Skin = WeaponModificationSystem::WeaponSkinData;

// Each call makes a separate material, so comparing lists of pointers tells one look from another.
engine::MaterialPtr Mat() { return std::make_shared<engine::Material>(); }

// S1 and S2 share the body renderer; S1 also animates it and shows a sticker; the stock renderer
// has an animator of its own that S2 drives; "无组" shows a charm and re-materials nothing.
struct SkinnedWeapon {
  engine::HeadlessApp app;
  WeaponModificationSystem* m = nullptr;
  engine::MeshRenderer* body = nullptr;
  engine::MeshRenderer* stock = nullptr;
  engine::Animator* stockAnimator = nullptr;
  engine::GameObject* sticker = nullptr;
  engine::GameObject* charm = nullptr;
  // s2 holds two materials where each renderer starts with one, so putting S2 on and taking it off
  // must also change the number of materials.
  Mats bodyOwn{Mat()}, stockOwn{Mat()}, s1{Mat()}, s2{Mat(), Mat()};
  engine::AnimatorControllerPtr shimmer = std::make_shared<engine::AnimatorController>();
  engine::AnimatorControllerPtr stockOwnController = std::make_shared<engine::AnimatorController>();
  engine::AnimatorControllerPtr s2Controller = std::make_shared<engine::AnimatorController>();

  // The default look is not recorded here. A test that changes skins calls RecordDefaultMaterials
  // first, while the renderers still carry their own materials.
  SkinnedWeapon() {
    m = &modtest::MakeSystem(app.scene());
    m->assetName = "HK416_Data";
    m->weaponName = "HK-416";
    auto& root = m->gameObject();
    body = &app.scene().CreateObject("body", &root.transform()).AddComponent<engine::MeshRenderer>();
    stock = &app.scene().CreateObject("stock", &root.transform()).AddComponent<engine::MeshRenderer>();
    stockAnimator = &stock->gameObject().AddComponent<engine::Animator>();
    stockAnimator->SetController(stockOwnController);
    body->SetSharedMaterials(bodyOwn);
    stock->SetSharedMaterials(stockOwn);
    sticker = &app.scene().CreateObject("sticker", &root.transform());
    charm = &app.scene().CreateObject("charm", &root.transform());
    sticker->SetActive(false);
    charm->SetActive(false);
    // A renderer group lists its renderers, then the materials they get, then the animator
    // controller. 经典 has neither groups nor objects.
    m->availableSkins = {
        Skin{.skinName = "经典", .isDefault = true},
        Skin{.skinName = "S1", .skins = {{{body}, s1, shimmer}}, .extraObjects = {sticker}, .price = 100},
        Skin{.skinName = "S2", .skins = {{{body, stock}, s2, s2Controller}}, .price = 200},
        Skin{.skinName = "无组", .extraObjects = {charm}, .price = 5},
        Skin{.skinName = "赛季限定", .isNotForSale = true},
    };
  }
  // The body is built without an animator, so one found here was added by a skin.
  bool BodyAnimated() const { return body->gameObject().GetComponent<engine::Animator>() != nullptr; }
};

TEST(WeaponSkins, TheDefaultLookIsRecordedOncePerRenderer) {
  SkinnedWeapon w;
  w.m->RecordDefaultMaterials();
  // The skins name body, body and stock, which gives two records in the order of first mention.
  ASSERT_EQ(w.m->defaultMaterialData.size(), 2u) << "S1 and S2 share the body renderer";
  EXPECT_EQ(w.m->defaultMaterialData[0].defaultMaterials, w.bodyOwn);
  EXPECT_EQ(w.m->defaultMaterialData[1].defaultMaterials, w.stockOwn);
}

TEST(WeaponSkins, ChangingSkinTakesTheWornOneOffFirst) {
  SkinnedWeapon w;
  w.m->RecordDefaultMaterials();
  w.m->EquipSkin(w.m->GetSkinByName("S1"));
  EXPECT_EQ(w.body->sharedMaterials(), w.s1);
  EXPECT_TRUE(w.sticker->activeSelf());
  ASSERT_TRUE(w.BodyAnimated());
  EXPECT_EQ(w.body->gameObject().GetComponent<engine::Animator>()->controller(), w.shimmer);

  // S1 is still worn here. Its sticker must go, and its animator must not keep the shimmer
  // controller on the body that S2 also uses.
  w.m->EquipSkin(w.m->GetSkinByName("S2"));
  EXPECT_FALSE(w.sticker->activeSelf());
  EXPECT_EQ(w.body->sharedMaterials(), w.s2);
  EXPECT_EQ(w.stock->sharedMaterials(), w.s2);
  EXPECT_EQ(w.body->gameObject().GetComponent<engine::Animator>()->controller(), w.s2Controller)
      << "S1's animator went and S2 added its own";
  // The stock already has an animator, so S2 swaps the controller on that one; the pointer taken
  // at set-up still sees the change.
  EXPECT_EQ(w.stockAnimator->controller(), w.s2Controller);
  EXPECT_TRUE(w.m->IsSkinEquipped("S2"));

  w.m->EquipDefaultSkin();
  // One step passes before the look is checked, so a removal put off to the end of the frame has
  // been carried out.
  w.app.Step();
  EXPECT_EQ(w.body->sharedMaterials(), w.bodyOwn);
  EXPECT_EQ(w.stock->sharedMaterials(), w.stockOwn);
  EXPECT_FALSE(w.BodyAnimated());
  ASSERT_NE(w.stock->gameObject().GetComponent<engine::Animator>(), nullptr) << "the model's own animator stays";
  // Taking a skin off has to give the model's own animator its earlier controller back, not just
  // clear the one S2 set.
  EXPECT_EQ(w.stockAnimator->controller(), w.stockOwnController);
  // After EquipDefaultSkin no catalogue entry counts as worn, not even 经典, which is marked as
  // default.
  for (const auto& s : w.m->GetAvailableSkins()) EXPECT_FALSE(w.m->IsSkinEquipped(s.skinName)) << s.skinName;
}

TEST(WeaponSkins, ASkinWithoutRendererGroupsHidesItsObjectsWhenTakenOff) {
  SkinnedWeapon w;
  w.m->RecordDefaultMaterials();
  // This skin has no renderer group, so hiding its charm must not depend on going through the
  // groups.
  w.m->EquipSkin(w.m->GetSkinByName("无组"));
  EXPECT_TRUE(w.charm->activeSelf());
  w.m->EquipSkin(w.m->GetSkinByName("S1"));
  EXPECT_FALSE(w.charm->activeSelf());
  // A null skin is ignored and S1 stays on; it is not a way back to the default look.
  w.m->EquipSkin(nullptr);
  EXPECT_TRUE(w.m->IsSkinEquipped("S1"));
}

TEST(WeaponSkins, SwitchingWalksTheWholeCatalogue) {
  SkinnedWeapon w;
  w.m->RecordDefaultMaterials();
  std::vector<std::string> seen;
  // Six switches over five skins: the first goes from no skin to the first entry, the sixth wraps
  // round to it. Skins that are unowned or not for sale are not skipped.
  for (int i = 0; i < 6; ++i) {
    w.m->SwitchSkin();
    seen.push_back(w.m->GetCurrentSkin()->skinName);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"经典", "S1", "S2", "无组", "赛季限定", "经典"}));
}

TEST(WeaponSkins, TheRecordsKeepOnlyOwnedSkins) {
  SkinnedWeapon w;
  const std::string skinsKey = PurchasedSkinsKey("HK-416");
  struct Case {
    const char* name;
    // In the braces below the second value is the worn skin's name and the fourth the list of
    // owned skins.
    AttachmentSaveData record;
    const char* worn;  // nullptr: the default look
    std::vector<std::string> ownedAfter;
  };
  const std::vector<Case> cases = {
      {"an owned worn skin comes back", {{}, "S1", {}, {"S1"}}, "S1", {"S1"}},
      {"a worn skin nobody bought is not put on", {{}, "S2", {}, {}}, nullptr, {}},
      {"a skin missing from the catalogue is neither worn nor owned", {{}, "旧皮肤", {}, {"旧皮肤"}}, nullptr, {}},
      {"a default skin is always worn", {{}, "经典", {}, {}}, "经典", {}},
  };
  for (const Case& c : cases) {
    // All cases share one weapon, so the separate skin record is removed each time; otherwise S1
    // from the first case would still be owned in the second.
    engine::Prefs::DeleteKey(skinsKey);
    ASSERT_TRUE(WriteStoredLoadout("WeaponLoadoutHK416_Data", c.record));
    w.m->LoadLoadout();
    if (c.worn) {
      ASSERT_NE(w.m->GetCurrentSkin(), nullptr) << c.name;
      EXPECT_EQ(w.m->GetCurrentSkin()->skinName, c.worn) << c.name;
    } else {
      EXPECT_EQ(w.m->GetCurrentSkin(), nullptr) << c.name;
    }
    // Loading carries the owned names from the loadout record into the skin record and drops those
    // the catalogue lacks, such as 旧皮肤. The default skin is worn without being listed here.
    EXPECT_EQ(ReadStoredLoadout(skinsKey).data.purchasedSkins, c.ownedAfter) << c.name;
  }

  // Written back: the worn skin and the owned ones in catalogue order.
  ASSERT_TRUE(w.m->AddToPurchasedSkins("S2"));
  ASSERT_TRUE(w.m->AddToPurchasedSkins("S1"));
  // Putting the skin on writes the loadout by itself; the read below follows with no save call.
  w.m->EquipSkin(w.m->GetSkinByName("S2"));
  const AttachmentSaveData saved = ReadStoredLoadout("WeaponLoadoutHK416_Data").data;
  EXPECT_EQ(saved.currentSkinName, "S2");
  EXPECT_EQ(saved.purchasedSkins, (std::vector<std::string>{"经典", "S1", "S2"}));
}

TEST(WeaponSkins, AnUnreadableSkinRecordIsNeverReplaced) {
  SkinnedWeapon w;
  const std::string skinsKey = PurchasedSkinsKey("HK-416");
  engine::Prefs::SetString(skinsKey, "%%%");
  // Both ways of adding a skin must answer false here rather than start a new list over a record
  // they cannot read.
  EXPECT_FALSE(w.m->AddToPurchasedSkins("S1"));
  EXPECT_FALSE(w.m->AddToPurchasedSkinsDirectly("S1"));
  EXPECT_EQ(engine::Prefs::GetString(skinsKey), "%%%");
  // The failed additions must not leave the skin owned in memory either.
  EXPECT_FALSE(w.m->IsSkinPurchased("S1"));
}

}  // namespace
