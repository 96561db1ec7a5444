// A soldier as the match driver sees it: the batch tick, pause and resume, and the set-up fields
// the driver writes when it creates one; and the placement of a soldier weapon template. ai/soldier's
// `AI` and `AiWeapon` derive from them, so that the driver ticks and arms soldiers without
// depending on the soldier's room.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

class IDamageable;

// The team lists are shared objects: a soldier's `enemyList` is the other side's list itself.
// Entries are weak; a destroyed fighter reads as empty and is skipped.
using DamageableList = std::vector<engine::Ref<IDamageable>>;
using DamageableListPtr = std::shared_ptr<DamageableList>;

// What the driver reads of a soldier weapon template when it puts one in a hand: its placement.
// ai/soldier's `AiWeapon` derives from it.
class MatchAiWeapon : public engine::Component {
 public:
  engine::Vector3 position{0, 0, 0};
  engine::Vector3 rotation{0, 0, 0};  // local Euler degrees
  engine::Vector3 positionNew{0, 0, 0};  // the alternative rig's placement
  float scaleNew = 1;
  engine::Vector3 rotationNew{0, 0, 0};
};

class MatchAI : public engine::Component {
 public:
  int difficulty = 0;
  std::vector<engine::Ref<engine::GameObject>> navPoints;
  DamageableListPtr enemyList;
  engine::Ref<engine::GameObject> arrow;  // the teammate marker above it
  bool isNewRole = false;                 // the alternative rig

  virtual void TickAI() {}
  virtual void PauseAI() {}
  virtual void ResumeAI() {}
  virtual void SetKnifeModeStatus(bool) {}
  // The soldier's own receiver (none before it is built).
  virtual IDamageable* damageable() const { return nullptr; }
};
