// The rendering components: renderers and what they submit, the camera's matrices and screen
// conversions, lights, level-of-detail choice, particles, lines and the material image effect.
#include "engine/render/components.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/render/renderer.h"

namespace engine {

namespace {

// Turns scene components into the meshes, matrices and lists that rendering works from. Renderers,
// cameras, lights and LOD groups enter a live list per base type when enabled and leave it when
// disabled or destroyed. Submit appends records that borrow raw mesh and material pointers, so
// their owners must outlive the drawing. Lines and particles rebuild one mesh of their own, in
// world space and facing the given camera, at each Submit. The camera's screen conversions all
// rest on pixelRect, worldToCameraMatrix and projectionMatrix, so a change to one of these reaches
// all of them.
constexpr float kGravity = -9.81f;  // particles' gravity modifier scales this

// One list per type, created on first use. The pointers are not owned, so a destructor that failed
// to call Drop would leave a dangling one. Adding or dropping during a loop over the list
// invalidates that loop's iterators.
template <class T>
std::vector<T*>& Live() {
  static std::vector<T*> v;
  return v;
}

// Keeps entries unique and in the order they were enabled, which decides ties in Camera::main and
// Light::sun.
template <class T>
void Add(T* x) {
  auto& v = Live<T>();
  if (std::find(v.begin(), v.end(), x) == v.end()) v.push_back(x);
}

// Does nothing when x is absent, so a destructor may call it after OnDisable already has.
template <class T>
void Drop(T* x) {
  std::erase(Live<T>(), x);
}

// Gives the axis-aligned box around the transformed box without visiting its eight corners: each
// output extent sums the absolute contributions of the three input axes. With a 90 degree turn
// about z, extents (1, 2, 3) become (2, 1, 3).
Bounds TransformBounds(const Bounds& b, const Matrix4x4& m) {
  Vector3 c = Vector3(m * Vector4(b.center, 1));
  Vector3 e{0, 0, 0};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) e[i] += std::fabs(m[j][i]) * b.extents[j];
  Bounds out;
  out.center = c;
  out.extents = e;
  return out;
}

MaterialPtr DefaultMaterial(const char* shaderName) {
  return std::make_shared<Material>(Shader::Find(shaderName));
}

// The per-camera geometry of lines and particles, rebuilt each time it is drawn.
void FillDynamicMesh(Mesh& m, std::vector<Vector3> v, std::vector<Color> c, std::vector<Vector2> uv,
                     const std::vector<uint32_t>& tris) {
  m.SetSubMeshCount(1);
  m.SetVertices(std::move(v));
  m.SetColors(std::move(c));
  m.SetUVs(std::move(uv));
  m.SetTriangles(std::span<const uint32_t>(tris), 0);
}

// Maps a point in normalized device coordinates back through the inverse matrix. The division by w
// undoes perspective; a w near zero is replaced so that the division stays defined.
Vector3 Unproject(const Matrix4x4& invViewProj, float x, float y, float z) {
  Vector4 p = invViewProj * Vector4(x, y, z, 1);
  return Vector3(p) / (std::fabs(p.w) > 1e-20f ? p.w : 1e-20f);
}

}  // namespace

namespace render {
std::vector<Renderer*>& LiveRenderers() { return Live<Renderer>(); }
}  // namespace render

// ---------------------------------------------------------------------------------------------
// Renderer

Renderer::~Renderer() { Drop(this); }
// The pointer has type Renderer* here, so every kind of renderer shares one list. An override has
// to call this one, as ParticleSystem does, or the object never enters it.
void Renderer::OnEnable() { Add(this); }
void Renderer::OnDisable() { Drop(this); }

// Replaces the first slot only. Clearing instanced_ makes the next materials() call copy every
// slot again.
void Renderer::SetSharedMaterial(MaterialPtr m) {
  if (sharedMaterials_.empty()) sharedMaterials_.push_back(std::move(m));
  else sharedMaterials_[0] = std::move(m);
  instanced_ = false;
}

