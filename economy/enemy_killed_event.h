// A soldier killed by the player or with the player's help: what the achievement conditions read.
#pragma once

#include <string>

#include "economy/achievement_condition.h"

struct EnemyKilledEvent : AchievementEvent {
  std::string weaponId;  // the last hit's weapon name
  std::string enemyId;   // the victim's object name
  bool isHeadshot = false;
  bool isAssist = false;
};
