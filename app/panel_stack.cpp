/*
 * Once a frame, gathers the covering panels of the canvases into one list, bottom first, finds the
 * last active one, and sets the CanvasGroup of what lies under it.
 */
#include "app/panel_stack.h"

namespace app {

using namespace engine;

void PanelStack::LateUpdate() {
  std::erase_if(canvases, [](const Ref<Canvas>& c) { return !c; });
  std::vector<GameObject*> panels;
  for (const Ref<Canvas>& canvas : canvases)
    for (CoveringPanel* p : canvas->gameObject().GetComponentsInChildren<CoveringPanel>(true))
      panels.push_back(&p->gameObject());
  int top = -1;
  for (int i = static_cast<int>(panels.size()) - 1; i >= 0 && top < 0; --i)
    if (panels[i]->activeInHierarchy()) top = i;
  // With three panels and only the first two active, top is 1: the first is covered, the others
  // are not. With none active top stays -1.
  for (int i = 0; i < static_cast<int>(panels.size()); ++i) Cover(*panels[i], i < top);
  for (const Ref<GameObject>& part : screen)
    if (GameObject* go = part.get()) Cover(*go, top >= 0);
}

void PanelStack::Cover(GameObject& go, bool covered) {
  auto* group = go.GetComponent<CanvasGroup>();
  // No group means it was never covered here, so there is nothing to undo.
  if (!group && !covered) return;
  if (!group) group = &go.AddComponent<CanvasGroup>();
  group->alpha = covered ? 0 : 1;
  group->interactable = group->blocksRaycasts = !covered;
}

}  // namespace app