// The first call swaps each shared material for a private copy, so edits do not reach other
// renderers. The copies take the same slots Submit reads, and later calls return them unchanged.
// Null slots stay null.
const std::vector<MaterialPtr>& Renderer::materials() {
  if (!instanced_) {
    for (auto& m : sharedMaterials_)
      if (m) m = std::make_shared<Material>(*m);
    instanced_ = true;
  }
  return sharedMaterials_;
}

MaterialPtr Renderer::material() {
  if (sharedMaterials_.empty()) SetSharedMaterial(std::make_shared<Material>());
  return materials()[0];
}

Bounds Renderer::bounds() const {
  const Mesh* m = DrawnMesh();
  Bounds local = m ? m->bounds() : Bounds{};
  return TransformBounds(local, transform().localToWorldMatrix());
}

void Renderer::Submit(const Camera&, std::vector<Submission>& out) {
  const Mesh* mesh = DrawnMesh();
  if (!mesh || sharedMaterials_.empty()) return;
  Matrix4x4 model = transform().localToWorldMatrix();
  for (int s = 0; s < mesh->subMeshCount(); ++s) {
    // Surplus submeshes reuse the last material: with three submeshes and two materials the slots
    // are 0, 1, 1. The early return on an empty list keeps size() - 1 from wrapping around.
    const Material* mat = sharedMaterials_[std::min<size_t>(static_cast<size_t>(s), sharedMaterials_.size() - 1)].get();
    if (mat && mesh->indexCount(s) > 0) out.push_back({mesh, s, mat, model});
  }
}

// Copies the shared mesh once, or creates an empty one, and stores it back in sharedMesh, so
// MeshRenderer draws the edited copy.
MeshPtr MeshFilter::mesh() {
  if (!owned_) {
    sharedMesh = sharedMesh ? std::make_shared<Mesh>(*sharedMesh) : std::make_shared<Mesh>();
    owned_ = true;
  }
  return sharedMesh;
}

