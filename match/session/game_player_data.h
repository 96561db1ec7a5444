// One fighter's statistics in the running match, found by its receiver (`team`, despite the
// name) or by `playerId`, the receiver's id.
#pragma once

#include <string>

#include "engine/core/object.h"

class IDamageable;

struct GamePlayerData {
  std::string playerId;
  std::string playerName;
  int kills = 0;
  int deaths = 0;
  engine::Ref<IDamageable> team;
};
