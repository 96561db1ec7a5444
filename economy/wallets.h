// The plain wallets: diamonds, lottery tickets, the extraction currency and achievement points.
// One pattern (see StoredBalance): a balance, one key-value entry, add, spend, clear, a change
// event with the new balance and an optional label. None of them carries an integrity value.
//
//   wallet                    key                        default  width   reached through
//   DiamondManager            "PlayerDiamonds"           0        32-bit  Instance
//   TicketManager             "PlayerTickets"            0        32-bit  Instance
//   CurrencyManager           "uidser"                   30000    64-bit  references its owners hold
//   AchievementPointManager   "PlayerAchievementPoints"  0        32-bit  Instance
#pragma once

#include <cstdint>
#include <string>

#include "economy/stored_balance.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/ui/widgets.h"

// ---------------------------------------------------------------------------------------------

class DiamondManager : public engine::Component {
 public:
  static inline DiamondManager* Instance = nullptr;  // the newest one; not kept across scenes
  static constexpr const char* DIAMOND_KEY = "PlayerDiamonds";

  engine::Event<int> onDiamondsChanged;  // (newAmount)
  engine::Ref<engine::Text> diamondText;

  void Awake() override;  // takes Instance, loads, refreshes the label
  void OnDestroy() override;

  int GetCurrentDiamonds() const { return currentDiamonds.value(); }
  // With `achievement`, the amount is first reported to hidden achievements "70" and "71".
  void AddDiamonds(int amount, bool achievement);
  bool SpendDiamonds(int amount);
  void ClearDiamonds();
  std::string GetCurrentDiamondsFormatted() const;
  void LoadDiamonds() { currentDiamonds.Load(); }
  void SaveDiamonds() const { currentDiamonds.Save(); }
  void SetDiamondText();

  void 测试减钻石();  // spends 10
  void 测试加钻石();  // adds 50, counted for the achievements
  void 清空钻石();

 private:
  void Changed();
  StoredBalance<int32_t> currentDiamonds{{DIAMOND_KEY, 0, "加载钻石数据时发生错误: ", "保存钻石数据时发生错误: ", true},
                                         [this] { Changed(); }};
};

// ---------------------------------------------------------------------------------------------

class TicketManager : public engine::Component {
 public:
  static inline TicketManager* Instance = nullptr;
  static constexpr const char* TICKET_KEY = "PlayerTickets";

  engine::Event<int> onTicketsChanged;  // (newAmount)
  engine::Ref<engine::Text> ticketText;

  void Awake() override;
  void OnDestroy() override;

  int GetCurrentTickets() const { return currentTickets.value(); }
  void AddTickets(int amount);
  bool SpendTickets(int amount);
  void ClearTickets();
  std::string GetCurrentTicketsFormatted() const;
  void LoadTickets() { currentTickets.Load(); }
  void SaveTickets() const { currentTickets.Save(); }
  void SetTicketText();

 private:
  void Changed();
  // The ticket wallet logs neither load nor save failures.
  StoredBalance<int32_t> currentTickets{{TICKET_KEY, 0, nullptr, nullptr, true}, [this] { Changed(); }};
};

// ---------------------------------------------------------------------------------------------

// Reads its stored balance before its first change or query (a screen that shows the currency also
// calls LoadData for its label): a change on a balance never read would write over the stored one.
class CurrencyManager : public engine::Component {
 public:
  static constexpr const char* CURRENCY_KEY = "uidser";
  static constexpr int64_t kNewPlayerCurrency = 30000;

  engine::Event<int64_t> onCurrencyChanged;  // (newAmount)
  engine::Ref<engine::Text> currencyText;

  int64_t GetCurrentCurrency();
  void AddCurrency(int64_t amount);
  bool SpendCurrency(int64_t amount);
  void ClearCurrency();
  std::string GetCurrentCurrencyFormatted();
  void LoadData();
  void LoadCurrency() { currentCurrency.Load(); }
  void SaveCurrency() const { currentCurrency.Save(); }
  // Also writes the balance to the log as a plain number.
  void SetCurrencyText();

  void 测试减货币();  // spends 100
  void 测试加货币();  // adds 10,000,000
  void 清空货币();

 private:
  void Changed();
  void EnsureLoaded();
  // A failed load leaves 0 in memory and does not overwrite the stored balance.
  StoredBalance<int64_t> currentCurrency{
      {CURRENCY_KEY, kNewPlayerCurrency, "加载货币数据时发生错误: ", "保存货币数据时发生错误: ", false},
      [this] { Changed(); }};
};

// ---------------------------------------------------------------------------------------------

class AchievementPointManager : public engine::Component {
 public:
  static inline AchievementPointManager* Instance = nullptr;
  static constexpr const char* POINT_KEY = "PlayerAchievementPoints";

  engine::Event<int> onPointsChanged;  // (newAmount)
  engine::Ref<engine::Text> pointText;

  void Awake() override;
  void OnDestroy() override;

  int GetCurrentPoints() const { return currentPoints.value(); }
  void AddPoints(int amount);
  bool SpendPoints(int amount);
  void ClearPoints();
  std::string GetCurrentPointsFormatted() const;
  void LoadPoints() { currentPoints.Load(); }
  void SavePoints() const { currentPoints.Save(); }
  void SetPointText();

  void 测试加成就点();  // adds 100
  void 测试减成就点();  // spends 10
  void 清空成就点();

 private:
  void Changed();
  StoredBalance<int32_t> currentPoints{
      {POINT_KEY, 0, "加载成就点数据时发生错误: ", "保存成就点数据时发生错误: ", true}, [this] { Changed(); }};
};
