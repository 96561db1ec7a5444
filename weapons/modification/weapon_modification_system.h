// The attachment system of a weapon model: its catalogue of attachments with
// their prices and modifiers, the equipped set, and the current statistics the
// weapon in hand reads. This library sits below the weapon definition's, so the
// weapon copies the definition's values into the base statistics when it is
// made (SetBaseStats) and names the weapon (assetName, weaponName), which keys
// the stored loadout.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/prefab.h"
#include "engine/render/components.h"
#include "weapons/modification/currency_type.h"

class FP_WeaponData;
struct FP_WeaponRecoil;
class ScopeController;
struct AttachmentSaveData;

enum class AttachmentType { Sight = 0, Barrel = 1, Magazine = 2, Grip = 3, Muzzle = 4, Stock = 5, Laser = 6 };
inline constexpr int kAttachmentTypeCount = 7;
const char* AttachmentTypeName(AttachmentType type);

// The wallets a purchase charges. The economy, above this room, installs its own.
class ModificationWallets {
 public:
  virtual ~ModificationWallets() = default;
  virtual bool Exists(CurrencyType currency) const = 0;
  virtual int64_t Balance(CurrencyType currency) const = 0;
  // True only when the amount was above 0, covered and taken.
  virtual bool Spend(CurrencyType currency, int64_t amount) = 0;
  // After a rolled-back purchase: take the balances from the store again.
  virtual void Reread() = 0;
};

class WeaponModificationSystem : public engine::Component {
 public:
  static inline ModificationWallets* wallets = nullptr;

  struct WeaponAttachment {
    bool defaultAccessory = false;
    std::string attachmentName;
    AttachmentType attachmentType = AttachmentType::Sight;
    std::vector<engine::Ref<engine::GameObject>> attachments{};  // visible parts, shown while equipped
    CurrencyType currencyType = CurrencyType::金币;
    int price = 0;
    float damageModifier = 0;                                        // added
    float followupMaxSpread = 0;                                     // added
    float moveSpeedModifier = 0;                                     // subtracted
    float recoilVerticalModifier = 0, recoilHorizontalModifier = 0;  // added
    float reloadSpeedModifier = 0;                                   // subtracted
    int magazineSizeModifier = 0,
        magazineTotalModifier = 0;  // a magazine's sizes replace
    // A sight's values replace the weapon's.
    float zoomLevel = 1;
    engine::Vector3 aimOffsetPositionModifier{0, 0, 0}, aimOffsetRotationModifier{0, 0, 0};
    engine::Ref<ScopeController> scopeController{};
    float aimTransitionTime = 0.2f;
    std::shared_ptr<const FP_WeaponRecoil> aimRecoil{};
    engine::AudioClipPtr shootSound{};
    int laserInstallPosition = 0;
  };
  using Attachment = const WeaponAttachment*;  // into the catalogue, which is fixed once made

  // The definition's values; SetBaseStats fills them when the weapon is made.
  struct BaseStats {
    float damage = 10, followupMaxSpread = 0.008f;
    int magazineSize = 30, magazineTotal = 300;
    float moveSpeed = 1, recoilVertical = 0.5f, recoilHorizontal = 0.2f, reloadSpeed = 1;
    engine::Vector3 aimOffsetPosition{0, 0, 0}, aimOffsetRotation{0, 0, 0};
    float aimFOV = 40, aimTransitionTime = 0.2f;
    const FP_WeaponRecoil* aimRecoil = nullptr;
    float zoomLevel = 60;
  };

  // One renderer group of a skin: each renderer takes the whole material list.
  struct SkinData {
    std::vector<engine::Ref<engine::Renderer>> renderer{};
    std::vector<engine::MaterialPtr> skinMaterials{};
    engine::AnimatorControllerPtr animatorController{};
  };
  struct WeaponSkinData {
    std::string skinName;
    std::vector<SkinData> skins{};
    std::vector<engine::Ref<engine::GameObject>> extraObjects{};  // shown while worn
    CurrencyType currencyType = CurrencyType::金币;
    bool isNotForSale = false;
    int price = 0;
    bool isDefault = false;
  };
  using Skin = const WeaponSkinData*;
  // The look of one renderer before any skin, and the controller of an animator it had then.
  struct DefaultMaterialData {
    engine::Ref<engine::Renderer> renderer;
    std::vector<engine::MaterialPtr> defaultMaterials;
    engine::Ref<engine::Animator> ownAnimator;
    engine::AnimatorControllerPtr ownController;
  };

  std::vector<WeaponAttachment> availableAttachments;
  std::vector<WeaponSkinData> availableSkins;
  std::vector<DefaultMaterialData> defaultMaterialData;
  std::vector<std::string> purchasedAttachments;
  // In calculation order; the operations keep one per type and per laser position, and
  // NormalizeEquippedState mends a list set by hand.
  std::vector<Attachment> equippedAttachments;
  BaseStats base;

