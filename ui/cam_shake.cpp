/*
 * Plays a preset, looked up by index, through a wobble component that is added on first use.
 */
#include "ui/cam_shake.h"

#include "ui/shake.h"

void CamShake::Awake() { engine::ClaimSingleton(this, instance, engine::SecondInstance::Keep); }

void CamShake::OnDestroy() { engine::ReleaseSingleton(this, instance); }

::shake* CamShake::Wobble() {
  if (auto* s = GetComponent<::shake>()) return s;
  return &gameObject().AddComponent<::shake>();
}

void CamShake::shake(int DataNum) {
  CamShake* self = instance;
  // The bound is the set's current size: with the five defaults, 0 to 4 play while -1 and 5 do
  // nothing.
  if (!self || DataNum < 0 || DataNum >= static_cast<int>(self->ShakeDataSet.size())) return;
  const ShakeData& d = self->ShakeDataSet[DataNum];
  self->Wobble()->Shake(d.strength, d.duration);
}
