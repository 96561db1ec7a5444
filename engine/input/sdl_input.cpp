// The SDL input backend: polls SDL's event queue once per frame, turns SDL key codes into the
// game's numbering, SDL's top-left pixels into bottom-left ones and SDL's 64-bit finger ids into
// small reused ids, and reports window events to the presentation layer.
#include <SDL.h>

#include <map>

#include "engine/input/input.h"
#include "engine/input/input_state.h"

namespace engine {

namespace {

// Covers keys whose SDL code lies outside ASCII. Returns 0 when the key has no counterpart in the
// table or the ranges below.
int MapSpecialKey(SDL_Keycode k) {
  switch (k) {
    case SDLK_UP: return static_cast<int>(KeyCode::UpArrow);
    case SDLK_DOWN: return static_cast<int>(KeyCode::DownArrow);
    case SDLK_RIGHT: return static_cast<int>(KeyCode::RightArrow);
    case SDLK_LEFT: return static_cast<int>(KeyCode::LeftArrow);
    case SDLK_INSERT: return static_cast<int>(KeyCode::Insert);
    case SDLK_HOME: return static_cast<int>(KeyCode::Home);
    case SDLK_END: return static_cast<int>(KeyCode::End);
    case SDLK_PAGEUP: return static_cast<int>(KeyCode::PageUp);
    case SDLK_PAGEDOWN: return static_cast<int>(KeyCode::PageDown);
    case SDLK_LSHIFT: return static_cast<int>(KeyCode::LeftShift);
    case SDLK_RSHIFT: return static_cast<int>(KeyCode::RightShift);
    case SDLK_LCTRL: return static_cast<int>(KeyCode::LeftControl);
    case SDLK_RCTRL: return static_cast<int>(KeyCode::RightControl);
    case SDLK_LALT: return static_cast<int>(KeyCode::LeftAlt);
    case SDLK_RALT: return static_cast<int>(KeyCode::RightAlt);
    case SDLK_KP_PERIOD: return static_cast<int>(KeyCode::KeypadPeriod);
    case SDLK_KP_DIVIDE: return static_cast<int>(KeyCode::KeypadDivide);
    case SDLK_KP_MULTIPLY: return static_cast<int>(KeyCode::KeypadMultiply);
    case SDLK_KP_MINUS: return static_cast<int>(KeyCode::KeypadMinus);
    case SDLK_KP_PLUS: return static_cast<int>(KeyCode::KeypadPlus);
    case SDLK_KP_ENTER: return static_cast<int>(KeyCode::KeypadEnter);
    case SDLK_AC_BACK: return static_cast<int>(KeyCode::Escape);  // Android's back button
    default: break;
  }
  // Works by offset, so it relies on both numberings running without gaps: SDLK_F12 is SDLK_F1 +
  // 11 and lands on KeyCode::F1 + 11.
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<int>(KeyCode::F1) + (k - SDLK_F1);
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return static_cast<int>(KeyCode::Keypad1) + (k - SDLK_KP_1);
  // SDL places keypad 0 after keypad 9, so the range above would not give the right offset for it.
  if (k == SDLK_KP_0) return static_cast<int>(KeyCode::Keypad0);
  return 0;
}

// Letters, digits and punctuation already are their lower-case ASCII codes in SDL.
int MapKey(SDL_Keycode k) {
  // SDL's non-character keys carry a high bit and fall outside this range. SDLK_a is 97 and passes
  // straight through, as do Tab, Escape and Space.
  if (k > 0 && k < 128) return static_cast<int>(k);
  return MapSpecialKey(k);
}

// SDL numbers middle before right while the game has right as 1 and middle as 2, so subtracting
// one would swap them. -1 marks a button the game has no code for, and Handle drops it.
int MapMouseButton(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
  }
}

// Feeds the shared input state from SDL events. It keeps no key or touch state itself, apart from
// the map from SDL finger ids to small ones.
class SdlInput : public InputBackend {
 public:
  SdlInput(std::function<void(const WindowEvent&)> onWindow, std::function<int()> height)
      : onWindow_(std::move(onWindow)), height_(std::move(height)) {
    // Stops SDL from also making touch events out of mouse input, which would report one click
    // twice.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  }

  void BeginFrame() override {
    // Order matters: last frame's edges are cleared before new events arrive, and the touch list
    // is published after the queue is empty.
    input_state::BeginFrame();
    SDL_Event e;
    while (SDL_PollEvent(&e)) Handle(e);
    input_state::EndFrame();
  }

  void Shutdown() override { input_state::Clear(); }

  // Locked uses SDL's relative mode, Confined grabs the focused window, and any other mode
  // releases both. The grab is skipped when no window has keyboard focus. A locked cursor stays
  // hidden even if visible is true.
  void ApplyCursor(CursorLockMode mode, bool visible) override {
    SDL_SetRelativeMouseMode(mode == CursorLockMode::Locked ? SDL_TRUE : SDL_FALSE);
    if (SDL_Window* w = SDL_GetKeyboardFocus()) SDL_SetWindowGrab(w, mode == CursorLockMode::Confined ? SDL_TRUE : SDL_FALSE);
    SDL_ShowCursor(visible && mode != CursorLockMode::Locked ? SDL_ENABLE : SDL_DISABLE);
  }

  void ApplyTextInput(bool active) override {
    if (active) SDL_StartTextInput();
    else SDL_StopTextInput();
  }

 private:
  // With a height of 100, SDL's y = 30 becomes 70. The height is asked for on each call, so a
  // resize takes effect at once.
  float FlipY(int y) const { return static_cast<float>((height_ ? height_() : 0) - y); }

  void Handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT: Window(WindowEvent::Kind::Quit); break;
      case SDL_WINDOWEVENT: HandleWindow(e.window); break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // A held key makes SDL send repeated key-down events; dropping them keeps one press to one
        // down edge.
        if (!e.key.repeat) input_state::Key(MapKey(e.key.keysym.sym), e.type == SDL_KEYDOWN);
        break;
      case SDL_MOUSEMOTION:
        // SDL makes mouse events out of touches as well. The finger events already deliver those,
        // so the copies are ignored here and for buttons.
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        // The y delta is negated to match the flipped position: moving the mouse up is positive.
        input_state::MouseMotion({static_cast<float>(e.motion.x), FlipY(e.motion.y)},
                                 {static_cast<float>(e.motion.xrel), static_cast<float>(-e.motion.yrel)});
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        int b = MapMouseButton(e.button.button);
        // Buttons travel as key codes counted up from Mouse0, so they get the same held and edge
        // handling as keys.
        if (b >= 0) input_state::Key(static_cast<int>(KeyCode::Mouse0) + b, e.type == SDL_MOUSEBUTTONDOWN);
        break;
      }
      case SDL_MOUSEWHEEL: {
        // With a flipped wheel direction SDL reports opposite signs; multiplying by -1 turns them
        // back.
        float dir = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        input_state::Wheel({e.wheel.x * dir, e.wheel.y * dir});
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: HandleFinger(e.tfinger, e.type); break;
      case SDL_TEXTINPUT: input_state::Text(e.text.text); break;
      case SDL_TEXTEDITING: input_state::Composition(e.edit.text, e.edit.start); break;
      default: break;
    }
  }

