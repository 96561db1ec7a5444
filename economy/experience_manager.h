// The score feed of a match: each gain is reported here, added to the player's match score and
// queued as a line. The paced display and kill streaks come with the feed's own work.
//
//   ExperienceManager::Instance->AddExperience("A点", 10, /*type (assist)=*/true, false);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"

class ExperienceManager : public engine::Component {
 public:
  static inline ExperienceManager* Instance = nullptr;

  // Score gains for the player's match score (the match scene connects the player).
  engine::Event<int> onScore;
  std::vector<std::string> queuedLines;

  void Awake() override;
  void OnDestroy() override;

  // `type` set marks an assist. A second non-assist report of one name in one frame is ignored.
  void AddExperience(const std::string& name, int expValue, bool type, bool isHeadShot);

 private:
  std::string lastName_;
  int64_t lastFrame_ = -1;
};