  std::shared_ptr<FP_WeaponData> weaponData;
  std::string assetName,
      weaponName;  // the definition's; empty: the weapon has no records
  float CurrentDamage = 0, CurrentFollowupMaxSpread = 0;
  int CurrentMagazineSize = 0, CurrentMagazineTotal = 0;
  float CurrentMoveSpeed = 0, CurrentRecoilVertical = 0, CurrentRecoilHorizontal = 0, CurrentReloadSpeed = 0;
  engine::Vector3 CurrentAimOffsetPosition{0, 0, 0}, CurrentAimOffsetRotation{0, 0, 0};
  float CurrentAimTransitionTime = 0;
  const FP_WeaponRecoil* CurrentAimRecoil = nullptr;  // none: the definition's aimed recoil
  float CurrentZoomLevel = 0;
  engine::Ref<ScopeController> scopeController;  // the lens of the last scoped sight
  engine::AudioClipPtr CurrentShootSound;        // replaces the fire sound; none: the weapon's own

  bool isLoading = false;
  bool isInTryMode = false;
  bool isLoadAttachmentInfo = false;  // fitted by EquipAttachmentsTemporarily

  engine::Event<Attachment> onAttachmentEquipped, onAttachmentUnequipped;
  engine::Event<> onStatsUpdated;

  // Takes the definition's values as the base and recalculates.
  void SetBaseStats(const BaseStats& stats);

  // Equipping.
  void EquipAttachment(Attachment attachment);
  void RemoveAttachment(Attachment attachment, bool loadDefault);
  void RemoveAttachmentDirectly(Attachment attachment);
  void UnequipAttachmentOfType(AttachmentType type, bool loadDefault);
  void UnequipLaserAtPosition(int position, bool loadDefault);
  void UnequipAllAttachments();
  void ClearAllAttachments();
  void ClearAllAttachmentsCompletely();
  void UnequipNonDefaultAttachments();
  void SwitchAttachment(AttachmentType type);
  void SwitchSight() { SwitchAttachment(AttachmentType::Sight); }
  void SwitchMagazine() { SwitchAttachment(AttachmentType::Magazine); }
  void SwitchLaserAtPosition(int position);
  void ApplyDefaultAttachments();
  void LoadDefaultAttachment(AttachmentType type);
  void LoadDefaultLasers();
  void LoadDefaultAttachmentDirectly(Attachment attachment);
  void NormalizeEquippedState();
  void CalculateFinalStats();
  void SetAttachmentObjectsActive(Attachment attachment, bool active);

  // Queries; lists are new lists.
  Attachment GetAttachmentByName(std::string_view attachmentName) const;
  bool IsAttachmentPurchased(std::string_view attachmentName) const;
  bool IsAttachmentEquipped(std::string_view attachmentName) const;
  bool IsAttachmentTypeEquipped(AttachmentType type) const;
  Attachment GetEquippedAttachmentByType(AttachmentType type) const;
  bool HasAttachmentType(AttachmentType type) const;
  int GetAttachmentTypeCount(AttachmentType type) const;
  std::vector<Attachment> GetAvailableAttachmentsByType(AttachmentType type) const;
  std::vector<Attachment> GetPurchasedAttachmentsByType(AttachmentType type) const;
  std::vector<Attachment> GetDefaultAttachments() const;
  std::vector<Attachment> GetEquippedAttachments() const { return equippedAttachments; }
  std::vector<std::string> GetCurrentEquippedAttachmentNames() const;
  int GetEquippedAttachmentCount() const { return static_cast<int>(equippedAttachments.size()); }
  bool HasAnyEquippedAttachments() const { return !equippedAttachments.empty(); }
  bool HasAnyAttachments() const { return !availableAttachments.empty(); }
  std::vector<Attachment> GetEquippedLasers() const;
  bool IsLaserPositionOccupied(int position) const;
  Attachment GetLaserAtPosition(int position) const;
  std::vector<Attachment> GetAvailableLasersAtPosition(int position) const;
  int GetAvailableLaserCountAtPosition(int position) const;
  std::vector<int> GetAvailableLaserPositions() const;
  bool CanInstallLaserAtPosition(int position) const;
  std::map<AttachmentType, int> GetAttachmentTypeStatistics() const;

