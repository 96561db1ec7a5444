// The player's weapon set, one per scene. The least version holds the weapon in hand and the
// scope magnification the look reads, and consumes the player's fire, aim, reload and lean
// requests in its per-frame step (so the control lock stops them). The weapon issue builds the
// tabs, switching, firing and the lean rules of long-press peeking and auto-aim.
#pragma once

#include "engine/core/object.h"
#include "weapons/fp_weapon.h"

class FP_Input;
class FP_CameraLook;

class FP_WeaponController : public engine::Component {
 public:
  static inline FP_WeaponController* instance = nullptr;

  engine::Ref<FP_Weapon> currentWeapon;
  float aimDof = 1;  // the scope magnification while aiming
  bool isFiring = false;

  engine::Ref<FP_Input> input;
  engine::Ref<FP_CameraLook> cameraLook;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void Update() override;
};
