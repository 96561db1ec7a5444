/*
 * Looks roles up by exact name and builds the lobby model of one. Lookups skip null entries and
 * take the first match in list order. LoadRole resolves the role before it touches the scene, so
 * an unknown name leaves the current model standing.
 */
#include "player/role_manager.h"

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/platform/prefs.h"
#include "match/game.h"

namespace {

constexpr float kModelYaw = 180.0f;  // the lobby model faces the camera

// The hand sits somewhere under the model's bones, inactive parts included.
engine::Transform* FindDeep(engine::Transform& t, std::string_view name) {
  // Depth first: a child is tested before its own subtree, and that subtree before the next
  // sibling. `t` itself is not tested.
  for (engine::Transform* c : t.children()) {
    if (c->gameObject().name() == name) return c;
    if (auto* found = FindDeep(*c, name)) return found;
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<roleData> RoleManager::Find(const roles& list, std::string_view name) {
  for (const auto& r : list.roleDatas)
    if (r && r->roleName == name) return r;
  return nullptr;
}

std::shared_ptr<roleData> RoleManager::GetRoleData(std::string_view name) {
  const Game* game = Game::Instance;
  return game ? Find(game->roles, name) : nullptr;
}

std::shared_ptr<roleData> RoleManager::EquippedRole(const roles& list) {
  const std::string name = engine::Prefs::GetString("RoleName", "");
  // An empty name skips the lookup, so a role without a name is not picked by it.
  if (auto r = name.empty() ? nullptr : Find(list, name)) return r;
  for (const auto& r : list.roleDatas)
    if (r) return r;
  return nullptr;
}

bool roleUi::LoadRole(std::string_view roleName) {
  auto role = RoleManager::Find(roleList, roleName);
  if (!role || !role->uiPrefab) {
    engine::Log::Warning(engine::Format("没有找到角色: {0}", std::string(roleName)));
    return false;
  }
  if (auto* old = currentModel.get()) engine::Destroy(*old);
  engine::Transform* parent = modelRoot.get() ? &modelRoot->transform() : nullptr;
  engine::GameObject& model = engine::Instantiate(role->uiPrefab, parent);
  model.transform().SetLocalPosition({0, 0, 0});
  model.transform().SetLocalRotation(engine::Quat::Euler(0, kModelYaw, 0));
  currentModel = model;
  engine::Transform* hand = FindDeep(model.transform(), kHandName);
  // A model without the hand still counts as loaded; it just stands there without a weapon.
  if (!hand) {
    engine::Log::Warning(engine::Format("角色模型 {0} 没有 {1}，不显示武器", role->roleName, kHandName));
    return true;
  }
  if (lobbyWeapon) {
    engine::GameObject& weapon = engine::Instantiate(lobbyWeapon, hand);
    weapon.transform().SetLocalPosition({0, 0, 0});
    weapon.transform().SetLocalRotation(engine::Quat::identity);
    // One number for all three axes, so a weaponSize of 0.5 halves the weapon evenly.
    weapon.transform().SetLocalScale(engine::Vector3(role->weaponSize));
  }
  return true;
}
