#include "ui/ui_control.h"

void UiControl::Awake() { engine::ClaimSingleton(this, Instance); }

void UiControl::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

void UiControl::ShowTip(const std::string& text) { currentTip_ = text; }

void UiControl::ShowControl() { controlsShown_ = true; }

void UiControl::HideControl(bool) { controlsShown_ = false; }
