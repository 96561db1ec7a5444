// The attachment system of a weapon model. For now the least of it: the attachments a model
// offers, with their prices, as the shops read them, and the current statistics the weapon in hand
// reads. With nothing equipped those are the definition's own values, which the weapon fills when
// it is made (this library sits below the definition's). Equipping, skins and loadouts come later.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/prefab.h"
#include "weapons/modification/currency_type.h"

class FP_WeaponData;
struct FP_WeaponRecoil;
class ScopeController;

class WeaponModificationSystem : public engine::Component {
 public:
  struct WeaponAttachment {
    std::string attachmentName;
    CurrencyType currencyType = CurrencyType::金币;
    int price = 0;
  };

  std::vector<WeaponAttachment> availableAttachments;

  std::shared_ptr<FP_WeaponData> weaponData;
  float CurrentDamage = 0, CurrentFollowupMaxSpread = 0;
  int CurrentMagazineSize = 0, CurrentMagazineTotal = 0;
  float CurrentMoveSpeed = 0, CurrentRecoilVertical = 0, CurrentRecoilHorizontal = 0, CurrentReloadSpeed = 0;
  engine::Vector3 CurrentAimOffsetPosition{0, 0, 0}, CurrentAimOffsetRotation{0, 0, 0};
  float CurrentAimTransitionTime = 0;
  const FP_WeaponRecoil* CurrentAimRecoil = nullptr;  // into weaponData; none: the hip recoil
  float CurrentZoomLevel = 0;
  engine::Ref<ScopeController> scopeController;  // the lens of the last scoped sight
  engine::AudioClipPtr CurrentShootSound;        // replaces the fire sound; none: the weapon's own

  // Nothing is equipped yet, and a model offers no default set.
  const std::vector<WeaponAttachment>& GetEquippedAttachments() const { return equippedAttachments_; }
  const std::vector<WeaponAttachment>& GetDefaultAttachments() const { return equippedAttachments_; }
  // Tries on the named attachments; answers how many were fitted (none can be yet).
  int EquipAttachmentsTemporarily(const std::vector<std::string>* names);

  // The first attachment of that name, or nullptr.
  const WeaponAttachment* FindAttachment(std::string_view attachmentName) const;

 private:
  std::vector<WeaponAttachment> equippedAttachments_;
};

// The attachments a weapon template's root object carries, or nullopt when the template is empty,
// carries no attachment system, or fails to build. The template is built into a private scratch
// scene that is torn down before this returns, so nothing of it reaches the running scene.
std::optional<std::vector<WeaponModificationSystem::WeaponAttachment>> ReadTemplateAttachments(
    const engine::Prefab& weaponTemplate);
