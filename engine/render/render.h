// Rendering assets and services: meshes, textures, render targets, shaders, materials, the scene's
// render settings, screen size, screenshots and the 2D overlay pass. The scene components that use
// them (MeshRenderer, Camera, Light, ...) are in components.h; opening a window is in display.h.
//
//   auto mesh = std::make_shared<Mesh>();
//   mesh->SetVertices(v); mesh->SetColors(c); mesh->SetSubMeshCount(2);
//   mesh->SetTriangles(stone, 0); mesh->SetTriangles(glass, 1); mesh->RecalculateNormals();
//   auto mat = std::make_shared<Material>(Shader::Find("Custom/LitVertexColor"));
//   mat->SetColor("_Color", Color::white()); mat->EnableKeyword("_EMISSION");
//   RenderSettings::fog = true;
//
// Conventions: the world is left-handed (+X right, +Y up, +Z forward); triangles wind clockwise
// seen from their front; screen pixels and texture rows count from the bottom-left.
//
// Shaders are text files under assets/shaders/ (see lit_vertex_color.shader for the format):
// GLSL bodies that compile as GL 3.3 core and as GLSL ES 3.0, a #version line is chosen at load.
//
// Sections: geometry types, Screen, textures, shaders, materials, meshes, settings, Graphics.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/result.h"

namespace engine {

inline constexpr int kRenderSystemOrder = 1000;  // UI overlay submitters run below this order

// ---------------------------------------------------------------------------------------------
// Geometry types

// Ray and Bounds live in engine/core/math.h.

// ---------------------------------------------------------------------------------------------
// Screen: the size of the window's drawable area (or of the headless frame).

// How far the safe area (clear of notches and rounded corners) lies inside each screen edge.
struct ScreenInsets {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const ScreenInsets&) const = default;
};

class Screen {
 public:
  static int width();
  static int height();
  static float dpi();
  static bool fullScreen();
  // None on the desktop; the platform layer sets them where the display has cut-outs.
  static ScreenInsets safeAreaInsets();
  static void SetSafeAreaInsets(ScreenInsets insets);
  // Requests take effect at the start of the next frame.
  static void SetFullScreen(bool on);
  static void SetResolution(int width, int height, bool fullscreen);

  // Presentation side.
  static void SetSize(int width, int height, float dpi = 96);
  static bool TakeRequest(int& width, int& height, bool& fullscreen);
};

// ---------------------------------------------------------------------------------------------
// Textures

enum class TextureWrapMode { Repeat, Clamp };
enum class FilterMode { Point, Bilinear, Trilinear };

class Texture {
 public:
  enum class Kind { Texture2D, Cubemap, RenderTexture };
  virtual ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  virtual Kind kind() const = 0;
  int width() const { return width_; }
  int height() const { return height_; }
  std::string name;
  TextureWrapMode wrapMode = TextureWrapMode::Repeat;
  FilterMode filterMode = FilterMode::Bilinear;

  // GPU side: a backend re-uploads when the version changed.
  uint64_t gpuId() const { return gpuId_; }
  uint64_t version() const { return version_; }

 protected:
  Texture(int w, int h);
  void Touch() { ++version_; }
  int width_, height_;

 private:
  uint64_t gpuId_;
  uint64_t version_ = 1;
};

// RGBA8 pixels kept on the CPU (rows bottom-up) and uploaded when drawn.
class Texture2D : public Texture {
 public:
  Texture2D(int width, int height);  // opaque black
  Kind kind() const override { return Kind::Texture2D; }

  static constexpr int kMaxSide = 8192;  // larger pictures are refused
  // PNG or JPEG (or anything stb_image reads).
  static Result<std::shared_ptr<Texture2D>> Load(const std::filesystem::path& file);
  // maxSide is checked from the picture's header before anything is decoded.
  static Result<std::shared_ptr<Texture2D>> Decode(std::span<const uint8_t> bytes, int maxSide = kMaxSide);

  Color GetPixel(int x, int y) const;           // clamped or wrapped per wrapMode
  void SetPixel(int x, int y, const Color& c);  // ignored outside
  Color GetPixelBilinear(float u, float v) const;  // normalised coordinates, pixel centres at (i+0.5)/w
  const std::vector<uint8_t>& pixels() const { return pixels_; }  // RGBA8, rows bottom-up
  void SetPixels32(std::span<const uint8_t> rgba);  // width*height*4 bytes, rows bottom-up
  void Fill(const Color& c);
  void Apply() { Touch(); }  // marks CPU changes for upload

