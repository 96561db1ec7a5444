// The two game currencies a price can be given in. Weapon, role and attachment records all use
// it, so it sits at the bottom of the dependency order, here.
#pragma once

enum class CurrencyType {
  金币 = 0,  // coins
  钻石 = 1,  // diamonds
};
