// The frame walk (cameras in depth order; for each: clear, sky, level of detail, culling, shader
// choice with replacement, sorting, drawing, image effects), then the overlay pass, screenshots at
// the end of the frame, and the null backend that accepts all of it and draws nothing.
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine {
namespace render {

namespace {

// The most recently constructed RenderSystem. The static facades at the end reach the renderer
// through it and must cope with null.
RenderSystem* gCurrent = nullptr;
constexpr int kOpaqueQueueLimit = 2500;  // queues above are drawn back to front without depth writes

// The half-space dot(n, p) + d >= 0. The normal is not unit length, so only the sign of that sum
// is meaningful, not its size.
struct Plane {
  Vector3 n;
  float d;
};

// Takes the planes straight from the combined projection-view matrix: a point is inside when -w <=
// x, y, z <= w in clip space, so w + x >= 0 becomes row 3 plus row 0, and so on. The matrix is
// indexed column first, which is why a row is gathered across four columns. Normals come out
// pointing inward, in world space.
std::array<Plane, 6> FrustumPlanes(const Matrix4x4& m) {
  auto row = [&](int i) { return Vector4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  Vector4 raw[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  std::array<Plane, 6> out;
  for (int i = 0; i < 6; ++i) out[i] = {Vector3(raw[i]), raw[i].w};
  return out;
}

// Tests just the box corner farthest along each plane's normal; if even that one is behind, the
// whole box is. With n = (1,0,0), d = 1 and a centre at x = -3, an extent of 1 gives -2 + 1 = -1
// and is rejected, while an extent of 2 gives 0 and is kept. The test is conservative: a box near
// a frustum corner may pass though nothing of it shows.
bool InFrustum(const std::array<Plane, 6>& planes, const Bounds& b) {
  for (const Plane& p : planes) {
    Vector3 far = b.center + Vector3(p.n.x >= 0 ? b.extents.x : -b.extents.x, p.n.y >= 0 ? b.extents.y : -b.extents.y,
                                     p.n.z >= 0 ? b.extents.z : -b.extents.z);
    if (glm::dot(p.n, far) + p.d < 0) return false;
  }
  return true;
}

// Starts from the shader pass and lets the material override blending and depth writes together.
// Depth test and culling stay as the pass set them.
RenderState StateFor(const Shader::SubShader& pass, const Material& m) {
  RenderState s{pass.blend, pass.zwrite, pass.ztest, pass.cull};
  switch (m.blend) {
    case MaterialBlend::FromShader: break;
    case MaterialBlend::Opaque: s.blend = BlendMode::Off; s.zwrite = true; break;
    case MaterialBlend::Alpha: s.blend = BlendMode::Alpha; s.zwrite = false; break;
    case MaterialBlend::Additive: s.blend = BlendMode::Additive; s.zwrite = false; break;
  }
  return s;
}

// Built on first use, so the shader lookup runs once. The shader may be null, which Blit checks
// before drawing.
const Material& BlitCopyMaterial() {
  static Material m(Shader::Find("Hidden/BlitCopy"));
  return m;
}

// The null backend: counts what it is given.
class NullBackend : public RenderBackend {
 public:
  std::string deviceName() const override { return "null"; }
  bool isNull() const override { return true; }
  void BeginFrame(int, int) override {
    stats_ = {};
    (void)TakeGpuReleases();
  }
  void SetTarget(const RenderTexture*, IntRect) override {}
  void Clear(bool, const Color&, bool) override {}
  void DrawSky(const Material&, const Shader&, const Shader::SubShader&, const FrameConstants&) override {}
  void Draw(std::span<const DrawItem> items, const FrameConstants&) override {
    for (const auto& it : items) {
      ++stats_.drawCalls;
      // Three indices make a triangle, so 36 indices count as 12.
      stats_.triangles += static_cast<int>(it.mesh->indexCount(it.subMesh) / 3);
    }
  }
  void Blit(const Texture&, const RenderTexture*, IntRect, const Material&, const Shader&, const Shader::SubShader&,
            const FrameConstants&) override {}
  void DrawOverlay(std::span<const OverlayBatch> b, int, int) override { stats_.drawCalls += static_cast<int>(b.size()); }
  bool ReadPixels(const RenderTexture*, IntRect r, std::vector<uint8_t>& rgba) override {
    // Hands back opaque black of the requested size. Widening before the multiplication keeps the
    // byte count out of int arithmetic.
    rgba.assign(static_cast<size_t>(r.width) * r.height * 4, 0);
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return true;
  }
  void Present() override {}
  RenderStats& stats() override { return stats_; }

 private:
  RenderStats stats_;
};

}  // namespace

std::unique_ptr<RenderBackend> CreateNullBackend() { return std::make_unique<NullBackend>(); }

RenderSystem::RenderSystem(std::unique_ptr<RenderBackend> b) : backend_(std::move(b)) {
  // Substituting the null backend lets every other method use backend_ without a check.
  if (!backend_) backend_ = CreateNullBackend();
  gCurrent = this;
}

RenderSystem::~RenderSystem() {
  // Clears the pointer only if it still refers to this object, so destroying an older system
  // leaves a newer one current.
  if (gCurrent == this) gCurrent = nullptr;
}

RenderSystem* RenderSystem::Current() { return gCurrent; }

// ---------------------------------------------------------------------------------------------
// Frame

void RenderSystem::Render() {
  ++frame_;
  Renderer::SetFrame(frame_);
  int w = Screen::width(), h = Screen::height();
  backend_->BeginFrame(w, h);
  frameOpen_ = true;
  backend_->SetTarget(nullptr, {0, 0, w, h});
  // Clears the whole window first, since camera viewports may not cover it.
  backend_->Clear(true, Color::black(), true);

  std::vector<Camera*> cams;
  for (Camera* c : Camera::allCameras())
    if (c->isActiveAndEnabled()) cams.push_back(c);
  // Stable, so cameras of equal depth keep their order in allCameras. Higher depth draws later, on
  // top.
  std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  for (Camera* c : cams) RenderCamera(*c);

  // The cameras leave their own target and viewport bound, so the window is bound again before the
  // overlay.
  backend_->SetTarget(nullptr, {0, 0, w, h});
  backend_->DrawOverlay(overlay_, w, h);
  overlay_.clear();
}

// Screenshots are read before Present, while the finished image is still in the back buffer. One
// readback serves all the queued paths; if it fails, each path logs an error and the queue is
// emptied all the same.
void RenderSystem::EndFrame() {
  if (!screenshots_.empty()) {
    auto shot = ReadScreen();
    for (auto& path : screenshots_) {
      Status s = shot ? shot->SaveToFile(path) : Status::Fail("nothing was drawn");
      if (s) Log::Info("screenshot written: " + path.string());
      else Log::Error("screenshot " + path.string() + " failed: " + s.error);
    }
    screenshots_.clear();
  }
  if (frameOpen_) backend_->Present();
  frameOpen_ = false;
}

void RenderSystem::Shutdown() {
  overlay_.clear();
  screenshots_.clear();
  temps_.clear();
}

FrameConstants RenderSystem::Constants(const Camera& cam) const {
  FrameConstants fc;
  fc.view = cam.worldToCameraMatrix();
  fc.proj = cam.projectionMatrix();
  // The last column of the inverted view matrix is the camera's place in the world.
  fc.cameraPos = Vector3(glm::inverse(fc.view)[3]);
  if (Light* sun = Light::sun()) {
    // Negated so that it points towards the light: a sun shining along (0,-1,0) gives (0,1,0).
    fc.lightDir = -sun->transform().forward();
    fc.lightColor = Vector3(sun->color.r, sun->color.g, sun->color.b) * sun->intensity;
  } else {
    fc.lightColor = Vector3(0);
  }
  const Color& a = RenderSettings::ambientLight;
  fc.ambient = {a.r, a.g, a.b};
  fc.fog = RenderSettings::fog;
  fc.fogMode = RenderSettings::fogMode;
  fc.fogColor = {RenderSettings::fogColor.r, RenderSettings::fogColor.g, RenderSettings::fogColor.b};
  fc.fogDensity = RenderSettings::fogDensity;
  fc.fogStart = RenderSettings::fogStartDistance;
  fc.fogEnd = RenderSettings::fogEndDistance;
  fc.time = Time::time();
  return fc;
}

// Keeps one cached target per slot and rebuilds it when size or depth-texture use differs. Slot 0
// holds the camera's image, 1 and 2 the steps between effects. The next request for a matching
// slot returns the same texture, so its contents last only until then.
std::shared_ptr<RenderTexture> RenderSystem::TempTarget(int w, int h, bool depthTexture, int slot) {
  if (temps_.size() <= static_cast<size_t>(slot)) temps_.resize(static_cast<size_t>(slot) + 1);
  auto& t = temps_[slot];
  if (!t || t->width() != w || t->height() != h || t->hasDepthTexture != depthTexture) {
    t = std::make_shared<RenderTexture>(w, h, 24);
    t->hasDepthTexture = depthTexture;
    // Clamping stops effects that sample past an edge from picking up the opposite side.
    t->wrapMode = TextureWrapMode::Clamp;
    t->name = "camera target";
  }
  return t;
}

void RenderSystem::RenderCamera(Camera& cam) {
  if (!frameOpen_) {  // Camera::Render outside the frame
    backend_->BeginFrame(Screen::width(), Screen::height());
    frameOpen_ = true;
  }
  current_ = &cam;
  FrameConstants fc = Constants(cam);
  Vector4 pr = cam.pixelRect();
  IntRect vp{static_cast<int>(pr.x), static_cast<int>(pr.y), static_cast<int>(pr.z), static_cast<int>(pr.w)};
  std::vector<ImageEffect*> effects;
  for (ImageEffect* e : cam.gameObject().GetComponents<ImageEffect>())
    if (e->enabled()) effects.push_back(e);
  bool depthTex = cam.depthTextureMode == DepthTextureMode::Depth;
  std::shared_ptr<RenderTexture> work;
  // An intermediate target is needed only if something will read the camera's image or depth
  // afterwards; otherwise the camera draws straight to its output.
  if (!effects.empty() || depthTex) work = TempTarget(vp.width, vp.height, depthTex, 0);
  // The intermediate target is just as large as the viewport, so drawing starts at its origin. A
  // viewport at x = 960, 960 wide, is drawn at 0..960 here and gets its offset back in the final
  // blit.
  backend_->SetTarget(work ? work.get() : cam.targetTexture.get(), work ? IntRect{0, 0, vp.width, vp.height} : vp);

  bool clearColor = cam.clearFlags == CameraClearFlags::SolidColor || cam.clearFlags == CameraClearFlags::Skybox;
  // A skybox camera also clears to its background colour, which is what shows if the sky has no
  // usable shader. Modes other than SolidColor, Skybox and Nothing clear depth alone.
  if (cam.clearFlags != CameraClearFlags::Nothing) backend_->Clear(clearColor, cam.backgroundColor, true);
  if (cam.clearFlags == CameraClearFlags::Skybox && RenderSettings::skybox && RenderSettings::skybox->shader)
    if (const auto* pass = RenderSettings::skybox->shader->Active())
      backend_->DrawSky(*RenderSettings::skybox, *RenderSettings::skybox->shader, *pass, fc);

  // Must run before BuildDrawList, which skips renderers carrying the stamp set here.
  HideByLOD(cam);
  BuildDrawList(cam, fc);
  backend_->Draw(items_, fc);
  ++backend_->stats().cameras;
  if (work) {
    // Set only after Draw, because a target cannot be sampled while it is being drawn into.
    if (depthTex) fc.depthTexture = work.get();
    currentConstants_ = fc;
    RunImageEffects(cam, effects, work, vp);
  }
  current_ = nullptr;
}

// Marks renderers of inactive levels with a stamp that is new for each camera, so marks from
// earlier cameras expire without a reset pass. A negative level matches no index and hides the
// whole group.
void RenderSystem::HideByLOD(const Camera& cam) {
  ++lodStamp_;
  for (LODGroup* g : LODGroup::all()) {
    if (!g->isActiveAndEnabled()) continue;
    int level = g->ActiveLOD(cam);
    const auto& lods = g->GetLODs();
    for (int i = 0; i < static_cast<int>(lods.size()); ++i)
      if (i != level)
        for (auto& r : lods[i].renderers)
          if (Renderer* x = r.get()) x->lodHiddenStamp = lodStamp_;
    // Done after the hiding loop so that a renderer listed in several levels stays visible when
    // one of them is active.
    if (level >= 0)
      for (auto& r : lods[level].renderers)
        if (Renderer* x = r.get()) x->lodHiddenStamp = 0;
  }
}

void RenderSystem::BuildDrawList(Camera& cam, const FrameConstants& fc) {
  items_.clear();
  auto planes = FrustumPlanes(fc.proj * fc.view);
  const Shader* replacement = cam.replacementShader().get();
  const std::string& tag = cam.replacementTag();
  for (Renderer* r : LiveRenderers()) {
    // The layer number picks a bit of the mask: layer 5 tests 1 << 5 = 32.
    if (!r->isActiveAndEnabled() || !(cam.cullingMask & (1u << r->gameObject().layer()))) continue;
    if (r->lodHiddenStamp == lodStamp_) continue;
    Bounds b = r->bounds();
    if (!InFrustum(planes, b)) {
      // Counts frustum rejections only, not renderers dropped by layer or level of detail.
      ++backend_->stats().culled;
      continue;
    }
    r->MarkVisible(frame_);
    // Straight distance to the centre of the bounds, shared by all the renderer's submeshes.
    float depth = glm::length(b.center - fc.cameraPos);
    subs_.clear();
    r->Submit(cam, subs_);
    for (const auto& s : subs_) {
      const Shader* own = s.material->shader.get();
      if (!own) continue;
      const Shader* drawShader = replacement ? replacement : own;
      // With a replacement shader, the pass is chosen by the value the object's own shader has for
      // the camera's tag. No matching pass means the object is not drawn.
      const Shader::SubShader* pass = replacement ? replacement->ActiveWithTag(tag, tag.empty() ? std::string() : own->GetTag(tag))
                                                  : own->Active();
      if (!pass) continue;
      DrawItem it;
      it.mesh = s.mesh;
      it.subMesh = s.subMesh;
      it.material = s.material;
      it.shader = drawShader;
      it.pass = pass;
      it.state = StateFor(*pass, *s.material);
      it.model = s.model;
      it.queue = replacement ? pass->queue : s.material->effectiveQueue();
      // Each sorting order step counts as 0.001 nearer: order 10 at distance 20 sorts as 19.99, so
      // in the far-to-near queues it is drawn after an equal neighbour.
      it.depth = depth - static_cast<float>(r->sortingOrder) * 1e-3f;
      items_.push_back(it);
    }
  }
  // Queue comes first. Up to the opaque limit, items are grouped by pass and then material to cut
  // state changes, with near before far inside a group so that hidden pixels fail the depth test
  // early. The material order is by address and has no meaning beyond grouping.
  std::stable_sort(items_.begin(), items_.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    if (a.queue > kOpaqueQueueLimit) return a.depth > b.depth;  // far to near
    if (a.pass != b.pass) return a.pass->id < b.pass->id;
    if (a.material != b.material) return a.material < b.material;
    return a.depth < b.depth;
  });
}

void RenderSystem::RunImageEffects(Camera& cam, std::vector<ImageEffect*>& effects,
                                   std::shared_ptr<RenderTexture> source, IntRect vp) {
  currentTarget_ = cam.targetTexture.get();
  currentViewport_ = vp;
  // Reached when the camera asked only for a depth texture: its image still has to be copied to
  // the real output.
  if (effects.empty()) {
    Blit(*source, nullptr, nullptr);
    return;
  }
  for (size_t i = 0; i < effects.size(); ++i) {
    bool last = i + 1 == effects.size();
    // Alternating slots 1 and 2 keeps an effect from reading the target it writes. Four effects
    // run 0 to 1, 1 to 2, 2 to 1, then 1 to null, which Blit resolves to the camera's output.
    std::shared_ptr<RenderTexture> dst = last ? nullptr : TempTarget(vp.width, vp.height, false, 1 + static_cast<int>(i % 2));
    effects[i]->OnRenderImage(*source, dst.get());
    if (dst) source = dst;
  }
}

// Falls back to the plain copy when the material is missing or has no shader, and draws nothing if
// no pass is active. Outside a camera's rendering, a null destination means the full window.
void RenderSystem::Blit(const Texture& src, RenderTexture* dst, const Material* material) {
  const Material& m = material && material->shader ? *material : BlitCopyMaterial();
  if (!m.shader) return;
  const Shader::SubShader* pass = m.shader->Active();
  if (!pass) return;
  const RenderTexture* target = dst;
  IntRect vp{0, 0, dst ? dst->width() : Screen::width(), dst ? dst->height() : Screen::height()};
  if (!dst && current_) {  // "the camera's own output"
    target = currentTarget_;
    vp = currentViewport_;
  }
  backend_->SetTarget(target, vp);
  backend_->Blit(src, target, vp, m, *m.shader, *pass, currentConstants_);
}

std::shared_ptr<Texture2D> RenderSystem::ReadScreen() {
  int w = Screen::width(), h = Screen::height();
  std::vector<uint8_t> px;
  if (!backend_->ReadPixels(nullptr, {0, 0, w, h}, px)) return nullptr;
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;  // the window's alpha means nothing
  auto t = std::make_shared<Texture2D>(w, h);
  t->SetPixels32(px);
  return t;
}

// Unlike ReadScreen, keeps the alpha that was read. Returns null if the backend cannot read the
// target.
std::shared_ptr<Texture2D> RenderSystem::ReadTarget(const RenderTexture& rt) {
  std::vector<uint8_t> px;
  if (!backend_->ReadPixels(&rt, {0, 0, rt.width(), rt.height()}, px)) return nullptr;
  auto t = std::make_shared<Texture2D>(rt.width(), rt.height());
  t->SetPixels32(px);
  return t;
}

}  // namespace render

// ---------------------------------------------------------------------------------------------
// Facades

void Graphics::Blit(const Texture& src, RenderTexture* dst, const Material* material) {
  if (auto* rs = render::RenderSystem::Current()) rs->Blit(src, dst, material);
}

void Graphics::DrawOverlay(OverlayBatch batch) {
  if (auto* rs = render::RenderSystem::Current()) rs->QueueOverlay(std::move(batch));
}

const RenderStats& Graphics::stats() {
  // Static because a reference to it is returned when there is no render system.
  static RenderStats none;
  auto* rs = render::RenderSystem::Current();
  return rs ? rs->backend().stats() : none;
}

std::string Graphics::deviceName() {
  auto* rs = render::RenderSystem::Current();
  return rs ? rs->backend().deviceName() : "null";
}

bool Graphics::isNull() {
  auto* rs = render::RenderSystem::Current();
  return !rs || rs->backend().isNull();
}

void Graphics::WaitForGpu() {
  if (auto* rs = render::RenderSystem::Current()) rs->backend().Finish();
}

// Never returns null: without a renderer or a successful readback the caller gets a new texture of
// the screen's size.
std::shared_ptr<Texture2D> ScreenCapture::CaptureScreenshotAsTexture() {
  auto* rs = render::RenderSystem::Current();
  auto shot = rs ? rs->ReadScreen() : nullptr;
  return shot ? shot : std::make_shared<Texture2D>(Screen::width(), Screen::height());
}

// Only queues the path; the file is written in EndFrame, so it does not exist yet when this
// returns.
void ScreenCapture::CaptureScreenshot(const std::filesystem::path& file) {
  if (auto* rs = render::RenderSystem::Current()) rs->QueueScreenshot(file);
  else Log::Error("no renderer: screenshot " + file.string() + " not taken");
}

std::shared_ptr<Texture2D> RenderTexture::ReadPixels() const {
  auto* rs = render::RenderSystem::Current();
  auto t = rs ? rs->ReadTarget(*this) : nullptr;
  return t ? t : std::make_shared<Texture2D>(width(), height());
}

void RenderSettings::Reset() {
  fog = false;
  fogColor = {0.5f, 0.5f, 0.5f, 1};
  fogMode = FogMode::ExponentialSquared;
  fogDensity = 0.01f;
  fogStartDistance = 0;
  fogEndDistance = 300;
  ambientLight = {0.2f, 0.2f, 0.2f, 1};
  // With no skybox, cameras set to Skybox show just their background colour.
  skybox.reset();
}

}  // namespace engine
