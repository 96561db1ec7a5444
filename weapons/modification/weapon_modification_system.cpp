/*
 * Maintains the set of attachments fitted to a weapon and derives the weapon's current statistics
 * from it. An attachment is a pointer into availableAttachments, so that vector must not be
 * resized or reordered while equippedAttachments still points into it. EquipAttachment and
 * RemoveAttachment are the full path: they show or hide the parts, change the list, recalculate,
 * raise the event and save unless trying on. The "Directly" variants and the temporary fitting
 * change the same list without saving. Lasers take one slot per install position, while the other
 * types take one slot per type, which is why most operations branch on IsLaser.
 */
#include "weapons/modification/weapon_modification_system.h"

#include <algorithm>
#include <exception>
#include <set>

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace {

using Attachment = WeaponModificationSystem::Attachment;

bool IsLaser(Attachment a) { return a->attachmentType == AttachmentType::Laser; }

// The index of `current` in `list` plus one, wrapped; 0 when it is not there.
size_t NextIndex(const std::vector<Attachment>& list, Attachment current) {
  // An empty list also ends in the 0 below, which avoids a modulo by zero, but callers must still
  // check for emptiness before indexing. With three entries and the current one at index 2, (2 +
  // 1) % 3 gives 0, so cycling starts over.
  auto it = std::find(list.begin(), list.end(), current);
  if (it == list.end()) return 0;
  return static_cast<size_t>(it - list.begin() + 1) % list.size();
}

}  // namespace

const char* AttachmentTypeName(AttachmentType type) {
  // The names stand in the order of the enum's values, because the value is used directly as the
  // index.
  static constexpr const char* kNames[kAttachmentTypeCount] = {"Sight",  "Barrel", "Magazine", "Grip",
                                                               "Muzzle", "Stock",  "Laser"};
  const int i = static_cast<int>(type);
  // The range is tested before indexing, so a value cast from outside the enum, such as -1 or 7,
  // gives "Unknown" instead of reading past the table.
  return i >= 0 && i < kAttachmentTypeCount ? kNames[i] : "Unknown";
}

// Holds no target until one is assigned. Calling an empty std::function throws
// std::bad_function_call, so test it before the call.
std::function<bool()> WeaponModificationSystem::isExtractionMode;

void WeaponModificationSystem::SetBaseStats(const BaseStats& stats) {
  // The aimRecoil inside is a raw pointer, so the object it points to must outlive this base and
  // the CurrentAimRecoil copied from it.
  base = stats;
  CalculateFinalStats();
}

// Starts again from the base on each call, so repeated calls never add a modifier twice. Call it
// after a change to base or equippedAttachments, since the Current values do not follow by
// themselves.
void WeaponModificationSystem::CalculateFinalStats() {
  CurrentDamage = base.damage;
  CurrentFollowupMaxSpread = base.followupMaxSpread;
  CurrentMagazineSize = base.magazineSize;
  CurrentMagazineTotal = base.magazineTotal;
  CurrentMoveSpeed = base.moveSpeed;
  CurrentRecoilVertical = base.recoilVertical;
  CurrentRecoilHorizontal = base.recoilHorizontal;
  CurrentReloadSpeed = base.reloadSpeed;
  CurrentAimOffsetPosition = base.aimOffsetPosition;
  CurrentAimOffsetRotation = base.aimOffsetRotation;
  CurrentAimTransitionTime = base.aimTransitionTime;
  CurrentAimRecoil = base.aimRecoil;
  CurrentZoomLevel = base.zoomLevel;
  // A removed attachment stops acting: the lens and the shot sound come only
  // from what is fitted.
  scopeController = {};
  CurrentShootSound = nullptr;
  if (equippedAttachments.empty()) return;
  for (Attachment a : equippedAttachments) {
    // Clamping at each step makes the order of the list matter. From a base of 1, modifiers of
    // -0.2 and then 0.3 give 1.2, clamped to 1, then 0.7; in the reverse order they give 0.7 and
    // then 0.9. The recoil floors below depend on order in the same way.
    CurrentMoveSpeed = std::clamp(CurrentMoveSpeed - a->moveSpeedModifier, 0.0f, 1.0f);
    CurrentRecoilVertical = std::max(0.0f, CurrentRecoilVertical + a->recoilVerticalModifier);
    CurrentRecoilHorizontal = std::max(0.0f, CurrentRecoilHorizontal + a->recoilHorizontalModifier);
    CurrentReloadSpeed -= a->reloadSpeedModifier;
    CurrentDamage += a->damageModifier;
    CurrentFollowupMaxSpread += a->followupMaxSpread;
    // The last attachment in the list that has a sound wins; one without a sound leaves the
    // earlier choice in place.
    if (a->shootSound) CurrentShootSound = a->shootSound;
    if (a->attachmentType == AttachmentType::Sight) {
      CurrentAimOffsetPosition = a->aimOffsetPositionModifier;
      CurrentAimOffsetRotation = a->aimOffsetRotationModifier;
      CurrentAimTransitionTime = a->aimTransitionTime;
      // Borrowed from the catalogue's shared pointer, so it stays valid only as long as something
      // still owns that recoil. A sight without its own recoil sets this to null, even when the
      // base had one.
      CurrentAimRecoil = a->aimRecoil.get();
      if (a->scopeController) scopeController = a->scopeController;
      CurrentZoomLevel = a->zoomLevel;
    } else if (a->attachmentType == AttachmentType::Magazine) {
      // The sizes replace the base instead of adding to it: a base of 30 with a magazine of 45
      // gives 45, not 75.
      CurrentMagazineSize = a->magazineSizeModifier;
      CurrentMagazineTotal = a->magazineTotalModifier;
    }
  }
  onStatsUpdated.Invoke();
}