  // Skins.
  void RecordDefaultMaterials();
  void EquipSkin(Skin skin);
  void EquipSkinDirectly(Skin skin);
  void EquipSkinByName(std::string_view skinName) { EquipSkin(GetSkinByName(skinName)); }
  void EquipSkinRoot(Skin skin);
  void UnequipAllSkins();
  void EquipDefaultSkin();
  void UnequipCurrentSkin() { EquipDefaultSkin(); }
  void SwitchSkin();
  Skin GetSkinByName(std::string_view skinName) const;
  Skin GetCurrentSkin() const { return currentSkin_; }
  const std::vector<WeaponSkinData>& GetAvailableSkins() const { return availableSkins; }
  bool IsSkinEquipped(std::string_view skinName) const { return currentSkin_ && currentSkin_->skinName == skinName; }
  // In the catalogue and a default or in the purchased-skins record.
  bool IsSkinPurchased(std::string_view skinName) const;
  // Adds the name to the purchased-skins record and flushes; false when nothing was written.
  bool AddToPurchasedSkins(std::string_view skinName);
  // The same without a flush, writing only when the name is new.
  bool AddToPurchasedSkinsDirectly(std::string_view skinName);

  // Try-on: what is fitted and worn while trying is never stored; leaving brings the set back.
  void EnterTryMode();
  void ExitTryMode();
  bool IsInTryMode() const { return isInTryMode; }
  void TryEquipAttachment(Attachment attachment);
  void TryUnequipCurrentAttachment();
  Attachment GetCurrentTryAttachment() const { return currentTryAttachment_; }
  bool IsAttachmentInTryMode(std::string_view name) const {
    return currentTryAttachment_ && currentTryAttachment_->attachmentName == name;
  }
  void TryEquipSkin(Skin skin);
  void TryUnequipCurrentSkin();
  Skin GetCurrentTrySkin() const { return currentTrySkin_; }
  bool IsSkinInTryMode(std::string_view name) const { return currentTrySkin_ && currentTrySkin_->skinName == name; }
  void SavePreTryState();
  void RestorePreTryState();
  std::vector<Attachment> preTryAttachments;
  Skin preTrySkin = nullptr;

  // Purchases: all or nothing — the granting record is written, then the wallet charged, in one
  // batch of the store. A price of 0 is free; a negative one is refused.
  bool PurchaseAttachment(std::string_view attachmentName);
  bool PurchaseSkin(std::string_view skinName);
  bool CanAffordSkin(Skin skin) const;
  struct Costs {
    int64_t coins = 0, diamonds = 0;
  };
  // The prices of the catalogue attachments not owned yet.
  Costs GetUnpurchasedTotalCost() const;

  // Fits the named attachments (the defaults without names) for an inventory item, without
  // ownership, events or saving; answers how many were fitted. Until RestoreSavedConfiguration
  // this weapon writes no record.
  int EquipAttachmentsTemporarily(const std::vector<std::string>* names);

  // Records (loadout_record.h holds the stored form).
  // The save gate: writes the loadout unless trying, loading or in the
  // extraction mode.
  void SaveConfiguration();
  void SavePurchaseData() { SaveLoadout(); }
  // Applies the stored loadout, or the defaults when it is absent or unreadable
  // (then kept as stored and never written in this run). Writes the committed
  // loadout; false when nothing could be written.
  bool SaveLoadout();
  void LoadLoadout();
  void RestoreSavedConfiguration();
  // Only the record's skins: owned ones join the purchased-skins record, the worn one is put on.
  void LoadSkinOnly();
  // At the weapon's creation: the stored loadout, or the defaults when the
  // weapon set announced a weapon without names or the match is the extraction
  // mode (then nothing is written).
  void LoadOnCreate();
  static void SetSkipLoadoutOnNextWeapon() { skipLoadoutOnCreate = true; }
  static inline bool skipLoadoutOnCreate = false;
  // Whether this run applied the stored record (or found none), so writing
  // cannot lose it.
  bool RecordApplied() const { return recordApplied_; }
  // Answers true while the running match is the extraction mode; the match sets
  // it.
  static std::function<bool()> isExtractionMode;

 private:
  // -1 not written, 0 already there (not written), 1 written.
  int AddPurchasedSkin(std::string_view skinName, bool always);
  void ApplyRecordSkins(const AttachmentSaveData& record);
  Skin currentSkin_ = nullptr;
  // Runs grant (which writes the record) and the charge in one batch; false when either failed.
  bool ChargeAndGrant(CurrencyType currency, int price, const std::function<bool()>& grant);
  // Whether the stored records of this weapon can be read, so a purchase cannot be lost.
  bool RecordsWritable() const;
  Attachment currentTryAttachment_ = nullptr;
  Skin currentTrySkin_ = nullptr;
  std::vector<engine::Ref<engine::Animator>> skinAnimators_;  // added by the worn skin
  bool recordApplied_ = false;
  void ApplyDefaultsQuietly();
};

// The attachments a weapon template's root object carries, or nullopt when the
// template is empty, carries no attachment system, or fails to build. The
// template is built into a private scratch scene that is torn down before this
// returns, so nothing of it reaches the running scene.
std::optional<std::vector<WeaponModificationSystem::WeaponAttachment>> ReadTemplateAttachments(
    const engine::Prefab& weaponTemplate);
