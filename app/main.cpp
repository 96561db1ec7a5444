// The game's entry point: reads the command line, sets up the folders, the key-value store and the
// engine's backends, registers the scene table, opens the first scene and runs frames.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "app/app_options.h"
#include "app/file_dialogs.h"
#include "app/scene_table.h"
#include "engine/core/dev_tools.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/platform/application.h"
#include "engine/platform/file_picker.h"
#include "engine/platform/paths.h"
#include "engine/platform/prefs.h"
#include "engine/render/display.h"
#include "engine/render/render.h"
#include "engine/ui/ui_system.h"
#include "match/session/build_settings.h"

namespace {

namespace fs = std::filesystem;

// The scene table's names in build-index order, as --scene takes them.
std::vector<std::string> SceneNames() {
  std::vector<const engine::SceneEntry*> entries;
  for (const engine::SceneEntry& e : engine::SceneManager::table()) entries.push_back(&e);
  std::stable_sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->buildIndex < b->buildIndex; });
  std::vector<std::string> names;
  for (const engine::SceneEntry* e : entries) names.push_back(e->name);
  return names;
}

// The picture is written beside the target first, so a capture that never happened leaves no
// stale file that looks like success.
fs::path PartialScreenshot(const fs::path& target) {
  fs::path partial = target;
  partial.replace_filename(target.stem().string() + ".partial" + target.extension().string());
  return partial;
}

bool FinishScreenshot(const fs::path& target) {
  const fs::path partial = PartialScreenshot(target);
  std::error_code ec;
  if (!fs::is_regular_file(partial, ec)) {
    engine::Log::Error("screenshot " + target.string() + " was not written");
    return false;
  }
  fs::rename(partial, target, ec);
  if (ec) {
    engine::Log::Error("screenshot " + target.string() + " could not be written: " + ec.message());
    fs::remove(partial, ec);
    return false;
  }
  engine::Log::Info("screenshot saved as " + target.string());
  return true;
}

int Run(const app::AppOptions& opt) {
  using namespace engine;
  if (!opt.dataDir.empty()) Paths::SetPersistentDataPath(opt.dataDir);
  DevTools::SetEnabled(opt.devTools);
  if (!opt.server.empty()) BuildSettings::Current().UseServer(opt.server);
  FilePicker::Install(std::make_unique<app::DialogFilePicker>());  // picks and exports through in-game dialogs
  app::HandOverMapFile(opt);

  auto store = PrefsStore::OpenDefault();
  if (!store) {
    Log::Error("无法打开存档数据库: " + store.error());
    return 1;
  }
  Prefs::Install(store->get());

  Engine engine;
  DisplayOptions display;
  display.headless = opt.headless;
  display.width = opt.width;
  display.height = opt.height;
  display.fullscreen = opt.fullscreen;
  display.title = "方块枪战";  // the name the menu shows
  auto shown = Presentation::Create(engine, display);
  if (!shown) {
    Log::Error("无法打开窗口: " + shown.error());
    Prefs::Install(nullptr);
    return 3;
  }
  std::unique_ptr<Presentation> presentation = std::move(*shown);
  UiSystem ui;  // the canvas event system and debug windows, after input and after the renderer
  ui.Install(engine);
  // A named scene was checked before the window opened.
  SceneManager::LoadNow(*SceneManager::FindEntry(opt.scene.empty() ? app::FirstSceneName() : opt.scene));

  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  for (int frame = 0; opt.frames < 0 || frame < opt.frames; ++frame) {
    double dt;
    if (opt.headless) {
      dt = 1.0 / 60.0;  // headless runs are stepped, not paced
    } else {
      auto now = Clock::now();
      dt = std::chrono::duration<double>(now - last).count();
      last = now;
    }
    if (!opt.screenshot.empty() && frame == opt.frames - 1)
      ScreenCapture::CaptureScreenshot(PartialScreenshot(opt.screenshot));
    engine.StepFrame(dt);
    if (Application::QuitRequested() || presentation->quitRequested()) break;
    if (!opt.headless && Time::targetFrameRate() > 0) {
      auto budget = std::chrono::duration<double>(1.0 / Time::targetFrameRate());
      auto spent = Clock::now() - last;
      if (spent < budget) std::this_thread::sleep_for(budget - spent);
    }
  }
  engine.Shutdown();
  presentation.reset();
  Prefs::Flush();
  Prefs::Install(nullptr);
  if (!opt.screenshot.empty() && !FinishScreenshot(opt.screenshot)) return 1;
  return 0;
}

// What can be checked before a window opens; the exit code, or 0 to go on.
int CheckBeforeStart(const app::AppOptions& opt) {
  if (!opt.scene.empty() && !engine::SceneManager::FindEntry(opt.scene)) {
    std::fprintf(stderr, "unknown scene: %s\n%s", opt.scene.c_str(), app::SceneListText(SceneNames()).c_str());
    return 2;
  }
  if (!opt.mapFile.empty())
    if (auto err = app::CheckMapFile(opt.mapFile)) {
      std::fprintf(stderr, "%s\n", err->c_str());
      return 2;
    }
  if (!engine::Paths::AssetsFound()) {
    std::fputs("no assets folder found: the game looks beside and above the program, above the working folder "
               "and in the source tree it was built from; set GAME_ASSETS_DIR to the game's assets folder\n",
               stderr);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  app::AppOptions opt;
  if (auto err = app::ParseOptions(args, opt)) {
    std::fprintf(stderr, "%s\n(voxelshooter --help lists the flags)\n", err->c_str());
    return 2;
  }
  app::RegisterScenes();
  if (opt.help) {
    std::fputs(app::UsageText(SceneNames()).c_str(), stdout);
    return 0;
  }
  if (int code = CheckBeforeStart(opt)) return code;
  return Run(opt);
}
