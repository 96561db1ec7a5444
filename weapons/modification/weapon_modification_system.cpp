#include "weapons/modification/weapon_modification_system.h"

#include <exception>

#include "engine/core/log.h"

const WeaponModificationSystem::WeaponAttachment* WeaponModificationSystem::FindAttachment(
    std::string_view attachmentName) const {
  for (const WeaponAttachment& attachment : availableAttachments)
    if (attachment.attachmentName == attachmentName) return &attachment;
  return nullptr;
}

int WeaponModificationSystem::EquipAttachmentsTemporarily(const std::vector<std::string>* /*names*/) { return 0; }

std::optional<std::vector<WeaponModificationSystem::WeaponAttachment>> ReadTemplateAttachments(
    const engine::Prefab& weaponTemplate) {
  if (!weaponTemplate) return std::nullopt;
  try {
    engine::Scene scratch;
    engine::GameObject& model = weaponTemplate(scratch, nullptr);
    const auto* system = model.GetComponent<WeaponModificationSystem>();
    if (!system) return std::nullopt;
    return system->availableAttachments;
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("读取武器模板时发生错误: ") + e.what());
  } catch (...) {
    engine::Log::Error("读取武器模板时发生错误");
  }
  return std::nullopt;
}
