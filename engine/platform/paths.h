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

// Default: $GAME_ASSETS_DIR when it names a folder, else the first "assets" folder next to or
// above the executable, then next to or above the working directory.
std::filesystem::path AssetsPath();
void SetAssetsPath(const std::filesystem::path& dir);

}  // namespace engine::Paths
