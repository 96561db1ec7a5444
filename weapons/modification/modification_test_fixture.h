// A weapon model with a small catalogue: sights A, B, C (C scoped) and the default sight D,
// magazine M (40/200) and the default magazine, lasers L1 and L2 at position 0 and L3 at 2, and a
// grip, a muzzle and a barrel for the statistics.
#pragma once

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "weapons/modification/weapon_modification_system.h"

namespace modtest {

using WA = WeaponModificationSystem::WeaponAttachment;

inline std::vector<WA> Catalogue(engine::Scene& scene, engine::GameObject& root) {
  auto part = [&](const char* name) {
    auto& go = scene.CreateObject(name, &root.transform());
    go.SetActive(false);
    return engine::Ref<engine::GameObject>(&go);
  };
  std::vector<WA> c;
  auto add = [&](WA a) {
    a.attachments = {part(a.attachmentName.c_str())};
    c.push_back(std::move(a));
  };
  add({.attachmentName = "A",
       .attachmentType = AttachmentType::Sight,
       .price = 100,
       .zoomLevel = 2,
       .aimOffsetPositionModifier = {0, 1, 0},
       .aimTransitionTime = 0.3f});
  add({.attachmentName = "B", .attachmentType = AttachmentType::Sight, .price = 200, .zoomLevel = 3});
  add({.attachmentName = "C",
       .attachmentType = AttachmentType::Sight,
       .currencyType = CurrencyType::钻石,
       .price = 5,
       .zoomLevel = 4});
  add({.defaultAccessory = true, .attachmentName = "D", .attachmentType = AttachmentType::Sight, .zoomLevel = 60});
  add({.attachmentName = "M",
       .attachmentType = AttachmentType::Magazine,
       .price = 800,
       .magazineSizeModifier = 40,
       .magazineTotalModifier = 200});
  add({.defaultAccessory = true,
       .attachmentName = "DM",
       .attachmentType = AttachmentType::Magazine,
       .magazineSizeModifier = 30,
       .magazineTotalModifier = 300});
  add({.attachmentName = "L1", .attachmentType = AttachmentType::Laser, .laserInstallPosition = 0});
  add({.attachmentName = "L2", .attachmentType = AttachmentType::Laser, .laserInstallPosition = 0});
  add({.attachmentName = "L3", .attachmentType = AttachmentType::Laser, .laserInstallPosition = 2});
  add({.attachmentName = "G", .attachmentType = AttachmentType::Grip, .moveSpeedModifier = 0.1f});
  add({.attachmentName = "Mz",
       .attachmentType = AttachmentType::Muzzle,
       .damageModifier = -20,
       .recoilVerticalModifier = -1});
  add({.attachmentName = "Br", .attachmentType = AttachmentType::Barrel, .reloadSpeedModifier = 0.5f});
  return c;
}

inline WeaponModificationSystem& MakeSystem(engine::Scene& scene, std::vector<std::string> owned = {}) {
  auto& root = scene.CreateObject("HK_Model");
  auto& m = root.AddComponent<WeaponModificationSystem>();
  m.availableAttachments = Catalogue(scene, root);
  m.purchasedAttachments = std::move(owned);
  return m;
}

inline bool PartShown(const WeaponModificationSystem& m, const std::string& name) {
  auto a = m.GetAttachmentByName(name);
  return a && a->attachments.front()->activeSelf();
}

}  // namespace modtest
