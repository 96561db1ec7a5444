// Developer debug windows: Dear ImGui windows (draggable, with buttons, sliders and value fields)
// drawn over everything on the GL backend. They exist only when DevTools::Enabled(); on the null
// renderer (headless) they are laid out and take input as on the screen, but nothing is drawn.
// Game code sees only this header.
//
//   EventToken w = DebugGui::AddWindow("动态分辨率", [this] {
//     DebugGui::Text(fmt::format("Scale: {:.3f}", scale));
//     if (DebugGui::Button("--")) Lower();
//     DebugGui::SameLine();
//     if (DebugGui::Button("++")) Raise();
//     DebugGui::SliderFloat("音量", volume, 0, 1);
//   });                                     // the window goes when the token does
//
// Texts may be Chinese: characters outside the prepared set are added to the font the frame after
// they first appear.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/event.h"
#include "engine/core/math.h"

namespace engine {

class DebugGui {
 public:
  using WindowFn = std::function<void()>;

  // `fitContent`: the window takes the size of its widgets each frame (rows that must not be cut).
  [[nodiscard]] static EventToken AddWindow(std::string title, WindowFn draw, Vector2 initialPosition = {20, 20},
                                            bool fitContent = false);
  static size_t windowCount();

  // Widgets: call only from inside a window function.
  static void Text(std::string_view text);
  static bool Button(std::string_view label);
  static bool Checkbox(std::string_view label, bool& value);
  static bool SliderFloat(std::string_view label, float& value, float min, float max);
  static bool SliderInt(std::string_view label, int& value, int min, int max);
  static bool InputFloat(std::string_view label, float& value);
  static bool InputInt(std::string_view label, int& value);
  static bool InputText(std::string_view label, std::string& value);
  static void SameLine();
  static void Separator();

  // Whether windows ran in the last frame (dev tools on, windows registered).
  static bool active();
  // The centre of a button (a point in the box of a text field) shown whole in the last frame,
  // found by its label (with any "##" suffix), in the screen pixels the mouse uses: where
  // scripted input clicks it.
  static std::optional<Vector2> ButtonCenter(std::string_view label);
  // A debug window has the pointer or the keyboard: the game's UI leaves that input alone.
  static bool WantsInput();

  // Frame side (the UI system calls these).
  static void RenderFrame();
  static void Shutdown();

 private:
  static void NoteCenter(std::string_view label, bool field = false);  // a field's: its box, not its label
};

// One mouse button as Dear ImGui must see it: it reads a level per frame, so a press and a
// release within one frame would never reach it. Each frame's edges are queued and handed over
// one change per frame: such a click arrives as a press, then a release in the next frame.
class DebugButtonQueue {
 public:
  // This frame's edges and level of the button; returns the level to hand over this frame.
  bool Next(bool pressed, bool released, bool held);

 private:
  std::deque<bool> pending_;
  bool shown_ = false;
};

}  // namespace engine
