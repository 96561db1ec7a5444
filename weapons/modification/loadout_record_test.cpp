// The stored loadout: its scrambled form, the strict reader, and what a weapon reads and writes.
#include "weapons/modification/loadout_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "economy/log_capture.h"
#include "engine/platform/base64.h"
#include "engine/platform/prefs.h"
#include "engine/testing/headless_app.h"
#include "weapons/modification/modification_test_fixture.h"

namespace {

using engine::Prefs;
using Names = std::vector<std::string>;

// What LoadoutKey gives for the asset name "HK416_Data", spelled out so that a change of the key's
// form fails here.
constexpr const char* kKey = "WeaponLoadoutHK416_Data";

// An empty id removes the entry altogether, which stands for a player who is not logged in.
void SetUnionId(const std::string& id) {
  if (id.empty())
    Prefs::DeleteKey("unionId");
  else
    Prefs::SetString("unionId", id);
}

// Each weapon built here has the same asset name, so all instances in a test share the one record
// under kKey.
WeaponModificationSystem& Weapon(engine::Scene& scene, Names owned = {}) {
  auto& m = modtest::MakeSystem(scene, std::move(owned));
  m.assetName = "HK416_Data";
  m.weaponName = "HK-416";
  return m;
}

// Reads the record straight from the prefs, past any weapon's own state, and fails the test if it
// is absent or unreadable.
AttachmentSaveData Stored() {
  StoredLoadout s = ReadStoredLoadout(kKey);
  EXPECT_EQ(s.state, StoredLoadout::State::Read);
  return s.data;
}

TEST(LoadoutScramble, RoundTripsAnyTextUnderAnyUnionId) {
  engine::HeadlessApp app;
  for (const char* union_id : {"", "u-1001"}) {
    SetUnionId(union_id);
    for (const char* text : {"", "plain ascii {}", "红点瞄准镜 黄金"}) {
      auto stored = DataEncryption::EncryptData(text);
      ASSERT_TRUE(stored) << text;
      // The empty text is left out because searching for it succeeds at position 0 of any string.
      if (*text) {
        EXPECT_EQ(stored->find(text), std::string::npos) << "never stored as plain text";
      }
      EXPECT_EQ(DataEncryption::DecryptData(*stored), std::string(text)) << union_id << " / " << text;
    }
  }
  // The bytes FF and FE occur nowhere in valid UTF-8, and '%' below is not in the Base64 alphabet,
  // so each input fails at the check it is meant for.
  EXPECT_FALSE(DataEncryption::EncryptData("\xff\xfe")) << "never stores text that is not UTF-8";
  EXPECT_FALSE(DataEncryption::DecryptData("%%%"));
}

// Pins the stored form itself. A round trip would still pass if the key, the field order or the
// encoding changed, yet records already stored would become unreadable; the literal text catches
// that.
TEST(LoadoutScramble, AFixedRecordUnderAFixedUnionIdGivesAFixedText) {
  engine::HeadlessApp app;
  SetUnionId("u-1001");
  const std::string json = WriteAttachmentSaveData({{"4倍镜"}, "黄金", {"4倍镜"}, {"黄金"}});
  EXPECT_EQ(json, R"({"equippedAttachmentNames":["4倍镜"],"currentSkinName":"黄金","purchasedAttachments":["4倍镜"],)"
                  R"("purchasedSkins":["黄金"]})");
  EXPECT_EQ(DataEncryption::EncryptData(json),
            std::string("KVNSPRhbKAZcEWxFRFFSOhxSIhl8ORtcBg8LaxIFt/"
                        "G6pfiueisVV05EQkJUPAVkJwRcFhdUEA8LEtmK1piw3U8eegZMB05ZUUNUNjBDOAxRMBtcG1lCEgpqcEXSzODbzeobKAET"
                        "QEVDMRlWPwhWCx1QG14TCmsTu8qzpeqjeitE"));

  const std::string stored = *DataEncryption::EncryptData(json);
  SetUnionId("u-2002");
  EXPECT_NE(DataEncryption::EncryptData(json), stored);
  // Both attempts have to fail here: the key ending in "u-2002" and the fixed text alone.
  EXPECT_EQ(ParseStoredLoadout(stored).state, StoredLoadout::State::Unreadable) << "the wrong player's key";
}

TEST(LoadoutRecord, ReadsAbsentFieldsAsEmptyAndIgnoresUnknownOnes) {
  auto data = ParseAttachmentSaveData(R"({"currentSkinName":"S1","future":[1,2],"purchasedSkins":["S1"]})");
  ASSERT_TRUE(data);
  EXPECT_EQ(*data, (AttachmentSaveData{{}, "S1", {}, {"S1"}}));
}

// Uses the key in force at the time of the call. The text must be valid UTF-8, because the result
// is dereferenced unchecked.
std::string Scrambled(const std::string& text) { return *DataEncryption::EncryptData(text); }

TEST(LoadoutRecord, AnUnreadableRecordIsKeptAndNeverWrittenOver) {
  engine::HeadlessApp app;
  const std::string key = std::string(kLoadoutScrambleText);
  std::string notUtf8;
  // XOR with the same key byte gives back 0xFF, so this unscrambles to four bytes of 0xFF. The
  // current key begins with the fixed text too, so the outcome is the same under either key.
  for (size_t i = 0; i < 4; ++i) notUtf8.push_back(static_cast<char>(0xFF ^ key[i]));
  // 70 * 1024 = 71680 characters, over the limit of 65536 even before Base64 makes the value
  // longer. The JSON is well formed, so only its size can be the reason for refusing it.
  const std::string huge = R"({"currentSkinName":")" + std::string(70 * 1024, 'x') + R"("})";
  struct Case {
    const char* name;
    std::string stored;
  };
  const std::vector<Case> cases = {
      {"not Base64", "%%%"},
      {"not UTF-8 once unscrambled", engine::Base64Encode(notUtf8)},
      {"not JSON", Scrambled("not json")},
      {"a JSON array", Scrambled("[]")},
      {"names given as a number", Scrambled(R"({"equippedAttachmentNames":3})")},
      {"a list holding a number", Scrambled(R"({"purchasedAttachments":["A",7]})")},
      {"a 70 KiB value", Scrambled(huge)},
  };
  for (const Case& c : cases) {
    Prefs::SetString(kKey, c.stored);
    LogCapture log;
    auto& m = Weapon(app.scene());
    m.LoadLoadout();
    EXPECT_EQ(m.GetCurrentEquippedAttachmentNames(), (Names{"D", "DM"})) << c.name;
    // Ownership is granted by hand so that the weapon has a real change to save; the refusal below
    // then comes from the unreadable record.
    m.purchasedAttachments.push_back("A");
    EXPECT_EQ(log.Count("[WeaponAttachment] 配件存档 " + std::string(kKey) + " 无法读取，本次使用默认配件"), 1)
        << c.name;
    m.EquipAttachment(m.GetAttachmentByName("A"));
    EXPECT_FALSE(m.SaveLoadout()) << c.name;
    // Compares the raw stored text, so even writing back an equivalent record would fail.
    EXPECT_EQ(Prefs::GetString(kKey), c.stored) << c.name << ": kept byte for byte";
    app.scene().Destroy(m.gameObject());
  }
}

TEST(LoadoutRecord, ARecordFromBeforeTheFirstLoginMovesToThePlayersKey) {
  engine::HeadlessApp app;
  SetUnionId("");
  {
    auto& m = Weapon(app.scene());
    m.LoadLoadout();
    m.purchasedAttachments.push_back("A");
    // Equipping saves by itself: the record read a few lines further down comes from this call,
    // with no SaveLoadout in between.
    m.EquipAttachment(m.GetAttachmentByName("A"));
  }
  const std::string beforeLogin = Prefs::GetString(kKey);
  SetUnionId("u-1001");
  auto& m = Weapon(app.scene());
  // The key with "u-1001" fails on this record, and the second attempt with the fixed text alone
  // reads it.
  m.LoadLoadout();
  EXPECT_TRUE(m.IsAttachmentEquipped("A"));
  EXPECT_EQ(m.purchasedAttachments, (Names{"A"}));
  ASSERT_TRUE(m.SaveLoadout());
  EXPECT_NE(Prefs::GetString(kKey), beforeLogin);
  // The key is spelled out here instead of taken from CurrentKey, to prove which player the record
  // now belongs to.
  auto text = DataEncryption::DecryptData(Prefs::GetString(kKey), std::string(kLoadoutScrambleText) + "u-1001");
  ASSERT_TRUE(text);
  EXPECT_TRUE(ParseAttachmentSaveData(*text));

  // Logged out the record cannot be read; it stays, and the same player finds it on return.
  SetUnionId("");
  auto& away = Weapon(app.scene());
  away.LoadLoadout();
  EXPECT_FALSE(away.IsAttachmentEquipped("A"));
  away.purchasedAttachments.push_back("A");
  // This change would normally be saved at once. The record on hand is unreadable without the id,
  // so it has to stay as it was for the load below to find "A".
  away.EquipAttachment(away.GetAttachmentByName("A"));
  SetUnionId("u-1001");
  auto& back = Weapon(app.scene());
  back.LoadLoadout();
  EXPECT_TRUE(back.IsAttachmentEquipped("A"));
}

// The record is a wish list, not the final set. A name is fitted if the catalogue has it, the
// player owns it and nothing fitted earlier stands in its way; defaults then fill what is left
// open. In the second case M takes the place of DM while D stays.
TEST(LoadoutRecord, LoadingFitsOnlyOwnedCatalogueNamesAndRepairsTheSet) {
  engine::HeadlessApp app;
  struct Case {
    const char* name;
    AttachmentSaveData record;
    Names equipped;
  };
  const std::vector<Case> cases = {
      {"two sights: the first one fits", {{"A", "B"}, "", {"A", "B"}, {}}, {"A", "DM"}},
      {"names missing from the catalogue are skipped", {{"Gone", "M"}, "", {"M"}, {}}, {"M", "D"}},
      {"an unowned name is not fitted", {{"C", "L1"}, "", {"L1"}, {}}, {"L1", "D", "DM"}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteStoredLoadout(kKey, c.record));
    auto& m = Weapon(app.scene());
    // Set before the load to show that LoadLoadout restores the flag it found instead of simply
    // clearing it.
    m.isLoading = true;
    m.LoadLoadout();
    EXPECT_TRUE(m.isLoading) << c.name << ": the earlier value comes back";
    EXPECT_EQ(m.GetCurrentEquippedAttachmentNames(), c.equipped) << c.name;
    EXPECT_EQ(m.purchasedAttachments, c.record.purchasedAttachments) << c.name;
    app.scene().Destroy(m.gameObject());
  }
}

TEST(LoadoutRecord, TheGateWritesOnlyOutsideLoadsTrialsAndTheExtractionMode) {
  engine::HeadlessApp app;
  struct Case {
    const char* name;
    bool loading, trying, extraction;
  };
  bool extraction = false;
  // The hook is static and refers to a local of this test, so it must be cleared before the test
  // returns; a later call would otherwise reach a variable that is gone.
  WeaponModificationSystem::isExtractionMode = [&] { return extraction; };
  for (const Case& c : {Case{"loading", true, false, false}, Case{"trying", false, true, false},
                        Case{"extraction", false, false, true}}) {
    // SaveLoadout at the end of each case writes the record, so the next case has to start by
    // removing it.
    Prefs::DeleteKey(kKey);
    auto& m = Weapon(app.scene(), {"A"});
    m.LoadLoadout();
    m.isLoading = c.loading;
    m.isInTryMode = c.trying;
    extraction = c.extraction;
    // The automatic save asks the gate and writes nothing in each of the three states, while the
    // direct SaveLoadout below goes through in the same state.
    m.SaveConfiguration();
    EXPECT_FALSE(Prefs::HasKey(kKey)) << c.name;
    EXPECT_TRUE(m.SaveLoadout()) << c.name << ": the snapshot's save ignores the gate";
    EXPECT_TRUE(Prefs::HasKey(kKey)) << c.name;
    extraction = false;
    app.scene().Destroy(m.gameObject());
  }
  WeaponModificationSystem::isExtractionMode = nullptr;
}

TEST(LoadoutRecord, AWeaponAnnouncedWithoutNamesTakesTheDefaultsAndWritesNothing) {
  engine::HeadlessApp app;
  ASSERT_TRUE(WriteStoredLoadout(kKey, {{"A"}, "", {"A"}, {}}));
  const std::string before = Prefs::GetString(kKey);
  // A static, one-time request: the next LoadOnCreate uses it up, which is why the second weapon
  // further down reads its record again.
  WeaponModificationSystem::SetSkipLoadoutOnNextWeapon();
  auto& plain = Weapon(app.scene());
  plain.LoadOnCreate();
  EXPECT_EQ(plain.GetCurrentEquippedAttachmentNames(), (Names{"D", "DM"}));
  plain.purchasedAttachments.push_back("M");
  plain.EquipAttachment(plain.GetAttachmentByName("M"));
  plain.SaveConfiguration();
  // The weapon stays cut off from the record for good, not just for its first load; otherwise its
  // defaults would replace the player's stored "A".
  EXPECT_FALSE(plain.SaveLoadout());
  EXPECT_EQ(Prefs::GetString(kKey), before);

  auto& next = Weapon(app.scene());
  next.LoadOnCreate();
  EXPECT_TRUE(next.IsAttachmentEquipped("A")) << "only the announced weapon skips its record";
}

TEST(LoadoutRecord, AWeaponWithoutNamesHasNoRecord) {
  engine::HeadlessApp app;
  auto& m = modtest::MakeSystem(app.scene(), {"A"});
  // Only the asset name is empty. The key would shrink to the bare prefix "WeaponLoadout", shared
  // by any weapon without an asset name, so nothing may be written there.
  m.assetName = "";
  m.weaponName = "HK-416";
  m.LoadLoadout();
  m.EquipAttachment(m.GetAttachmentByName("A"));
  EXPECT_FALSE(m.SaveLoadout());
  EXPECT_FALSE(Prefs::HasKey("WeaponLoadout"));
}

// Both weapons load before either saves, so the second knows nothing of "M". Its save must merge
// the stored purchases into its own: its "A" comes first, then "M" from the record. The fitted set
// is not merged; the last writer's stands.
TEST(LoadoutRecord, AWriteKeepsWhatAnotherInstanceBought) {
  engine::HeadlessApp app;
  auto& first = Weapon(app.scene());
  auto& second = Weapon(app.scene());
  first.LoadLoadout();
  second.LoadLoadout();
  first.purchasedAttachments.push_back("M");
  ASSERT_TRUE(first.SaveLoadout());
  second.purchasedAttachments.push_back("A");
  second.EquipAttachment(second.GetAttachmentByName("A"));
  EXPECT_EQ(Stored().purchasedAttachments, (Names{"A", "M"}));
  EXPECT_EQ(Stored().equippedAttachmentNames, (Names{"DM", "A"}));
}

}  // namespace
