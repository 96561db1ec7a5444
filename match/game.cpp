#include "match/game.h"

void Game::Awake() { engine::ClaimSingleton(this, Instance); }

void Game::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

void Game::InitPlayer() {
  ++initPlayerCount_;
  onInitPlayer.Invoke();
}
