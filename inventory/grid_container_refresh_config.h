// How a world container presents and refills its contents. A box made at run time gets a bare
// one with only its name and colour.
#pragma once

#include <string>

#include "engine/core/math.h"

namespace game {

struct GridContainerRefreshConfig {
  std::string boxName;
  engine::Color boxColor{1, 1, 1, 1};
};

}  // namespace game
