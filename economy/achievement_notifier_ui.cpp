/*
 * Shows an unlock for a fixed time, with one routine that hides the panel, waits, fills in the
 * texts, shows it and hides it again.
 */
#include "economy/achievement_notifier_ui.h"

#include "economy/achievement_manager.h"
#include "match/session/interface_sounds.h"

void AchievementNotifierUI::PlaySuccessSound() { InterfaceSounds::Success(); }

void AchievementNotifierUI::Start() { SetPanelActive(false); }

void AchievementNotifierUI::SetPanelActive(bool active) {
  if (engine::GameObject* panel = notificationPanel.get()) panel->SetActive(active);
}

void AchievementNotifierUI::ShowAchievementUnlocked(const Achievement& achievement) {
  // Otherwise the older routine would hide the newer popup early: with unlocks at 0 s and 1 s, at
  // 6.1 s instead of 7.1 s.
  if (notificationCoroutine) StopRoutine(notificationCoroutine);
  // Copies: the routine outlives this call and the registry's list may change meanwhile.
  notificationCoroutine = StartRoutine(ShowRoutine(achievement.title, achievement.description));
}

// Texts as authored: the popup is not localised.
engine::Routine AchievementNotifierUI::ShowRoutine(std::string title, std::string description) {
  SetPanelActive(false);
  PlaySuccessSound();
  co_await engine::Wait(kRevealDelay);
  if (engine::Text* t = achievementTitle.get()) t->SetText(title);
  if (engine::Text* t = achievementDesc.get()) t->SetText(description);
  SetPanelActive(true);
  co_await engine::Wait(kShowSeconds);
  SetPanelActive(false);
}