// Works on the part objects alone and does not touch the equipped list. If two attachments name
// the same part, hiding one hides it for the other too, so callers hide the old attachment before
// they show the new one.
void WeaponModificationSystem::SetAttachmentObjectsActive(Attachment attachment, bool active) {
  if (!attachment) return;
  for (const auto& part : attachment->attachments)
    if (engine::GameObject* go = part.get()) go->SetActive(active);
}

void WeaponModificationSystem::EquipAttachment(Attachment attachment) {
  if (!attachment || !(attachment->defaultAccessory || IsAttachmentPurchased(attachment->attachmentName))) return;
  if (IsLaser(attachment)) {
    // An occupied position refuses the new laser, even if it is the very laser already there. To
    // swap, the position has to be freed first, as SwitchLaserAtPosition does.
    if (IsLaserPositionOccupied(attachment->laserInstallPosition)) {
      engine::Log::Warning(engine::Format("镭射安装位置 {0} 已被占用，无法安装 {1}", attachment->laserInstallPosition,
                                          attachment->attachmentName));
      return;
    }
  } else if (IsAttachmentTypeEquipped(attachment->attachmentType)) {
    engine::Log::Warning(
        engine::Format("配件类型 {0} 已经装备，正在卸载旧配件", AttachmentTypeName(attachment->attachmentType)));
    // Passing false keeps the default from moving into the slot that is about to be filled.
    // Fitting the attachment that is already on takes this path too: it is removed, raising the
    // unequipped event, and then added again at the end of the list.
    UnequipAttachmentOfType(attachment->attachmentType, false);
  }
  SetAttachmentObjectsActive(attachment, true);
  if (std::find(equippedAttachments.begin(), equippedAttachments.end(), attachment) == equippedAttachments.end())
    equippedAttachments.push_back(attachment);
  // Recalculated before the event, so listeners already read the new statistics.
  CalculateFinalStats();
  onAttachmentEquipped.Invoke(attachment);
  if (!isInTryMode) SaveConfiguration();
}

void WeaponModificationSystem::RemoveAttachment(Attachment attachment, bool loadDefault) {
  if (!attachment) return;
  SetAttachmentObjectsActive(attachment, false);
  // Only the pointer leaves the list. The attachment itself lives in the catalogue, so it can
  // still be used for the event and the default lookup below.
  std::erase(equippedAttachments, attachment);
  CalculateFinalStats();
  onAttachmentUnequipped.Invoke(attachment);
  // Must come after the erase, because a default is fitted only into a free slot. Removing the
  // default itself with loadDefault set therefore puts it back. For a laser, this fills each free
  // position that has a default, not just the one vacated.
  if (loadDefault) LoadDefaultAttachment(attachment->attachmentType);
  // Saving comes last so that the record includes a default fitted just above.
  if (!isInTryMode) SaveConfiguration();
}

