// The player's damage score in the infection mode: damage dealt to infected fighters, gathered
// into small score popups. The least version gathers the damage; the score feed's issue turns it
// into popups and reports.
#pragma once

#include "engine/core/object.h"

class DamageScore : public engine::Component {
 public:
  float damage = 0;  // damage carried over
  int index = 0;     // the next popup

  void AddDamage(float amount);
};
