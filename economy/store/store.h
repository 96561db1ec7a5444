// The match's purse in the zombie mode, for now the least of it: the coins and diamonds a match
// pays, its label, and the end button's road to the settlement. The in-match shop comes with its
// own work.
//
//   store::instance->AddCoin(10);   // "金币：10 钻石：0"
#pragma once

#include "engine/core/object.h"

namespace engine { class Text; }

class store : public engine::Component {
 public:
  static inline store* instance = nullptr;

  int coin = 0;
  int diamond = 0;
  engine::Ref<engine::Text> coinText;

  void Awake() override;
  void OnDestroy() override;

  void AddCoin(int n);
  void Add(int n);  // diamonds
  void RefreshCoin();
  // The end button: the match settles as a victory.
  void Over();
};
