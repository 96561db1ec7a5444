// The rendering components of scene objects: renderers (meshes, lines, particles), cameras,
// lights, level-of-detail groups and full-screen image effects.
//
//   auto& go = scene.CreateObject("Box");
//   go.AddComponent<MeshFilter>().sharedMesh = Mesh::CreateBox({1, 1, 1}, Color::red());
//   go.AddComponent<MeshRenderer>().SetSharedMaterial(std::make_shared<Material>());
//   auto& cam = scene.CreateObject("Main Camera").AddComponent<Camera>();   // tag it "MainCamera"
//   Ray r = cam.ScreenPointToRay(Input::mousePosition());
//
// Sections: Renderer and its kinds, Camera, Light, LODGroup, ImageEffect.
#pragma once

#include <memory>
#include <random>
#include <vector>

#include "engine/core/object.h"
#include "engine/render/render.h"

namespace engine {

class Camera;

// ---------------------------------------------------------------------------------------------
// Renderers

enum class ShadowCastingMode { Off, On, TwoSided, ShadowsOnly };  // accepted; no shadows are drawn

class Renderer : public Component {
 public:
  ~Renderer() override;
  void OnEnable() override;
  void OnDisable() override;

  // Shared materials, one per sub-mesh (the last one repeats for extra sub-meshes).
  const std::vector<MaterialPtr>& sharedMaterials() const { return sharedMaterials_; }
  void SetSharedMaterials(std::vector<MaterialPtr> m) { sharedMaterials_ = std::move(m); instanced_ = false; }
  MaterialPtr sharedMaterial() const { return sharedMaterials_.empty() ? nullptr : sharedMaterials_[0]; }
  void SetSharedMaterial(MaterialPtr m);
  // This renderer's own copies (made on first use; changing them changes only this renderer).
  const std::vector<MaterialPtr>& materials();
  MaterialPtr material();

  virtual Bounds bounds() const;  // world space
  bool isVisible() const { return visibleFrame_ == lastFrame_ && lastFrame_ != 0; }
  ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
  bool receiveShadows = true;
  bool allowOcclusionWhenDynamic = true;  // accepted (no occlusion culling)
  int sortingOrder = 0;                   // breaks ties between transparent renderers

  // Renderer internals: what to draw for a camera.
  struct Submission {
    const Mesh* mesh;
    int subMesh;
    const Material* material;
    Matrix4x4 model;
  };
  virtual void Submit(const Camera& camera, std::vector<Submission>& out);
  void MarkVisible(uint64_t frame) { visibleFrame_ = frame; }
  static void SetFrame(uint64_t frame) { lastFrame_ = frame; }
  uint64_t lodHiddenStamp = 0;  // set by a LOD group for the camera being drawn

 protected:
  virtual const Mesh* DrawnMesh() const { return nullptr; }
  std::vector<MaterialPtr> sharedMaterials_;
  bool instanced_ = false;

 private:
  uint64_t visibleFrame_ = 0;
  static inline uint64_t lastFrame_ = 0;
};

class MeshFilter : public Component {
 public:
  MeshPtr sharedMesh;
  // This object's own copy (made on first use).
  MeshPtr mesh();

 private:
  bool owned_ = false;
};

class MeshRenderer : public Renderer {
 protected:
  const Mesh* DrawnMesh() const override;
};

// A strip of camera-facing quads through its points.
class LineRenderer : public Renderer {
 public:
  LineRenderer();
  bool useWorldSpace = true;
  bool loop = false;
  float startWidth = 0.1f, endWidth = 0.1f;
  Color startColor = Color::white(), endColor = Color::white();

  int positionCount() const { return static_cast<int>(positions_.size()); }
  void SetPositionCount(int n) { positions_.resize(n < 0 ? 0 : static_cast<size_t>(n)); }
  void SetPosition(int index, const Vector3& p);
  Vector3 GetPosition(int index) const;
  void SetPositions(std::vector<Vector3> p) { positions_ = std::move(p); }

