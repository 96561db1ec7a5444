// The unlock popup: the registry tells it each unlock; it shows the achievement's title and
// description for 6 s. There is no queue: a new unlock replaces the one on screen at once.
//
// The component must sit on an object that stays active (the panel is a child it shows and
// hides): a routine stops when its owner's object is deactivated.
#pragma once

#include <string>

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/widgets.h"

struct Achievement;

class AchievementNotifierUI : public engine::Component {
 public:
  static constexpr float kRevealDelay = 0.1f;  // after the success sound
  static constexpr float kShowSeconds = 6;

  engine::Ref<engine::GameObject> notificationPanel;
  engine::Ref<engine::Text> achievementTitle;
  engine::Ref<engine::Text> achievementDesc;

  // The application object's success sound, through the hook it fills (economy sits below it).
  static void PlaySuccessSound();

  void Start() override;
  // Stops the popup on screen, if any, and starts one for this achievement.
  void ShowAchievementUnlocked(const Achievement& achievement);

 private:
  engine::Routine ShowRoutine(std::string title, std::string description);
  void SetPanelActive(bool active);
  engine::RoutineHandle notificationCoroutine;
};
