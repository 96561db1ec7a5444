// Roles in a match: the scene's role list is the match driver's (Game::Instance->roles). The
// lobby model of a role (roleUi) shows the role's lobby body with a copy of the lobby weapon in
// its left hand.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "economy/role_data.h"
#include "engine/core/object.h"
#include "engine/core/prefab.h"

class RoleManager {
 public:
  // The role whose roleName equals `name` exactly, or none.
  static std::shared_ptr<roleData> GetRoleData(std::string_view name);
  // In `list`; the match reads Game's list, the lobby its own.
  static std::shared_ptr<roleData> Find(const roles& list, std::string_view name);
  // The equipped role: "RoleName", or the first role of the list when it is empty or unknown.
  static std::shared_ptr<roleData> EquippedRole(const roles& list);
};

class roleUi : public engine::Component {
 public:
  static constexpr const char* kHandName = "Hand_L";

  roles roleList;                            // the lobby's roles
  engine::Ref<engine::GameObject> modelRoot;  // where the lobby model stands
  engine::Prefab lobbyWeapon;                // the weapon model the lobby shows
  engine::Ref<engine::GameObject> currentModel;

  // Replaces the lobby model with the role's uiPrefab in a fixed pose and puts a copy of the lobby
  // weapon into its "Hand_L", scaled by the role's weaponSize. False for an unknown role.
  bool LoadRole(std::string_view roleName);
};
