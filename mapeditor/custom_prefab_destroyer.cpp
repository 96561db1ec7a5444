/*
 * Turns a screen point into the removal of one placed prop: a single ray from the main camera
 * finds the object, and CustomPrefabSystem does the removing. StartMap just reports a missing
 * camera or system in the log; TryDestroyPrefab looks both up again at each call and does nothing
 * while one is absent.
 */
#include "mapeditor/custom_prefab_destroyer.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "mapeditor/custom_prefab_system.h"

void CustomPrefabDestroyer::Awake() { engine::ClaimSingleton(this, Instance, engine::SecondInstance::DestroyComponent); }

void CustomPrefabDestroyer::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

void CustomPrefabDestroyer::StartMap() {
  engine::Log::Info("CustomPrefabDestroyer.StartMap");
  if (!engine::Camera::main()) engine::Log::Error("无法找到主相机！");
  if (!CustomPrefabSystem::Instance) engine::Log::Error("无法找到CustomPrefabSystem实例！");
}

// The camera of the frame: the overview camera of the start is off once the player is placed.
void CustomPrefabDestroyer::TryDestroyPrefab(const engine::Vector3& screen) {
  const engine::Camera* camera = engine::Camera::main();
  CustomPrefabSystem* props = CustomPrefabSystem::Instance;
  if (!camera || !props) return;
  const engine::Ray ray = camera->ScreenPointToRay(screen);
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(ray.origin, ray.direction, hit, maxDestroyDistance, destroyableLayerMask)) return;
  engine::GameObject* go = hit.gameObject();
  // The object hit is compared by address with the placed props, so a hit on the ground in front
  // of a prop ends in the log line and removes nothing.
  const auto placed = props->GetAllPlacedPrefabs();
  if (go && std::find(placed.begin(), placed.end(), go) != placed.end()) {
    props->DestroyPrefab(*go);
    return;
  }
  engine::Log::Info("点击的对象不是可销毁的预制体");
}