// Raises the event but neither recalculates nor saves, so the Current values keep the removed
// attachment's effect until CalculateFinalStats runs.
void WeaponModificationSystem::RemoveAttachmentDirectly(Attachment attachment) {
  if (!attachment) return;
  std::erase(equippedAttachments, attachment);
  SetAttachmentObjectsActive(attachment, false);
  onAttachmentUnequipped.Invoke(attachment);
}

void WeaponModificationSystem::UnequipAttachmentOfType(AttachmentType type, bool loadDefault) {
  if (type == AttachmentType::Laser) {
    engine::Log::Warning("镭射配件需要指定位置来卸载，请使用 UnequipLaserAtPosition 方法");
    return;
  }
  if (Attachment a = GetEquippedAttachmentByType(type)) RemoveAttachment(a, loadDefault);
}

void WeaponModificationSystem::UnequipLaserAtPosition(int position, bool loadDefault) {
  if (Attachment a = GetLaserAtPosition(position)) RemoveAttachment(a, loadDefault);
}

void WeaponModificationSystem::UnequipAllAttachments() {
  // Iterates over a copy because each removal erases from equippedAttachments, which would
  // invalidate the loop's iterators.
  const std::vector<Attachment> copy = equippedAttachments;
  for (Attachment a : copy) RemoveAttachmentDirectly(a);
}

void WeaponModificationSystem::ClearAllAttachments() {
  const std::vector<Attachment> copy = equippedAttachments;
  for (Attachment a : copy) {
    // While loading, slots are simply emptied. Otherwise each removal brings back the default of
    // its type, so the list is usually not empty afterwards if the catalogue has defaults.
    if (isLoading)
      RemoveAttachmentDirectly(a);
    else
      RemoveAttachment(a, true);
  }
}

void WeaponModificationSystem::ClearAllAttachmentsCompletely() {
  // Goes through the whole catalogue rather than the equipped list, so parts left visible by an
  // attachment that is not listed are hidden as well. No event is raised, and statistics and
  // record stay as they were.
  for (const WeaponAttachment& a : availableAttachments) SetAttachmentObjectsActive(&a, false);
  equippedAttachments.clear();
  engine::Log::Info("已完全清空所有配件");
}

void WeaponModificationSystem::UnequipNonDefaultAttachments() {
  const std::vector<Attachment> copy = equippedAttachments;
  // With loadDefault false, a slot freed here stays empty.
  for (Attachment a : copy)
    if (!a->defaultAccessory) RemoveAttachment(a, false);
}

void WeaponModificationSystem::SwitchAttachment(AttachmentType type) {
  if (type == AttachmentType::Laser) {
    engine::Log::Warning("镭射配件需要指定位置来切换，请使用 SwitchLaserAtPosition 方法");
    return;
  }
  const std::vector<Attachment> owned = GetPurchasedAttachmentsByType(type);
  if (owned.empty()) return;
  // With nothing of this type fitted, the lookup gives null, NextIndex answers 0 and the first
  // owned one is fitted. Removing the old one is left to EquipAttachment.
  EquipAttachment(owned[NextIndex(owned, GetEquippedAttachmentByType(type))]);
}

void WeaponModificationSystem::SwitchLaserAtPosition(int position) {
  const std::vector<Attachment> owned = GetAvailableLasersAtPosition(position);
  if (owned.empty()) {
    engine::Log::Warning(engine::Format("位置 {0} 没有可用的镭射配件", position));
    return;
  }
  Attachment current = GetLaserAtPosition(position);
  if (!current) {
    EquipAttachment(owned.front());
    return;
  }
  // Chosen while the current laser is still known. The removal has to follow before the fitting,
  // because EquipAttachment refuses an occupied position. With a single owned laser, next equals
  // current, and it is taken off and put back.
  Attachment next = owned[NextIndex(owned, current)];
  RemoveAttachment(current, false);
  EquipAttachment(next);
}

// Only fills a free slot and never replaces what is fitted. There is no ownership check, event or
// save, which suits calls made while loading or in the middle of a removal.
void WeaponModificationSystem::LoadDefaultAttachmentDirectly(Attachment attachment) {
  if (!attachment) return;
  if (IsLaser(attachment) ? IsLaserPositionOccupied(attachment->laserInstallPosition)
                          : IsAttachmentTypeEquipped(attachment->attachmentType))
    return;
  SetAttachmentObjectsActive(attachment, true);
  if (std::find(equippedAttachments.begin(), equippedAttachments.end(), attachment) == equippedAttachments.end())
    equippedAttachments.push_back(attachment);
  CalculateFinalStats();
}

