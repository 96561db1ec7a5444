// The link generator's progress panel: a bar, the percentage, the step and a cancel button, shown
// while a generation runs and hidden `hideDelay` seconds after it stops. The component sits above
// `progressPanel`, so hiding the panel does not stop its own frame step.
#pragma once

#include <string>

#include "engine/core/event.h"
#include "engine/core/object.h"

namespace engine {
class Button;
class Slider;
class Text;
}  // namespace engine
class AdvancedNavMeshLinkGenerator;

class NavLinkProgressUI : public engine::Component {
 public:
  engine::Ref<engine::GameObject> progressPanel;
  engine::Ref<engine::Slider> progressSlider;
  engine::Ref<engine::Text> progressText, stepText;
  engine::Ref<engine::Button> cancelButton;
  bool autoHideOnComplete = true;
  float hideDelay = 2;
  engine::Ref<AdvancedNavMeshLinkGenerator> linkGenerator;
  float hideTimer = 0;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void OnProgressChanged(float progress, const std::string& step);
  void OnGenerationComplete();
  void OnGenerationCancelled();
  void OnCancelClicked();
  void ShowProgressPanel();
  void HideProgressPanel();

 private:
  void Show(float bar, const std::string& percent, const std::string& step);
  engine::EventToken progressToken_, completeToken_, cancelledToken_;
};

// The panel's layout under a canvas: "NavLinkProgress" (the component) holding "Panel" with the
// bar "Progress", the texts "Percent" and "Step", and the button "CancelButton" ("取消").
NavLinkProgressUI& CreateNavLinkProgressPanel(engine::Transform& canvas);
