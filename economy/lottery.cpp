/*
 * Shows or hides the test widgets according to the test mode, and selects the first pool on
 * creation if there is one.
 */
#include "economy/lottery.h"

void Lottery::Open() {
  if (engine::GameObject* button = testButton.get()) button->SetActive(testMode);
  if (engine::Text* debug = debugText.get()) {
    debug->gameObject().SetActive(testMode);
    if (testMode) debug->SetText("调试信息：测试模式");
  }
}

void LotteryManager::Awake() {
  if (!lotteries.empty()) currentLottery = lotteries.front();
}
