/*
 * Implements the plain wallets on top of StoredBalance, which validates, changes and saves the
 * amount. A wallet method passes the amount on and, when it was accepted, calls its Changed, which
 * raises the event with the new balance and then rewrites the label. The same Changed runs when a
 * rolled-back batch has restored the stored balance. Three wallets load in Awake and are reached
 * through Instance; the extraction currency has no Awake and loads on first use instead.
 */
#include "economy/wallets.h"

#include "economy/achievement_manager.h"
#include "economy/modification_wallets.h"
#include "economy/utilitys.h"
#include "engine/core/format.h"
#include "engine/core/log.h"

namespace {

// A second wallet of a kind takes over Instance; the older one keeps working for whoever holds it.
template <class T>
void TakeInstance(T* self, T*& slot) {
  // Keep leaves an already registered wallet alive, so two wallets of a kind can exist, each with
  // its own copy of the balance in memory.
  engine::ClaimSingleton(self, slot, engine::SecondInstance::Keep);
}

template <class T>
void SetLabel(const engine::Ref<engine::Text>& label, T value) {
  // The label is optional: with none set, the balance still changes and the event is still raised.
  if (auto* text = label.get()) text->SetText(engine::Format("{0:N0}", value));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// DiamondManager

void DiamondManager::Awake() {
  TakeInstance(this, Instance);
  // The load must come before the label refresh, or the label would show the initial 0. Loading
  // itself raises no event, so listeners that need the starting balance have to ask for it.
  LoadDiamonds();
  SetDiamondText();
  InstallModificationWallets();
}

void DiamondManager::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

void DiamondManager::AddDiamonds(int amount, bool achievement) {
  // Checked here although Add ignores such amounts too, because the achievement reports below run
  // first and would otherwise receive 0 or a negative amount.
  if (amount <= 0) return;
  if (achievement) {
    AchievementManager::AddHiddenProgress("70", amount);
    AchievementManager::AddHiddenProgress("71", amount);
  }
  currentDiamonds.Add(amount);
  Changed();
}

bool DiamondManager::SpendDiamonds(int amount) {
  // Repeats the check inside Spend so that a refused payment writes no log line; the result of
  // Spend below can then be ignored.
  if (amount <= 0 || GetCurrentDiamonds() < amount) return false;
  engine::Log::Info(engine::Format("消耗钻石: {0}", amount));
  currentDiamonds.Spend(amount);
  Changed();
  return true;
}

void DiamondManager::ClearDiamonds() {
  currentDiamonds.Clear();
  Changed();
}

std::string DiamondManager::GetCurrentDiamondsFormatted() const { return engine::Format("{0:N0}", GetCurrentDiamonds()); }

void DiamondManager::SetDiamondText() { SetLabel(diamondText, GetCurrentDiamonds()); }

void DiamondManager::Changed() {
  // The balance is already saved when listeners run, but the label still shows the old one. After
  // a rollback the value passed can be lower than the last one announced, for example 45 and then
  // 40.
  onDiamondsChanged.Invoke(GetCurrentDiamonds());
  SetDiamondText();
}

void DiamondManager::测试减钻石() { SpendDiamonds(10); }
void DiamondManager::测试加钻石() { AddDiamonds(50, true); }
void DiamondManager::清空钻石() { ClearDiamonds(); }

// ---------------------------------------------------------------------------------------------
// TicketManager

void TicketManager::Awake() {
  TakeInstance(this, Instance);
  LoadTickets();
  SetTicketText();
}

void TicketManager::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

void TicketManager::AddTickets(int amount) {
  // An ignored amount raises no event and leaves the label alone.
  if (currentTickets.Add(amount)) Changed();
}

bool TicketManager::SpendTickets(int amount) {
  if (!currentTickets.Spend(amount)) return false;
  Changed();
  return true;
}

void TicketManager::ClearTickets() {
  currentTickets.Clear();
  Changed();
}

std::string TicketManager::GetCurrentTicketsFormatted() const { return engine::Format("{0:N0}", GetCurrentTickets()); }

void TicketManager::SetTicketText() { SetLabel(ticketText, GetCurrentTickets()); }

void TicketManager::Changed() {
  onTicketsChanged.Invoke(GetCurrentTickets());
  SetTicketText();
}

// ---------------------------------------------------------------------------------------------
// CurrencyManager

void CurrencyManager::EnsureLoaded() {
  // Loads at most once, since a failed load also sets the loaded flag.
  if (!currentCurrency.loaded()) LoadCurrency();
}

int64_t CurrencyManager::GetCurrentCurrency() {
  EnsureLoaded();
  return currentCurrency.value();
}

void CurrencyManager::AddCurrency(int64_t amount) {
  EnsureLoaded();
  if (currentCurrency.Add(amount)) Changed();
}

bool CurrencyManager::SpendCurrency(int64_t amount) {
  EnsureLoaded();
  if (!currentCurrency.Spend(amount)) return false;
  Changed();
  return true;
}

void CurrencyManager::ClearCurrency() {
  // Needs no EnsureLoaded: the stored balance is overwritten with 0 whatever it was, and Clear
  // marks the wallet as loaded.
  currentCurrency.Clear();
  Changed();
}

std::string CurrencyManager::GetCurrentCurrencyFormatted() {
  return Utilitys::GetFormattedCurrency(GetCurrentCurrency());
}

void CurrencyManager::LoadData() {
  LoadCurrency();
  SetCurrencyText();
}

void CurrencyManager::SetCurrencyText() {
  if (auto* text = currencyText.get()) text->SetText(GetCurrentCurrencyFormatted());
  // Written on every refresh, with or without a label; to_string gives plain digits such as 30000,
  // where the label shows 30,000.
  engine::Log::Info(std::to_string(GetCurrentCurrency()));
}

void CurrencyManager::Changed() {
  onCurrencyChanged.Invoke(GetCurrentCurrency());
  SetCurrencyText();
}

void CurrencyManager::测试减货币() { SpendCurrency(100); }
void CurrencyManager::测试加货币() { AddCurrency(10000000); }
void CurrencyManager::清空货币() { ClearCurrency(); }

// ---------------------------------------------------------------------------------------------
// AchievementPointManager

void AchievementPointManager::Awake() {
  TakeInstance(this, Instance);
  LoadPoints();
  SetPointText();
}

void AchievementPointManager::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

void AchievementPointManager::AddPoints(int amount) {
  if (currentPoints.Add(amount)) Changed();
}

bool AchievementPointManager::SpendPoints(int amount) {
  if (!currentPoints.Spend(amount)) return false;
  Changed();
  return true;
}

void AchievementPointManager::ClearPoints() {
  // Clear cannot be refused, so the event is raised even when the balance was already 0.
  currentPoints.Clear();
  Changed();
}

std::string AchievementPointManager::GetCurrentPointsFormatted() const { return engine::Format("{0:N0}", GetCurrentPoints()); }

void AchievementPointManager::SetPointText() { SetLabel(pointText, GetCurrentPoints()); }

void AchievementPointManager::Changed() {
  onPointsChanged.Invoke(GetCurrentPoints());
  SetPointText();
}

void AchievementPointManager::测试加成就点() { AddPoints(100); }
void AchievementPointManager::测试减成就点() { SpendPoints(10); }
void AchievementPointManager::清空成就点() { ClearPoints(); }
