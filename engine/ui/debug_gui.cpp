// Dear ImGui behind DebugGui: one context, its OpenGL 3 backend, input taken from the Input
// facade (so no SDL events are needed), and a font built from the UI font with the common
// Chinese set plus every character the windows have shown. Headless, the frames run without the
// backend and the font holds only the characters shown, which is all the layout needs.
#include "engine/ui/debug_gui.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include <epoxy/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include "engine/core/dev_tools.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/render.h"
#include "engine/ui/font.h"
#include "engine/ui/text_layout.h"

namespace engine {

namespace {

constexpr float kFontPixels = 20;
constexpr float kMinWindowWidth = 240;  // room for a Chinese title

struct Window {
  int id;
  std::string title;
  DebugGui::WindowFn draw;
  Vector2 position;
  bool fitContent;
};

// State shared by the whole facade. It outlives the ImGui context, so windows can register before
// Init and remain registered after Shutdown.
struct State {
  std::vector<Window> windows;
  int nextId = 1;
  bool initialized = false;
  bool drawn = false;  // the GL backend runs (not headless)
  bool failed = false;
  bool active = false;
  bool wantsInput = false;
  DebugButtonQueue buttons[3];
  std::set<ImWchar> glyphs;       // characters the font was built with, beyond the common set
  bool glyphsChanged = false;
  std::vector<ImWchar> ranges;    // kept alive while the atlas refers to them
  // Two maps, because widgets fill the next one while lookups still read the finished frame's;
  // RenderFrame swaps them at the end.
  std::map<std::string, Vector2, std::less<>> buttonCenters;  // shown whole in the last frame: centres
  std::map<std::string, Vector2, std::less<>> nextButtonCenters;
};

State& S() {
  static State s;
  return s;
}

// Labels written for the game's text widgets may carry rich-text tags ("<size=100>++</size>"):
// ImGui shows them without.
std::string Label(std::string_view s) {
  if (s.find('<') == std::string_view::npos) return std::string(s);
  return EncodeUtf8(StripRichText(DecodeUtf8(s), true));
}

// Notes characters the font lacks; the font is rebuilt before the next frame.
void Note(std::string_view text) {
  State& s = S();
  for (char32_t c : DecodeUtf8(text)) {
    // ASCII is in both base ranges, and a code point above 0xFFFF would be cut to a different
    // character by a 16-bit ImWchar.
    if (c < 0x80 || c > 0xFFFF) continue;
    if (s.glyphs.insert(static_cast<ImWchar>(c)).second) s.glyphsChanged = true;
  }
}

// Call it only between ImGui frames, since it clears the atlas that a running frame draws from.
// The caller then builds or uploads the texture.
bool BuildFont() {
  State& s = S();
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  ImFontGlyphRangesBuilder builder;
  builder.AddRanges(s.drawn ? io.Fonts->GetGlyphRangesChineseSimplifiedCommon() : io.Fonts->GetGlyphRangesDefault());
  for (ImWchar c : s.glyphs) builder.AddChar(c);
  ImVector<ImWchar> built;
  builder.BuildRanges(&built);
  // The copy includes the terminating zero that BuildRanges appends. The atlas keeps just a
  // pointer to the ranges, so the local vector would not live long enough.
  s.ranges.assign(built.begin(), built.end());
  auto file = FontSettings::Resolve().string();
  ImFontConfig cfg;
  // One horizontal sample per pixel keeps the atlas small despite the large Chinese set.
  cfg.OversampleH = 1;
  if (!io.Fonts->AddFontFromFileTTF(file.c_str(), kFontPixels, &cfg, s.ranges.data())) {
    Log::Warning("debug windows: cannot load " + file + "; using ImGui's own font");
    io.Fonts->AddFontDefault();
  }
  s.glyphsChanged = false;
  return true;
}

// Runs on the first frame that has a window to show. If the backend fails, the context is
// destroyed and `failed` stops further attempts until Shutdown clears it.
bool Init() {
  State& s = S();
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini in the working folder
  io.LogFilename = nullptr;
  static constexpr std::pair<ImGuiKey, KeyCode> kKeys[] = {
      {ImGuiKey_Tab, KeyCode::Tab}, {ImGuiKey_LeftArrow, KeyCode::LeftArrow}, {ImGuiKey_RightArrow, KeyCode::RightArrow},
      {ImGuiKey_UpArrow, KeyCode::UpArrow}, {ImGuiKey_DownArrow, KeyCode::DownArrow}, {ImGuiKey_PageUp, KeyCode::PageUp},
      {ImGuiKey_PageDown, KeyCode::PageDown}, {ImGuiKey_Home, KeyCode::Home}, {ImGuiKey_End, KeyCode::End},
      {ImGuiKey_Delete, KeyCode::Delete}, {ImGuiKey_Backspace, KeyCode::Backspace}, {ImGuiKey_Enter, KeyCode::Return},
      {ImGuiKey_Escape, KeyCode::Escape}, {ImGuiKey_A, KeyCode::A}, {ImGuiKey_C, KeyCode::C}, {ImGuiKey_V, KeyCode::V},
      {ImGuiKey_X, KeyCode::X}, {ImGuiKey_Z, KeyCode::Z}};
  // KeyMap holds indices into KeysDown, which FeedInput fills by KeyCode, so the engine's own
  // codes serve as the indices.
  for (auto [imKey, code] : kKeys) io.KeyMap[imKey] = static_cast<int>(code);
  // Must be set before BuildFont, which chooses the base character set by it.
  s.drawn = !Graphics::isNull();
  BuildFont();
  if (!s.drawn) {
    // Without a backend nobody else asks for the atlas, and NewFrame requires it to be built.
    io.Fonts->Build();
    s.initialized = true;
    return true;
  }
  const char* glsl = epoxy_is_desktop_gl() ? "#version 330 core" : "#version 300 es";
  if (!ImGui_ImplOpenGL3_Init(glsl)) {
    Log::Error("debug windows: the ImGui OpenGL backend did not start");
    ImGui::DestroyContext();
    s.failed = true;
    return false;
  }
  s.initialized = true;
  return true;
}

// Must run before ImGui::NewFrame, which turns these levels into clicks, drags and typed text.
void FeedInput() {
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
  // ImGui requires a positive time step, so a frame with zero delta is given 0.0001 s.
  io.DeltaTime = std::max(Time::unscaledDeltaTime(), 1e-4f);
  Vector3 m = Input::mousePosition();
  // A held cursor points at nothing: its clicks belong to play.
  const bool pointing = Input::mousePresent() && Cursor::lockState() != CursorLockMode::Locked;
  // The engine's y runs up from the bottom, ImGui's down from the top: on a screen 1080 high, y =
  // 1000 becomes 80. -FLT_MAX is ImGui's value for no mouse.
  io.MousePos = pointing ? ImVec2(m.x, io.DisplaySize.y - m.y) : ImVec2(-FLT_MAX, -FLT_MAX);
  for (int b = 0; b < 3; ++b)
    io.MouseDown[b] = S().buttons[b].Next(Input::GetMouseButtonDown(b), Input::GetMouseButtonUp(b), Input::GetMouseButton(b));
  io.MouseWheel = Input::mouseScrollDelta().y;
  io.MouseWheelH = Input::mouseScrollDelta().x;
  for (int k = 0; k < kMaxKeyCode && k < static_cast<int>(IM_ARRAYSIZE(io.KeysDown)); ++k)
    io.KeysDown[k] = Input::GetKey(static_cast<KeyCode>(k));
  io.KeyCtrl = Input::GetKey(KeyCode::LeftControl) || Input::GetKey(KeyCode::RightControl);
  io.KeyShift = Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift);
  io.KeyAlt = Input::GetKey(KeyCode::LeftAlt) || Input::GetKey(KeyCode::RightAlt);
  if (!Input::inputString().empty()) io.AddInputCharactersUTF8(Input::inputString().c_str());
}

}  // namespace

