// WeaponMod: shows the last enabled mod of its weapon's type on a first-person weapon model. Only
// the look changes: the mod's gun body and magazine take the stock parts' places and the stock
// renderers are hidden; the weapon's numbers stay the catalogue's.
#pragma once

#include <string>
#include <vector>

#include "engine/core/object.h"

namespace engine {
class Renderer;
}

class WeaponMod : public engine::Component {
 public:
  std::string weaponName;
  engine::Ref<engine::GameObject> modPrefab;  // the instance mounted last
  std::vector<engine::Ref<engine::Renderer>> defaultCollider;  // the stock model's renderers
  // The mounts (their transforms) of the gun body and the magazine.
  engine::Ref<engine::GameObject> weaponBodTransform;
  engine::Ref<engine::GameObject> magazineTransform;

  void LoadMod();
  void ShowMod(engine::GameObject& instance);
};
