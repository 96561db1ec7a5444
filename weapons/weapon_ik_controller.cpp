/*
 * Once per frame, after animation, the right hand's target is placed on the drum magazine or back
 * at the local pose stored at Start, and then both targets' world poses go to the animator as IK
 * goals. The stored poses are keyed by "right" and "left", and only the right one is read back.
 * Without a playing clip the whole update is skipped, so the animator keeps its earlier goals.
 */
#include "weapons/weapon_ik_controller.h"

namespace {

void Goal(engine::Animator& a, engine::AvatarIKGoal goal, const engine::GameObject& target, float weight) {
  a.SetIKPositionWeight(goal, weight);
  a.SetIKRotationWeight(goal, weight);
  a.SetIKPosition(goal, target.transform().position());
  a.SetIKRotation(goal, target.transform().rotation());
}

}  // namespace

void WeaponIKController::Start() {
  player_ = GetComponent<engine::ClipPlayer>();
  animator_ = GetComponent<engine::Animator>();
  // A target not assigned by Start gets no entry, and LateUpdate then leaves its pose alone.
  auto store = [this](const engine::GameObject* target, const char* key) {
    if (!target) return;
    _originalHandPositions[key] = target->transform().localPosition();
    _originalHandRotations[key] = target->transform().localRotation();
  };
  store(rightHandTarget.get(), "right");
  store(leftHandTarget.get(), "left");
}

void WeaponIKController::LateUpdate() {
  const engine::ClipPlayer* player = player_.get();
  if (!player || player->currentClip().empty()) return;
  if (engine::GameObject* right = rightHandTarget.get()) {
    const engine::GameObject* drum = drumMagazinePosition.get();
    if (useDrumMagazine && drum) {
      // The world pose is copied, so the drum and the hand target may have different parents.
      right->transform().SetPositionAndRotation(drum->transform().position(), drum->transform().rotation());
      rightHandWeight = drumHandWeight;
    } else if (auto at = _originalHandPositions.find("right"); at != _originalHandPositions.end()) {
      // Restored each frame, because animation or an earlier drum pose may have moved the target.
      right->transform().SetLocalPosition(at->second);
      right->transform().SetLocalRotation(_originalHandRotations["right"]);
      rightHandWeight = 1;
    }
  }
  ApplyIK();
}

void WeaponIKController::ApplyIK() {
  engine::Animator* a = animator_.get();
  if (!player_ || !a) return;
  if (const engine::GameObject* right = rightHandTarget.get()) Goal(*a, engine::AvatarIKGoal::RightHand, *right, rightHandWeight);
  if (const engine::GameObject* left = leftHandTarget.get()) Goal(*a, engine::AvatarIKGoal::LeftHand, *left, leftHandWeight);
}