void WeaponModificationSystem::LoadDefaultAttachment(AttachmentType type) {
  if (availableAttachments.empty()) return;
  if (type == AttachmentType::Laser) {
    LoadDefaultLasers();
    return;
  }
  if (IsAttachmentTypeEquipped(type)) return;
  // The first default in catalogue order wins if a type has several.
  for (const WeaponAttachment& a : availableAttachments)
    if (a.defaultAccessory && a.attachmentType == type) {
      LoadDefaultAttachmentDirectly(&a);
      return;
    }
}

void WeaponModificationSystem::LoadDefaultLasers() {
  // Occupancy is tested anew for each entry, since an earlier round may have filled the position;
  // the first default per position wins.
  for (const WeaponAttachment& a : availableAttachments)
    if (a.defaultAccessory && IsLaser(&a) && !IsLaserPositionOccupied(a.laserInstallPosition))
      LoadDefaultAttachmentDirectly(&a);
}

void WeaponModificationSystem::ApplyDefaultAttachments() {
  for (const WeaponAttachment& a : availableAttachments) {
    if (!a.defaultAccessory || (IsLaser(&a) && IsLaserPositionOccupied(a.laserInstallPosition))) continue;
    // The two paths differ when a type is already taken: loading leaves the fitted attachment
    // alone, while EquipAttachment replaces it with the default.
    if (isLoading)
      LoadDefaultAttachmentDirectly(&a);
    else
      EquipAttachment(&a);
  }
}

void WeaponModificationSystem::NormalizeEquippedState() {
  // Everything is hidden first and only the survivors are shown further down, so parts of dropped
  // duplicates cannot stay visible.
  for (const WeaponAttachment& a : availableAttachments) SetAttachmentObjectsActive(&a, false);
  // Last one per type and per laser position, in the order the slots first
  // occurred.
  std::vector<std::pair<AttachmentType, Attachment>> byType;
  std::vector<std::pair<int, Attachment>> byPosition;
  // A later entry overwrites the value but keeps its slot's place. Sight A, Grip B, Sight C
  // becomes Sight C, Grip B. Lasers are gathered apart and end up after the other types, which
  // also settles the calculation order.
  for (Attachment a : equippedAttachments) {
    if (!a) continue;
    if (IsLaser(a)) {
      auto it = std::find_if(byPosition.begin(), byPosition.end(),
                             [&](const auto& p) { return p.first == a->laserInstallPosition; });
      if (it == byPosition.end())
        byPosition.emplace_back(a->laserInstallPosition, a);
      else
        it->second = a;
    } else {
      auto it = std::find_if(byType.begin(), byType.end(), [&](const auto& p) { return p.first == a->attachmentType; });
      if (it == byType.end())
        byType.emplace_back(a->attachmentType, a);
      else
        it->second = a;
    }
  }
  equippedAttachments.clear();
  for (const auto& [type, a] : byType) equippedAttachments.push_back(a);
  for (const auto& [position, a] : byPosition) equippedAttachments.push_back(a);
  for (Attachment a : equippedAttachments) SetAttachmentObjectsActive(a, true);
  // A sight and a magazine are filled in from the defaults when missing; other types may stay
  // empty. Without a matching default in the catalogue, the slot stays empty here too.
  for (AttachmentType required : {AttachmentType::Sight, AttachmentType::Magazine}) {
    if (IsAttachmentTypeEquipped(required)) continue;
    for (const WeaponAttachment& a : availableAttachments)
      if (a.attachmentType == required && a.defaultAccessory) {
        SetAttachmentObjectsActive(&a, true);
        equippedAttachments.push_back(&a);
        break;
      }
  }
  CalculateFinalStats();
}

// ---------------------------------------------------------------------------------------------
// Queries

Attachment WeaponModificationSystem::GetAttachmentByName(std::string_view attachmentName) const {
  // Returns the address of the catalogue entry itself, not of a copy; with duplicate names the
  // first one is found.
  for (const WeaponAttachment& attachment : availableAttachments)
    if (attachment.attachmentName == attachmentName) return &attachment;
  return nullptr;
}

