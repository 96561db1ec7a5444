// Development builds: the debug window "MOD调试" in the menu. It writes the sample package into the
// export dialog's default folder (where the picker starts), runs the mod screen's test and clears
// the mod folder.
#pragma once

#include <string>

#include "engine/core/event.h"
#include "engine/core/object.h"

class ModListUi;

namespace app {

class ModDebugWindow : public engine::Component {
 public:
  engine::Ref<ModListUi> screen;
  const std::string& status() const { return status_; }

  void Start() override;
  void OnDestroy() override;

 private:
  void Draw();
  engine::EventToken window_;
  std::string status_;
};

}  // namespace app
