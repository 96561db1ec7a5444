// The command line: --headless, --data-dir DIR, --frames N, --scene NAME, --no-dev-tools,
// --screenshot FILE, and a map file path to import (the desktop form of a file handed over by
// another app).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

struct AppOptions {
  bool headless = false;
  std::string dataDir;
  int frames = -1;  // -1: run until the window closes or the game quits
  std::string scene;
  bool devTools = true;
  std::string screenshot;
  std::string mapFile;
  int width = 1280, height = 720;
  bool fullscreen = false;
  bool help = false;
};

// Fills the options; on a bad command line returns the error text instead.
std::optional<std::string> ParseOptions(const std::vector<std::string>& args, AppOptions& out);
const char* UsageText();

}  // namespace app
