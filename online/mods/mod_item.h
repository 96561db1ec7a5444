// ModItem: the one component kind a mod's template may carry. Its record names nodes of the
// template by path: "枪身位置" (the gun body), "弹夹位置" (the magazine), "手臂位置" (arms that
// come with the model), and "开枪音效" names a clip of the bundle (read by nothing yet).
#pragma once

#include <memory>

#include "engine/core/object.h"

namespace engine {
class AudioClip;
}

class ModItem : public engine::Component {
 public:
  engine::Ref<engine::GameObject> gunBody;   // 枪身位置
  engine::Ref<engine::GameObject> magazine;  // 弹夹位置
  engine::Ref<engine::GameObject> arms;      // 手臂位置
  std::string fireSound;                     // 开枪音效: the clip's asset name

  // Registers "ModItem" with the template reader (once; later calls do nothing).
  static void RegisterKind();
};
