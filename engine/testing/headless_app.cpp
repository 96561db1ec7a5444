/*
 * Sets up and tears down a complete engine inside a test process. The constructor points the
 * global paths at a fresh folder, resets the clock, the random state and the main-thread queue,
 * then opens the prefs, the engine and, if asked, a presentation on top of it. The destructor
 * takes these down in dependency order. That state is shared by the process, so two fixtures alive
 * at once would overwrite each other's paths and prefs.
 */
#include "engine/testing/headless_app.h"

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "engine/core/main_thread.h"
#include "engine/core/random.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/platform/paths.h"

namespace engine {

// The process id keeps concurrent test processes apart, the atomic counter keeps calls within one
// process apart. create_directories answers false for a folder that already exists, so a leftover
// is skipped, not reused.
std::filesystem::path MakeTempDir(const char* prefix) {
  static std::atomic<int> counter{0};
  auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 1000; ++attempt) {
    auto dir = base / (std::string(prefix) + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::error_code ec;
    if (std::filesystem::create_directories(dir, ec) && !ec) return dir;
  }
  throw std::runtime_error("cannot create a temporary folder");
}

HeadlessApp::HeadlessApp(double frameSeconds, WithPresentation with) : frameSeconds_(frameSeconds) {
  dataDir_ = MakeTempDir();
  Paths::SetPersistentDataPath(dataDir_);
  Paths::SetTemporaryCachePath(dataDir_ / "cache");
  Time::Reset();
  Time::SetTimeScale(1);
  Random::InitState(12345);
  MainThread::Clear();
  ReopenPrefs();
  engine_ = std::make_unique<Engine>();
  if (with == WithPresentation::No) return;
  DisplayOptions headless;
  headless.headless = true;
  auto shown = Presentation::Create(*engine_, headless);
  if (!shown) throw std::runtime_error("cannot create the headless presentation: " + shown.error());
  presentation_ = std::move(*shown);
}

HeadlessApp::~HeadlessApp() {
  engine_->Shutdown();
  presentation_.reset();  // after the engine's objects, before the engine
  engine_.reset();
  SceneManager::ClearTable();
  Prefs::Install(nullptr);
  prefs_.reset();
  Time::Reset();
  Time::SetTimeScale(1);
  Paths::SetPersistentDataPath({});
  Paths::SetTemporaryCachePath({});
  std::error_code ec;
  std::filesystem::remove_all(dataDir_, ec);
}

void HeadlessApp::ReopenPrefs() {
  // The installed pointer is cleared before its store is destroyed, and the old store is closed
  // before the same file is opened again.
  Prefs::Install(nullptr);
  prefs_.reset();
  auto store = PrefsStore::Open(dataDir_ / kPrefsFileName);
  if (!store) throw std::runtime_error("cannot open the test key-value store: " + store.error());
  prefs_ = std::move(store.value());
  Prefs::Install(prefs_.get());
}

void HeadlessApp::Step(int frames) { Step(frames, frameSeconds_); }

void HeadlessApp::Step(int frames, double frameSeconds) {
  for (int i = 0; i < frames; ++i) engine_->StepFrame(frameSeconds);
}

void HeadlessApp::StepSeconds(double seconds) {
  // Rounds to the nearest frame: 0.04 s at 1/60 s is 2.4, plus 0.5 and truncated gives 2.
  int frames = static_cast<int>(seconds / frameSeconds_ + 0.5);
  Step(frames < 1 ? 1 : frames);
}

}  // namespace engine
