/*
 * Runs the gift-code panel from the typed code to the paid reward. OnConfirmClick locks the
 * confirm button and hands the code to CDKManager, which answers later through one of two
 * callbacks. Failure shows its text, while success goes through DistributeRewardsAndShow, which
 * pays the items in one batch and reports whether some wait for the warehouse. Both endings unlock
 * the button and free the pointer, so a new ending must do the same or the panel stays locked.
 */
#include "online/cdk_input_ui.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "economy/coin_manager.h"
#include "economy/wallets.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/utf8.h"
#include "engine/input/input.h"
#include "engine/platform/device_id.h"
#include "engine/platform/prefs.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "inventory/grid_item_database.h"
#include "inventory/inventory_controller.h"
#include "inventory/warehouse_pending_items.h"
#include "match/aus.h"
#include "match/main_menu.h"

void CDKInputUI::Start() {
  engine::Scene& scene = gameObject().scene();
  // Only references still unset are looked up, so those assigned beforehand win. Whatever is not
  // found stays null, and the payment code tests for that.
  if (!currencyManager) currencyManager = scene.FindObjectOfType<CurrencyManager>();
  if (!coinManager) coinManager = CoinManager::Instance ? CoinManager::Instance : scene.FindObjectOfType<CoinManager>();
  if (!diamondManager)
    diamondManager = DiamondManager::Instance ? DiamondManager::Instance : scene.FindObjectOfType<DiamondManager>();
  if (!itemDatabase && game::InventoryController::instance)
    itemDatabase = game::InventoryController::instance->itemDatabase;
  if (confirmButton) {
    // Earlier listeners are removed first so that one click runs the handler once, even if others
    // were attached before.
    confirmButton->onClick.RemoveAllListeners();
    confirmButton->onClick.AddListener(*this, [this] { OnConfirmClick(); });
  }
  if (closeButton) {
    closeButton->onClick.RemoveAllListeners();
    closeButton->onClick.AddListener(*this, [this] { OnCloseClick(); });
  }
  if (titleText) titleText->SetText("兑换礼包码");
  if (cdkInputField) cdkInputField->SetText("");
  if (!gameObject().activeSelf()) FreePointer();
}

void CDKInputUI::FreePointer() {
  engine::Cursor::SetLockState(engine::CursorLockMode::None);
  engine::Cursor::SetVisible(true);
}

void CDKInputUI::SetConfirmEnabled(bool enabled) {
  if (confirmButton) confirmButton->SetInteractable(enabled);
}

void CDKInputUI::OpenCDKUI() {
  gameObject().SetActive(true);
  aus::Click();
  if (cdkInputField) {
    cdkInputField->SetText("");
    cdkInputField->ActivateInputField();
  }
  if (messageText) messageText->SetText("请输入兑换码");
  SetConfirmEnabled(true);
}

void CDKInputUI::ShowCDKInputUIPlan() {
  aus::Click();
  if (cdkInputUIPlan) cdkInputUIPlan->SetActive(true);
}

void CDKInputUI::HideCDKInputUIPlan() {
  aus::Click();
  if (cdkInputUIPlan) cdkInputUIPlan->SetActive(false);
}

void CDKInputUI::OnConfirmClick() {
  aus::Click();
  // Trimming comes before the empty check, so a field holding only spaces counts as empty.
  const std::string code(engine::TrimSpace(cdkInputField ? cdkInputField->text() : std::string()));
  if (code.empty()) {
    ShowMessage("请输入兑换码");
    return;
  }
  if (messageText) messageText->SetText("兑换中...");
  SetConfirmEnabled(false);
  if (cdkInputField) cdkInputField->DeactivateInputField();
  FreePointer();
  CDKManager* manager = CDKManager::instance;
  if (!manager) {
    // The button is already disabled here, so a missing manager is reported through OnRedeemFail,
    // which enables it again.
    OnRedeemFail(std::string(CDKManager::kNetworkText));
    return;
  }
  // The answer may arrive after this panel has been destroyed. The callbacks test the reference
  // before they use this, and a late answer is then dropped.
  engine::Ref<engine::Component> self(*this);
  manager->RedeemCDK(
      code, GetUserId(),
      [this, self](const CDKReward& reward) {
        if (self) OnRedeemSuccess(reward);
      },
      [this, self](const std::string& text) {
        if (self) OnRedeemFail(text);
      });
}

void CDKInputUI::OnCloseClick() {
  aus::Click();
  FreePointer();
  if (cdkInputField) cdkInputField->DeactivateInputField();
  gameObject().SetActive(false);
}

void CDKInputUI::OnRedeemFail(const std::string& errorMsg) {
  if (aus* a = aus::instance) a->PlayFailSound();
  ShowMessage(errorMsg);
  SetConfirmEnabled(true);
  FreePointer();
}

