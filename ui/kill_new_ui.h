// The kill banner: badge `index` of the streak row, or the headshot mark. The HUD's own work
// draws the badges; until then the last request is kept so the HUD and tests can read it.
#pragma once

#include "engine/core/object.h"

class KillNewUi : public engine::Component {
 public:
  static inline KillNewUi* Instance = nullptr;

  void Awake() override;
  void OnDestroy() override;

  void Kill(int index, bool isHead);

  int lastIndex = -1;
  bool lastHead = false;
  int shownCount = 0;
};
