/*
 * Sums positive damage amounts; zero, negative and NaN amounts change nothing.
 */
#include "economy/damage_score.h"

void DamageScore::AddDamage(float amount) {
  if (amount > 0) damage += amount;
}
