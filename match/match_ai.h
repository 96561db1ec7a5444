// A soldier as the match driver sees it: the batch tick, pause and resume, and the set-up fields
// the driver writes when it creates one. ai/soldier's `AI` derives from it, so that the driver
// ticks soldiers without depending on the soldier's room.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/object.h"

class IDamageable;

// The team lists are shared objects: a soldier's `enemyList` is the other side's list itself.
// Entries are weak; a destroyed fighter reads as empty and is skipped.
using DamageableList = std::vector<engine::Ref<IDamageable>>;
using DamageableListPtr = std::shared_ptr<DamageableList>;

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
