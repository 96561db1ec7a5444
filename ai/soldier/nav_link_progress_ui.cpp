/*
 * Connects a link generator's progress, completion and cancel events to a panel of widgets, and
 * sends the cancel button's click back to the generator. Start subscribes and hides the panel;
 * from then on the events write the texts and the bar, while Update polls IsGenerating to keep the
 * panel up or count towards hiding it. Both paths share hideTimer, which a progress event or a
 * running generation sets back to zero. CreateNavLinkProgressPanel builds the widgets and fills in
 * the references that Start reads.
 */
#include "ai/soldier/nav_link_progress_ui.h"

#include "ai/soldier/advanced_nav_mesh_link_generator.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_factory.h"

void NavLinkProgressUI::Start() {
  if (!linkGenerator) {
    if (auto* g = gameObject().scene().FindObjectOfType<AdvancedNavMeshLinkGenerator>(true)) linkGenerator = *g;
  }
  AdvancedNavMeshLinkGenerator* g = linkGenerator.get();
  if (!g) {
    engine::Log::Warning("未找到AdvancedNavMeshLinkGenerator组件");
    return;
  }
  // The callbacks capture this, so the tokens are kept as members and cleared in OnDestroy, which
  // ends the subscriptions before the component is gone.
  progressToken_ = g->OnProgressChanged.Subscribe([this](float p, const std::string& s) { OnProgressChanged(p, s); });
  completeToken_ = g->OnGenerationComplete.Subscribe([this] { OnGenerationComplete(); });
  cancelledToken_ = g->OnGenerationCancelled.Subscribe([this] { OnGenerationCancelled(); });
  if (engine::Button* b = cancelButton.get()) b->onClick.AddListener(*this, [this] { OnCancelClicked(); });
  HideProgressPanel();
}

void NavLinkProgressUI::Update() {
  const AdvancedNavMeshLinkGenerator* g = linkGenerator.get();
  if (!g) return;
  engine::GameObject* panel = progressPanel.get();
  if (g->IsGenerating()) {
    ShowProgressPanel();
    hideTimer = 0;
  } else if (autoHideOnComplete && panel && panel->activeSelf()) {
    // Counts only while the panel is visible and no run is on: with the default delay of 2 and
    // frames of 0.5 s it hides on the fourth.
    hideTimer += engine::Time::deltaTime();
    if (hideTimer >= hideDelay) HideProgressPanel();
  }
}

void NavLinkProgressUI::OnDestroy() {
  progressToken_ = {};
  completeToken_ = {};
  cancelledToken_ = {};
}

void NavLinkProgressUI::Show(float bar, const std::string& percent, const std::string& step) {
  if (engine::Slider* s = progressSlider.get()) s->SetValue(bar);
  if (engine::Text* t = progressText.get()) t->SetText(percent);
  if (engine::Text* t = stepText.get()) t->SetText(step);
}

void NavLinkProgressUI::OnProgressChanged(float progress, const std::string& step) {
  // A run short enough to end inside one frame is still seen, until the hide delay passes.
  ShowProgressPanel();
  hideTimer = 0;
  // The bar takes the fraction, the text a percentage with one decimal: 0.256 shows as 25.6%.
  Show(progress, engine::Format("{0:F1}%", progress * 100), step);
  // A new run can be cancelled again after an earlier one completed.
  if (progress == 0)
    if (engine::Button* b = cancelButton.get()) b->SetInteractable(true);
}

void NavLinkProgressUI::OnGenerationComplete() {
  Show(1, "100%", "生成完成");
  // The button stays off until a progress report of exactly 0 or a cancellation turns it on again.
  if (engine::Button* b = cancelButton.get()) b->SetInteractable(false);
}

void NavLinkProgressUI::OnGenerationCancelled() {
  Show(0, "0%", "已取消");
  if (engine::Button* b = cancelButton.get()) b->SetInteractable(true);
}

void NavLinkProgressUI::OnCancelClicked() {
  if (AdvancedNavMeshLinkGenerator* g = linkGenerator.get()) g->CancelGeneration();
}

void NavLinkProgressUI::ShowProgressPanel() {
  if (engine::GameObject* p = progressPanel.get()) p->SetActive(true);
}

void NavLinkProgressUI::HideProgressPanel() {
  if (engine::GameObject* p = progressPanel.get()) p->SetActive(false);
}

NavLinkProgressUI& CreateNavLinkProgressPanel(engine::Transform& canvas) {
  using engine::UiFactory::Place;
  engine::GameObject& root = engine::UiFactory::CreateObject(canvas, "NavLinkProgress");
  Place(root, {0, 0}, {1920, 1080});
  // The references are filled in after the component is added, so Start, which reads cancelButton
  // and progressPanel, has to run later than this function. linkGenerator stays unset, which
  // leaves Start to look for one in the scene unless the caller assigns it.
  auto& ui = root.AddComponent<NavLinkProgressUI>();
  engine::Image& panel = engine::UiFactory::CreatePanel(root.transform(), "Panel");
  Place(panel.gameObject(), {0, -380}, {720, 200});
  ui.progressPanel = panel.gameObject();
  engine::Text& step = engine::UiFactory::CreateText(panel.transform(), "Step", "", 28);
  Place(step.gameObject(), {0, 60}, {680, 40});
  ui.stepText = step;
  engine::Slider& bar = engine::UiFactory::CreateSlider(panel.transform(), "Progress");
  Place(bar.gameObject(), {-60, 0}, {520, 28});
  bar.SetInteractable(false);  // shows progress, takes no drag
  ui.progressSlider = bar;
  engine::Text& percent = engine::UiFactory::CreateText(panel.transform(), "Percent", "0%", 28);
  Place(percent.gameObject(), {270, 0}, {120, 40});
  ui.progressText = percent;
  engine::Button& cancel = engine::UiFactory::CreateButton(panel.transform(), "CancelButton", "取消");
  Place(cancel.gameObject(), {0, -60}, {200, 56});
  ui.cancelButton = cancel;
  return ui;
}
