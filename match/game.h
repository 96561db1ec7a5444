// The per-scene match driver: the mode, the global pause flags, the scene's roles and the player's
// spawn. The match issue grows the teams, clocks, statistics and settlement here.
#pragma once

#include "economy/role_data.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

class IDamageable;

class Game : public engine::Component {
 public:
  // Stored values: never renumber.
  enum class GameMode { Td = 0, Dm = 1, Zombie = 2, freeCam = 3, CapturePoint = 4, Roguelike = 5, Biohazard = 6, DMZ = 7 };

  static inline Game* Instance = nullptr;
  // The match is paused (menus, settlement); toolStop marks a pause by an editor tool, during
  // which the player may still move.
  static inline bool Stop = false;
  static inline bool toolStop = false;

  GameMode gameMode = GameMode::Td;
  ::roles roles;  // the roles the player may fight as

  // Raised by InitPlayer, where the player's spawn hooks in.
  engine::Event<> onInitPlayer;
  // Raised by RandomResurrection with the chosen point; the player moves there with full health.
  engine::Event<engine::Vector3> onRandomResurrection;

  void Awake() override;
  void OnDestroy() override;

  // Spawns the local player.
  void InitPlayer();
  int initPlayerCount() const { return initPlayerCount_; }

  // Brings the player back at a start point of its side.
  void RandomResurrection();
  // Infection mode: turns a fallen human into an infected one. Only the infection mode acts on it.
  void InfectPlayer(IDamageable& target, int level, int cause);
  // Roguelike run's end panel.
  void ShowRoguelikeSettlementUI();

 private:
  int initPlayerCount_ = 0;
};