const Mesh* MeshRenderer::DrawnMesh() const {
  auto* f = gameObject().GetComponent<MeshFilter>();
  return f && f->sharedMesh ? f->sharedMesh.get() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// LineRenderer

LineRenderer::LineRenderer() : strip_(std::make_shared<Mesh>()) {
  sharedMaterials_.push_back(DefaultMaterial("Unlit/VertexColor"));
}

// An index outside the current count is ignored; it does not grow the line.
void LineRenderer::SetPosition(int i, const Vector3& p) {
  if (i >= 0 && i < positionCount()) positions_[i] = p;
}

Vector3 LineRenderer::GetPosition(int i) const { return i >= 0 && i < positionCount() ? positions_[i] : Vector3(0); }

Bounds LineRenderer::bounds() const {
  Bounds b;
  if (positions_.empty()) return b;
  Matrix4x4 m = useWorldSpace ? Matrix4x4(1) : transform().localToWorldMatrix();
  // Starting from the first point keeps the default box's centre out of the result. The half width
  // added at the end covers the ribbon in whatever direction it turns.
  b.center = Vector3(m * Vector4(positions_[0], 1));
  for (auto& p : positions_) b.Encapsulate(Vector3(m * Vector4(p, 1)));
  b.extents += Vector3(std::max(startWidth, endWidth) * 0.5f);
  return b;
}

void LineRenderer::Submit(const Camera& cam, std::vector<Submission>& out) {
  std::vector<Vector3> pts = positions_;
  // Closes the loop in the local copy only. Two points are left alone, as closing them would just
  // retrace the segment.
  if (loop && pts.size() > 2) pts.push_back(pts.front());
  if (pts.size() < 2 || sharedMaterials_.empty()) return;
  // The strip is built in world space either way, which is why it is submitted with an identity
  // matrix.
  if (!useWorldSpace) {
    Matrix4x4 m = transform().localToWorldMatrix();
    for (auto& p : pts) p = Vector3(m * Vector4(p, 1));
  }
  Vector3 eye = cam.transform().position();
  size_t n = pts.size();
  std::vector<Vector3> v;
  std::vector<Color> c;
  std::vector<Vector2> uv;
  std::vector<uint32_t> tris;
  for (size_t i = 0; i < n; ++i) {
    // Progress runs by point index, not by length: five points give 0, 0.25, 0.5, 0.75 and 1. At
    // least two points are left here, so n - 1 is never zero.
    float f = static_cast<float>(i) / static_cast<float>(n - 1);
    // Inner points take the direction between their two neighbours, which smooths the corners; the
    // ends use their single segment.
    Vector3 tangent = pts[std::min(i + 1, n - 1)] - pts[i > 0 ? i - 1 : 0];
    // Perpendicular to both the line and the direction to the eye, so the ribbon faces the camera.
    // The product vanishes when the line points straight at the eye or the neighbours coincide,
    // and the camera's up vector stands in.
    Vector3 side = glm::cross(tangent, eye - pts[i]);
    float len = glm::length(side);
    side = len > 1e-6f ? side / len : cam.transform().up();
    float w = Mathf::LerpUnclamped(startWidth, endWidth, f) * 0.5f;
    v.push_back(pts[i] - side * w);
    v.push_back(pts[i] + side * w);
    Color col = Color::Lerp(startColor, endColor, f);
    c.insert(c.end(), {col, col});
    uv.insert(uv.end(), {{f, 0}, {f, 1}});
    if (i + 1 < n) {
      // Each point owns two vertices, so segment 1 starts at vertex 2 and gives triangles (2, 3,
      // 5) and (2, 5, 4).
      auto b = static_cast<uint32_t>(2 * i);
      tris.insert(tris.end(), {b, b + 1, b + 3, b, b + 3, b + 2});
    }
  }
  FillDynamicMesh(*strip_, std::move(v), std::move(c), std::move(uv), tris);
  // The record points at strip_, which the next Submit refills, so it has to be drawn before this
  // line is submitted for another camera.
  out.push_back({strip_.get(), 0, sharedMaterials_[0].get(), Matrix4x4(1)});
}

// ---------------------------------------------------------------------------------------------
// ParticleSystem

ParticleSystem::ParticleSystem() : quads_(std::make_shared<Mesh>()) {
  sharedMaterials_.push_back(DefaultMaterial("Particles/Additive"));
}

void ParticleSystem::OnEnable() {
  Renderer::OnEnable();
  // A paused system still counts as playing, so enabling it again does not lift the pause.
  if (main.playOnAwake && !playing_) Play();
}

// Resets the clock, the fractional emission and the burst cursor only when starting from a stop;
// after Pause() it resumes where it was.
void ParticleSystem::Play() {
  if (!playing_) {
    time_ = 0;
    emitCarry_ = 0;
    nextBurst_ = 0;
  }
  playing_ = true;
  paused_ = false;
}

// Ends emission only. Particles already alive keep moving in Simulate until they expire, unless
// clear is set.
void ParticleSystem::Stop(bool clear) {
  playing_ = false;
  paused_ = false;
  if (clear) Clear();
}

void ParticleSystem::Pause() { paused_ = true; }
void ParticleSystem::Clear() { particles_.clear(); }

void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count; ++i) EmitOne();
}

float ParticleSystem::Rand(Vector2 r) {
  std::uniform_real_distribution<float> d(0.0f, 1.0f);
  return r.x + (r.y - r.x) * d(rng_);
}

