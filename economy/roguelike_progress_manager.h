// The roguelike mode's run save, as far as the player's death needs it: whether a run is saved and
// deleting it. The run save's issue adds saving, loading and the airdrop reward.
#pragma once

#include "engine/core/object.h"

class RoguelikeProgressManager : public engine::Component {
 public:
  static inline RoguelikeProgressManager* Instance = nullptr;
  static constexpr const char* kRunKey = "TimeDatas";

  void Awake() override;
  void OnDestroy() override;

  static bool IsSave();
  // Deletes the saved run (and flushes the store) when there is one.
  static void ClearRun();
};
