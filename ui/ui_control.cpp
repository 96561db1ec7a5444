#include "ui/ui_control.h"

#include "engine/core/scene_manager.h"
#include "engine/core/time.h"

void UiControl::Awake() { engine::ClaimSingleton(this, Instance); }

void UiControl::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

void UiControl::ShowTip(const std::string& text) { currentTip_ = text; }

void UiControl::ShowControl() { controlsShown_ = true; }

void UiControl::HideControl(bool) { controlsShown_ = false; }

void UiControl::ShowHud() {
  if (auto* h = hud.get()) h->SetActive(true);
}

void UiControl::SwitchNoUI() {
  _isNoUi = !_isNoUi;
  const float alpha = _isNoUi ? 0.0f : 1.0f;
  if (auto* g = canvasGroup.get()) g->alpha = alpha;
  if (auto* g = canvasGroup2.get()) g->alpha = alpha;
}

void UiControl::ReturnLobby() {
  engine::Time::SetTimeScale(1);
  Stop = false;  // a panel's hold must not follow the player into the menu
  engine::SceneManager::LoadScene(kMenuScene);
}
