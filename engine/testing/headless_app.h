// Test fixture: a headless engine on a fresh temporary data folder, with the clock stepped by the
// test. Everything it installs (paths, prefs, the engine and its scene) is torn down with it.
//
//   HeadlessApp app;
//   auto& go = app.scene().CreateObject("x");
//   app.Step(10);            // ten frames of 1/60 s
//   app.StepSeconds(2.0f);   // as many frames as 2 s takes
#pragma once

#include <filesystem>
#include <memory>

#include "engine/core/engine.h"
#include "engine/platform/prefs.h"

namespace engine {

class HeadlessApp {
 public:
  explicit HeadlessApp(double frameSeconds = 1.0 / 60.0);
  ~HeadlessApp();
  HeadlessApp(const HeadlessApp&) = delete;
  HeadlessApp& operator=(const HeadlessApp&) = delete;

  Engine& engine() { return *engine_; }
  Scene& scene() { return engine_->scene(); }
  const std::filesystem::path& dataDir() const { return dataDir_; }
  PrefsStore& prefs() { return *prefs_; }

  void Step(int frames = 1);
  void Step(int frames, double frameSeconds);
  void StepSeconds(double seconds);
  // Closes and reopens the key-value store, as a restart of the game would.
  void ReopenPrefs();

 private:
  std::filesystem::path dataDir_;
  std::unique_ptr<PrefsStore> prefs_;
  std::unique_ptr<Engine> engine_;
  double frameSeconds_;
};

// A fresh empty folder under the system's temporary folder (removed by the caller).
std::filesystem::path MakeTempDir(const char* prefix = "game-test");

}  // namespace engine
