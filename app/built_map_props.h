// The built map's prop library: furniture, crates, a wall, a ramp, two lamps and the four markers
// a map needs to be played, all made of boxes.
#pragma once

#include <memory>

#include "mapeditor/custom_prefab_system.h"

std::shared_ptr<CustomPrefabLibrary> CreateBuiltMapPropLibrary();
