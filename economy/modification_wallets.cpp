/*
 * Lets the attachment system read and spend the game's balances, picking the manager by currency
 * and treating every currency other than 钻石 as coins. Without the manager a balance reads as 0 and
 * spending is refused.
 */
#include "economy/modification_wallets.h"

#include <limits>

#include "economy/coin_manager.h"
#include "economy/wallets.h"

bool EconomyModificationWallets::Exists(CurrencyType currency) const {
  return currency == CurrencyType::钻石 ? DiamondManager::Instance != nullptr : CoinManager::Instance != nullptr;
}

int64_t EconomyModificationWallets::Balance(CurrencyType currency) const {
  if (currency == CurrencyType::钻石)
    return DiamondManager::Instance ? DiamondManager::Instance->GetCurrentDiamonds() : 0;
  return CoinManager::Instance ? CoinManager::Instance->GetCurrentCoins() : 0;
}

bool EconomyModificationWallets::Spend(CurrencyType currency, int64_t amount) {
  if (currency == CurrencyType::钻石) {
    // Diamonds are spent as an int, so a larger amount is refused before the cast could turn it
    // into a different price.
    if (!DiamondManager::Instance || amount > std::numeric_limits<int>::max()) return false;
    return DiamondManager::Instance->SpendDiamonds(static_cast<int>(amount));
  }
  return CoinManager::Instance && CoinManager::Instance->SpendCoins(amount);
}

void EconomyModificationWallets::Reread() {
  if (CoinManager::Instance) CoinManager::Instance->LoadData();
  if (DiamondManager::Instance) DiamondManager::Instance->LoadDiamonds();
}

void InstallModificationWallets() {
  // Static storage keeps the object alive behind the global pointer, and a repeated call stores
  // the same address.
  static EconomyModificationWallets wallets;
  WeaponModificationSystem::wallets = &wallets;
}