  Bounds bounds() const override;
  void Submit(const Camera& camera, std::vector<Submission>& out) override;

 private:
  std::vector<Vector3> positions_;
  std::shared_ptr<Mesh> strip_;
};

// A small CPU particle system drawn as camera-facing quads.
class ParticleSystem : public Renderer {
 public:
  enum class SimulationSpace { Local, World };
  struct MainModule {
    float duration = 5;
    bool loop = true;
    bool playOnAwake = true;
    float startDelay = 0;
    Vector2 startLifetime{5, 5};  // random between x and y
    Vector2 startSpeed{5, 5};
    Vector2 startSize{1, 1};
    Color startColor = Color::white();
    float gravityModifier = 0;
    int maxParticles = 1000;
    SimulationSpace simulationSpace = SimulationSpace::World;
    bool useUnscaledTime = false;
  };
  struct Burst {
    float time;
    int count;
  };
  struct EmissionModule {
    bool enabled = true;
    float rateOverTime = 10;
    std::vector<Burst> bursts;
  };
  struct ShapeModule {
    enum class Shape { Cone, Sphere };
    Shape shape = Shape::Cone;
    float angle = 25;    // cone half-angle, degrees, around the object's forward
    float radius = 0;    // emission from a disc (cone) or a ball (sphere)
  };
  struct ColorOverLifetimeModule {
    bool enabled = false;
    Color start = Color::white(), end{1, 1, 1, 0};
  };
  struct SizeOverLifetimeModule {
    bool enabled = false;
    float start = 1, end = 0;  // multipliers
  };
  struct Particle {
    Vector3 position, velocity;
    float age, lifetime, size;
    Color color;
  };

  ParticleSystem();
  MainModule main;
  EmissionModule emission;
  ShapeModule shape;
  ColorOverLifetimeModule colorOverLifetime;
  SizeOverLifetimeModule sizeOverLifetime;

  void Play();
  void Stop(bool clear = false);  // no new particles; those alive finish unless cleared
  void Pause();
  void Clear();
  void Emit(int count);
  void Simulate(float seconds);
  bool isPlaying() const { return playing_ && !paused_; }
  bool isPaused() const { return paused_; }
  bool isStopped() const { return !playing_ && particles_.empty(); }
  bool IsAlive() const { return playing_ || !particles_.empty(); }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }
  float time() const { return time_; }
  void SetRandomSeed(uint32_t seed) { rng_.seed(seed); }

  void OnEnable() override;
  void Update() override;
  Bounds bounds() const override;
  void Submit(const Camera& camera, std::vector<Submission>& out) override;

 private:
  void EmitOne();
  void EmitBursts(float from, float to, float duration);
  float Rand(Vector2 range);
  std::vector<Particle> particles_;
  std::shared_ptr<Mesh> quads_;
  std::minstd_rand rng_{12345};
  float time_ = 0, emitCarry_ = 0;
  bool playing_ = false, paused_ = false;
  size_t nextBurst_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Camera

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };
enum class DepthTextureMode { None, Depth };

class Camera : public Component {
 public:
  ~Camera() override;
  void OnEnable() override;
  void OnDisable() override;

  float fieldOfView = 60;  // vertical, degrees
  float nearClipPlane = 0.3f, farClipPlane = 1000;
  bool orthographic = false;
  float orthographicSize = 5;  // half the height in world units
  float depth = 0;             // lower draws first
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
  uint32_t cullingMask = 0xffffffffu;  // layers drawn
  Vector4 rect{0, 0, 1, 1};            // normalised viewport x, y, width, height
  std::shared_ptr<RenderTexture> targetTexture;
  DepthTextureMode depthTextureMode = DepthTextureMode::None;

  static Camera* main();  // the first enabled camera tagged "MainCamera"
  static Camera* current();  // the camera being drawn (or nullptr)
  static const std::vector<Camera*>& allCameras();

  int pixelWidth() const;
  int pixelHeight() const;
  Vector4 pixelRect() const;  // x, y, width, height of the target in pixels
  float aspect() const;

