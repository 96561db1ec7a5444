/*
 * Claims the shared instance on waking and releases it on destruction.
 */
#include "match/session/configuration.h"

void configuration::Awake() {
  engine::ClaimSingleton(this, instance, engine::SecondInstance::DestroyObject, /*persist=*/true);
}

void configuration::OnDestroy() { engine::ReleaseSingleton(this, instance); }
