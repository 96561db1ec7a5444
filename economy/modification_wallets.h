// The coin and diamond wallets as the attachment system charges them.
#pragma once

#include "weapons/modification/weapon_modification_system.h"

class EconomyModificationWallets : public ModificationWallets {
 public:
  bool Exists(CurrencyType currency) const override;
  int64_t Balance(CurrencyType currency) const override;
  bool Spend(CurrencyType currency, int64_t amount) override;
  void Reread() override;
};

// Points the attachment system at the running wallets (idempotent).
void InstallModificationWallets();
