// The menu's lottery, for now the least of it: the pool's test mode (switched on by the tester
// list), the drawing flag the menu checks before it closes the panel, and Open(), which fills the
// pool's labels. Prizes, prices, draws and the pity count come with the lottery's own work.
#pragma once

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/widgets.h"

class Lottery : public engine::Component {
 public:
  int prizePoolId = 1;
  // While set, draws spend nothing and pay no currency; set by the tester list.
  bool testMode = false;
  bool isDrawing = false;
  engine::Ref<engine::Text> debugText;  // shown in test mode only
  engine::Ref<engine::GameObject> testButton;
  engine::Ref<engine::Text> infoText;

  // The panel opened (or the pool was switched to): refresh the labels.
  void Open();
};

// The switch between pools; the first entry is shown when the manager is created.
class LotteryManager : public engine::Component {
 public:
  struct Entry {
    engine::Ref<Lottery> lottery;
    engine::Ref<engine::GameObject> List;
  };
  std::vector<Entry> lotteries;
  Entry currentLottery;

  void Awake() override;
};
