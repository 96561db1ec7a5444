// The menu's panels whose rooms sit above the menu driver: the zombie supplies panel derives from
// MenuZombieProps, the map library fills MenuMapLibrary's hook and the mod screen MenuModScreen's,
// so `main` opens them without including their rooms.
#pragma once

#include <functional>

#include "engine/core/object.h"

class MenuZombieProps : public engine::Component {
 public:
  // Rebuilds the rows; the menu calls it when it opens the panel.
  virtual void InitPropsList() = 0;
};

// The mod screen: rebuilds its rows and asks the disclaimer; set while the screen lives.
struct MenuModScreen {
  static inline std::function<void()> open;
};

struct MenuMapLibrary {
  static inline std::function<void()> show;  // the map list panel; set when the library wakes
};