  std::shared_ptr<Texture2D> Scaled(int width, int height) const;  // bilinear
  std::vector<uint8_t> EncodeToPNG() const;
  std::vector<uint8_t> EncodeToJPG(int quality = 75) const;  // 24-bit, alpha dropped
  Status SaveToFile(const std::filesystem::path& file, int jpgQuality = 75) const;  // by extension

 private:
  std::vector<uint8_t> pixels_;
};

// Six square RGBA8 faces in the order +X, -X, +Y, -Y, +Z, -Z.
class Cubemap : public Texture {
 public:
  explicit Cubemap(int size);
  Kind kind() const override { return Kind::Cubemap; }
  void SetFace(int face, std::span<const uint8_t> rgba);  // size*size*4 bytes
  void FillFace(int face, const Color& c);
  const std::vector<uint8_t>& face(int i) const { return faces_[i < 0 ? 0 : (i > 5 ? 5 : i)]; }

 private:
  std::vector<uint8_t> faces_[6];
};

// A target a camera draws into; its colour can be sampled, read back and encoded.
class RenderTexture : public Texture {
 public:
  RenderTexture(int width, int height, int depthBits = 24);
  Kind kind() const override { return Kind::RenderTexture; }
  int depthBits() const { return depthBits_; }
  int antiAliasing = 1;  // accepted; targets are not multisampled
  bool hasDepthTexture = false;  // its depth can be sampled (a camera's depth texture)

  // The drawn colour as a Texture2D (a blank one on the null backend).
  std::shared_ptr<Texture2D> ReadPixels() const;
  std::vector<uint8_t> EncodeToPNG() const;

 private:
  int depthBits_;
};

// ---------------------------------------------------------------------------------------------
// Shaders

enum class BlendMode { Off, Alpha, Additive, Premultiplied };
enum class CullMode { Back, Front, Off };
enum class ZTest { Less, LessEqual, Always };

namespace RenderQueue {
inline constexpr int Background = 1000, Geometry = 2000, AlphaTest = 2450, Transparent = 3000, Overlay = 4000;
}

class Shader {
 public:
  struct Property {
    enum class Type { Color, Float, Vector, Texture, Cube };
    std::string name;
    Type type;
    Vector4 value{0, 0, 0, 0};
    std::string defaultTexture;  // "white", "black", "gray", "bump"
  };
  // One way to draw; a shader has one or more, chosen by level of detail and, for replacement,
  // by tag.
  struct SubShader {
    std::map<std::string, std::string> tags;
    int lod = 100;
    int queue = RenderQueue::Geometry;
    BlendMode blend = BlendMode::Off;
    bool zwrite = true;
    ZTest ztest = ZTest::LessEqual;
    CullMode cull = CullMode::Back;
    std::vector<std::string> keywords;  // those the code tests with #ifdef
    std::string vertex, fragment;       // GLSL without the #version line
    uint64_t id = 0;
    std::string Tag(std::string_view key) const;
  };

  // By name ("Custom/LitVertexColor"); the folder assets/shaders is read on first use.
  static std::shared_ptr<Shader> Find(std::string_view name);
  // Parses one shader file's text; `origin` names it in error messages.
  static Result<std::shared_ptr<Shader>> Parse(std::string_view text, std::string_view origin = "shader");
  static void Register(std::shared_ptr<Shader> shader);  // replaces one of the same name
  static void LoadFolder(const std::filesystem::path& dir);
  static std::vector<std::shared_ptr<Shader>> All();

  const std::string& name() const { return name_; }
  const std::vector<SubShader>& subShaders() const { return subShaders_; }
  const std::vector<Property>& properties() const { return properties_; }
  const Property* FindProperty(std::string_view name) const;
  const std::string& fallback() const { return fallback_; }
  std::string GetTag(std::string_view key) const;  // of the sub-shader drawn now
  int renderQueue() const;

  // Sub-shaders above the level of detail are skipped (then the fallback shader is used).
  int maximumLOD = -1;                // -1: no limit
  static int globalMaximumLOD();
  static void SetGlobalMaximumLOD(int lod);

  // The sub-shader to draw with now (nullptr: none fits and no fallback does).
  const SubShader* Active() const;
  // For replacement: the first sub-shader whose `tag` equals `value` (any when tag is empty).
  const SubShader* ActiveWithTag(std::string_view tag, std::string_view value) const;

