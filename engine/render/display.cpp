// The presentation layer: the SDL window with its GL context (GL 3.3 core, or GLES 3.0), the SDL
// clipboard, and the systems it installs (input, tweens, renderer, audio); or, headless, their
// null and scripted stand-ins.
#include "engine/render/display.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/platform/application.h"
#include "engine/platform/clipboard.h"
#include "engine/render/renderer.h"

namespace engine {

namespace {

// Brings up the window, input, rendering and audio for one engine and ties their lifetime to a
// single Presentation object. Create runs Install, which opens the window before the input and GL
// backends that refer to it, and hands the systems to the engine last, when no step can fail any
// more. After that, window events reach the engine through OnWindow, and size requests from game
// code are picked up in BeginFrame. The engine gets raw pointers, so the destructor unregisters
// the systems before freeing them, and frees the window after its users.
constexpr int kWindowSystemOrder = kInputSystemOrder - 1;  // window requests before input polls
constexpr int kDesktopGlVersion = 33, kEsVersion = 30;

class SdlClipboard : public ClipboardBackend {
 public:
  // The copy adds the terminating zero that SDL needs and a string_view doesn't promise.
  void SetText(std::string_view text) override { SDL_SetClipboardText(std::string(text).c_str()); }
  std::string GetText() override {
    // SDL allocates this text, so it goes back through SDL_free once copied; null becomes an empty
    // string.
    char* t = SDL_GetClipboardText();
    std::string s = t ? t : "";
    SDL_free(t);
    return s;
  }
};

// An SDL window with a current GL context.
class Window {
 public:
  static Result<std::unique_ptr<Window>> Open(const DisplayOptions& o) {
    using R = Result<std::unique_ptr<Window>>;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return R::Fail(std::string("no video: ") + SDL_GetError());
    // Made only after SDL_InitSubSystem succeeded, because ~Window calls the matching
    // SDL_QuitSubSystem. Each later failure return relies on that destructor to release whatever
    // exists so far.
    auto w = std::make_unique<Window>();
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | (o.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    int width = o.width, height = o.height;
    if (o.fullscreen) {
      flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
      DesktopSize(0, width, height);
    }
    bool es = o.gles;
#ifdef __ANDROID__
    es = true;
#endif
    // Tries the preferred GL flavour, then the other one. The window is recreated each time
    // because SDL applies the GL attributes when a window is created.
    for (int attempt = 0; attempt < 2 && !w->context_; ++attempt, es = !es) {
      SetAttributes(es);
      if (w->window_) SDL_DestroyWindow(w->window_);
      w->window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
      if (w->window_) w->context_ = SDL_GL_CreateContext(w->window_);
    }
    if (!w->window_ || !w->context_) return R::Fail(std::string("no GL context: ") + SDL_GetError());
    SDL_GL_MakeCurrent(w->window_, w->context_);
    // Asks the live context rather than reading the local `es`, which the loop step flips even
    // after a success: a desktop context on the first attempt leaves `es` true. epoxy needs the
    // context to be current for this.
    w->es_ = !epoxy_is_desktop_gl();
    int version = epoxy_gl_version();
    // epoxy reports ten times the major version plus the minor: desktop 3.2 gives 32 and is
    // refused, while ES 3.0 gives 30 and passes.
    if (version < (w->es_ ? kEsVersion : kDesktopGlVersion)) return R::Fail("GL version too old: " + std::to_string(version));
    SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);
    w->UpdateScreenSize();
    return w;
  }

  ~Window() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  // Publishes the drawable's size in pixels. The density stays at 96 when the display is unknown,
  // the query fails or it reports zero.
  void UpdateScreenSize() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    float dpi = 96;
    int display = SDL_GetWindowDisplayIndex(window_);
    float ddpi = 0;
    if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) dpi = ddpi;
    Screen::SetSize(w, h, dpi);
  }

  // In window coordinates, the unit of SDL's mouse positions, not the drawable pixels that
  // UpdateScreenSize uses.
  int height() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return h;
  }

  // Full screen ignores the requested size unless the desktop mode can't be read. Going windowed,
  // full screen is left first so that the new size applies to the normal window.
  void Apply(int w, int h, bool fullscreen) {
    if (fullscreen) {
      int display = SDL_GetWindowDisplayIndex(window_);
      DesktopSize(display < 0 ? 0 : display, w, h);
      SDL_SetWindowSize(window_, w, h);
    }
    SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!fullscreen) SDL_SetWindowSize(window_, w, h);
    UpdateScreenSize();
  }

  // Static and taking void* so that the GL backend can hold it as a plain function pointer, paired
  // with the handle from sdl().
  static void Swap(void* w) { SDL_GL_SwapWindow(static_cast<SDL_Window*>(w)); }
  SDL_Window* sdl() const { return window_; }
  bool es() const { return es_; }

 private:
  // Full screen takes the display's own size: without a window manager nobody resizes the window
  // to it, and the picture would fill only a corner of the screen.
  static void DesktopSize(int display, int& w, int& h) {
    SDL_DisplayMode mode;
    // On failure w and h keep the caller's values.
    if (SDL_GetDesktopDisplayMode(display, &mode) == 0 && mode.w > 0 && mode.h > 0) {
      w = mode.w;
      h = mode.h;
    }
  }

  static void SetAttributes(bool es) {
    // Clears what an earlier attempt set, so the ES and desktop requests don't mix.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  }

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool es_ = false;
};

class PresentationImpl : public Presentation, public EngineSystem {
 public:
  PresentationImpl(Engine& e, bool headless) : engine_(&e), headless_(headless) {}

