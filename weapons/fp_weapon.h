// One weapon in hand: its description, aiming and ammunition, the timed reload.
#pragma once

#include <memory>

#include "engine/core/object.h"

class FP_WeaponData;

class FP_Weapon : public engine::Component {
 public:
  std::shared_ptr<FP_WeaponData> weaponData;
  bool isAim = false;
  int currentAmmo = 0;  // in the magazine
  int totalAmmo = 0;    // in reserve
  int maxAmmo = 30;     // magazine size
  int shotCount = 0;    // shots fired in this match (bullet-counting achievements read it)
  bool isReloading = false;
  // Length of the reload clip at speed 1; 0: the settings' default.
  float reloadClipLength = 0;

  void Update() override;

  // Magazine size and reserve from the record, magazine filled.
  void InitAmmo();
  // Loaded and reserve from the record again; the player's reserve bonus multiplies the reserve.
  void FillAmmo();
  // The kill reward: the magazine filled to its size.
  void AddAmmo();
  // Starts the timed reload; refused with a full magazine, an empty reserve or one running.
  bool Reload();
  // Drops a running reload with nothing moved (switching away).
  void CancelReload();
  // Seconds the reload takes, from the record's speed and the player's reload bonus.
  float ReloadDuration() const;
  float reloadRemaining() const { return reloadLeft_; }

 private:
  void FinishReload();
  void ReloadDone();
  float reloadLeft_ = 0;
};
