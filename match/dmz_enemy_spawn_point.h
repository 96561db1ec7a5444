// An extraction-mode spawn point of soldiers: where they appear and how they patrol. The
// extraction mode's own work completes it (its soldiers, weapons and counts).
#pragma once

#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

class DMZEnemySpawnPoint : public engine::Component {
 public:
  // Stored values: never renumber.
  enum class EnemyPatrolType { StationaryPatrol = 0, PathPatrol = 1, FreeRoam = 2 };

  EnemyPatrolType patrolType = EnemyPatrolType::StationaryPatrol;
  float stationaryPatrolRadius = 15;  // metres around the spawn position
  float freeRoamRadius = 20;          // metres around wherever the soldier stands
  std::vector<engine::Ref<engine::GameObject>> patrolPathPoints;

  engine::Vector3 GetSpawnPosition() const { return transform().position(); }
};
