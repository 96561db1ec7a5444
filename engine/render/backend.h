// Private to engine/render: the interface between the frame walk (renderer.cpp) and the two
// backends, GL (gl_backend.cpp) and null (renderer.cpp). The frame walk culls, picks shaders and
// sorts; a backend only draws what it is handed.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/render/render.h"

namespace engine::render {

struct IntRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// Everything the built-in uniforms carry for one camera.
struct FrameConstants {
  Matrix4x4 view{1}, proj{1};
  Vector3 cameraPos{0, 0, 0};
  Vector3 lightDir{0, 1, 0};  // towards the light
  Vector3 lightColor{0, 0, 0};
  Vector3 ambient{0.2f, 0.2f, 0.2f};
  bool fog = false;
  FogMode fogMode = FogMode::ExponentialSquared;
  Vector3 fogColor{0.5f, 0.5f, 0.5f};
  float fogDensity = 0, fogStart = 0, fogEnd = 300;
  float time = 0;
  const RenderTexture* depthTexture = nullptr;  // the camera's depth, when it asked for one
};

struct RenderState {
  BlendMode blend = BlendMode::Off;
  bool zwrite = true;
  ZTest ztest = ZTest::LessEqual;
  CullMode cull = CullMode::Back;
};

struct DrawItem {
  const Mesh* mesh = nullptr;
  int subMesh = 0;
  const Material* material = nullptr;
  const Shader* shader = nullptr;  // owner of `pass` (for its property defaults)
  const Shader::SubShader* pass = nullptr;
  RenderState state;
  Matrix4x4 model{1};
  int queue = RenderQueue::Geometry;
  float depth = 0;  // distance from the camera, for sorting
};

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  virtual std::string deviceName() const = 0;
  virtual bool isNull() const { return false; }
  virtual void BeginFrame(int screenWidth, int screenHeight) = 0;
  // nullptr: the screen.
  virtual void SetTarget(const RenderTexture* target, IntRect viewport) = 0;
  virtual void Clear(bool color, const Color& c, bool depth) = 0;
  virtual void DrawSky(const Material& material, const Shader& shader, const Shader::SubShader& pass,
                       const FrameConstants& fc) = 0;
  virtual void Draw(std::span<const DrawItem> items, const FrameConstants& fc) = 0;
  virtual void Blit(const Texture& src, const RenderTexture* dst, IntRect viewport, const Material& material,
                    const Shader& shader, const Shader::SubShader& pass, const FrameConstants& fc) = 0;
  virtual void DrawOverlay(std::span<const OverlayBatch> batches, int screenWidth, int screenHeight) = 0;
  // RGBA8 rows bottom-up; false when nothing could be read.
  virtual bool ReadPixels(const RenderTexture* src, IntRect r, std::vector<uint8_t>& rgba) = 0;
  virtual void Present() = 0;
  virtual void Finish() {}
  virtual RenderStats& stats() = 0;
};

std::unique_ptr<RenderBackend> CreateNullBackend();
// Needs a current GL context; `es` when it is an OpenGL ES one.
std::unique_ptr<RenderBackend> CreateGlBackend(bool es, void (*swap)(void*), void* swapArg);

// Index data as the GPU takes it: 16-bit while the mesh has at most 65,000 vertices.
struct PackedIndices {
  std::vector<uint8_t> bytes;
  bool wide = false;  // 32-bit
  struct Range {
    size_t firstIndex, count;
  };
  std::vector<Range> subMeshes;
};
PackedIndices PackIndices(const Mesh& mesh);

// GPU objects of meshes and textures that no longer exist; the backend frees them each frame.
void QueueGpuRelease(uint64_t id);
std::vector<uint64_t> TakeGpuReleases();
uint64_t NewGpuId();

// Global shader values (Shader::SetGlobal*), looked up when a material lacks a value.
const Vector4* GlobalVector(std::string_view name);
std::shared_ptr<Texture> GlobalTexture(std::string_view name);

// The full GLSL text of a pass for one keyword set, with the #version line of the context.
std::string ComposeShaderSource(const Shader::SubShader& pass, bool fragment, bool es,
                                std::span<const std::string> keywords);

}  // namespace engine::render
