#include "match/settlement.h"


#include "economy/coin_manager.h"
#include "economy/level_system.h"
#include "economy/wallets.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/saturating.h"
#include "engine/platform/crypto.h"
#include "engine/platform/prefs.h"
#include "match/match_settings.h"

namespace pending_reward {
namespace {

constexpr const char* kInvalidText = "结算奖励记录无效，已丢弃";

// A field that does not read as its type (an amount beyond int, a text) keeps its default, and
// the record would pay less than it says without a word: it counts as changed.
bool EveryFieldRead(const engine::Json& stored, const PendingReward& read) {
  const engine::Json back = read;
  for (const auto& [name, value] : back.items()) {
    auto it = stored.find(name);
    if (it != stored.end() && *it != value) return false;
  }
  return true;
}

// A record the next menu would only drop: say so where it is found.
PendingReward LoadOrFresh() {
  PendingReward r;
  switch (Load(r)) {
    case LoadOutcome::Valid: return r;
    case LoadOutcome::Invalid: engine::Log::Warning(kInvalidText); break;
    case LoadOutcome::None: break;
  }
  return PendingReward{};
}

}  // namespace

std::string CheckValue(std::string_view recordText) {
  return engine::Sha256Base64(std::string(recordText) + match_settings::kPendingRewardSalt);
}

engine::Status Store(const PendingReward& reward) {
  const std::string text = engine::WriteRecord(reward);
  return engine::Prefs::Batch([&] {
    engine::Prefs::SetString(kRecordKey, text);
    engine::Prefs::SetString(kCheckKey, CheckValue(text));
  });
}

LoadOutcome Load(PendingReward& out) {
  if (!engine::Prefs::HasKey(kRecordKey)) return LoadOutcome::None;
  const std::string text = engine::Prefs::GetString(kRecordKey);
  if (engine::Prefs::GetString(kCheckKey) != CheckValue(text)) return LoadOutcome::Invalid;
  auto stored = engine::ParseJson(text);
  if (!stored) return LoadOutcome::Invalid;
  auto parsed = engine::RecordFromJson<PendingReward>(*stored);
  if (!parsed || !EveryFieldRead(*stored, parsed.value())) return LoadOutcome::Invalid;
  out = parsed.value();
  const bool sane = out.exp >= 0 && out.coinsOwed >= 0 && out.diamondsOwed >= 0;
  return sane ? LoadOutcome::Valid : LoadOutcome::Invalid;
}

void Delete() {
  engine::Prefs::Batch([] {
    engine::Prefs::DeleteKey(kRecordKey);
    engine::Prefs::DeleteKey(kCheckKey);
  });
}

engine::Status Settle(int exp, int coins) {
  PendingReward r = LoadOrFresh();
  r.exp = engine::SaturatingAdd(r.exp, exp);
  r.coins = coins;
  r.diamonds = 0;
  r.add1Used = r.add2Used = false;
  CoinManager* wallet = CoinManager::Instance;
  const bool payNow = wallet && coins > 0;
  if (!payNow) r.coinsOwed = engine::SaturatingAdd(r.coinsOwed, coins);
  // Coins and record together: a kill between two transactions would lose the experience.
  return engine::Prefs::Batch([&] {
    if (payNow) wallet->AddCoins(coins);
    (void)Store(r);
  });
}

bool Double(bool PendingReward::*used, bool diamonds, PendingReward& out) {
  PendingReward r;
  if (Load(r) != LoadOutcome::Valid || r.*used) return false;
  r.*used = true;
  const int extraCoins = r.coins;
  r.coins = engine::SaturatingAdd(r.coins, extraCoins);
  CoinManager* coins = CoinManager::Instance;
  const bool payCoins = coins && extraCoins > 0;
  if (!payCoins) r.coinsOwed = engine::SaturatingAdd(r.coinsOwed, extraCoins);
  const int extraDiamonds = diamonds ? r.diamonds : 0;
  r.diamonds = engine::SaturatingAdd(r.diamonds, extraDiamonds);
  DiamondManager* wallet = DiamondManager::Instance;
  const bool payDiamonds = wallet && extraDiamonds > 0;
  if (!payDiamonds) r.diamondsOwed = engine::SaturatingAdd(r.diamondsOwed, extraDiamonds);
  // The extra and the used flag together: a refused record must not let the doubling pay again.
  engine::Status s = engine::Prefs::Batch([&] {
    if (payCoins) coins->AddCoins(extraCoins);
    if (payDiamonds) wallet->AddDiamonds(extraDiamonds, false);
    (void)Store(r);
  });
  if (!s) {
    engine::Log::Error("结算奖励保存失败: " + s.error);
    return false;
  }
  out = r;
  return true;
}

}  // namespace pending_reward

void settlement::Awake() { engine::ClaimSingleton(this, Instance, engine::SecondInstance::DestroyComponent); }

void settlement::Start() { ApplyPendingReward(); }

void settlement::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

bool settlement::ApplyPendingReward() {
  PendingReward reward;
  switch (pending_reward::Load(reward)) {
    case pending_reward::LoadOutcome::None: return false;
    case pending_reward::LoadOutcome::Invalid:
      engine::Log::Warning(pending_reward::kInvalidText);
      pending_reward::Delete();
      return false;
    case pending_reward::LoadOutcome::Valid: break;
  }
  LevelSystem* levels = LevelSystem::Instance;
  const bool payable = levels && (reward.coinsOwed <= 0 || CoinManager::Instance) &&
                       (reward.diamondsOwed <= 0 || DiamondManager::Instance);
  if (!payable) {  // kept for a start that has the wallets
    engine::Log::Warning("结算奖励未发放：等级或钱包不可用");
    return false;
  }
  const int levelBefore = levels->currentLevel;
  // A failed transaction keeps the record for the next start; the level and the wallets read
  // their entries again, so nothing of it stays in memory to be saved later.
  engine::Status s = engine::Prefs::Batch([&] {
    if (reward.exp > 0) levels->AddExp(static_cast<float>(reward.exp));
    if (reward.coinsOwed > 0 && CoinManager::Instance) CoinManager::Instance->AddCoins(reward.coinsOwed);
    if (reward.diamondsOwed > 0 && DiamondManager::Instance) DiamondManager::Instance->AddDiamonds(reward.diamondsOwed, false);
    engine::Prefs::DeleteKey(pending_reward::kRecordKey);
    engine::Prefs::DeleteKey(pending_reward::kCheckKey);
  });
  if (!s) {
    engine::Log::Error("结算奖励写入失败: " + s.error);
    return false;
  }
  if (levels->currentLevel != levelBefore) {
    if (auto* text = upgradeText.get()) text->SetText(engine::Format("等级提升至{0}级", levels->currentLevel));
    if (auto* panel = upgradeUI.get()) panel->SetActive(true);
  }
  return true;
}
