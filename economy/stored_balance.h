// One wallet balance and its key-value entry: the rules every plain wallet shares. Adding ignores
// amounts below 1; spending refuses amounts of 0 or less and amounts above the balance; every
// change is written and flushed at once. The wallet around it raises its event and refreshes its
// label. A change made inside a batch that rolls back is undone by reading the entry again.
#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>

#include "engine/platform/prefs.h"

template <class T>
class StoredBalance {
  static_assert(std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>);

 public:
  struct Texts {
    const char* key;
    T defaultValue;           // written back when the key is absent
    const char* loadError;    // log prefix of a failed load; nullptr logs nothing
    const char* saveError;    // log prefix of a failed save; nullptr logs nothing
    bool saveAfterLoadFailure;
  };

  // `reread` tells the wallet that a rollback put the stored balance back into memory.
  StoredBalance(const Texts& texts, std::function<void()> reread)
      : texts_(texts), rollback_([this, reread = std::move(reread)] {
          Load();
          if (reread) reread();
        }) {}

  T value() const { return value_; }
  bool loaded() const { return loaded_; }
  void Load();
  void Save() const;
  bool Add(T amount);    // false when ignored
  bool Spend(T amount);  // false when refused
  void Clear();

 private:
  Texts texts_;
  T value_ = 0;
  bool loaded_ = false;
  mutable engine::PrefsRollbackWatch rollback_;  // bookkeeping of the saves, not the balance
};

extern template class StoredBalance<int32_t>;
extern template class StoredBalance<int64_t>;
