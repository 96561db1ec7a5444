// The game's entry point: reads the command line, sets up the folders, the key-value store and the
// engine's backends, registers the scene table, opens the first scene and runs frames.
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "app/app_options.h"
#include "app/scene_table.h"
#include "engine/core/dev_tools.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/platform/application.h"
#include "engine/platform/paths.h"
#include "engine/platform/prefs.h"
#include "engine/render/display.h"
#include "engine/render/render.h"
#include "engine/ui/ui_system.h"

namespace {

int Run(const app::AppOptions& opt) {
  using namespace engine;
  if (!opt.dataDir.empty()) Paths::SetPersistentDataPath(opt.dataDir);
  DevTools::SetEnabled(opt.devTools);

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
  auto shown = Presentation::Create(engine, display);
  if (!shown) {
    Log::Error("无法打开窗口: " + shown.error());
    Prefs::Install(nullptr);
    return 3;
  }
  std::unique_ptr<Presentation> presentation = std::move(*shown);
  UiSystem ui;  // the canvas event system and debug windows, after input and after the renderer
  ui.Install(engine);
  app::RegisterScenes();
  std::string first = opt.scene.empty() ? app::FirstSceneName() : opt.scene;
  const SceneEntry* entry = SceneManager::FindEntry(first);
  if (!entry) {
    Log::Error("unknown scene: " + first);
    engine.Shutdown();
    presentation.reset();
    Prefs::Install(nullptr);
    return 2;
  }
  if (opt.scene.empty() && first == "EngineDemo") Log::Info("no menu scene yet: opening the engine demo scene");
  SceneManager::LoadNow(*entry);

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
    if (!opt.screenshot.empty() && frame == opt.frames - 1) ScreenCapture::CaptureScreenshot(opt.screenshot);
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
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  app::AppOptions opt;
  if (auto err = app::ParseOptions(args, opt)) {
    std::fprintf(stderr, "%s\n%s", err->c_str(), app::UsageText());
    return 2;
  }
  if (opt.help) {
    std::fputs(app::UsageText(), stdout);
    return 0;
  }
  return Run(opt);
}
