// The gift-code panel: takes the typed code, asks CDKManager with the device identifier, and pays
// what was granted: currencies into the wallets and items into the warehouse queue, in one store
// batch, each shown on the reward display only after that batch committed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "online/cdk_manager.h"

namespace engine {
class Button;
class InputField;
class Text;
}  // namespace engine
namespace game {
class GridItemDatabase;
}
class CoinManager;
class CurrencyManager;
class DiamondManager;

class CDKInputUI : public engine::Component {
 public:
  static constexpr size_t kMaxItemsPerAnswer = 100;
  static constexpr int32_t kMaxItemNumber = 1000000;
  static constexpr std::string_view kQueuedText = "部分奖励将在打开仓库时发放";

  engine::GameObject* cdkInputUIPlan = nullptr;
  engine::InputField* cdkInputField = nullptr;
  engine::Button* confirmButton = nullptr;
  engine::Button* closeButton = nullptr;
  engine::Text* messageText = nullptr;
  engine::Text* titleText = nullptr;
  CurrencyManager* currencyManager = nullptr;
  CoinManager* coinManager = nullptr;
  DiamondManager* diamondManager = nullptr;
  std::shared_ptr<const game::GridItemDatabase> itemDatabase;
  // Weapon names (`weaponName`): a granted item of such a name shows as a weapon entry.
  std::vector<std::string> weaponNames;

  // The reward display's entry hook (name, type, amount), set where the display exists.
  static inline std::function<void(const std::string&, int, int)> showReward;

  void Start() override;

  void OpenCDKUI();
  void ShowCDKInputUIPlan();
  void HideCDKInputUIPlan();
  void OnConfirmClick();
  void OnCloseClick();
  void OnRedeemSuccess(const CDKReward& reward);
  void OnRedeemFail(const std::string& errorMsg);
  void ShowMessage(const std::string& msg);
  static std::string GetUserId();
  // "金币", "钻石", "货币" or "" by the lower-cased name's substrings, in that order.
  static std::string GetCurrencyType(std::string_view itemName);
  // Pays the items; true when some were queued for the warehouse.
  bool DistributeRewardsAndShow(const std::vector<CDKItem>& items);

 private:
  void FreePointer();
  void SetConfirmEnabled(bool enabled);
};