void CDKInputUI::OnRedeemSuccess(const CDKReward& reward) {
  if (aus* a = aus::instance) a->PlayBuySound();
  const bool queued = DistributeRewardsAndShow(reward.items);
  if (queued) ShowMessage(std::string(kQueuedText));
  if (cdkInputField) cdkInputField->SetText("");
  SetConfirmEnabled(true);
  FreePointer();
  HideCDKInputUIPlan();
}

void CDKInputUI::ShowMessage(const std::string& msg) {
  if (messageText) messageText->SetText(msg);
  // The tip shows the first line only: "a\nb" gives "a". Without a line break find returns npos,
  // and substr takes the whole text.
  if (main* menu = main::Instance) menu->Tip(msg.substr(0, msg.find('\n')));
}

std::string CDKInputUI::GetUserId() { return engine::DeviceId::Get(); }

std::string CDKInputUI::GetCurrencyType(std::string_view itemName) {
  if (itemName.empty()) return {};
  std::string lower(itemName);
  // The unsigned char parameter matters because tolower is undefined for negative values, which
  // the bytes of Chinese names can be.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  auto holds = [&lower](std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(), [&lower](std::string_view w) { return lower.find(w) != std::string::npos; });
  };
  // The first group that matches wins, so "Diamond Ticket" counts as diamonds and not as a ticket.
  if (holds({"金币", "gold", "coin"})) return "金币";
  if (holds({"钻石", "diamond", "gem"})) return "钻石";
  if (holds({"货币", "ticket", "cash"})) return "货币";
  return {};
}

bool CDKInputUI::DistributeRewardsAndShow(const std::vector<CDKItem>& items) {
  // type tells the reward display what the entry is: 1 coins, 2 diamonds, 6 currency, 3 a weapon
  // and 0 another item.
  struct Entry {
    std::string name;
    int type;
    int number;
  };
  std::vector<Entry> shown;
  bool queued = false;
  auto unknown = [](const std::string& name) { engine::Log::Warning("[CDK] 无法识别的奖励: " + name); };
  engine::Status written = engine::Prefs::Batch([&] {
    // Both results are reset inside the batch, so they describe one run of this body even if it
    // were run again.
    shown.clear();
    queued = false;
    for (size_t i = 0; i < items.size(); ++i) {
      const CDKItem& item = items[i];
      if (item.name.empty() || item.number < 1) continue;
      // i counts skipped entries as well, so the limit covers positions in the answer: indexes 0
      // to 99 are paid and the 101st entry is not. A number of 1000000 still passes, while 1000001
      // is logged and skipped whole, not cut down.
      if (i >= kMaxItemsPerAnswer || item.number > kMaxItemNumber) {
        unknown(item.name);
        continue;
      }
      engine::Log::Info(engine::Format("[CDK] 发放奖励: {0} x {1}", item.name, item.number));
      const std::string type = GetCurrencyType(item.name);
      // Each currency branch also needs its wallet. Without one, the name falls through to the
      // item lookup below and is logged as unknown if the database has no such item.
      if (type == "金币" && coinManager) {
        coinManager->AddCoins(item.number);
        engine::Log::Info(engine::Format("[CDK] 发放金币: {0}", item.number));
        shown.push_back({"金币", 1, item.number});
      } else if (type == "钻石" && diamondManager) {
        diamondManager->AddDiamonds(item.number, true);
        engine::Log::Info(engine::Format("[CDK] 发放钻石: {0}", item.number));
        shown.push_back({"钻石", 2, item.number});
      } else if (type == "货币" && currencyManager) {
        currencyManager->AddCurrency(item.number);
        engine::Log::Info(engine::Format("[CDK] 发放货币: {0}", item.number));
        shown.push_back({"货币", 6, item.number});
      } else if (const game::GridItemData* data = itemDatabase ? itemDatabase->FindByName(item.name) : nullptr) {
        // The warehouse takes queued items, each whole, once the hub has read it.
        if (!game::WarehousePendingItems::Add(data->itemName(), item.number)) {
          unknown(item.name);
          continue;
        }
        queued = true;
        engine::Log::Info(engine::Format("[CDK] 发放道具: {0} x {1}", data->itemName(), item.number));
        const bool weapon = std::find(weaponNames.begin(), weaponNames.end(), data->itemName()) != weaponNames.end();
        // The entry carries the database's item name, which may be spelled differently from the
        // name in the answer.
        shown.push_back({data->itemName(), weapon ? 3 : 0, item.number});
      } else {
        if (itemDatabase) engine::Log::Warning("[CDK] 未找到物品: " + item.name);
        unknown(item.name);
      }
    }
  });
  // The wallets' Add calls ran before the batch failed, so the wallets reload their stored
  // balances. Returning false, before the display loop, means nothing is shown and no queued
  // notice appears.
  if (!written) {
    engine::Log::Error("[CDK] 奖励发放失败: " + written.error);
    if (coinManager) coinManager->LoadData();
    if (diamondManager) diamondManager->LoadDiamonds();
    if (currencyManager) currencyManager->LoadCurrency();
    return false;
  }
  if (showReward)
    for (const Entry& e : shown) showReward(e.name, e.type, e.number);
  return queued;
}
