// The coin wallet: a signed 64-bit balance kept in the key-value store beside a salted integrity
// hash, checked at load and every 5 s while the game runs. A stored balance that fails the check
// loads as 0; a mismatch found while running restores the last good balance, up to 3 times in a
// row. Also migrates the balance once from the decimal text earlier versions stored, and formats
// balances for display.
//
// Sections: the wallet's operations, debug operations, storage and checks (private).
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/platform/prefs.h"
#include "engine/ui/widgets.h"

class CoinManager : public engine::Component {
 public:
  static inline CoinManager* Instance = nullptr;

  static constexpr const char* COIN_KEY = "PlayerCoins";
  static constexpr const char* OLD_COIN_KEY = "PlayerCoins";  // in the legacy namespace
  static constexpr const char* MIGRATION_FLAG = "CoinMigrationDone";
  static constexpr const char* HASH_KEY = "CoinHash";
  static constexpr float VALIDATION_INTERVAL = 5.0f;
  static constexpr int MAX_RECOVERY_ATTEMPTS = 3;
  static constexpr int64_t kMigratedCoinCap = 1500000;

  // Raised by AddCoins, SpendCoins, ClearCoins and RestoreFromSnapshot (newAmount).
  engine::Event<int64_t> onCoinsChanged;
  // Optional; the menu hands over its own label before LoadData.
  engine::Ref<engine::Text> coinText;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Load (with migration and tamper check), refresh the label, restart the periodic check.
  void LoadData();
  int64_t GetCurrentCoins() const { return currentCoins; }
  // Amounts below 1 are ignored.
  void AddCoins(int64_t amount);
  // False, with no change, for amounts of 0 or less or above the balance.
  bool SpendCoins(int64_t amount);
  // The label is not refreshed and the last good balance is kept.
  void ClearCoins();
  // The only other way in: the save snapshot hands back a balance it restored.
  void RestoreFromSnapshot(int64_t coins);

  std::string GetCurrentCoinsFormatted() const { return GetFormattedCoins2(currentCoins); }
  static std::string GetFormattedCoins2(int64_t value);  // "N0"
  static std::string GetFormattedCoins(int64_t value);   // short form: 999, 1.5K, 2.0M, 3.1B, 1.0T
  void SetCoinText();

  // The integrity value of a balance: Base64 of SHA-256 of its decimal text and the coin salt.
  static std::string GenerateHash(int64_t coins);

  // Debug operations for the developer buttons.
  void 测试加金币1();  // re-runs the migration from a legacy "5000"
  void 测试加金币();   // +10000
  void 清空金币();
  void 测试减金币();   // -100

 private:
  void LoadCoins();
  bool MigrateOldData();  // true when the legacy balance was taken over
  void SaveCoins();
  void SaveHash();
  bool ValidateCoins() const;
  void ValidateMemoryData();
  void RecoverCoins();
  void ResetToZero();
  void RestartValidation();
  engine::Routine ValidationLoop();
  engine::Routine CleanUpLegacyNextFrame();

  int64_t currentCoins = 0;
  int64_t lastValidCoins = 0;
  bool isRecovering = false;
  int currentRecoveryAttempts = 0;
  // Until the balance is read, memory holds nothing to check, and a change must start from the
  // stored balance, never from 0.
  bool loaded_ = false;
  void EnsureLoaded();
  // A change inside a batch that rolls back: the stored balance is read again.
  void Reread();
  engine::PrefsRollbackWatch rollback_{[this] { Reread(); }};
  engine::RoutineHandle validation_;
};