  // Game convention: the camera looks along its +Z. The view matrix is the GL one (looking down -Z),
  // so it flips Z; an override replaces it until reset.
  Matrix4x4 worldToCameraMatrix() const;
  void SetWorldToCameraMatrix(const Matrix4x4& m);
  void ResetWorldToCameraMatrix();
  Matrix4x4 projectionMatrix() const;
  Matrix4x4 cameraToWorldMatrix() const { return glm::inverse(worldToCameraMatrix()); }

  // Screen points are pixels from the bottom-left; z is the distance along the view direction.
  Vector3 WorldToScreenPoint(const Vector3& world) const;
  Vector3 ScreenToWorldPoint(const Vector3& screen) const;
  Vector3 WorldToViewportPoint(const Vector3& world) const;
  Ray ScreenPointToRay(const Vector3& screen) const;
  Ray ViewportPointToRay(const Vector3& viewport) const;

  // Draws every object with `shader` instead, picking for each object the sub-shader whose `tag`
  // value matches the object's own shader's (objects without a match are not drawn; an empty tag
  // replaces everything).
  void SetReplacementShader(ShaderPtr shader, std::string tag);
  void ResetReplacementShader();
  const ShaderPtr& replacementShader() const { return replacement_; }
  const std::string& replacementTag() const { return replacementTag_; }

  void Render();  // draws this camera now (into its target texture)

 private:
  bool overrideView_ = false;
  Matrix4x4 view_{1};
  ShaderPtr replacement_;
  std::string replacementTag_;
};

// ---------------------------------------------------------------------------------------------
// Light: directional lighting of the lit shaders. Point and spot lights and shadows are accepted
// as settings and not drawn.

enum class LightType { Directional, Point, Spot };
enum class LightShadows { None, Hard, Soft };

class Light : public Component {
 public:
  ~Light() override;
  void OnEnable() override;
  void OnDisable() override;
  LightType type = LightType::Directional;
  Color color = Color::white();
  float intensity = 1;
  LightShadows shadows = LightShadows::None;
  float range = 10, spotAngle = 30;

  static const std::vector<Light*>& all();
  static Light* sun();  // the brightest enabled directional light
};

// ---------------------------------------------------------------------------------------------
// Level of detail

class LODGroup : public Component {
 public:
  struct LOD {
    float screenRelativeTransitionHeight;  // used while the group is at least this high on screen
    std::vector<Ref<Renderer>> renderers;
  };
  ~LODGroup() override;
  void OnEnable() override;
  void OnDisable() override;

  Vector3 localReferencePoint{0, 0, 0};
  float size = 1;  // local size of the object
  void SetLODs(std::vector<LOD> lods) { lods_ = std::move(lods); }
  const std::vector<LOD>& GetLODs() const { return lods_; }
  int lodCount() const { return static_cast<int>(lods_.size()); }
  void ForceLOD(int index) { forced_ = index; }  // -1 chooses by distance again
  void RecalculateBounds();  // size and reference point from the renderers

  float RelativeHeight(const Camera& camera) const;  // world size over the view height at its distance
  int ActiveLOD(const Camera& camera) const;         // -1: culled (smaller than the last level)
  static const std::vector<LODGroup*>& all();

 private:
  std::vector<LOD> lods_;
  int forced_ = -1;
};

// ---------------------------------------------------------------------------------------------
// Full-screen passes: enabled components of this kind on a camera's object run in order after it
// has drawn. Each must write `destination` (Graphics::Blit); nullptr is the camera's own output.

class ImageEffect : public Component {
 public:
  virtual void OnRenderImage(RenderTexture& source, RenderTexture* destination) = 0;
};

// The plain tint/grey pass: the picture through a material (default "Hidden/GrayscaleTint").
class MaterialImageEffect : public ImageEffect {
 public:
  MaterialPtr material;
  void OnRenderImage(RenderTexture& source, RenderTexture* destination) override;
};

}  // namespace engine