  ~PresentationImpl() override {
    // Pointers may be null here if Install stopped early; tweens_ is a direct member and always
    // exists.
    std::initializer_list<EngineSystem*> systems{input_.get(), &tweens_, render_.get(), audio_.get()};
    // Only compares addresses, so engine_ isn't dereferenced once another engine, or none, is
    // current.
    if (Engine::Current() == engine_) {
      engine_->RemoveSystem(this);
      for (EngineSystem* s : systems)
        if (s) engine_->RemoveSystem(s);
    }
    // Gone before the engine shut down: leave no tween, key or voice behind for the next engine.
    if (!shutDown_)
      for (EngineSystem* s : systems)
        if (s) s->Shutdown();
    // window_ is set only in windowed mode, so a headless run leaves the clipboard backend alone.
    if (window_) Clipboard::SetBackend(nullptr);
    audio_.reset();
    render_.reset();  // GL objects go while the context lives
    // The input callbacks use window_, so input goes before it.
    input_.reset();
    window_.reset();
  }

  Status Install(const DisplayOptions& o) {
    if (headless_) {
      Screen::SetSize(o.width, o.height);
      auto scripted = std::make_unique<ScriptedInput>();
      // Kept before the move, since input_ only knows the object as an InputBackend.
      scripted_ = scripted.get();
      input_ = std::move(scripted);
      render_ = std::make_unique<render::RenderSystem>(render::CreateNullBackend());
    } else {
      auto w = Window::Open(o);
      if (!w) return Status::Fail(w.error());
      window_ = std::move(*w);
      // Both callbacks capture `this` and look up window_ at each call, so this object must stay
      // at its address while input_ lives.
      input_ = CreateSdlInput([this](const WindowEvent& e) { OnWindow(e); }, [this] { return window_->height(); });
      render_ = std::make_unique<render::RenderSystem>(render::CreateGlBackend(window_->es(), &Window::Swap, window_->sdl()));
      Clipboard::SetBackend(std::make_unique<SdlClipboard>());
      Log::Info("display: " + render_->backend().deviceName());
    }
    std::unique_ptr<AudioBackend> mixer = (!headless_ && o.audio) ? CreateSdlMixer() : nullptr;
    // Also reached when CreateSdlMixer returns null, so missing sound doesn't fail Install;
    // nullAudio() is then non-null even with a window.
    if (!mixer) {
      auto null = std::make_unique<NullAudioBackend>();
      nullAudio_ = null.get();
      mixer = std::move(null);
    }
    audio_ = std::make_unique<AudioSystem>(std::move(mixer));
    engine_->AddSystem(this, kWindowSystemOrder);
    engine_->AddSystem(input_.get(), kInputSystemOrder);
    engine_->AddSystem(&tweens_, kTweenSystemOrder);
    engine_->AddSystem(render_.get(), kRenderSystemOrder);
    engine_->AddSystem(audio_.get(), kAudioSystemOrder);
    return Status::Ok();
  }

  // Presentation
  bool headless() const override { return headless_; }
  bool quitRequested() const override { return quit_; }
  std::string deviceName() const override { return render_ ? render_->backend().deviceName() : "null"; }
  ScriptedInput* scriptedInput() override { return scripted_; }
  NullAudioBackend* nullAudio() override { return nullAudio_; }

  // Tells the destructor not to shut the systems down a second time.
  void Shutdown() override { shutDown_ = true; }

  // EngineSystem: screen-size requests from game code.
  void BeginFrame() override {
    int w, h;
    bool fs;
    // The request is taken first, so a headless run consumes and drops it. The three values are
    // read only when there was one.
    if (Screen::TakeRequest(w, h, fs) && window_) window_->Apply(w, h, fs);
  }

 private:
  void OnWindow(const WindowEvent& e) {
    switch (e.kind) {
      case WindowEvent::Kind::Quit:
        quit_ = true;
        Application::Quit();
        break;
      case WindowEvent::Kind::Resized: window_->UpdateScreenSize(); break;
      case WindowEvent::Kind::FocusGained: engine_->SetApplicationFocus(true); break;
      case WindowEvent::Kind::FocusLost:
        engine_->SetApplicationFocus(false);
        // Keys released while another window has focus may never be reported here, and would
        // otherwise seem held.
        Input::ResetInputAxes();
        break;
      case WindowEvent::Kind::Minimized: engine_->SetApplicationPaused(true); break;
      case WindowEvent::Kind::Restored: engine_->SetApplicationPaused(false); break;
    }
  }

  Engine* engine_;
  bool headless_;
  bool quit_ = false;
  bool shutDown_ = false;  // the engine ran every system's Shutdown
  std::unique_ptr<Window> window_;
  std::unique_ptr<InputBackend> input_;
  TweenSystem tweens_;
  std::unique_ptr<render::RenderSystem> render_;
  std::unique_ptr<AudioSystem> audio_;
  ScriptedInput* scripted_ = nullptr;
  NullAudioBackend* nullAudio_ = nullptr;
};

}  // namespace

Result<std::unique_ptr<Presentation>> Presentation::Create(Engine& engine, const DisplayOptions& options) {
  auto p = std::make_unique<PresentationImpl>(engine, options.headless);
  // On failure p is destroyed on return, which cleans up a partly finished Install.
  Status s = p->Install(options);
  if (!s) return Result<std::unique_ptr<Presentation>>::Fail(s.error);
  return std::unique_ptr<Presentation>(std::move(p));
}

}  // namespace engine
