#include "match/settlement.h"

#include "economy/coin_manager.h"
#include "economy/level_system.h"
#include "economy/wallets.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/platform/crypto.h"
#include "engine/platform/prefs.h"
#include "match/match_settings.h"

namespace pending_reward {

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
  auto parsed = engine::ReadRecord<PendingReward>(text);
  if (!parsed) return LoadOutcome::Invalid;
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

}  // namespace pending_reward

void settlement::Awake() { engine::ClaimSingleton(this, Instance, engine::SecondInstance::DestroyComponent); }

void settlement::Start() { ApplyPendingReward(); }

void settlement::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

bool settlement::ApplyPendingReward() {
  PendingReward reward;
  switch (pending_reward::Load(reward)) {
    case pending_reward::LoadOutcome::None: return false;
    case pending_reward::LoadOutcome::Invalid:
      engine::Log::Warning("结算奖励记录无效，已丢弃");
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
  engine::Status s = engine::Prefs::Batch([&] {
    if (reward.exp > 0) levels->AddExp(static_cast<float>(reward.exp));
    if (reward.coinsOwed > 0 && CoinManager::Instance) CoinManager::Instance->AddCoins(reward.coinsOwed);
    if (reward.diamondsOwed > 0 && DiamondManager::Instance) DiamondManager::Instance->AddDiamonds(reward.diamondsOwed, false);
    engine::Prefs::DeleteKey(pending_reward::kRecordKey);
    engine::Prefs::DeleteKey(pending_reward::kCheckKey);
  });
  if (!s) engine::Log::Error("结算奖励写入失败: " + s.error);
  if (levels->currentLevel != levelBefore) {
    if (auto* text = upgradeText.get()) text->SetText(engine::Format("等级提升至{0}级", levels->currentLevel));
    if (auto* panel = upgradeUI.get()) panel->SetActive(true);
  }
  return true;
}
