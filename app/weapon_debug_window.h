// Development builds: the debug window "武器" of a scene with the player's weapon set. Every entry
// of the weapon table puts that weapon into its tab (filled) and takes it in hand; below, the
// developer switches of the weapons, each a button whose caption ends in "开" or "关".
#pragma once

#include "engine/core/event.h"
#include "engine/core/object.h"

namespace app {

class WeaponDebugWindow : public engine::Component {
 public:
  void Start() override;
  void OnDestroy() override { window_ = {}; }

 private:
  void Draw();
  engine::EventToken window_;
};

}  // namespace app
