#include "app/app_options.h"

#include <charconv>

namespace app {
namespace {
bool ToInt(const std::string& s, int& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}
}  // namespace

const char* UsageText() {
  return "usage: voxelshooter [--headless] [--data-dir DIR] [--frames N] [--scene NAME]\n"
         "                    [--size WxH] [--fullscreen] [--screenshot FILE] [--no-dev-tools] [MAPFILE]\n";
}

std::optional<std::string> ParseOptions(const std::vector<std::string>& args, AppOptions& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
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
    else if (a == "--data-dir") { if (!value(o.dataDir)) return "--data-dir needs a folder"; }
    else if (a == "--scene") { if (!value(o.scene)) return "--scene needs a name"; }
    else if (a == "--screenshot") { if (!value(o.screenshot)) return "--screenshot needs a file"; }
    else if (a == "--frames") {
      if (!value(v) || !ToInt(v, o.frames) || o.frames < 0) return "--frames needs a count";
    } else if (a == "--size") {
      auto x = value(v) ? v.find('x') : std::string::npos;
      if (x == std::string::npos || !ToInt(v.substr(0, x), o.width) || !ToInt(v.substr(x + 1), o.height) ||
          o.width < 64 || o.height < 64)
        return "--size needs WIDTHxHEIGHT";
    } else if (!a.empty() && a[0] == '-') {
      return "unknown option " + a;
    } else {
      o.mapFile = a;
    }
  }
  return std::nullopt;
}

}  // namespace app
