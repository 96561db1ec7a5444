// Try-on mode: attachments and skins shown without ownership, and the committed set brought back.
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "weapons/modification/weapon_modification_system.h"

// Must run while the committed set is still on the weapon; EnterTryMode calls it before any trial
// change is made.
void WeaponModificationSystem::SavePreTryState() {
  preTryAttachments = equippedAttachments;
  preTrySkin = currentSkin_;
}

// Everything comes off before the snapshot is refitted, so no tried part stays on, and the figures
// are worked out last, from the restored list. A null preTrySkin stands for the default look.
void WeaponModificationSystem::RestorePreTryState() {
  UnequipAllAttachments();
  for (Attachment a : preTryAttachments) LoadDefaultAttachmentDirectly(a);
  if (preTrySkin)
    EquipSkinDirectly(preTrySkin);
  else
    EquipDefaultSkin();
  CalculateFinalStats();
}

void WeaponModificationSystem::EnterTryMode() {
  // Only the first entry takes a snapshot. Without this guard a second trial would save the tried
  // set as the committed one.
  if (isInTryMode) return;
  isInTryMode = true;
  SavePreTryState();
  engine::Log::Info("进入试装模式");
}

void WeaponModificationSystem::ExitTryMode() {
  if (!isInTryMode) return;
  // The flag drops before the restore, so the code that puts the old set back already runs outside
  // try mode.
  isInTryMode = false;
  RestorePreTryState();
  currentTryAttachment_ = nullptr;
  currentTrySkin_ = nullptr;
  engine::Log::Info("退出试装模式");
}

void WeaponModificationSystem::TryEquipAttachment(Attachment attachment) {
  if (!attachment) return;
  EnterTryMode();
  // Lasers compete for an install position, other parts for their type: trying a second sight
  // takes the first off, while a laser at a taken position is refused. Try mode stays on after a
  // refusal.
  if (attachment->attachmentType == AttachmentType::Laser) {
    if (IsLaserPositionOccupied(attachment->laserInstallPosition)) {
      engine::Log::Warning(engine::Format("镭射安装位置 {0} 已被占用，无法试装 {1}", attachment->laserInstallPosition,
                                          attachment->attachmentName));
      return;
    }
  } else if (IsAttachmentTypeEquipped(attachment->attachmentType)) {
    UnequipAttachmentOfType(attachment->attachmentType, false);
  }
  SetAttachmentObjectsActive(attachment, true);
  equippedAttachments.push_back(attachment);
  currentTryAttachment_ = attachment;
  CalculateFinalStats();
  engine::Log::Info("试装配件: " + attachment->attachmentName);
}

// Takes off just the part tried last. A part it displaced stays off until ExitTryMode restores the
// snapshot.
void WeaponModificationSystem::TryUnequipCurrentAttachment() {
  if (!currentTryAttachment_) return;
  std::erase(equippedAttachments, currentTryAttachment_);
  SetAttachmentObjectsActive(currentTryAttachment_, false);
  currentTryAttachment_ = nullptr;
  CalculateFinalStats();
}

void WeaponModificationSystem::TryEquipSkin(Skin skin) {
  if (!skin) return;
  EnterTryMode();
  if (currentTrySkin_) TryUnequipCurrentSkin();
  // The worn look goes first, so its extra objects do not stay under the tried skin.
  UnequipAllSkins();
  EquipSkinRoot(skin);
  currentTrySkin_ = skin;
  engine::Log::Info("试装皮肤: " + skin->skinName);
}

// Leaves the weapon with no skin applied and still in try mode; the skin worn before returns with
// ExitTryMode.
void WeaponModificationSystem::TryUnequipCurrentSkin() {
  if (!currentTrySkin_) return;
  UnequipAllSkins();
  currentTrySkin_ = nullptr;
}
