// The command line: --headless, --data-dir DIR, --frames N, --scene NAME, --size WxH, --fullscreen,
// --screenshot FILE, --no-dev-tools, --server URL, --help, and a map file path to import (the desktop form of a
// file handed over by another app).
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
  std::string server;  // one origin for every game service (the stand-in server)
  int width = 1280, height = 720;
  bool fullscreen = false;
  bool help = false;
};

// Fills the options; on a bad command line returns the error text instead. Only the words are
// read here; CheckMapFile looks at the file system.
std::optional<std::string> ParseOptions(const std::vector<std::string>& args, AppOptions& out);
// The map file argument names a readable file (not a folder); the error text otherwise.
std::optional<std::string> CheckMapFile(const std::string& path);
// Hands the map file to the desktop bridge as the start intent a file manager would give: VIEW on
// its absolute path's file URI. The menu's map file handler imports it (nothing without a file).
void HandOverMapFile(const AppOptions& options);

// The usage line and what each flag does; `scenes` are the names --scene takes.
std::string UsageText(const std::vector<std::string>& scenes = {});
std::string SceneListText(const std::vector<std::string>& scenes);

}  // namespace app
