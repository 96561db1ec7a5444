/*
 * Turns the command line into AppOptions and prepares a map file given on it for import.
 * ParseOptions only reads the text and checks that the options fit together; CheckMapFile looks at
 * the disk, and HandOverMapFile passes the path on as a start intent, the way Android hands a file
 * to an app. Problems come back as a message, with nullopt meaning success.
 */
#include "app/app_options.h"

#include "engine/platform/android_bridge.h"

#include <charconv>
#include <filesystem>
#include <system_error>

namespace app {
namespace {

// Succeeds only if the whole string is a number: "720" passes, while "720x2", an empty string and
// a value too large for int fail. A minus sign is accepted, so callers check the range. On failure
// out may already be changed, as "720x2" still stores 720.
bool ToInt(const std::string& s, int& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// One row per flag, the same words as the README's table.
constexpr const char* kFlagHelp =
    "  --headless          null backends: no window, no sound device, no GPU; frames are stepped at 1/60 s\n"
    "  --frames N          run N frames and exit\n"
    "  --data-dir DIR      the persistent data folder (key-value store, saves, maps); tests use a fresh one\n"
    "  --scene NAME        open a named scene of the scene table (demo and test scenes too)\n"
    "  --size WxH          window size (default 1280x720)\n"
    "  --fullscreen        full screen at the display's own size (--size is then not used)\n"
    "  --screenshot FILE   write the last of the --frames N frames to FILE (.png, or .jpg); needs a window\n"
    "  --no-dev-tools      turn off developer panels and shortcuts in a development build\n"
    "  --server URL        one origin (http:// or https://) for the game server, the map service, the\n"
    "                      time service and the gift codes\n"
    "  --help, -h          print this text\n"
    "  MAPFILE             a map file to import (the desktop form of a file handed over by another app);\n"
    "                      accepted, and imported once the map library exists\n"
    "environment:\n"
    "  GAME_ASSETS_DIR     the game's assets folder, when it is neither beside the program nor in the\n"
    "                      source tree it was built from\n";

}  // namespace

std::string SceneListText(const std::vector<std::string>& scenes) {
  std::string text = "scenes:";
  for (const std::string& s : scenes) text += " " + s;
  return text + "\n";
}

std::string UsageText(const std::vector<std::string>& scenes) {
  std::string text =
      "usage: voxelshooter [--headless] [--data-dir DIR] [--frames N] [--scene NAME]\n"
      "                    [--size WxH] [--fullscreen] [--screenshot FILE] [--no-dev-tools]\n"
      "                    [--server URL] [MAPFILE]\n";
  text += kFlagHelp;
  // An empty list would print a bare "scenes:" heading, so it is left out.
  if (!scenes.empty()) text += SceneListText(scenes);
  return text;
}

// args must not contain the program's name, since the first element is already read as an option.
// On an error o keeps whatever was parsed before it. A repeated flag overwrites its earlier value,
// but a second map file is refused.
std::optional<std::string> ParseOptions(const std::vector<std::string>& args, AppOptions& o) {
  bool framesGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as it stands and moves i past it, so the loop does not read it again
    // as an option. In "--frames -1" the -1 therefore reaches the count check and is refused
    // there.
    auto value = [&](std::string& dst) -> bool {
      if (i + 1 >= args.size()) return false;
      dst = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") o.headless = true;
    else if (a == "--fullscreen") o.fullscreen = true;
    else if (a == "--no-dev-tools") o.devTools = false;
    else if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--data-dir") { if (!value(o.dataDir) || o.dataDir.empty()) return "--data-dir needs a folder"; }
    else if (a == "--scene") { if (!value(o.scene) || o.scene.empty()) return "--scene needs a name"; }
    else if (a == "--screenshot") { if (!value(o.screenshot) || o.screenshot.empty()) return "--screenshot needs a file"; }
    else if (a == "--server") {
      if (!value(o.server) || !(o.server.starts_with("http://") || o.server.starts_with("https://")))
        return "--server needs an http:// or https:// address";
    } else if (a == "--frames") {
      if (!value(v) || !ToInt(v, o.frames) || o.frames < 0) return "--frames needs a count";
      // Remembers that the flag was given, which the value in o.frames alone does not tell; the
      // screenshot check needs it.
      framesGiven = true;
    } else if (a == "--size") {
      // npos stands for a missing value as well as a missing 'x', and is tested before the
      // substrings are cut. For "1280x720" x is 4, giving "1280" and "720".
      auto x = value(v) ? v.find('x') : std::string::npos;
      if (x == std::string::npos || !ToInt(v.substr(0, x), o.width) || !ToInt(v.substr(x + 1), o.height) ||
          o.width < 64 || o.height < 64)
        return "--size needs WIDTHxHEIGHT";
    } else if (!a.empty() && a[0] == '-') {
      // Must come before the map file branches, or a mistyped flag would be taken for a file name.
      return "unknown option " + a;
    } else if (!o.mapFile.empty()) {
      return "only one map file can be imported at a time: " + o.mapFile + " and " + a;
    } else {
      o.mapFile = a;
    }
  }
  // Checked after the loop, so the order of the flags on the command line does not matter.
  if (!o.screenshot.empty()) {
    // The headless renderer draws nothing, so its picture would be black.
    if (o.headless) return "--screenshot needs a window: it cannot be used with --headless";
    if (!framesGiven || o.frames < 1) return "--screenshot needs --frames N (the picture is of the last frame)";
  }
  return std::nullopt;
}

std::optional<std::string> CheckMapFile(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // With an error code given, a failed lookup does not throw; the outcome is in the status, which
  // the tests below read. Links are followed, so a link to a regular file is accepted.
  const fs::file_status status = fs::status(path, ec);
  if (!fs::exists(status)) return "map file not found: " + path;
  // Tested ahead of the regular file check to give a folder its own message; what is left for that
  // check is devices, pipes and the like.
  if (fs::is_directory(status)) return "map file is a folder, not a file: " + path;
  if (!fs::is_regular_file(status)) return "map file is not a regular file: " + path;
  return std::nullopt;
}

void HandOverMapFile(const AppOptions& options) {
  if (options.mapFile.empty()) return;
  std::error_code ec;
  // Made absolute so that the path still holds if the working directory changes before the import.
  // If that fails, the path is used as given.
  std::filesystem::path path = std::filesystem::absolute(options.mapFile, ec);
  if (ec) path = options.mapFile;
  // The path is tidied as text only, without touching the disk: "/maps/old/../a.map" becomes
  // "/maps/a.map". generic_string then gives the forward slashes a file URI needs.
  engine::AndroidBridge::Current().SetStartIntent(
      {engine::StartIntent::kViewAction, engine::FileUri(path.lexically_normal().generic_string())});
}

}  // namespace app
