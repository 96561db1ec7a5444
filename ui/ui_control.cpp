/*
 * Drives the match HUD's tip strip, kill reports and visibility switches, and leads back to the
 * menu. ShowTip builds its widgets on first use, then swaps the text and restarts the timer that
 * ends in HideTip. Widgets are held by weak references, so a missing one is skipped. `Stop` and
 * the time scale belong to no instance, so ReturnLobby resets both before the scene changes.
 */
#include "ui/ui_control.h"

#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/ui/ui_factory.h"
#include "economy/experience_manager.h"
#include "ui/kill_new_ui.h"

void UiControl::Awake() { engine::ClaimSingleton(this, Instance); }

void UiControl::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

// The assist flag decides the wording but not the banner: an assisted headshot reads "辅助击杀" and
// still plays the headshot mark.
void UiControl::ShowKillTip(const std::string& /*tip*/, bool assist, bool isHeadShot, int exp) {
  if (isHeadShot && KillNewUi::Instance) KillNewUi::Instance->Kill(0, true);
  const char* reason = assist ? "辅助击杀" : isHeadShot ? "爆头击杀敌人" : "击杀敌人";
  if (ExperienceManager::Instance) ExperienceManager::Instance->AddExperience(reason, exp, assist, isHeadShot);
}

void UiControl::HideCancelLookButton() {
  if (auto* b = cancelLookButton.get()) b->SetActive(false);
}

void UiControl::ShowTip(const std::string& text) {
  currentTip_ = text;
  if (!tipStrip) BuildTipStrip();
  // Without this the older tip's timer would cut the new one short: tips at 0 s and 2 s would both
  // end at 2.5 s.
  CancelInvoke(&UiControl::HideTip);
  if (auto* t = tipText.get()) t->SetText(text);
  if (auto* strip = tipStrip.get()) strip->SetActive(!text.empty());
  // An empty text hides the strip at once and leaves no timer pending.
  if (!text.empty()) Invoke(&UiControl::HideTip, kTipSeconds);
}

bool UiControl::tipShown() const {
  const engine::GameObject* strip = tipStrip.get();
  return strip && strip->activeInHierarchy();
}

void UiControl::HideTip() {
  if (auto* strip = tipStrip.get()) strip->SetActive(false);
}

// A dark band near the top, under the score bars and above the panels; it takes no pointer.
void UiControl::BuildTipStrip() {
  engine::Canvas& canvas = engine::UiFactory::CreateCanvas(gameObject().scene(), "TipCanvas", kTipCanvasOrder);
  engine::Image& strip = engine::UiFactory::CreateImage(canvas.transform(), "TipStrip", {0, 0, 0, 0.6f});
  engine::UiFactory::Place(strip.gameObject(), {0, -150}, {1100, 64}, {0.5f, 1});  // under the score bars
  strip.raycastTarget = false;
  engine::Text& label = engine::UiFactory::CreateText(strip.transform(), "TipText", "", 34);
  engine::UiFactory::Place(label.gameObject(), {0, 0}, {1060, 64});
  label.raycastTarget = false;
  tipStrip = strip.gameObject();
  tipText = label;
  // Left hidden: ShowTip activates it once the text is set.
  strip.gameObject().SetActive(false);
}

void UiControl::ShowControl() { controlsShown_ = true; }

void UiControl::HideControl(bool) { controlsShown_ = false; }

void UiControl::ShowHud() {
  if (auto* h = hud.get()) h->SetActive(true);
}

void UiControl::SwitchNoUI() {
  _isNoUi = !_isNoUi;
  const float alpha = _isNoUi ? 0.0f : 1.0f;
  // Only the alpha changes, so the groups' objects stay active.
  if (auto* g = canvasGroup.get()) g->alpha = alpha;
  if (auto* g = canvasGroup2.get()) g->alpha = alpha;
}

void UiControl::ReturnLobby() {
  engine::Time::SetTimeScale(1);
  Stop = false;  // a panel's hold must not follow the player into the menu
  engine::SceneManager::LoadScene(kMenuScene);
}