  // Global keywords and properties, seen by every material.
  static void EnableKeyword(std::string_view keyword);
  static void DisableKeyword(std::string_view keyword);
  static bool IsKeywordEnabled(std::string_view keyword);
  static void SetGlobalColor(std::string_view name, const Color& c);
  static void SetGlobalFloat(std::string_view name, float v);
  static void SetGlobalTexture(std::string_view name, std::shared_ptr<Texture> t);

 private:
  std::string name_, fallback_;
  std::vector<SubShader> subShaders_;
  std::vector<Property> properties_;
};
using ShaderPtr = std::shared_ptr<Shader>;

// ---------------------------------------------------------------------------------------------
// Materials

// Overrides the shader's blending: Opaque, or transparent (drawn after opaque things, back to front,
// without writing depth).
enum class MaterialBlend { FromShader, Opaque, Alpha, Additive };

class Material {
 public:
  explicit Material(ShaderPtr shader = nullptr);  // nullptr: the lit vertex-colour shader
  Material(const Material&) = default;
  Material& operator=(const Material&) = default;

  ShaderPtr shader;
  std::string name;
  int renderQueue = -1;  // -1: the shader's (or Transparent for a transparent blend)
  MaterialBlend blend = MaterialBlend::FromShader;
  int effectiveQueue() const;

  bool HasProperty(std::string_view name) const;
  void SetColor(std::string_view name, const Color& c);
  Color GetColor(std::string_view name) const;
  void SetFloat(std::string_view name, float v);
  float GetFloat(std::string_view name) const;
  void SetVector(std::string_view name, const Vector4& v);
  Vector4 GetVector(std::string_view name) const;
  void SetTexture(std::string_view name, std::shared_ptr<Texture> t);
  std::shared_ptr<Texture> GetTexture(std::string_view name) const;
  void SetTextureOffset(std::string_view name, Vector2 offset);
  Vector2 GetTextureOffset(std::string_view name) const;
  void SetTextureScale(std::string_view name, Vector2 scale);
  Vector2 GetTextureScale(std::string_view name) const;

  // "_Color" and "_MainTex".
  Color color() const { return GetColor("_Color"); }
  void SetColor(const Color& c) { SetColor("_Color", c); }
  std::shared_ptr<Texture> mainTexture() const { return GetTexture("_MainTex"); }
  void SetMainTexture(std::shared_ptr<Texture> t) { SetTexture("_MainTex", std::move(t)); }

  void EnableKeyword(std::string_view keyword);
  void DisableKeyword(std::string_view keyword);
  bool IsKeywordEnabled(std::string_view keyword) const;
  const std::vector<std::string>& keywords() const { return keywords_; }

  // Values set on this material (the shader's defaults fill the rest when drawing).
  const std::map<std::string, Vector4, std::less<>>& vectors() const { return vectors_; }
  const std::map<std::string, std::shared_ptr<Texture>, std::less<>>& textures() const { return textures_; }

 private:
  Vector4 TextureST(std::string_view name) const;
  std::map<std::string, Vector4, std::less<>> vectors_;  // colours, floats (x) and vectors
  std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures_;
  std::vector<std::string> keywords_;
};
using MaterialPtr = std::shared_ptr<Material>;

// ---------------------------------------------------------------------------------------------
// Meshes

enum class IndexFormat { UInt16, UInt32 };

// The directions a voxel face looks in, as PackedVoxelVertex stores them.
enum class VoxelFace : uint8_t { PosX, NegX, PosY, NegY, PosZ, NegZ };

// A corner of a voxel face in 12 bytes (the float streams take 48): chunk meshes are rebuilt and
// uploaded often and are most of what is drawn. The voxel shader ("Custom/VoxelLit") rebuilds the
// normal from the face and the occlusion from the corner's count with the material's "_AoStrength".
struct PackedVoxelVertex {
  uint8_t x, y, z;    // chunk-local corner, in cells
  uint8_t normalAo;   // VoxelFace in bits 0-2, the cells around the corner (0..8) in bits 3-6
  uint8_t u, v;       // in cells, so textures repeat per voxel
  uint16_t light[3];  // half floats: the red, green and blue of nearby emissive voxels, unclamped

  static constexpr uint8_t NormalAo(VoxelFace face, int aoCount) {
    return static_cast<uint8_t>(static_cast<int>(face) | aoCount << 3);
  }
};
static_assert(sizeof(PackedVoxelVertex) == 12);

