/*
 * Takes a match from the side selection to its opening. A side button stores the player's team,
 * StartGame switches the interface and initialises the match if that hasn't happened yet, and a
 * delayed routine then calls Game::Init. started_ blocks a second start until ResetStart clears
 * it.
 */
#include "match/camp_select.h"

#include "match/game.h"

void campSelect::Awake() { engine::ClaimSingleton(this, Instance, engine::SecondInstance::DestroyComponent); }

void campSelect::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

void campSelect::SelectBlue() {
  if (Game* game = Game::Instance) game->playerTeam = IDamageable::Team::Blue;
  StartGame();
}

void campSelect::SelectRed() {
  if (Game* game = Game::Instance) game->playerTeam = IDamageable::Team::Red;
  StartGame();
}

void campSelect::StartGame() {
  if (started_) return;
  Game* game = Game::Instance;
  // Without a Game the team-match interface is shown.
  const Game::GameMode mode = game ? game->gameMode : Game::GameMode::Td;
  if (auto* p = panel.get()) p->SetActive(false);
  for (auto& ui : tdUis)
    if (auto* go = ui.get()) go->SetActive(mode == Game::GameMode::Td);
  if (auto* z = zombieUi.get()) z->SetActive(mode == Game::GameMode::Zombie);
  if (game && !game->mc) game->GameInit();  // a built map's play mode ran it already
  started_ = true;  // after GameInit, which clears it for a new match
  StartRoutine(OpenAfterStartPanel());
}

engine::Routine campSelect::OpenAfterStartPanel() {
  co_await engine::Wait(match_settings::kStartPanelSeconds);
  if (Game* game = Game::Instance) game->Init();
}

void campSelect::ResetStart() {
  started_ = false;
  // Also drops a pending OpenAfterStartPanel, so the delay of the previous match can't open the
  // new one early.
  StopAllRoutines();
}

void campSelect::UpdateWaveText(const std::string& waveName, int remaining) {
  if (auto* t = waveText.get()) t->SetText(waveName);
  if (auto* t = countText.get()) t->SetText("剩余 " + std::to_string(remaining));
}
