// The game's folders: persistent data (saves, prefs.db), a temporary cache, and the read-only
// assets. Each can be overridden (the --data-dir flag and every test do); an empty path restores
// the default. The writable folders are created when asked for.
#pragma once

#include <filesystem>

namespace engine::Paths {

// Default: $XDG_DATA_HOME/<company>/<product>, else ~/.local/share/<company>/<product>.
std::filesystem::path PersistentDataPath();
void SetPersistentDataPath(const std::filesystem::path& dir);

// Default: "cache" inside the persistent data folder, so a test's --data-dir isolates it too.
std::filesystem::path TemporaryCachePath();
void SetTemporaryCachePath(const std::filesystem::path& dir);

// Default: $GAME_ASSETS_DIR when it names a folder, else the first "assets" folder holding the
// game's shaders next to or above the executable, then next to or above the working directory,
// then the source tree's assets folder recorded when the build was configured. When none is
// found it is the relative "assets" and AssetsFound() is false (the program stops with a message).
std::filesystem::path AssetsPath();
bool AssetsFound();
void SetAssetsPath(const std::filesystem::path& dir);

// The search AssetsPath runs, with its inputs given; empty when no place holds the assets.
struct AssetsSearch {
  std::filesystem::path environment;  // GAME_ASSETS_DIR's value
  std::filesystem::path executableFolder;
  std::filesystem::path workingFolder;
  std::filesystem::path sourceAssets;  // recorded when the build was configured
};
std::filesystem::path SearchAssets(const AssetsSearch& where);

}  // namespace engine::Paths