// A packed vertex read back as the voxel shader reads it.
struct VoxelVertex {
  Vector3 position{0, 0, 0};
  Vector3 normal{0, 1, 0};
  Vector2 uv{0, 0};
  int aoCount = 0;
  Vector3 light{0, 0, 0};
  bool operator==(const VoxelVertex&) const = default;
  // The occlusion the shader applies: 1 with no cells around, 1 - strength with all eight.
  float Ao(float aoStrength) const { return 1.0f - aoStrength * static_cast<float>(aoCount) * 0.125f; }
};
VoxelVertex Unpack(const PackedVoxelVertex& v);

class Mesh {
 public:
  // Above this many vertices the mesh's indices are 32-bit.
  static constexpr int kMax16BitVertices = 65000;

  Mesh();
  ~Mesh();
  Mesh(const Mesh& other);
  Mesh& operator=(const Mesh&) = delete;

  std::string name;

  void SetVertices(std::vector<Vector3> v);
  void SetNormals(std::vector<Vector3> n);  // empty, or one per vertex
  void SetColors(std::vector<Color> c);     // float RGBA; values above 1 are kept
  void SetUVs(std::vector<Vector2> uv);
  const std::vector<Vector3>& vertices() const { return vertices_; }
  const std::vector<Vector3>& normals() const { return normals_; }
  const std::vector<Color>& colors() const { return colors_; }
  const std::vector<Vector2>& uv() const { return uv_; }
  int vertexCount() const { return static_cast<int>(packed_ ? packedVertices_.size() : vertices_.size()); }

  // Packed voxel vertices in place of the float streams, which stay empty while the mesh holds them.
  bool hasPackedVoxelVertices() const { return packed_; }
  const std::vector<PackedVoxelVertex>& packedVoxelVertices() const { return packedVertices_; }

  // Trades every stream and the sub-meshes with the caller's vectors, for a producer that rebuilds
  // the mesh often: the mesh takes the new data, the caller gets the old storage to fill next
  // time, and nothing is copied or allocated. Indices are not checked (IsValid tells); bounds are
  // left as they were.
  void SwapStreams(std::vector<Vector3>& vertices, std::vector<Vector3>& normals, std::vector<Color>& colors,
                   std::vector<Vector2>& uv, std::vector<std::vector<uint32_t>>& subMeshes);
  // The same trade for packed voxel vertices. The index lists of the width indexFormat() gives
  // for the vertex count are the sub-meshes; the other set is traded too and should be empty.
  // The float streams are emptied (their storage kept).
  void SwapPackedVoxelVertices(std::vector<PackedVoxelVertex>& vertices, std::vector<std::vector<uint16_t>>& subMeshes16,
                               std::vector<std::vector<uint32_t>>& subMeshes32);
  void SetSubMeshCount(int count);
  int subMeshCount() const { return static_cast<int>(Uses16BitLists() ? subMeshes16_.size() : subMeshes_.size()); }
  // Refused (false, logged) when an index is outside the vertices or the count is not a
  // multiple of 3.
  bool SetTriangles(std::span<const int> triangles, int subMesh, bool calculateBounds = true);
  bool SetTriangles(std::span<const uint32_t> triangles, int subMesh, bool calculateBounds = true);
  // A copy, widened where the mesh keeps 16-bit indices; indexCount tells the size without one.
  std::vector<uint32_t> GetTriangles(int subMesh) const;
  int indexCount(int subMesh) const;
  // The stored indices as the GPU takes them: 16-bit ones while indexFormat() is UInt16 and the
  // mesh holds packed vertices, else 32-bit ones (then the 16-bit span is empty, and the reverse).
  std::span<const uint16_t> indices16(int subMesh) const;
  std::span<const uint32_t> indices32(int subMesh) const;
  int triangleCount() const;  // over all sub-meshes

  IndexFormat indexFormat() const { return vertexCount() > kMax16BitVertices ? IndexFormat::UInt32 : IndexFormat::UInt16; }
  void RecalculateNormals();  // area-weighted face normals, clockwise fronts
  void RecalculateBounds();
  const Bounds& bounds() const { return bounds_; }
  void SetBounds(const Bounds& b) { bounds_ = b; }
  void Clear();
  // Every index of every sub-mesh inside the vertices, and the optional streams sized right.
  bool IsValid() const;

