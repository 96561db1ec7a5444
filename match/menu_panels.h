// The menu's panels whose rooms sit above the menu driver: the zombie supplies panel derives from
// MenuZombieProps and the map library fills MenuMapLibrary's hook, so `main` opens them without
// including their rooms.
#pragma once

#include <functional>

#include "engine/core/object.h"

class MenuZombieProps : public engine::Component {
 public:
  // Rebuilds the rows; the menu calls it when it opens the panel.
  virtual void InitPropsList() = 0;
};

struct MenuMapLibrary {
  static inline std::function<void()> show;  // the map list panel; set when the library wakes
};
