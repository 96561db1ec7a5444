// Build settings of the wallets, in one place.
#pragma once

#include <string_view>

namespace economy_settings {

// Coin salt: appended to the balance text before the coin integrity hash is taken. Every stored
// "CoinHash" depends on it, so it must never change after a release (every player's balance would
// load as tampered and reset to 0). 10 characters, upper-case letters and '_'. Never log it.
inline constexpr std::string_view kCoinSalt = "KESTREL_VX";

constexpr bool IsSaltForm(std::string_view salt) {
  if (salt.size() != 10) return false;
  for (char c : salt)
    if (!((c >= 'A' && c <= 'Z') || c == '_')) return false;
  return true;
}
static_assert(IsSaltForm(kCoinSalt), "the coin salt is 10 characters of A-Z and '_'");

}  // namespace economy_settings
