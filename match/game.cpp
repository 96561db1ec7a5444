#include "match/game.h"

#include "engine/core/log.h"

void Game::Awake() { engine::ClaimSingleton(this, Instance); }

void Game::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

void Game::InitPlayer() {
  ++initPlayerCount_;
  onInitPlayer.Invoke();
}

void Game::RandomResurrection() { onRandomResurrection.Invoke(transform().position()); }

void Game::InfectPlayer(IDamageable&, int, int) { engine::Log::Warning("感染模式尚未开放"); }

void Game::ShowRoguelikeSettlementUI() { engine::Log::Info("肉鸽结算"); }
