// The scene table: the names and build indices the game code loads by, and the builder of each.
#pragma once

#include <string>

namespace app {

// The first scene of the game (the menu once it exists).
std::string FirstSceneName();
void RegisterScenes();

}  // namespace app
