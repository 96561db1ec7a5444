#include "mapeditor/custom_prefab_destroyer.h"

#include "engine/core/log.h"

void CustomPrefabDestroyer::Awake() { engine::ClaimSingleton(this, Instance, engine::SecondInstance::DestroyComponent); }

void CustomPrefabDestroyer::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

void CustomPrefabDestroyer::StartMap() { engine::Log::Info("CustomPrefabDestroyer.StartMap"); }
