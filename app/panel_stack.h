// The menu's panels over panels: the topmost covering panel shown hides every covering panel
// beneath it and the menu screen, so nothing peeks out around a smaller panel at any screen size
// and only the top one's dimmer darkens the screen. Hidden panels keep their state and come back
// when the one above closes. A dialog opened later on a canvas of its own (the desktop file
// dialogs) joins the stack by adding its canvas.
#pragma once

#include <vector>

#include "engine/core/object.h"
#include "engine/ui/canvas.h"

namespace app {

// A panel that covers what lies beneath it: a dialog, the loading panel, the message box.
class CoveringPanel : public engine::Component {};

class PanelStack : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> screen;  // the menu screen under every panel
  std::vector<engine::Ref<engine::Canvas>> canvases;    // drawing order, bottom first; gone ones are dropped

  void LateUpdate() override;

 private:
  static void Cover(engine::GameObject& go, bool covered);
};

}  // namespace app
