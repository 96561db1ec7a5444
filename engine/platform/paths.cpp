/*
 * Resolves the data, cache and assets folders, each from an override if one is set and otherwise
 * from a default. The overrides and the remembered assets search live in one shared state behind a
 * mutex, which is not recursive, so a function holding it must not call another that locks it. The
 * cache default is built on the data folder, so it follows that folder's override. The two
 * writable folders are created on each request, while the assets folder is only looked for. The
 * search runs at most once until SetAssetsPath clears its result.
 */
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
constexpr const char* kAssetsMarker = "shaders";
constexpr const char* kCacheFolderName = "cache";

// The mutex guards all the other fields. An empty override means that the default applies.
struct PathState {
  std::mutex mutex;
  fs::path dataOverride;
  fs::path cacheOverride;
  fs::path assetsOverride;
  fs::path assetsFound;  // the search result, kept so it runs once
  bool searched = false;
};

// Built on first use, so code that runs during static initialization can already ask for a folder.
PathState& State() {
  static PathState state;
  return state;
}

// An unset variable and an empty one give the same result, so callers only test for empty.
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

// An existing folder is not an error. On failure the path is still returned after logging, so a
// result does not prove that the folder exists.
fs::path EnsureFolder(fs::path dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) Log::Error("Paths: cannot create a folder: " + ec.message());
  return dir;
}

// A folder named "assets" that holds the shaders: an unrelated "assets" folder above the build
// is passed over.
bool HoldsAssets(const fs::path& dir) {
  std::error_code ec;
  return fs::is_directory(dir / kAssetsMarker, ec);
}

fs::path SearchUpwards(fs::path start) {
  // Level 0 is the start folder itself, so up to six folders are tried. The root is its own
  // parent, which ends the loop early; a relative path ends it by becoming empty.
  for (int level = 0; level <= kAssetsSearchLevels && !start.empty(); ++level) {
    fs::path candidate = start / kAssetsFolderName;
    if (HoldsAssets(candidate)) return candidate;
    if (start == start.parent_path()) break;
    start = start.parent_path();
  }
  return {};
}

fs::path RecordedSourceAssets() {
#ifdef GAME_SOURCE_ASSETS_DIR
  return GAME_SOURCE_ASSETS_DIR;
#else
  return {};
#endif
}

fs::path FindAssets() {
  AssetsSearch where;
  where.environment = EnvOr("GAME_ASSETS_DIR");
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // /proc/self/exe is a Linux link to the running program. If it cannot be read, the executable's
  // folder stays empty and SearchAssets skips it.
  if (!ec) where.executableFolder = exe.parent_path();
  where.workingFolder = fs::current_path(ec);
  where.sourceAssets = RecordedSourceAssets();
  return SearchAssets(where);
}

}  // namespace

fs::path PersistentDataPath() {
  fs::path dir;
  {
    // The lock covers only the choice of the folder, not its creation on disk.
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
  // Called after the lock is released, because PersistentDataPath takes the same mutex and would
  // deadlock.
  if (dir.empty()) dir = PersistentDataPath() / kCacheFolderName;
  return EnsureFolder(dir);
}

void SetTemporaryCachePath(const fs::path& dir) {
  std::lock_guard lock(State().mutex);
  State().cacheOverride = dir;
}

fs::path SearchAssets(const AssetsSearch& where) {
  std::error_code ec;
  if (!where.environment.empty()) {
    // A folder named explicitly is accepted without the shaders check that the other places must
    // pass.
    if (fs::is_directory(where.environment, ec)) return where.environment;
    Log::Warning("Paths: GAME_ASSETS_DIR is not a folder; searching for assets");
  }
  for (const fs::path& start : {where.executableFolder, where.workingFolder})
    if (!start.empty())
      if (fs::path found = SearchUpwards(start); !found.empty()) return found;
  if (!where.sourceAssets.empty() && HoldsAssets(where.sourceAssets)) return where.sourceAssets;
  return {};
}

namespace {
// Runs the search once; the caller holds the lock.
void SearchOnce(PathState& s) {
  if (s.searched) return;
  s.assetsFound = FindAssets();
  s.searched = true;
}
}  // namespace

fs::path AssetsPath() {
  // Held during the search and its logging, so nothing called from there may ask this namespace
  // for a folder.
  std::lock_guard lock(State().mutex);
  PathState& s = State();
  if (!s.assetsOverride.empty()) return s.assetsOverride;
  // Checked here as well as in SearchOnce so that a failed search is logged once and not on each
  // call. AssetsFound can run the search first, and then this error is not logged.
  if (!s.searched) {
    SearchOnce(s);
    if (s.assetsFound.empty()) Log::Error("Paths: no assets folder found; set GAME_ASSETS_DIR");
  }
  return s.assetsFound.empty() ? fs::path(kAssetsFolderName) : s.assetsFound;
}

bool AssetsFound() {
  std::lock_guard lock(State().mutex);
  PathState& s = State();
  if (!s.assetsOverride.empty()) return true;
  SearchOnce(s);
  return !s.assetsFound.empty();
}

void SetAssetsPath(const fs::path& dir) {
  std::lock_guard lock(State().mutex);
  State().assetsOverride = dir;
  // Setting a folder clears the old result too, so a later reset cannot bring back a stale one.
  State().assetsFound.clear();  // a reset searches again (the environment may have changed)
  State().searched = false;
}

}  // namespace engine::Paths
