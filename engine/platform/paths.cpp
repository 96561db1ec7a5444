#include "engine/platform/paths.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>

#include "engine/core/log.h"
#include "engine/platform/application.h"

namespace engine::Paths {
namespace fs = std::filesystem;
namespace {

// How many parent folders are searched for "assets" (the build tree sits a few levels below it).
constexpr int kAssetsSearchLevels = 5;
constexpr const char* kAssetsFolderName = "assets";
constexpr const char* kCacheFolderName = "cache";

struct PathState {
  std::mutex mutex;
  fs::path dataOverride;
  fs::path cacheOverride;
  fs::path assetsOverride;
  fs::path assetsFound;  // the search result, kept so it runs once
};

PathState& State() {
  static PathState state;
  return state;
}

std::string EnvOr(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

fs::path DefaultDataPath() {
  // XDG says a relative XDG_DATA_HOME is invalid and must be ignored.
  fs::path base = EnvOr("XDG_DATA_HOME");
  if (base.empty() || base.is_relative()) {
    std::string home = EnvOr("HOME");
    if (home.empty()) {
      std::error_code ec;
      base = fs::temp_directory_path(ec);
      Log::Warning("Paths: HOME is not set; keeping data in the temporary folder");
    } else {
      base = fs::path(home) / ".local" / "share";
    }
  }
  return base / std::string(Application::kCompanyName) / std::string(Application::kProductName);
}

fs::path EnsureFolder(fs::path dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) Log::Error("Paths: cannot create a folder: " + ec.message());
  return dir;
}

fs::path SearchUpwards(fs::path start) {
  std::error_code ec;
  for (int level = 0; level <= kAssetsSearchLevels && !start.empty(); ++level) {
    fs::path candidate = start / kAssetsFolderName;
    if (fs::is_directory(candidate, ec)) return candidate;
    if (start == start.parent_path()) break;
    start = start.parent_path();
  }
  return {};
}

fs::path FindAssets() {
  fs::path env = EnvOr("GAME_ASSETS_DIR");
  std::error_code ec;
  if (!env.empty()) {
    if (fs::is_directory(env, ec)) return env;
    Log::Warning("Paths: GAME_ASSETS_DIR is not a folder; searching for assets");
  }
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    if (fs::path found = SearchUpwards(exe.parent_path()); !found.empty()) return found;
  }
  fs::path cwd = fs::current_path(ec);
  if (!ec) {
    if (fs::path found = SearchUpwards(cwd); !found.empty()) return found;
  }
  Log::Error("Paths: no assets folder found; set GAME_ASSETS_DIR");
  return fs::path(kAssetsFolderName);
}

}  // namespace

fs::path PersistentDataPath() {
  fs::path dir;
  {
    std::lock_guard lock(State().mutex);
    dir = State().dataOverride.empty() ? DefaultDataPath() : State().dataOverride;
  }
  return EnsureFolder(dir);
}

void SetPersistentDataPath(const fs::path& dir) {
  std::lock_guard lock(State().mutex);
  State().dataOverride = dir;
}

fs::path TemporaryCachePath() {
  fs::path dir;
  {
    std::lock_guard lock(State().mutex);
    dir = State().cacheOverride;
  }
  if (dir.empty()) dir = PersistentDataPath() / kCacheFolderName;
  return EnsureFolder(dir);
}

void SetTemporaryCachePath(const fs::path& dir) {
  std::lock_guard lock(State().mutex);
  State().cacheOverride = dir;
}

fs::path AssetsPath() {
  std::lock_guard lock(State().mutex);
  if (!State().assetsOverride.empty()) return State().assetsOverride;
  if (State().assetsFound.empty()) State().assetsFound = FindAssets();
  return State().assetsFound;
}

void SetAssetsPath(const fs::path& dir) {
  std::lock_guard lock(State().mutex);
  State().assetsOverride = dir;
  State().assetsFound.clear();  // a reset searches again (the environment may have changed)
}

}  // namespace engine::Paths
