/*
 * Keeps one shared banner component and records its last kill request, counting each one.
 */
#include "ui/kill_new_ui.h"

void KillNewUi::Awake() { engine::ClaimSingleton(this, Instance); }

void KillNewUi::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

void KillNewUi::Kill(int index, bool isHead) {
  lastIndex = index;
  lastHead = isHead;
  ++shownCount;
}