  void HandleWindow(const SDL_WindowEvent& w) {
    switch (w.event) {
      // For a size change, data1 and data2 are the new width and height.
      case SDL_WINDOWEVENT_SIZE_CHANGED: Window(WindowEvent::Kind::Resized, w.data1, w.data2); break;
      case SDL_WINDOWEVENT_FOCUS_GAINED: Window(WindowEvent::Kind::FocusGained); break;
      case SDL_WINDOWEVENT_FOCUS_LOST: Window(WindowEvent::Kind::FocusLost); break;
      case SDL_WINDOWEVENT_MINIMIZED: Window(WindowEvent::Kind::Minimized); break;
      case SDL_WINDOWEVENT_RESTORED: Window(WindowEvent::Kind::Restored); break;
      default: break;
    }
  }

  // SDL gives finger positions as fractions of the window. For a width of 200 and a height of 100,
  // (0.5, 0.9) becomes (100, 10). The width comes from the event's window or else the focused one,
  // and is 0 if there is neither.
  void HandleFinger(const SDL_TouchFingerEvent& f, Uint32 type) {
    int w = 0, h = height_ ? height_() : 0;
    SDL_Window* win = SDL_GetWindowFromID(f.windowID);
    if (!win) win = SDL_GetKeyboardFocus();
    if (win) SDL_GetWindowSize(win, &w, nullptr);
    Vector2 pos{f.x * static_cast<float>(w), (1.0f - f.y) * static_cast<float>(h)};
    if (type == SDL_FINGERDOWN) {
      input_state::TouchDown(SmallId(f.fingerId), pos);
    } else if (type == SDL_FINGERMOTION) {
      // Movement of a finger whose press was not seen has no small id and is dropped.
      auto it = fingers_.find(f.fingerId);
      if (it != fingers_.end()) input_state::TouchMove(it->second, pos);
    } else {
      auto it = fingers_.find(f.fingerId);
      if (it == fingers_.end()) return;
      // The lift carries a position of its own, so the touch moves there before it ends. Erasing
      // the entry afterwards frees its small id for the next finger.
      input_state::TouchMove(it->second, pos);
      input_state::TouchEnd(it->second, false);
      fingers_.erase(it);
    }
  }

  // The lowest id no held finger uses, as touch screens number their fingers.
  int SmallId(SDL_FingerID id) {
    // A second press of a finger that is already known keeps its id.
    auto it = fingers_.find(id);
    if (it != fingers_.end()) return it->second;
    int small = 0;
    // The map is ordered by SDL id, not by small id, so every collision starts a new scan. With
    // values 1 and 0 in map order, 0 collides, then 1 collides, and 2 is returned.
    for (bool used = true; used; ) {
      used = false;
      for (auto& [k, v] : fingers_)
        if (v == small) { used = true; ++small; break; }
    }
    fingers_[id] = small;
    return small;
  }

  void Window(WindowEvent::Kind kind, int w = 0, int h = 0) {
    if (onWindow_) onWindow_(WindowEvent{kind, w, h});
  }

  std::function<void(const WindowEvent&)> onWindow_;
  std::function<int()> height_;
  // An entry lives from finger down to finger up, and no two entries share a value.
  std::map<SDL_FingerID, int> fingers_;
};

}  // namespace

// Both callbacks are kept as long as the backend lives, so whatever they capture has to outlive
// it.
std::unique_ptr<InputBackend> CreateSdlInput(std::function<void(const WindowEvent&)> onWindowEvent,
                                             std::function<int()> screenHeight) {
  return std::make_unique<SdlInput>(std::move(onWindowEvent), std::move(screenHeight));
}

}  // namespace engine
