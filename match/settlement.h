// The pending reward of the last settlement and the menu's component that applies it.
//
// A settlement pays its coins at once and stores the rest (experience, whatever could not be
// paid) as one JSON record under "PendingReward" with the check value "PendingRewardCheck" =
// Base64(SHA-256(UTF-8(record text + salt))), payment and record in one store transaction; a
// record still kept (no menu start applied it yet) takes the new amounts on top. The next menu
// start validates the record, applies it and deletes it in one transaction, so it pays exactly
// once; a changed or unreadable record (an amount beyond int included) pays nothing, is deleted and
// leaves a warning. Wallets and the level read their entries again after a transaction that
// failed, so memory never holds a payment the store does not.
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
// Invalid: the record does not parse, a field does not read as its type (an amount beyond int)
// or its check value does not match.
LoadOutcome Load(PendingReward& out);
void Delete();

// A match's reward: `coins` into the coin wallet when there is one (else owed), `exp` and the owed
// coins added to a record still kept; the record then describes this settlement for the panel and
// its ad doublings.
engine::Status Settle(int exp, int coins);
// An ad doubling, once per settlement for each flag: the record's coins (with `diamonds` also its
// diamonds) doubled, the extra paid where the wallet is, else owed. False, with nothing paid,
// without a valid record, when the flag is used, or when the store refused the change.
bool Double(bool PendingReward::*used, bool diamonds, PendingReward& out);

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
