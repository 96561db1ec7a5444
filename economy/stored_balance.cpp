/*
 * Keeps one balance in memory and mirrors it to a single prefs entry. Load fills memory from the
 * entry, and every accepted change goes through Save, which also marks the rollback watch so that
 * a failed batch leads back to Load.
 */
#include "economy/stored_balance.h"

#include <exception>
#include <string>

#include "engine/core/log.h"
#include "engine/core/saturating.h"
#include "engine/platform/prefs.h"

using engine::Prefs;

template <class T>
void StoredBalance<T>::Load() {
  // Set before the read, so a failed load also counts as loaded and is not repeated by callers
  // that check loaded().
  loaded_ = true;
  try {
    if (Prefs::HasKey(texts_.key)) {
      if constexpr (sizeof(T) == 8) value_ = Prefs::GetLong(texts_.key);
      else value_ = Prefs::GetInt(texts_.key);
      return;
    }
    value_ = texts_.defaultValue;
    Save();
  } catch (const std::exception& e) {
    if (texts_.loadError) engine::Log::Error(texts_.loadError + std::string(e.what()));
    value_ = 0;
    if (texts_.saveAfterLoadFailure) Save();
  }
}

template <class T>
void StoredBalance<T>::Save() const {
  rollback_.Touch();
  engine::Status saved;
  if constexpr (sizeof(T) == 8) saved = Prefs::SetLong(texts_.key, value_);
  else saved = Prefs::SetInt(texts_.key, value_);
  // Flushes only after a successful write; saved keeps the first failure, so one Save logs at most
  // one error.
  if (saved) saved = Prefs::Save();
  if (!saved && texts_.saveError) engine::Log::Error(texts_.saveError + saved.error);
}

template <class T>
bool StoredBalance<T>::Add(T amount) {
  if (amount < 1) return false;
  // Stops at the limit of T instead of wrapping: 2147483647 + 1 stays 2147483647 for int32_t.
  value_ = engine::SaturatingAdd(value_, amount);
  Save();
  return true;
}

template <class T>
bool StoredBalance<T>::Spend(T amount) {
  if (amount <= 0 || value_ < amount) return false;
  value_ -= amount;
  Save();
  return true;
}

template <class T>
void StoredBalance<T>::Clear() {
  loaded_ = true;
  value_ = 0;
  Save();
}

template class StoredBalance<int32_t>;
template class StoredBalance<int64_t>;
