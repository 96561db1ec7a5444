// The hands of a first-person weapon model: the right hand follows a drum magazine while the
// weapon has one, or goes back to its authored pose; after animation both hands' goals and weights
// go to the model's animator for its hand IK.
#pragma once

#include <map>
#include <string>

#include "engine/anim/anim.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

class WeaponIKController : public engine::Component {
 public:
  engine::Ref<engine::GameObject> rightHandTarget, leftHandTarget;
  float rightHandWeight = 1, leftHandWeight = 1;  // 0..1
  // Set by the weapon at its creation when its model has a drum magazine.
  bool useDrumMagazine = false;
  engine::Ref<engine::GameObject> drumMagazinePosition;
  float drumHandWeight = 1;

  void SetUseDrumMagazine(bool useDrum) { useDrumMagazine = useDrum; }
  // The animator's hand goals from the two targets' world poses and weights.
  void ApplyIK();

  // The object's clip player and animator, and the goals' authored local poses; at Start, so a
  // template built in code has handed over its nodes.
  void Start() override;
  void LateUpdate() override;  // after this frame's animation

 private:
  engine::Ref<engine::ClipPlayer> player_;
  engine::Ref<engine::Animator> animator_;
  std::map<std::string, engine::Vector3> _originalHandPositions;  // "right", "left"
  std::map<std::string, engine::Quaternion> _originalHandRotations;
};
