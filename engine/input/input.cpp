// The input state behind the Input facade, the per-frame edge bookkeeping shared by every backend,
// and the scripted backend.
#include "engine/input/input.h"

#include <algorithm>
#include <bitset>

#include "engine/input/input_state.h"

namespace engine {

namespace {

constexpr float kMouseAxisScale = 0.1f;  // "Mouse X"/"Mouse Y": pixels to axis units
constexpr float kWheelAxisScale = 0.1f;

// A touch as the backend's events leave it; game code sees the copies that EndFrame publishes. A
// tap shorter than a frame must still show Began, so its end waits in pendingPhase until the next
// BeginFrame.
struct RawTouch {
  Touch touch;
  bool endPending = false;  // lifted in the frame it began: reported Ended next frame
  TouchPhase pendingPhase = TouchPhase::Ended;
};

// held lasts until a release or Clear, while down and up are edges that live for one frame. raw
// tracks every finger between frames; touches is the list rebuilt from it for readers.
struct State {
  std::bitset<kMaxKeyCode> held, down, up;
  Vector2 mousePos{0, 0}, mouseDelta{0, 0}, scroll{0, 0};
  bool mouseSeen = false;
  std::vector<RawTouch> raw;
  std::vector<Touch> touches;
  GyroState gyro;
  std::string typed, composition;
  int compositionCursor = 0;
  bool multiTouch = true, simulateMouse = false, textInput = false;
  CursorLockMode lock = CursorLockMode::None;
  bool cursorVisible = true;
  InputBackend* backend = nullptr;
};

State& S() {
  static State s;
  return s;
}

// Guards the bitset indexing, which has no bounds check of its own. Code 0, KeyCode::None, never
// counts as a key.
bool ValidKey(int code) { return code > 0 && code < kMaxKeyCode; }

// The pointer goes into the raw vector, so adding or erasing a touch can invalidate it.
RawTouch* FindRaw(int id) {
  for (auto& r : S().raw)
    if (r.touch.fingerId == id) return &r;
  return nullptr;
}

int MouseCode(int button) { return static_cast<int>(KeyCode::Mouse0) + button; }

// Two keys for the same direction count once, and opposite directions held together cancel to 0.
float KeyAxis(KeyCode plus1, KeyCode plus2, KeyCode minus1, KeyCode minus2) {
  float v = 0;
  if (Input::GetKey(plus1) || Input::GetKey(plus2)) v += 1;
  if (Input::GetKey(minus1) || Input::GetKey(minus2)) v -= 1;
  return v;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Frame bookkeeping used by the backends

namespace input_state {

// Must run before the frame's events are applied, or it would wipe their edges and deltas. Held
// keys, the mouse position and the composition carry over.
void BeginFrame() {
  State& s = S();
  s.down.reset();
  s.up.reset();
  s.mouseDelta = {0, 0};
  s.scroll = {0, 0};
  s.typed.clear();
  // Touches that showed their end last frame leave here, ahead of the loop below, which would
  // otherwise turn them back to Stationary.
  std::erase_if(s.raw, [](const RawTouch& r) {
    return !r.endPending && (r.touch.phase == TouchPhase::Ended || r.touch.phase == TouchPhase::Canceled);
  });
  for (auto& r : s.raw) {
    r.touch.deltaPosition = {0, 0};
    // A quick tap reads Began in its first frame and Ended in the second, and is erased at the
    // start of the third.
    if (r.endPending) {
      r.touch.phase = r.pendingPhase;
      r.endPending = false;
    } else {
      r.touch.phase = TouchPhase::Stationary;
    }
  }
}

void EndFrame() {
  State& s = S();
  s.touches.clear();
  for (auto& r : s.raw) {
    // With multi-touch off only the oldest tracked touch is published. The others stay in raw, so
    // the next one takes its place once it is gone.
    if (!s.multiTouch && !s.touches.empty()) break;
    s.touches.push_back(r.touch);
  }
}

void Key(int code, bool pressed) {
  if (!ValidKey(code)) return;
  State& s = S();
  // Edges come from changes of state, so a repeated press of a held key raises no second down.
  // Press and release within one frame leave held clear but both edges set.
  if (pressed && !s.held[code]) {
    s.held.set(code);
    s.down.set(code);
  } else if (!pressed && s.held[code]) {
    s.held.reset(code);
    s.up.set(code);
  }
  // The left button also drives the simulated touch, at the last known mouse position. Repeated
  // presses get here too, and TouchDown treats them as moves of the finger already down.
  if (s.simulateMouse && code == MouseCode(0)) {
    if (pressed) TouchDown(kMouseTouchFingerId, s.mousePos);
    else TouchEnd(kMouseTouchFingerId, false);
  }
}

void MouseMotion(Vector2 position, Vector2 delta) {
  State& s = S();
  s.mousePos = position;
  // Summed because several motions can arrive in one frame. The delta comes separately from the
  // position, since a locked cursor can report movement while its position stays put.
  s.mouseDelta += delta;
  s.mouseSeen = true;
  if (s.simulateMouse && s.held[MouseCode(0)]) TouchMove(kMouseTouchFingerId, position);
}

void Wheel(Vector2 steps) { S().scroll += steps; }

void TouchDown(int id, Vector2 position) {
  // An id already being tracked never gets a second entry; the event becomes a move instead.
  if (FindRaw(id)) {
    TouchMove(id, position);
    return;
  }
  RawTouch r;
  r.touch.fingerId = id;
  r.touch.position = position;
  r.touch.phase = TouchPhase::Began;
  S().raw.push_back(r);
}

void TouchMove(int id, Vector2 position) {
  RawTouch* r = FindRaw(id);
  if (!r || r->touch.phase == TouchPhase::Ended || r->touch.phase == TouchPhase::Canceled) return;
  // Measured before the position is overwritten, and summed over the frame: moves from x 10 to 13
  // and then 18 give a delta of 8.
  r->touch.deltaPosition += position - r->touch.position;
  r->touch.position = position;
  // Began outranks Moved for the rest of the frame, so a reader cannot miss the start of a touch.
  if (r->touch.phase != TouchPhase::Began) r->touch.phase = TouchPhase::Moved;
}

void TouchEnd(int id, bool canceled) {
  RawTouch* r = FindRaw(id);
  if (!r) return;
  TouchPhase end = canceled ? TouchPhase::Canceled : TouchPhase::Ended;
  // The phase is still Began only in the touch's first frame. Ending it at once would hide the
  // start, so the end is put off to the next BeginFrame.
  if (r->touch.phase == TouchPhase::Began) {
    r->endPending = true;
    r->pendingPhase = end;
  } else {
    r->touch.phase = end;
  }
}

void Text(std::string_view utf8) { S().typed.append(utf8); }

// Replaces the whole composition, unlike Text, which appends. An empty string therefore ends it.
void Composition(std::string_view utf8, int cursor) {
  S().composition.assign(utf8);
  S().compositionCursor = cursor;
}

void Gyro(bool present, Quaternion attitude, Vector3 rate) {
  GyroState& g = S().gyro;
  g.present = present;
  // Losing the sensor also switches it off; when it returns, it stays off until SetGyroEnabled is
  // called again.
  if (!present) g.enabled = false;
  g.attitude = attitude;
  g.rotationRate = rate;
  // The inverse attitude brings the fixed down vector into the device's own frame. With the
  // identity attitude gravity stays (0, -1, 0).
  g.gravity = Quat::Inverse(attitude) * Vector3(0, -1, 0);
}

// Held keys are dropped without an up edge, and touches vanish without an Ended phase, so code
// waiting for either will not see it. The mouse position, gyroscope, settings and registered
// backend are kept.
void Clear() {
  State& s = S();
  s.held.reset();
  s.down.reset();
  s.up.reset();
  s.raw.clear();
  s.touches.clear();
  s.mouseDelta = s.scroll = {0, 0};
  s.typed.clear();
  s.composition.clear();
  s.compositionCursor = 0;
}

}  // namespace input_state

// ---------------------------------------------------------------------------------------------
// Facade

bool Input::GetKey(KeyCode key) { return ValidKey(static_cast<int>(key)) && S().held[static_cast<int>(key)]; }
bool Input::GetKeyDown(KeyCode key) { return ValidKey(static_cast<int>(key)) && S().down[static_cast<int>(key)]; }
bool Input::GetKeyUp(KeyCode key) { return ValidKey(static_cast<int>(key)) && S().up[static_cast<int>(key)]; }
bool Input::anyKey() { return S().held.any(); }
bool Input::anyKeyDown() { return S().down.any(); }

// Buttons 0 to 4 map to codes 323 to 327; the range check keeps other numbers from reading
// unrelated keys.
bool Input::GetMouseButton(int b) { return b >= 0 && b < 5 && S().held[MouseCode(b)]; }
bool Input::GetMouseButtonDown(int b) { return b >= 0 && b < 5 && S().down[MouseCode(b)]; }
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b < 5 && S().up[MouseCode(b)]; }
Vector3 Input::mousePosition() { return {S().mousePos.x, S().mousePos.y, 0}; }
Vector2 Input::mouseScrollDelta() { return S().scroll; }
Vector2 Input::mouseDelta() { return S().mouseDelta; }
bool Input::mousePresent() { return S().mouseSeen; }

float Input::GetAxis(std::string_view name) {
  if (name == "Mouse X") return S().mouseDelta.x * kMouseAxisScale;
  if (name == "Mouse Y") return S().mouseDelta.y * kMouseAxisScale;
  if (name == "Mouse ScrollWheel") return S().scroll.y * kWheelAxisScale;
  if (name == "Horizontal") return KeyAxis(KeyCode::D, KeyCode::RightArrow, KeyCode::A, KeyCode::LeftArrow);
  if (name == "Vertical") return KeyAxis(KeyCode::W, KeyCode::UpArrow, KeyCode::S, KeyCode::DownArrow);
  return 0;
}

int Input::touchCount() { return static_cast<int>(S().touches.size()); }
// An index out of range yields a shared default touch, whose phase is Began, so check touchCount
// first. A reference to a real touch lasts only until the list is next rebuilt or cleared.
const Touch& Input::GetTouch(int index) {
  static const Touch kNone{};
  const auto& t = S().touches;
  return index >= 0 && index < static_cast<int>(t.size()) ? t[index] : kNone;
}
const std::vector<Touch>& Input::touches() { return S().touches; }
bool Input::touchSupported() { return !S().raw.empty() || S().simulateMouse; }
bool Input::multiTouchEnabled() { return S().multiTouch; }
void Input::SetMultiTouchEnabled(bool on) { S().multiTouch = on; }
bool Input::simulateMouseWithTouches() { return S().simulateMouse; }
void Input::SetSimulateMouseWithTouches(bool on) { S().simulateMouse = on; }

const GyroState& Input::gyro() { return S().gyro; }
void Input::SetGyroEnabled(bool on) {
  GyroState& g = S().gyro;
  // A request made with no gyroscope present is dropped, not remembered. The backend is told the
  // resulting state, not the requested one.
  g.enabled = on && g.present;
  if (S().backend) S().backend->ApplyGyroEnabled(g.enabled);
}

const std::string& Input::inputString() { return S().typed; }
const std::string& Input::compositionString() { return S().composition; }
int Input::compositionCursor() { return S().compositionCursor; }
void Input::StartTextInput() {
  S().textInput = true;
  if (S().backend) S().backend->ApplyTextInput(true);
}
void Input::StopTextInput() {
  S().textInput = false;
  // An unfinished composition goes with the session. Text already typed stays readable until the
  // next BeginFrame.
  S().composition.clear();
  if (S().backend) S().backend->ApplyTextInput(false);
}
bool Input::textInputActive() { return S().textInput; }
void Input::ResetInputAxes() { input_state::Clear(); }

CursorLockMode Cursor::lockState() { return S().lock; }
void Cursor::SetLockState(CursorLockMode mode) {
  S().lock = mode;
  // The backend takes lock mode and visibility as a pair, so each setter sends its new value along
  // with the stored other one.
  if (S().backend) S().backend->ApplyCursor(mode, S().cursorVisible);
}
bool Cursor::visible() { return S().cursorVisible; }
void Cursor::SetVisible(bool v) {
  S().cursorVisible = v;
  if (S().backend) S().backend->ApplyCursor(S().lock, v);
}

// ---------------------------------------------------------------------------------------------
// Backends

InputBackend::InputBackend() { S().backend = this; }
InputBackend::~InputBackend() {
  // If a newer backend has registered since, destroying this older one must not disconnect it.
  if (S().backend == this) S().backend = nullptr;
}

void ScriptedInput::PressKey(KeyCode k) { pending_.push_back([k] { input_state::Key(static_cast<int>(k), true); }); }
void ScriptedInput::ReleaseKey(KeyCode k) { pending_.push_back([k] { input_state::Key(static_cast<int>(k), false); }); }
void ScriptedInput::TapKey(KeyCode k) { PressKey(k); ReleaseKey(k); }
void ScriptedInput::MoveMouse(Vector2 p) {
  // The delta is worked out when the event runs, not when it is queued. From x 0, queued moves to
  // 10 and 15 give deltas of 10 and 5, not 10 and 15.
  pending_.push_back([p] { input_state::MouseMotion(p, p - S().mousePos); });
}
void ScriptedInput::MoveMouseBy(Vector2 d) {
  pending_.push_back([d] { input_state::MouseMotion(S().mousePos, d); });
}
void ScriptedInput::Scroll(Vector2 steps) { pending_.push_back([steps] { input_state::Wheel(steps); }); }
void ScriptedInput::TouchDown(int id, Vector2 p) { pending_.push_back([id, p] { input_state::TouchDown(id, p); }); }
void ScriptedInput::TouchMove(int id, Vector2 p) { pending_.push_back([id, p] { input_state::TouchMove(id, p); }); }
void ScriptedInput::TouchUp(int id) { pending_.push_back([id] { input_state::TouchEnd(id, false); }); }
void ScriptedInput::TouchCancel(int id) { pending_.push_back([id] { input_state::TouchEnd(id, true); }); }
void ScriptedInput::TypeText(std::string_view s) {
  // Copies the text, since the caller's view may no longer be valid when the event runs.
  pending_.push_back([t = std::string(s)] { input_state::Text(t); });
}
void ScriptedInput::Compose(std::string_view s, int cursor) {
  pending_.push_back([t = std::string(s), cursor] { input_state::Composition(t, cursor); });
}
void ScriptedInput::SetGyro(bool present, Quaternion att, Vector3 rate) {
  pending_.push_back([=] { input_state::Gyro(present, att, rate); });
}

// Old edges are cleared first, the queued events then run in the order they were scripted, and the
// touch list is published last so that it includes them.
void ScriptedInput::BeginFrame() {
  input_state::BeginFrame();
  // The queue is emptied before the replay, so an event that queued another would leave it for the
  // next frame instead of changing the vector being walked.
  auto events = std::move(pending_);
  pending_.clear();
  for (auto& e : events) e();
  input_state::EndFrame();
}

void ScriptedInput::Shutdown() {
  // Events not yet applied are discarded, so none of them can reach a later frame.
  pending_.clear();
  input_state::Clear();
}

}  // namespace engine
