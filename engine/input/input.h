// Keyboard, mouse, touch, gyroscope, cursor and text input.
//
// Game code reads the static `Input` facade; one input backend (an EngineSystem installed in the
// frame's BeginFrame slot) feeds it: the SDL backend in a window, `ScriptedInput` in tests and
// headless runs. Key codes are the numbers stored key bindings use (letters and digits by their
// lower-case ASCII code, Space 32, Left Shift 304, Mouse0 323 ...).
//
//   if (Input::GetKeyDown(KeyCode::Space)) Jump();
//   for (int i = 0; i < Input::touchCount(); ++i) { const Touch& t = Input::GetTouch(i); ... }
//
//   ScriptedInput input;  engine.AddSystem(&input, kInputSystemOrder);   // tests
//   input.PressKey(KeyCode::W);  app.Step();  input.ReleaseKey(KeyCode::W);
//
// Sections: key codes, touches and gyroscope, the Input facade, Cursor, backends.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"

namespace engine {

// Input runs before everything else of a frame.
inline constexpr int kInputSystemOrder = -100;

// ---------------------------------------------------------------------------------------------
// Key codes

enum class KeyCode : int {
  None = 0,
  Backspace = 8, Tab = 9, Return = 13, Escape = 27, Space = 32,
  Quote = 39, Comma = 44, Minus = 45, Period = 46, Slash = 47,
  Alpha0 = 48, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  Semicolon = 59, Equals = 61, LeftBracket = 91, Backslash = 92, RightBracket = 93, BackQuote = 96,
  A = 97, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Delete = 127,
  Keypad0 = 256, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
  KeypadPeriod = 266, KeypadDivide, KeypadMultiply, KeypadMinus, KeypadPlus, KeypadEnter,
  UpArrow = 273, DownArrow = 274, RightArrow = 275, LeftArrow = 276,
  Insert = 277, Home = 278, End = 279, PageUp = 280, PageDown = 281,
  F1 = 282, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  RightShift = 303, LeftShift = 304, RightControl = 305, LeftControl = 306,
  RightAlt = 307, LeftAlt = 308,
  Mouse0 = 323, Mouse1 = 324, Mouse2 = 325, Mouse3 = 326, Mouse4 = 327,
};
inline constexpr int kMaxKeyCode = 512;

// ---------------------------------------------------------------------------------------------
// Touches and gyroscope

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vector2 position{0, 0};       // pixels, origin bottom-left
  Vector2 deltaPosition{0, 0};  // since the previous frame
  TouchPhase phase = TouchPhase::Began;
  int tapCount = 1;
};

// A mouse standing in for a touch uses this finger id.
inline constexpr int kMouseTouchFingerId = 0;

struct GyroState {
  bool present = false;
  bool enabled = false;
  Quaternion attitude{1, 0, 0, 0};
  Vector3 rotationRate{0, 0, 0};  // radians per second
  Vector3 gravity{0, -1, 0};
};

// ---------------------------------------------------------------------------------------------
// The facade game code reads

