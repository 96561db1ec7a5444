// The per-scene match driver. The match issue builds the modes, clocks and teams; the voxel world
// only asks it to spawn the player once a new map's ground is complete.
#pragma once

#include "engine/core/event.h"
#include "engine/core/object.h"

class Game : public engine::Component {
 public:
  static inline Game* Instance = nullptr;

  // Raised by InitPlayer, where the player's spawn will hook in.
  engine::Event<> onInitPlayer;

  void Awake() override;
  void OnDestroy() override;

  // Spawns the local player.
  void InitPlayer();
  int initPlayerCount() const { return initPlayerCount_; }

 private:
  int initPlayerCount_ = 0;
};
