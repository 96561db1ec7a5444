/*
 * Tells whether a run is stored under one preference key and deletes it; both calls are static and
 * need no instance, and without a stored run nothing is flushed.
 */
#include "economy/roguelike_progress_manager.h"

#include "engine/platform/prefs.h"

void RoguelikeProgressManager::Awake() { engine::ClaimSingleton(this, Instance); }

void RoguelikeProgressManager::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

bool RoguelikeProgressManager::IsSave() { return engine::Prefs::HasKey(kRunKey); }

void RoguelikeProgressManager::ClearRun() {
  if (!engine::Prefs::HasKey(kRunKey)) return;
  engine::Prefs::DeleteKey(kRunKey);
  engine::Prefs::Save();
}