class Input {
 public:
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);  // pressed during this frame
  static bool GetKeyUp(KeyCode key);    // released during this frame
  static bool anyKey();
  static bool anyKeyDown();

  // 0 left, 1 right, 2 middle (the same as KeyCode::Mouse0 + button).
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static Vector3 mousePosition();      // pixels, origin bottom-left, z = 0
  static Vector2 mouseScrollDelta();   // wheel steps this frame (y up)
  static Vector2 mouseDelta();         // pixels moved this frame (also while the cursor is locked)
  static bool mousePresent();

  // "Mouse X", "Mouse Y" (delta x 0.1), "Mouse ScrollWheel" (wheel x 0.1), "Horizontal" and
  // "Vertical" (A/D, W/S and the arrows, -1..1). Unknown names give 0.
  static float GetAxis(std::string_view name);
  static float GetAxisRaw(std::string_view name) { return GetAxis(name); }

  static int touchCount();
  static const Touch& GetTouch(int index);  // index in 0..touchCount()-1
  static const std::vector<Touch>& touches();
  static bool touchSupported();
  static bool multiTouchEnabled();
  static void SetMultiTouchEnabled(bool on);
  // A mouse held with its left button reports one touch (finger kMouseTouchFingerId).
  static bool simulateMouseWithTouches();
  static void SetSimulateMouseWithTouches(bool on);

  static const GyroState& gyro();
  static void SetGyroEnabled(bool on);
  static bool gyroPresent() { return gyro().present; }

  // Text typed this frame (UTF-8), and the IME composition in progress for input fields.
  static const std::string& inputString();
  static const std::string& compositionString();
  static int compositionCursor();
  static void StartTextInput();
  static void StopTextInput();
  static bool textInputActive();

  // Clears every key, button and touch (a scene change, a lost focus, test tear-down).
  static void ResetInputAxes();
};

enum class CursorLockMode { None, Locked, Confined };

class Cursor {
 public:
  static CursorLockMode lockState();
  static void SetLockState(CursorLockMode mode);
  static bool visible();
  static void SetVisible(bool visible);
};

// ---------------------------------------------------------------------------------------------
// Backends. Each is an EngineSystem: at BeginFrame it applies the events gathered since the last
// frame to the input state and advances the per-frame edges. Install exactly one.

class InputBackend : public EngineSystem {
 public:
  InputBackend();
  ~InputBackend() override;
  // Cursor and text-input requests from game code reach the active backend here.
  virtual void ApplyCursor(CursorLockMode /*mode*/, bool /*visible*/) {}
  virtual void ApplyTextInput(bool /*active*/) {}
  virtual void ApplyGyroEnabled(bool /*enabled*/) {}
};

// Events a test (or a headless run) scripts; they take effect at the next BeginFrame.
class ScriptedInput : public InputBackend {
 public:
  void PressKey(KeyCode key);
  void ReleaseKey(KeyCode key);
  void TapKey(KeyCode key);  // down and up within one frame
  void MoveMouse(Vector2 position);
  void MoveMouseBy(Vector2 delta);  // a look delta without a new position (locked cursor)
  void PressMouse(int button) { PressKey(static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button)); }
  void ReleaseMouse(int button) { ReleaseKey(static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button)); }
  void Scroll(Vector2 steps);
  void TouchDown(int fingerId, Vector2 position);
  void TouchMove(int fingerId, Vector2 position);
  void TouchUp(int fingerId);
  void TouchCancel(int fingerId);
  void TypeText(std::string_view utf8);
  void Compose(std::string_view utf8, int cursor);  // IME composition; empty ends it
  void SetGyro(bool present, Quaternion attitude, Vector3 rotationRate = {0, 0, 0});

  void BeginFrame() override;
  void Shutdown() override;
  bool textInputActive() const { return textInput_; }
  CursorLockMode cursorLock() const { return lock_; }
  void ApplyCursor(CursorLockMode mode, bool) override { lock_ = mode; }
  void ApplyTextInput(bool active) override { textInput_ = active; }

 private:
  std::vector<std::function<void()>> pending_;
  bool textInput_ = false;
  CursorLockMode lock_ = CursorLockMode::None;
};

// What the SDL event pump reports about the window (the presentation layer listens).
struct WindowEvent {
  enum class Kind { Quit, Resized, FocusGained, FocusLost, Minimized, Restored };
  Kind kind = Kind::Quit;
  int width = 0, height = 0;
};

// The desktop backend: polls SDL's events. `screenHeight` turns SDL's top-left pixels into the
// bottom-left ones the game uses. Needs SDL's video subsystem (the window code starts it).
std::unique_ptr<InputBackend> CreateSdlInput(std::function<void(const WindowEvent&)> onWindowEvent,
                                             std::function<int()> screenHeight);

}  // namespace engine
