/*
 * Draws random ids and keeps the first one stored, so repeated calls do not change it.
 */
#include "match/session/player_id.h"

#include <random>

#include "engine/platform/prefs.h"

std::string PlayerId::Generate(int length) {
  std::random_device entropy;
  std::seed_seq seed{entropy(), entropy(), entropy(), entropy(), entropy(), entropy(), entropy(), entropy()};
  std::mt19937 generator(seed);
  // Both bounds are inclusive, so the last index is the size minus one.
  std::uniform_int_distribution<size_t> pick(0, kAlphabet.size() - 1);
  std::string out;
  for (int i = 0; i < length; ++i) out += kAlphabet[pick(generator)];
  return out;
}

bool PlayerId::EnsureStored() {
  if (engine::Prefs::HasKey(kKey)) return false;
  (void)engine::Prefs::SetString(kKey, Generate(kLength));
  return true;
}

std::string PlayerId::Stored() { return engine::Prefs::GetString(kKey); }
