/*
 * Resolves each weak reference at the time of the call and acts on the widget only if it is there.
 */
#include "ui/widget_refs.h"

void SetActive(const engine::Ref<engine::GameObject>& ref, bool active) {
  if (engine::GameObject* go = ref.get()) go->SetActive(active);
}

void SetAllActive(const std::vector<engine::Ref<engine::GameObject>>& refs, bool active) {
  for (const auto& ref : refs) SetActive(ref, active);
}

bool IsActive(const engine::Ref<engine::GameObject>& ref) {
  engine::GameObject* go = ref.get();
  // The object's own flag: it can be true under an inactive parent.
  return go && go->activeSelf();
}

void SetText(const engine::Ref<engine::Text>& ref, const std::string& text) {
  if (engine::Text* t = ref.get()) t->SetText(text);
}