bool WeaponModificationSystem::IsAttachmentPurchased(std::string_view attachmentName) const {
  if (attachmentName.empty()) return false;
  // Defaults count as owned without being recorded. Other names are looked up only in
  // purchasedAttachments, so a recorded name answers true even when the catalogue does not have
  // it.
  if (Attachment a = GetAttachmentByName(attachmentName); a && a->defaultAccessory) return true;
  return std::find(purchasedAttachments.begin(), purchasedAttachments.end(), attachmentName) !=
         purchasedAttachments.end();
}

bool WeaponModificationSystem::IsAttachmentEquipped(std::string_view attachmentName) const {
  return std::any_of(equippedAttachments.begin(), equippedAttachments.end(),
                     [&](Attachment a) { return a->attachmentName == attachmentName; });
}

bool WeaponModificationSystem::IsAttachmentTypeEquipped(AttachmentType type) const {
  return GetEquippedAttachmentByType(type) != nullptr;
}

// For Laser this gives the first fitted laser at whatever position; use GetLaserAtPosition when
// the position matters.
Attachment WeaponModificationSystem::GetEquippedAttachmentByType(AttachmentType type) const {
  for (Attachment a : equippedAttachments)
    if (a->attachmentType == type) return a;
  return nullptr;
}

bool WeaponModificationSystem::HasAttachmentType(AttachmentType type) const { return GetAttachmentTypeCount(type) > 0; }

int WeaponModificationSystem::GetAttachmentTypeCount(AttachmentType type) const {
  return static_cast<int>(GetAvailableAttachmentsByType(type).size());
}

std::vector<Attachment> WeaponModificationSystem::GetAvailableAttachmentsByType(AttachmentType type) const {
  std::vector<Attachment> out;
  for (const WeaponAttachment& a : availableAttachments)
    if (a.attachmentType == type) out.push_back(&a);
  return out;
}

std::vector<Attachment> WeaponModificationSystem::GetPurchasedAttachmentsByType(AttachmentType type) const {
  std::vector<Attachment> out;
  for (const WeaponAttachment& a : availableAttachments)
    if (a.attachmentType == type && IsAttachmentPurchased(a.attachmentName)) out.push_back(&a);
  return out;
}

std::vector<Attachment> WeaponModificationSystem::GetDefaultAttachments() const {
  std::vector<Attachment> out;
  for (const WeaponAttachment& a : availableAttachments)
    if (a.defaultAccessory) out.push_back(&a);
  return out;
}

std::vector<std::string> WeaponModificationSystem::GetCurrentEquippedAttachmentNames() const {
  std::vector<std::string> out;
  for (Attachment a : equippedAttachments) out.push_back(a->attachmentName);
  return out;
}

std::vector<Attachment> WeaponModificationSystem::GetEquippedLasers() const {
  std::vector<Attachment> out;
  for (Attachment a : equippedAttachments)
    if (IsLaser(a)) out.push_back(a);
  return out;
}

bool WeaponModificationSystem::IsLaserPositionOccupied(int position) const { return GetLaserAtPosition(position); }

Attachment WeaponModificationSystem::GetLaserAtPosition(int position) const {
  for (Attachment a : equippedAttachments)
    if (IsLaser(a) && a->laserInstallPosition == position) return a;
  return nullptr;
}

std::vector<Attachment> WeaponModificationSystem::GetAvailableLasersAtPosition(int position) const {
  std::vector<Attachment> out;
  for (Attachment a : GetPurchasedAttachmentsByType(AttachmentType::Laser))
    if (a->laserInstallPosition == position) out.push_back(a);
  return out;
}

int WeaponModificationSystem::GetAvailableLaserCountAtPosition(int position) const {
  return static_cast<int>(GetAvailableLasersAtPosition(position).size());
}

std::vector<int> WeaponModificationSystem::GetAvailableLaserPositions() const {
  // The set removes duplicates and sorts: owned lasers at 2, 0 and 2 give 0, 2. Occupied positions
  // are included.
  std::set<int> positions;
  for (Attachment a : GetPurchasedAttachmentsByType(AttachmentType::Laser)) positions.insert(a->laserInstallPosition);
  return {positions.begin(), positions.end()};
}

bool WeaponModificationSystem::CanInstallLaserAtPosition(int position) const {
  return GetAvailableLaserCountAtPosition(position) > 0 && !IsLaserPositionOccupied(position);
}