  uint64_t gpuId() const { return gpuId_; }
  uint64_t version() const { return version_; }

  // A box centred on the origin with one colour per vertex.
  static std::shared_ptr<Mesh> CreateBox(Vector3 size, Color color = Color::white());
  // An upright capsule centred on the origin: `height` from end to end, `segments` around.
  static std::shared_ptr<Mesh> CreateCapsule(float radius, float height, Color color = Color::white(), int segments = 16);
  // A flat disc on the XZ plane facing +Y, centred on the origin.
  static std::shared_ptr<Mesh> CreateDisc(float radius, Color color = Color::white(), int segments = 48);
  // A flat square on the XZ plane facing +Y.
  static std::shared_ptr<Mesh> CreatePlane(float size, Color color = Color::white());

 private:
  void Changed() { ++version_; }
  void LeavePacked();
  std::vector<Vector3> vertices_, normals_;
  std::vector<Color> colors_;
  std::vector<Vector2> uv_;
  std::vector<std::vector<uint32_t>> subMeshes_;
  bool packed_ = false;
  bool Uses16BitLists() const { return packed_ && indexFormat() == IndexFormat::UInt16; }
  std::vector<PackedVoxelVertex> packedVertices_;
  std::vector<std::vector<uint16_t>> subMeshes16_;  // with packed vertices and at most kMax16BitVertices
  Bounds bounds_;
  uint64_t gpuId_;
  uint64_t version_ = 1;
};
using MeshPtr = std::shared_ptr<Mesh>;

// ---------------------------------------------------------------------------------------------
// Scene-wide settings

enum class FogMode { Linear = 1, Exponential = 2, ExponentialSquared = 3 };

struct RenderSettings {
  static inline bool fog = false;
  static inline Color fogColor{0.5f, 0.5f, 0.5f, 1};
  static inline FogMode fogMode = FogMode::ExponentialSquared;
  static inline float fogDensity = 0.01f;
  static inline float fogStartDistance = 0, fogEndDistance = 300;
  static inline Color ambientLight{0.2f, 0.2f, 0.2f, 1};
  // The sky of cameras that clear to the skybox: a material with a Skybox/* shader, or nothing
  // (then the camera's background colour).
  static inline MaterialPtr skybox;
  static void Reset();  // back to the defaults (a scene builder starts from them)
};

struct QualitySettings {
  static inline float lodBias = 1;          // > 1 keeps detailed levels farther away
  static inline int maximumLODLevel = 0;    // levels below this are never used
  static inline int antiAliasing = 0;       // accepted, not applied
  static inline bool shadows = true;        // accepted; no shadows are drawn
};

// ---------------------------------------------------------------------------------------------
// Graphics services

// A vertex of the 2D overlay: pixels from the bottom-left.
struct UIVertex {
  Vector2 position{0, 0};
  Vector2 uv{0, 0};
  Color color = Color::white();
};

// Triangles drawn over the frame after every camera (the UI). Drawn in submission order.
struct OverlayBatch {
  std::shared_ptr<Texture> texture;  // nullptr: white
  MaterialPtr material;              // nullptr: the "UI/Default" shader
  std::vector<UIVertex> vertices;
  std::vector<uint32_t> indices;
  bool clip = false;
  Vector4 clipRect{0, 0, 0, 0};  // x, y, width, height in pixels (with clip)
};

struct RenderStats {
  int drawCalls = 0;
  int triangles = 0;
  int cameras = 0;
  int culled = 0;  // renderers outside every view
};

class Graphics {
 public:
  // Copies src into dst (nullptr: the camera's own output) through the material's shader, with
  // src bound as "_MainTex". Meant for ImageEffect::OnRenderImage.
  static void Blit(const Texture& src, RenderTexture* dst, const Material* material = nullptr);
  static void DrawOverlay(OverlayBatch batch);
  static const RenderStats& stats();  // of the last frame
  static std::string deviceName();    // "null" when headless
  static bool isNull();
  static void WaitForGpu();           // until every command so far has run (benchmarks)
};

class ScreenCapture {
 public:
  // The frame drawn so far (call it from an EndOfFrame routine); blank when headless.
  static std::shared_ptr<Texture2D> CaptureScreenshotAsTexture();
  // Writes the end of this frame to a PNG, or a JPEG when the name ends in .jpg/.jpeg.
  static void CaptureScreenshot(const std::filesystem::path& file);
};

}  // namespace engine