void ParticleSystem::EmitOne() {
  // At the cap new particles are dropped, not queued, and no old one is replaced.
  if (particleCount() >= main.maxParticles) return;
  float u = Rand({0, 1}), phi = Rand({0, 2 * Mathf::PI});
  Vector3 dir, offset;
  if (shape.shape == ShapeModule::Shape::Cone) {
    float cosA = std::cos(Mathf::Clamp(shape.angle, 0.0f, 90.0f) * Mathf::Deg2Rad);
    // Picking the cosine uniformly between cosA and 1 spreads directions evenly over the cone's
    // cap. At 60 degrees cosA is 0.5, so u = 0 gives the axis and u = 1 the rim. The max() stops
    // rounding from putting a negative number under the root.
    float cosT = 1 - u * (1 - cosA), sinT = std::sqrt(std::max(0.0f, 1 - cosT * cosT));
    dir = {sinT * std::cos(phi), sinT * std::sin(phi), cosT};
    // The square root spreads start points evenly over the disc; a plain factor would crowd the
    // centre. Sharing phi with the direction makes particles lean outwards from where they start.
    float r = shape.radius * std::sqrt(Rand({0, 1}));
    offset = {r * std::cos(phi), r * std::sin(phi), 0};
  } else {
    float z = 2 * u - 1, s = std::sqrt(std::max(0.0f, 1 - z * z));
    dir = {s * std::cos(phi), s * std::sin(phi), z};
    offset = dir * (shape.radius * Rand({0, 1}));
  }
  Particle p;
  float speed = Rand(main.startSpeed);
  // World particles are detached from the object at birth. Local ones keep object coordinates, and
  // bounds() and Submit() apply the current transform, so they follow it.
  if (main.simulationSpace == SimulationSpace::World) {
    p.position = transform().TransformPoint(offset);
    p.velocity = transform().TransformDirection(dir) * speed;
  } else {
    p.position = offset;
    p.velocity = dir * speed;
  }
  p.age = 0;
  // The floor keeps age / lifetime in Submit from dividing by zero.
  p.lifetime = std::max(1e-3f, Rand(main.startLifetime));
  p.size = Rand(main.startSize);
  p.color = main.startColor;
  particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
  if (paused_ || dt <= 0) return;
  if (playing_) {
    float dur = std::max(1e-3f, main.duration);
    // from and to bound this step on a clock that starts after the delay: with a delay of 1, a
    // step from 0.9 to 1.1 emits for 0 to 0.1 only. Without looping, to stops at the duration, so
    // a long last step does not emit extra.
    float from = std::max(0.0f, time_ - main.startDelay);
    time_ += dt;
    float t = time_ - main.startDelay;
    float to = main.loop ? t : std::min(t, dur);
    if (t > 0 && emission.enabled && to > from) {
      // Carries the fraction between steps: 0.16 particles per step emits the first one on step
      // seven and keeps 0.12. Truncating each step on its own would emit none.
      emitCarry_ += emission.rateOverTime * (to - from);
      int n = static_cast<int>(emitCarry_);
      emitCarry_ -= static_cast<float>(n);
      Emit(n);
      EmitBursts(from, to, dur);
    }
    if (!main.loop && t >= dur) playing_ = false;
  }
  Vector3 g(0, kGravity * main.gravityModifier, 0);
  for (auto& p : particles_) {
    p.age += dt;
    p.velocity += g * dt;
    p.position += p.velocity * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
}

// Bursts whose time falls in (from, to] of the cycle; a looping system repeats them each cycle.
void ParticleSystem::EmitBursts(float from, float to, float dur) {
  // nextBurst_ marks the first burst not yet fired in this cycle. The loop stops at the first
  // later one, so bursts have to be in ascending time order.
  auto fire = [&](float upTo) {
    while (nextBurst_ < emission.bursts.size() && emission.bursts[nextBurst_].time <= upTo)
      Emit(emission.bursts[nextBurst_++].count);
  };
  if (!main.loop) {
    fire(to);
    return;
  }
  // A step may cross cycle ends. With duration 2, bursts at 0 and 1.8 and a step from 1.5 to 2.5,
  // the first pass fires the 1.8 burst and rewinds the cursor, and the second fires the 0 burst of
  // the next cycle.
  for (float cycleStart = std::floor(from / dur) * dur; cycleStart <= to; cycleStart += dur) {
    fire(to - cycleStart);
    if (cycleStart + dur <= to) nextBurst_ = 0;  // this cycle is over: the next starts from its first burst
  }
}

void ParticleSystem::Update() {
  Simulate(main.useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
}

Bounds ParticleSystem::bounds() const {
  Bounds b;
  // The object's position is always inside the box, so a system without particles still has a
  // place.
  b.center = transform().position();
  Matrix4x4 m = main.simulationSpace == SimulationSpace::Local ? transform().localToWorldMatrix() : Matrix4x4(1);
  for (auto& p : particles_) {
    Vector3 w = Vector3(m * Vector4(p.position, 1));
    b.Encapsulate(w + Vector3(p.size));
    b.Encapsulate(w - Vector3(p.size));
  }
  return b;
}

void ParticleSystem::Submit(const Camera& cam, std::vector<Submission>& out) {
  if (particles_.empty() || sharedMaterials_.empty()) return;
  Vector3 right = cam.transform().right(), up = cam.transform().up();
  Matrix4x4 m = main.simulationSpace == SimulationSpace::Local ? transform().localToWorldMatrix() : Matrix4x4(1);
  std::vector<Vector3> v;
  std::vector<Color> c;
  std::vector<Vector2> uv;
  std::vector<uint32_t> tris;
  v.reserve(particles_.size() * 4);
  for (auto& p : particles_) {
    float life = p.age / p.lifetime;
    float size = p.size * (sizeOverLifetime.enabled ? Mathf::LerpUnclamped(sizeOverLifetime.start, sizeOverLifetime.end, life) : 1);
    Color col = colorOverLifetime.enabled ? p.color * Color::Lerp(colorOverLifetime.start, colorOverLifetime.end, life) : p.color;
    Vector3 center = Vector3(m * Vector4(p.position, 1));
    Vector3 r = right * (size * 0.5f), u = up * (size * 0.5f);
    // Taken before the four corners are added: the second particle starts at 4 and gives triangles
    // (4, 5, 6) and (4, 6, 7).
    auto b = static_cast<uint32_t>(v.size());
    v.insert(v.end(), {center - r - u, center - r + u, center + r + u, center + r - u});
    c.insert(c.end(), {col, col, col, col});
    uv.insert(uv.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    tris.insert(tris.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
  }
  FillDynamicMesh(*quads_, std::move(v), std::move(c), std::move(uv), tris);
  out.push_back({quads_.get(), 0, sharedMaterials_[0].get(), Matrix4x4(1)});
}

// ---------------------------------------------------------------------------------------------
// Camera

Camera::~Camera() { Drop(this); }
void Camera::OnEnable() { Add(this); }
void Camera::OnDisable() { Drop(this); }

// Returns the first match in enabling order, or null when no active camera carries the tag.
Camera* Camera::main() {
  for (Camera* c : Live<Camera>())
    if (c->isActiveAndEnabled() && c->CompareTag("MainCamera")) return c;
  return nullptr;
}

Camera* Camera::current() {
  auto* rs = render::RenderSystem::Current();
  return rs ? const_cast<Camera*>(rs->currentCamera()) : nullptr;
}

const std::vector<Camera*>& Camera::allCameras() { return Live<Camera>(); }

Vector4 Camera::pixelRect() const {
  float w = static_cast<float>(targetTexture ? targetTexture->width() : Screen::width());
  float h = static_cast<float>(targetTexture ? targetTexture->height() : Screen::height());
  Vector4 r = glm::clamp(rect, Vector4(0), Vector4(1));
  // At least one pixel each way, so aspect() and the screen conversions never divide by zero. On a
  // 1280 by 720 target, rect (0.5, 0, 0.5, 1) gives (640, 0, 640, 720).
  return {std::round(r.x * w), std::round(r.y * h), std::max(1.0f, std::round(r.z * w)), std::max(1.0f, std::round(r.w * h))};
}

int Camera::pixelWidth() const { return static_cast<int>(pixelRect().z); }
int Camera::pixelHeight() const { return static_cast<int>(pixelRect().w); }
float Camera::aspect() const {
  Vector4 r = pixelRect();
  return r.z / r.w;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
  if (overrideView_) return view_;
  Matrix4x4 rot = glm::mat4_cast(Quat::Inverse(transform().rotation()));
  Matrix4x4 trans = glm::translate(Matrix4x4(1), -transform().position());
  // Read right to left: move the camera to the origin, undo its rotation, then flip z, because the
  // glm projections look down negative z. A point 5 units ahead gets view z = -5. The transform's
  // scale plays no part.
  return glm::scale(Matrix4x4(1), Vector3(1, 1, -1)) * rot * trans;
}

// The matrix stays in force, whatever the transform does, until ResetWorldToCameraMatrix().
void Camera::SetWorldToCameraMatrix(const Matrix4x4& m) {
  view_ = m;
  overrideView_ = true;
}

void Camera::ResetWorldToCameraMatrix() { overrideView_ = false; }

Matrix4x4 Camera::projectionMatrix() const {
  float a = aspect();
  // Keeps near positive and far beyond it; equal planes would divide by zero in the projection,
  // which NearFar also has to invert.
  float n = std::max(1e-4f, nearClipPlane), f = std::max(n + 1e-3f, farClipPlane);
  if (orthographic) return glm::ortho(-orthographicSize * a, orthographicSize * a, -orthographicSize, orthographicSize, n, f);
  return glm::perspective(glm::radians(Mathf::Clamp(fieldOfView, 1e-3f, 179.0f)), a, n, f);
}

Vector3 Camera::WorldToScreenPoint(const Vector3& p) const {
  Vector4 view = worldToCameraMatrix() * Vector4(p, 1);
  Vector4 clip = projectionMatrix() * view;
  float w = std::fabs(clip.w) > 1e-20f ? clip.w : 1e-20f;
  Vector4 r = pixelRect();
  // The z returned is the depth along the view direction in world units, negative behind the
  // camera, and is the value ScreenToWorldPoint expects back.
  return {r.x + (clip.x / w * 0.5f + 0.5f) * r.z, r.y + (clip.y / w * 0.5f + 0.5f) * r.w, -view.z};
}

Vector3 Camera::WorldToViewportPoint(const Vector3& p) const {
  Vector3 s = WorldToScreenPoint(p);
  Vector4 r = pixelRect();
  return {(s.x - r.x) / r.z, (s.y - r.y) / r.w, s.z};
}

namespace {
// The world points on the near and far planes under a screen pixel.
void NearFar(const Camera& c, const Vector3& screen, Vector3& nearP, Vector3& farP) {
  Vector4 r = c.pixelRect();
  float x = (screen.x - r.x) / r.z * 2 - 1, y = (screen.y - r.y) / r.w * 2 - 1;
  Matrix4x4 inv = glm::inverse(c.projectionMatrix() * c.worldToCameraMatrix());
  nearP = Unproject(inv, x, y, -1);
  farP = Unproject(inv, x, y, 1);
}
}  // namespace

// The ray starts on the near plane, not at the camera's position, and s.z is ignored.
Ray Camera::ScreenPointToRay(const Vector3& s) const {
  Vector3 n, f;
  NearFar(*this, s, n, f);
  return {n, glm::normalize(f - n)};
}

Ray Camera::ViewportPointToRay(const Vector3& v) const {
  Vector4 r = pixelRect();
  return ScreenPointToRay({r.x + v.x * r.z, r.y + v.y * r.w, v.z});
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& s) const {
  Vector3 n, f;
  NearFar(*this, s, n, f);
  Matrix4x4 view = worldToCameraMatrix();
  // Depth grows linearly along the segment, so s.z turns directly into a fraction: with planes at
  // 1 and 101, a depth of 51 gives t = 0.5. Depths outside the planes extrapolate.
  float dn = -(view * Vector4(n, 1)).z, df = -(view * Vector4(f, 1)).z;
  float t = std::fabs(df - dn) > 1e-12f ? (s.z - dn) / (df - dn) : 0;
  return n + (f - n) * t;
}

void Camera::SetReplacementShader(ShaderPtr shader, std::string tag) {
  replacement_ = std::move(shader);
  replacementTag_ = std::move(tag);
}

void Camera::ResetReplacementShader() {
  replacement_.reset();
  replacementTag_.clear();
}

void Camera::Render() {
  if (auto* rs = render::RenderSystem::Current()) rs->RenderCamera(*this);
}

// ---------------------------------------------------------------------------------------------
// Light

Light::~Light() { Drop(this); }
void Light::OnEnable() { Add(this); }
void Light::OnDisable() { Drop(this); }
const std::vector<Light*>& Light::all() { return Live<Light>(); }

Light* Light::sun() {
  Light* best = nullptr;
  // Starting below zero lets a black light with power 0 still be chosen. On equal power the light
  // enabled first wins.
  float bestPower = -1;
  for (Light* l : Live<Light>()) {
    if (l->type != LightType::Directional || !l->isActiveAndEnabled()) continue;
    float power = l->intensity * (l->color.r + l->color.g + l->color.b);
    if (power > bestPower) {
      best = l;
      bestPower = power;
    }
  }
  return best;
}

// ---------------------------------------------------------------------------------------------
// LODGroup

LODGroup::~LODGroup() { Drop(this); }
void LODGroup::OnEnable() { Add(this); }
void LODGroup::OnDisable() { Drop(this); }
const std::vector<LODGroup*>& LODGroup::all() { return Live<LODGroup>(); }

namespace {
float WorldScale(const Transform& t) {
  Vector3 s = glm::abs(t.lossyScale());
  return std::max(s.x, std::max(s.y, s.z));
}
}  // namespace

// The object's height as a share of the visible height at its distance. Size 2 at distance 10 with
// a 60 degree view gives 1 / (0.577 * 10), about 0.17. A lodBias of 2 halves the distance and
// doubles the result; the orthographic branch ignores the bias.
float LODGroup::RelativeHeight(const Camera& cam) const {
  float worldSize = size * WorldScale(transform());
  if (cam.orthographic) return worldSize * 0.5f / std::max(1e-6f, cam.orthographicSize);
  Vector3 ref = transform().TransformPoint(localReferencePoint);
  float distance = glm::length(ref - cam.transform().position()) / std::max(1e-6f, QualitySettings::lodBias);
  float halfFov = std::tan(glm::radians(cam.fieldOfView) * 0.5f);
  return worldSize * 0.5f / std::max(1e-6f, halfFov * distance);
}

// The first level whose threshold is met wins, so thresholds have to descend: with 0.6, 0.3 and
// 0.1, a height of 0.4 picks level 1 and 0.05 gives -1, no level. maximumLODLevel bars the finer
// levels, even for a forced one.
int LODGroup::ActiveLOD(const Camera& cam) const {
  if (lods_.empty()) return -1;
  int first = std::clamp(QualitySettings::maximumLODLevel, 0, lodCount() - 1);
  if (forced_ >= 0) return std::clamp(forced_, first, lodCount() - 1);
  float h = RelativeHeight(cam);
  for (int i = first; i < lodCount(); ++i)
    if (h >= lods_[i].screenRelativeTransitionHeight) return i;
  return -1;
}

void LODGroup::RecalculateBounds() {
  bool any = false;
  Bounds b;
  for (auto& lod : lods_)
    for (auto& r : lod.renderers)
      if (Renderer* x = r.get()) {
        if (!any) b = x->bounds();
        else b.Encapsulate(x->bounds());
        any = true;
      }
  // With no live renderer the previous reference point and size stay.
  if (!any) return;
  localReferencePoint = transform().InverseTransformPoint(b.center);
  Vector3 s = b.size();
  // Divides out the scale that RelativeHeight multiplies back in: a world box 6 units across on an
  // object scaled by 2 stores 3.
  size = std::max(s.x, std::max(s.y, s.z)) / std::max(1e-6f, WorldScale(transform()));
}

// ---------------------------------------------------------------------------------------------
// Image effects

void MaterialImageEffect::OnRenderImage(RenderTexture& src, RenderTexture* dst) {
  if (!material) material = DefaultMaterial("Hidden/GrayscaleTint");
  Graphics::Blit(src, dst, material.get());
}

}  // namespace engine