std::map<AttachmentType, int> WeaponModificationSystem::GetAttachmentTypeStatistics() const {
  std::map<AttachmentType, int> out;
  for (int i = 0; i < kAttachmentTypeCount; ++i) {
    const auto type = static_cast<AttachmentType>(i);
    // Lasers are counted as fitted, the other types as catalogue entries, so the figures do not
    // measure the same thing. Each type gets an entry, even at 0.
    out[type] =
        type == AttachmentType::Laser ? static_cast<int>(GetEquippedLasers().size()) : GetAttachmentTypeCount(type);
  }
  return out;
}

int WeaponModificationSystem::EquipAttachmentsTemporarily(const std::vector<std::string>* names) {
  // The earlier flag is kept and put back at both exits, so a call made during an outer load does
  // not end that load's state.
  const bool wasLoading = isLoading;
  isLoading = true;
  isLoadAttachmentInfo = true;
  recordApplied_ = false;  // a temporary fitting never replaces the player's loadout
  for (const WeaponAttachment& a : availableAttachments) SetAttachmentObjectsActive(&a, false);
  equippedAttachments.clear();
  auto fit = [this](Attachment a) {
    SetAttachmentObjectsActive(a, true);
    equippedAttachments.push_back(a);
  };
  int count = 0;
  if (!names || names->empty()) {
    engine::Log::Info("配件名称数组为空，加载系统默认配件");
    for (const WeaponAttachment& a : availableAttachments) {
      if (!a.defaultAccessory || (IsLaser(&a) && IsLaserPositionOccupied(a.laserInstallPosition))) continue;
      fit(&a);
      engine::Log::Info((IsLaser(&a) ? "装备默认镭射配件: " : "装备默认配件: ") + a.attachmentName);
      ++count;
    }
    engine::Log::Info(engine::Format("已加载 {0} 个默认配件", count));
    CalculateFinalStats();
    isLoading = wasLoading;
    return count;
  }
  std::vector<std::string> failed;
  for (const std::string& name : *names) {
    if (name.empty()) {
      engine::Log::Warning("跳过空的配件名称");
      continue;
    }
    // Found by name in the catalogue with no check of ownership.
    Attachment a = GetAttachmentByName(name);
    if (!a) {
      engine::Log::Warning("找不到配件: " + name);
      failed.push_back(name);
      continue;
    }
    if (IsLaser(a)) {
      // Conflicts are settled differently by kind: the first laser at a position stays and a later
      // one is reported as failed, while for other types the later name replaces the earlier one.
      if (IsLaserPositionOccupied(a->laserInstallPosition)) {
        engine::Log::Warning("无法装备配件 " + name + ": " +
                             engine::Format("镭射安装位置 {0} 已被占用", a->laserInstallPosition));
        failed.push_back(name);
        continue;
      }
    } else if (Attachment old = GetEquippedAttachmentByType(a->attachmentType)) {
      SetAttachmentObjectsActive(old, false);
      std::erase(equippedAttachments, old);
    }
    fit(a);
    ++count;
    engine::Log::Info("临时装备配件: " + name);
  }
  // Run once after the loop, so listeners of onStatsUpdated do not see half-fitted states.
  CalculateFinalStats();
  engine::Log::Info(engine::Format("临时装备完成: 成功 {0}/{1} 个配件", count, names->size()));
  if (!failed.empty()) {
    std::string joined;
    for (const std::string& n : failed) joined += (joined.empty() ? "" : ", ") + n;
    engine::Log::Warning("装备失败的配件: " + joined);
  }
  isLoading = wasLoading;
  return count;
}

std::optional<std::vector<WeaponModificationSystem::WeaponAttachment>> ReadTemplateAttachments(
    const engine::Prefab& weaponTemplate) {
  if (!weaponTemplate) return std::nullopt;
  try {
    engine::Scene scratch;
    engine::GameObject& model = weaponTemplate(scratch, nullptr);
    const auto* system = model.GetComponent<WeaponModificationSystem>();
    if (!system) return std::nullopt;
    // The vector is copied into the result before scratch is destroyed, so names, prices and
    // modifiers remain usable. The part references in the copy were made for the scratch model,
    // which is gone once this returns.
    return system->availableAttachments;
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("读取武器模板时发生错误: ") + e.what());
  } catch (...) {
    engine::Log::Error("读取武器模板时发生错误");
  }
  return std::nullopt;
}
