// Test fixture: a headless engine (null renderer and mixer, scripted input) on a fresh temporary
// data folder, with the clock stepped by the test. Everything it installs (paths, prefs, the engine and its scene) is torn down with it.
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
#include "engine/render/display.h"

namespace engine {

// Tests of the presentation rooms themselves install their own backends and ask for none.
enum class WithPresentation { Yes, No };

class HeadlessApp {
 public:
  explicit HeadlessApp(double frameSeconds = 1.0 / 60.0, WithPresentation with = WithPresentation::Yes);
  ~HeadlessApp();
  HeadlessApp(const HeadlessApp&) = delete;
  HeadlessApp& operator=(const HeadlessApp&) = delete;

  Engine& engine() { return *engine_; }
  Scene& scene() { return engine_->scene(); }
  const std::filesystem::path& dataDir() const { return dataDir_; }
  PrefsStore& prefs() { return *prefs_; }
  // The null renderer and mixer and the scripted input, installed in the engine's frame slots
  // (only with WithPresentation::Yes).
  Presentation& presentation() { return *presentation_; }
  ScriptedInput& input() { return *presentation_->scriptedInput(); }
  NullAudioBackend& audio() { return *presentation_->nullAudio(); }

  void Step(int frames = 1);
  void Step(int frames, double frameSeconds);
  void StepSeconds(double seconds);
  // Closes and reopens the key-value store, as a restart of the game would.
  void ReopenPrefs();

 private:
  std::filesystem::path dataDir_;
  std::unique_ptr<PrefsStore> prefs_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<Presentation> presentation_;
  double frameSeconds_;
};

// A fresh empty folder under the system's temporary folder (removed by the caller).
std::filesystem::path MakeTempDir(const char* prefix = "game-test");

}  // namespace engine
