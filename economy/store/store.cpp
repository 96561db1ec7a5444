/*
 * Keeps coin and diamond totals in plain counters, redraws them as one text line after each
 * addition, and can settle the running game.
 */
#include "economy/store/store.h"

#include <string>

#include "engine/ui/text.h"
#include "match/game.h"

void store::Awake() {
  instance = this;
  RefreshCoin();
}

void store::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void store::AddCoin(int n) {
  coin += n;
  RefreshCoin();
}

void store::Add(int n) {
  diamond += n;
  RefreshCoin();
}

void store::RefreshCoin() {
  if (auto* t = coinText.get()) t->SetText("金币：" + std::to_string(coin) + " 钻石：" + std::to_string(diamond));
}

void store::Over() {
  // Without a running Game this does nothing.
  if (Game* game = Game::Instance) game->Settlement(true);
}
