// The UI's slots in the frame: at the start, pointer, text and key input from the Input facade go
// to the event system (after the input backend has polled); before the renderer's pass, the
// canvases are laid out and turned into overlay batches for it; on the GL backend the debug
// windows draw over everything after it.
//
//   UiSystem ui;                                  // app/main.cpp, after the presentation, so it
//   ui.Install(engine);                           // goes first; removed from the frame when it goes
//   ui.eventSystem().PointerDown(0, {100, 200});  // tests inject on the same road
//
// Headless the tree, the layout, the events and the draw list all run; the null renderer draws
// nothing.
#pragma once

#include <memory>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/render/render.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui_mesh.h"

namespace engine {

// Every canvas in drawing order, as overlay batches.
void BuildCanvasDrawList(UiDrawList& out);

class UiSystem : public EngineSystem {
 public:
  // After the input backend in BeginFrame; before the renderer in Render; the debug windows
  // after the renderer.
  static constexpr int kOrder = kInputSystemOrder + 10;
  static constexpr int kDebugOrder = kRenderSystemOrder + 10;
  static_assert(kOrder < kRenderSystemOrder);

  UiSystem();
  ~UiSystem() override;
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;
  static UiSystem* Current() { return current_; }

  // Adds the system (and its debug-window pass) to the engine's frame.
  void Install(Engine& engine);

  EventSystem& eventSystem() { return events_; }
  // The overlay batches of the last frame (tests and benchmarks read them).
  const UiDrawList& drawList() const { return drawList_; }
  // Whether the event system reads the Input facade each frame (tests that inject only may turn
  // it off).
  bool readInput = true;

  void BeginFrame() override;
  void Render() override;
  void Shutdown() override;

 private:
  // Draws the debug windows after the renderer's pass (GL only).
  class DebugPass : public EngineSystem {
   public:
    void Render() override;
  };

  EventSystem events_;
  UiDrawList drawList_;
  DebugPass debugPass_;
  Engine* installed_ = nullptr;
  static inline UiSystem* current_ = nullptr;
};

}  // namespace engine
