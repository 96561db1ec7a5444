// The attachment system of a weapon model. For now the least of it: the attachments a model
// offers, with their prices, as the shops read them. Equipping, skins and loadouts come with the
// weapon issue.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/prefab.h"
#include "weapons/modification/currency_type.h"

class WeaponModificationSystem : public engine::Component {
 public:
  struct WeaponAttachment {
    std::string attachmentName;
    CurrencyType currencyType = CurrencyType::金币;
    int price = 0;
  };

  std::vector<WeaponAttachment> availableAttachments;

  // The first attachment of that name, or nullptr.
  const WeaponAttachment* FindAttachment(std::string_view attachmentName) const;
};

// The attachments a weapon template's root object carries, or nullopt when the template is empty,
// carries no attachment system, or fails to build. The template is built into a private scratch
// scene that is torn down before this returns, so nothing of it reaches the running scene.
std::optional<std::vector<WeaponModificationSystem::WeaponAttachment>> ReadTemplateAttachments(
    const engine::Prefab& weaponTemplate);
