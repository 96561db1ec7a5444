/*
 * Keeps the coin balance in memory and in the prefs, next to a salted hash that vouches for it.
 * Loading takes the balance from the legacy entry, the current entry or 0; the operations then
 * change it, store it with a new hash through SaveCoins and notify listeners or the label. A
 * repeating check compares the balance in memory with the stored hash and falls back to
 * lastValidCoins on a mismatch. Each intended change of currentCoins must therefore reach
 * SaveCoins before the next check, or it is undone.
 */
#include "economy/coin_manager.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <limits>
#include <optional>
#include <string_view>

#include "economy/achievement_manager.h"
#include "economy/modification_wallets.h"
#include "economy/economy_settings.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/saturating.h"
#include "engine/platform/crypto.h"
#include "engine/platform/prefs.h"

using engine::Format;
using engine::Log;
using engine::Prefs;

namespace {

// The legacy balance text, read as the earlier versions wrote it: optional white space around an
// optionally signed run of decimal digits that fits 64 bits.
std::optional<int64_t> ParseLegacyCoins(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(kSpace) - first + 1);
  // from_chars accepts a minus but no plus, so the plus is dropped here: " +120 " reads as 120. In
  // "+-5" it stays, and the parse fails.
  if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up: "12a" stops at the letter and is refused, as is a number too
  // large for 64 bits.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The hidden achievement counts in 32 bits; a larger spend counts as the largest count.
int ClampToInt32(int64_t value) {
  // Clamped before the cast, which could otherwise change the value: 3000000000 becomes
  // 2147483647.
  return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Life cycle

void CoinManager::Awake() {
  engine::ClaimSingleton(this, Instance, engine::SecondInstance::DestroyObject, /*persist=*/true);
  InstallModificationWallets();
}

// OnDisable stops the loop, so each enabling has to start it again. Until the data is loaded its
// checks do nothing.
void CoinManager::OnEnable() { RestartValidation(); }

void CoinManager::OnDisable() { StopAllRoutines(); }

void CoinManager::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

// ---------------------------------------------------------------------------------------------
// The wallet's operations

void CoinManager::LoadData() {
  LoadCoins();
  loaded_ = true;
  SetCoinText();
  RestartValidation();
}

void CoinManager::EnsureLoaded() {
  if (!loaded_) LoadData();
}

void CoinManager::Reread() {
  LoadCoins();
  onCoinsChanged.Invoke(currentCoins);
  SetCoinText();
}

void CoinManager::AddCoins(int64_t amount) {
  if (amount < 1) return;
  // Without the load, the sum would start from a balance never read, and SaveCoins would overwrite
  // the stored one.
  EnsureLoaded();
  // Stays at the 64-bit limit instead of overflowing.
  currentCoins = engine::SaturatingAdd(currentCoins, amount);
  lastValidCoins = currentCoins;
  SaveCoins();
  onCoinsChanged.Invoke(currentCoins);
  SetCoinText();
}

bool CoinManager::SpendCoins(int64_t amount) {
  Log::Info("SpendCoins: " + std::to_string(amount));
  EnsureLoaded();
  // A negative amount would raise the balance if it got through. A spend is all or nothing: 100
  // from a balance of 99 changes nothing.
  if (amount <= 0 || currentCoins < amount) return false;
  // Reported only once the spend is certain, so refused attempts do not count.
  AchievementManager::AddHiddenProgress("69", ClampToInt32(amount));
  currentCoins -= amount;
  lastValidCoins = currentCoins;
  SaveCoins();
  onCoinsChanged.Invoke(currentCoins);
  SetCoinText();
  return true;
}

void CoinManager::ClearCoins() {
  currentCoins = 0;
  SaveCoins();
  onCoinsChanged.Invoke(0);
}

void CoinManager::RestoreFromSnapshot(int64_t coins) {
  currentCoins = coins;
  lastValidCoins = coins;
  // The restored balance starts with the full number of recovery attempts.
  currentRecoveryAttempts = 0;
  SaveCoins();
  onCoinsChanged.Invoke(currentCoins);
  SetCoinText();
}

std::string CoinManager::GetFormattedCoins2(int64_t value) { return Format("{0:N0}", value); }

// Each limit selects the next unit: 999 stays "999", 1500 gives "1.5K" and 2500000 gives "2.5M".
// Negative values take the first branch and print in full.
std::string CoinManager::GetFormattedCoins(int64_t value) {
  if (value < 1000) return std::to_string(value);
  const float v = static_cast<float>(value);
  if (value < 1000000) return Format("{0:F1}K", v / 1000.0f);
  if (value < 1000000000) return Format("{0:F1}M", v / 1000000.0f);
  if (value < 1000000000000) return Format("{0:F1}B", v / 1000000000.0f);
  return Format("{0:F1}T", v / 1000000000000.0f);
}

void CoinManager::SetCoinText() {
  if (auto* label = coinText.get()) label->SetText(GetFormattedCoins2(currentCoins));
}

std::string CoinManager::GenerateHash(int64_t coins) {
  // The balance's decimal digits come first, then the salt. Changing either part or their order
  // makes every stored hash mismatch, and LoadCoins would then reset those balances to 0.
  std::string text = std::to_string(coins);
  text += economy_settings::kCoinSalt;
  return engine::Sha256Base64(text);
}

// ---------------------------------------------------------------------------------------------
// Debug operations

void CoinManager::测试加金币1() {
  // Removes the flag and the balances from both stores, then plants a legacy text of 5000, so that
  // the migration below runs as on a first start.
  auto legacy = Prefs::Legacy();
  (void)legacy.DeleteKey(MIGRATION_FLAG);
  (void)legacy.DeleteKey(OLD_COIN_KEY);
  (void)Prefs::DeleteKey(MIGRATION_FLAG);
  (void)Prefs::DeleteKey(COIN_KEY);
  (void)Prefs::DeleteKey(HASH_KEY);
  (void)legacy.SetString(OLD_COIN_KEY, "5000");
  (void)Prefs::Save();
  // MigrateOldData sets only currentCoins; its callers bring lastValidCoins into line.
  if (MigrateOldData()) lastValidCoins = currentCoins;
}

void CoinManager::测试加金币() { AddCoins(10000); }
void CoinManager::清空金币() { ClearCoins(); }
void CoinManager::测试减金币() { SpendCoins(100); }

// ---------------------------------------------------------------------------------------------
// Storage and checks

void CoinManager::LoadCoins() {
  try {
    // The flag keeps the migration to one time. If it fails, control goes on to the current entry.
    if (!Prefs::HasKey(MIGRATION_FLAG) && Prefs::Legacy().HasKey(OLD_COIN_KEY) && MigrateOldData()) {
      lastValidCoins = currentCoins;
      return;
    }
    // An unreadable legacy text migrates nothing; the current balance, if any, still loads.
    if (Prefs::HasKey(COIN_KEY)) {
      // Assigned before the check, because ValidateCoins hashes currentCoins.
      currentCoins = Prefs::GetLong(COIN_KEY);
      if (ValidateCoins()) {
        lastValidCoins = currentCoins;
        return;
      }
      Log::Warning("检测到金币数据被篡改，已重置为0");
    }
    currentCoins = 0;
  } catch (const std::exception& e) {
    Log::Error(std::string("加载金币数据时发生错误: ") + e.what());
    currentCoins = 0;
  }
  // Reached with a balance of 0: nothing stored, a hash mismatch or an exception. Saving writes a
  // matching hash, so the next load passes.
  lastValidCoins = currentCoins;
  SaveCoins();
}

bool CoinManager::MigrateOldData() {
  std::optional<int64_t> legacy;
  if (Prefs::Legacy().HasKey(OLD_COIN_KEY)) legacy = ParseLegacyCoins(Prefs::Legacy().GetString(OLD_COIN_KEY, "0"));
  if (legacy) {
    const int64_t migrated = std::min(*legacy, kMigratedCoinCap);
    // Flag, balance and hash in one transaction: a crash in between must not leave the flag set
    // without the balance (the legacy entry would then never be read again).
    engine::Status written = Prefs::Batch([&] {
      (void)Prefs::SetBool(MIGRATION_FLAG, true);
      (void)Prefs::SetLong(COIN_KEY, migrated);
      (void)Prefs::SetString(HASH_KEY, GenerateHash(migrated));
    });
    if (written) written = Prefs::Save();
    if (!written) {
      Log::Error("迁移金币数据时发生错误: " + written.error);
      return false;
    }
    // Memory follows only after the store has accepted the data; a failed write leaves
    // currentCoins as it was.
    currentCoins = migrated;
    if (*legacy > kMigratedCoinCap) Log::Info(Format("金币数据已限制: 原数据 {0} -> 限制后 {1}", *legacy, migrated));
    else Log::Info(Format("成功迁移金币数据: {0}", migrated));
  }
  StartRoutine(CleanUpLegacyNextFrame());
  return legacy.has_value();
}

engine::Routine CoinManager::CleanUpLegacyNextFrame() {
  // The legacy entry outlives the migration by a frame and is deleted only if a balance exists
  // under the new key.
  co_await engine::NextFrame();
  if (Prefs::HasKey(COIN_KEY)) {
    (void)Prefs::Legacy().DeleteKey(OLD_COIN_KEY);
    (void)Prefs::Save();
    Log::Info("旧数据已清理");
  } else {
    Log::Error("数据迁移可能失败，保留旧数据");
  }
  SetCoinText();
}

void CoinManager::SaveCoins() {
  rollback_.Touch();
  // Balance and hash together: a crash between the two would load as tampered next time.
  engine::Status saved = Prefs::Batch([&] {
    (void)Prefs::SetLong(COIN_KEY, currentCoins);
    SaveHash();
  });
  // The flush runs only after a successful batch, so the error logged is that of the first step
  // that failed.
  if (saved) saved = Prefs::Save();
  if (!saved) Log::Error("保存金币数据时发生错误: " + saved.error);
}

void CoinManager::SaveHash() { (void)Prefs::SetString(HASH_KEY, GenerateHash(currentCoins)); }

// Hashes the balance in memory, not the stored one, which is why it serves both the load and the
// repeating check.
bool CoinManager::ValidateCoins() const { return Prefs::GetString(HASH_KEY, "") == GenerateHash(currentCoins); }

void CoinManager::ValidateMemoryData() {
  // Before the load, currentCoins does not yet reflect the store and would be taken for tampered.
  if (isRecovering || !loaded_) return;
  if (ValidateCoins()) {
    lastValidCoins = currentCoins;
    // Any passing check clears the count, so only failures in a row reach the limit.
    currentRecoveryAttempts = 0;
    return;
  }
  Log::Warning(Format("检测到内存中的金币数据被篡改: {0} -> {1}", currentCoins, lastValidCoins));
  RecoverCoins();
}

void CoinManager::RecoverCoins() {
  if (currentRecoveryAttempts >= MAX_RECOVERY_ATTEMPTS) {
    Log::Error("达到最大恢复尝试次数，重置金币为0");
    ResetToZero();
    return;
  }
  isRecovering = true;
  ++currentRecoveryAttempts;
  currentCoins = lastValidCoins;
  // Stores the restored balance with its hash, so the next check passes unless memory changes
  // again.
  SaveCoins();
  SetCoinText();
  Log::Info(Format("金币数据已恢复为: {0}", currentCoins));
  isRecovering = false;
}

// Leaves the attempt counter at its limit: another mismatch before a passing check resets to 0
// again at once.
void CoinManager::ResetToZero() {
  currentCoins = 0;
  lastValidCoins = 0;
  SaveCoins();
  SetCoinText();
}

void CoinManager::RestartValidation() {
  StopRoutine(validation_);
  validation_ = StartRoutine(ValidationLoop());
}

// One check every 5 s of game time. LoadData restarts it rather than adding a second loop: two
// loops in step would let the second, passing check (on the hash the first just restored) reset
// the attempt counter, and the recovery limit would never be reached.
engine::Routine CoinManager::ValidationLoop() {
  for (;;) {
    // Waits first, so a restart after a load gives a full interval before the first check.
    co_await engine::Wait(VALIDATION_INTERVAL);
    ValidateMemoryData();
  }
}
