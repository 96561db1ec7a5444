// What app/main.cpp and tests call to get pictures, sound and input: one object that opens the
// window (or not, when headless) and installs the input, tween, render and audio systems in the
// engine's frame slots.
//
//   auto shown = Presentation::Create(engine, {.headless = opt.headless, .width = 1280, .height = 720});
//   if (!shown) { Log::Error(shown.error()); ... }      // no window or no GL context
//   ... engine.StepFrame(dt); if ((*shown)->quitRequested()) break; ...
//   engine.Shutdown();  (*shown).reset();                // before the engine goes
//
// Headless: no window, no GPU, no sound device; the null renderer (a screenshot is a blank frame
// of the configured size), the null mixer and scripted input, all inspectable by tests.
#pragma once

#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/result.h"

namespace engine {

class ScriptedInput;
class NullAudioBackend;

struct DisplayOptions {
  bool headless = false;
  int width = 1280, height = 720;
  bool fullscreen = false;
  bool vsync = false;        // off: the frame rate follows Time::targetFrameRate
  bool audio = true;         // false: the null mixer even with a window
  bool hidden = false;       // an invisible window (screenshots, GL tests)
  bool gles = false;         // ask for OpenGL ES 3.0 (the Android profile) instead of GL 3.3 core
  std::string title = "VoxelShooter";
};

class Presentation {
 public:
  // Fails (with the reason) when a window or GL context was asked for and cannot be had.
  static Result<std::unique_ptr<Presentation>> Create(Engine& engine, const DisplayOptions& options);
  virtual ~Presentation() = default;

  virtual bool headless() const = 0;
  virtual bool quitRequested() const = 0;  // the window was closed (Application::Quit is asked too)
  virtual std::string deviceName() const = 0;
  // Headless only (nullptr otherwise): the backends tests drive and inspect.
  virtual ScriptedInput* scriptedInput() = 0;
  virtual NullAudioBackend* nullAudio() = 0;  // also when no sound device opened
};

}  // namespace engine