// The token erases by id, not by index, because removing other windows shifts positions in the
// vector.
EventToken DebugGui::AddWindow(std::string title, WindowFn draw, Vector2 initialPosition, bool fitContent) {
  State& s = S();
  int id = s.nextId++;
  Note(title);
  s.windows.push_back({id, std::move(title), std::move(draw), initialPosition, fitContent});
  return EventToken([id] { std::erase_if(S().windows, [id](const Window& w) { return w.id == id; }); });
}

size_t DebugGui::windowCount() { return S().windows.size(); }
bool DebugGui::active() { return S().active; }
bool DebugGui::WantsInput() { return S().wantsInput; }

// Runs one whole ImGui frame: font, input, windows, drawing, then the results for the game. The
// flags and centres are cleared first, so every early return reports no active windows, no wanted
// input and no buttons.
void DebugGui::RenderFrame() {
  State& s = S();
  s.active = false;
  s.wantsInput = false;
  s.buttonCenters.clear();
  if (!DevTools::Enabled() || s.windows.empty() || s.failed) return;
  if (!s.initialized && !Init()) return;
  if (s.glyphsChanged) {
    // The old texture goes before the atlas is rebuilt and the new one is uploaded after. This has
    // to precede NewFrame, which locks the atlas.
    if (s.drawn) ImGui_ImplOpenGL3_DestroyFontsTexture();
    BuildFont();
    if (s.drawn) ImGui_ImplOpenGL3_CreateFontsTexture();
    else ImGui::GetIO().Fonts->Build();
  }
  FeedInput();
  if (s.drawn) ImGui_ImplOpenGL3_NewFrame();
  ImGui::NewFrame();
  s.nextButtonCenters.clear();
  // A window may remove itself (or another) while drawing: walk a copy.
  auto windows = s.windows;
  for (Window& w : windows) {
    // Applies only when ImGui first meets the window, so later frames keep the place it was
    // dragged to.
    ImGui::SetNextWindowPos(ImVec2(w.position.x, w.position.y), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSizeConstraints(ImVec2(kMinWindowWidth, 0), ImVec2(FLT_MAX, FLT_MAX));
    // ImGui identifies a window by this string and hides the part from "##" on, so two windows
    // titled "Map" stay apart as "Map##3" and "Map##4".
    std::string id = w.title + "##" + std::to_string(w.id);
    // Begin returns false for a collapsed or fully clipped window; its widgets are skipped, but
    // End is still required.
    if (ImGui::Begin(id.c_str(), nullptr, w.fitContent ? ImGuiWindowFlags_AlwaysAutoResize : 0)) w.draw();
    ImGui::End();
  }
  ImGui::Render();
  if (s.drawn) ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  s.buttonCenters.swap(s.nextButtonCenters);
  ImGuiIO& io = ImGui::GetIO();
  // Read after the widgets have run; the game sees this answer until the next RenderFrame.
  s.wantsInput = io.WantCaptureMouse || io.WantCaptureKeyboard;
  s.active = true;
}

// The backend must stop before the context it belongs to is destroyed. Windows and noted
// characters are kept, so a later RenderFrame initializes again with the same font content.
void DebugGui::Shutdown() {
  State& s = S();
  if (s.initialized) {
    if (s.drawn) ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext();
  }
  s.buttonCenters.clear();
  s.initialized = false;
  s.failed = false;
  s.active = false;
  s.wantsInput = false;
}

// Queues this frame's changes, then hands over at most one. A press and release in one frame with
// held = false queues true, false: this call returns true, and the next, with no new edges,
// returns false.
bool DebugButtonQueue::Next(bool pressed, bool released, bool held) {
  if (pressed && released) {
    // Both edges in one frame: the one that ends at the level came last.
    pending_.push_back(!held);
    pending_.push_back(held);
  } else if (pressed || released) {
    pending_.push_back(pressed);
  } else if (pending_.empty() && shown_ != held) {
    pending_.push_back(held);  // a level that changed unseen (focus loss, input reset)
  }
  if (!pending_.empty()) {
    shown_ = pending_.front();
    pending_.pop_front();
  }
  return shown_;
}

void DebugGui::Text(std::string_view text) {
  Note(text);
  std::string shown = Label(text);
  // Passed as a range and unformatted, so a '%' in the text is shown as it is.
  ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
}

bool DebugGui::Button(std::string_view label) {
  Note(label);
  const bool clicked = ImGui::Button(Label(label).c_str());
  // Must directly follow the widget, because it reads the rectangle of the last item. The key is
  // the label as the caller wrote it, tags included.
  NoteCenter(label);
  return clicked;
}

// Records a click point only if the item lies wholly inside both its window and the screen. A
// button spanning x 100 to 160 and y 40 to 60 on a screen 1080 high gives (130, 1030), with y
// flipped back to the engine's direction. If a label occurs twice, the later item wins.
void DebugGui::NoteCenter(std::string_view label, bool field) {
  const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
  const ImVec2 winLo = ImGui::GetWindowPos(), size = ImGui::GetWindowSize(), screen = ImGui::GetIO().DisplaySize;
  const bool whole = lo.x >= std::max(winLo.x, 0.0f) && lo.y >= std::max(winLo.y, 0.0f) &&
                     hi.x <= std::min(winLo.x + size.x, screen.x) && hi.y <= std::min(winLo.y + size.y, screen.y);
  // A text field's rectangle also covers the label to its right, so its middle could miss the box;
  // 10 pixels from the left edge is inside it.
  if (whole) S().nextButtonCenters[std::string(label)] = Vector2(field ? lo.x + 10 : (lo.x + hi.x) / 2, screen.y - (lo.y + hi.y) / 2);
}

std::optional<Vector2> DebugGui::ButtonCenter(std::string_view label) {
  const State& s = S();
  if (auto it = s.buttonCenters.find(label); it != s.buttonCenters.end()) return it->second;
  return std::nullopt;
}

bool DebugGui::Checkbox(std::string_view label, bool& value) {
  Note(label);
  return ImGui::Checkbox(Label(label).c_str(), &value);
}

bool DebugGui::SliderFloat(std::string_view label, float& value, float min, float max) {
  Note(label);
  return ImGui::SliderFloat(Label(label).c_str(), &value, min, max);
}

bool DebugGui::SliderInt(std::string_view label, int& value, int min, int max) {
  Note(label);
  return ImGui::SliderInt(Label(label).c_str(), &value, min, max);
}

bool DebugGui::InputFloat(std::string_view label, float& value) {
  Note(label);
  return ImGui::InputFloat(Label(label).c_str(), &value);
}

bool DebugGui::InputInt(std::string_view label, int& value) {
  Note(label);
  return ImGui::InputInt(Label(label).c_str(), &value);
}

// Edits a fixed buffer refilled from `value` on every call. A longer value is shown cut to 511
// bytes, and `value` changes only when an edit is reported.
bool DebugGui::InputText(std::string_view label, std::string& value) {
  Note(label);
  // Typed characters come back through `value`, so the font gains them on a following frame.
  Note(value);
  constexpr size_t kCapacity = 512;  // room for a path or a map name
  std::vector<char> buffer(kCapacity, '\0');
  // string::copy writes no terminator; the zero-filled buffer supplies it, which is why one byte
  // is held back.
  value.copy(buffer.data(), std::min(value.size(), kCapacity - 1));
  const bool edited = ImGui::InputText(Label(label).c_str(), buffer.data(), buffer.size());
  NoteCenter(label, true);
  if (!edited) return false;
  value = buffer.data();
  return true;
}

void DebugGui::SameLine() { ImGui::SameLine(); }
void DebugGui::Separator() { ImGui::Separator(); }

}  // namespace engine
