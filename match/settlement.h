// The pending reward of the last settlement and the menu's component that applies it.
//
// A settlement pays its coins at once and stores the rest (experience, whatever could not be
// paid) as one JSON record under "PendingReward" with the check value "PendingRewardCheck" =
// Base64(SHA-256(UTF-8(record text + salt))). The next menu start validates the record, applies
// it and deletes it in one store transaction, so it pays exactly once; a changed or unreadable
// record pays nothing, is deleted and leaves a warning.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/result.h"
#include "engine/platform/json.h"
#include "engine/ui/widgets.h"

struct PendingReward {
  int exp = 0;
  int coins = 0;         // shown on the panel
  int diamonds = 0;
  int coinsOwed = 0;     // not yet paid
  int diamondsOwed = 0;
  bool add1Used = false;  // the ad doublings, once per settlement each
  bool add2Used = false;
};
GAME_JSON_RECORD(PendingReward, exp, coins, diamonds, coinsOwed, diamondsOwed, add1Used, add2Used)

namespace pending_reward {

inline constexpr const char* kRecordKey = "PendingReward";
inline constexpr const char* kCheckKey = "PendingRewardCheck";

enum class LoadOutcome { None, Valid, Invalid };

std::string CheckValue(std::string_view recordText);
engine::Status Store(const PendingReward& reward);
// Invalid: the record does not parse or its check value does not match.
LoadOutcome Load(PendingReward& out);
void Delete();

}  // namespace pending_reward

class settlement : public engine::Component {
 public:
  static inline settlement* Instance = nullptr;

  engine::Ref<engine::GameObject> upgradeUI;  // the menu's level-up panel
  engine::Ref<engine::Text> upgradeText;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // True when a valid record was applied.
  bool ApplyPendingReward();
};
