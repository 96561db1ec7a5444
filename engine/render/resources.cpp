// The CPU side of rendering assets: bounds, the screen size, textures with their PNG/JPEG codecs
// and bilinear scaling, meshes with index packing, and the queue of GPU objects to free.
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <cmath>
#include <cstring>

#include "engine/core/log.h"
#include "engine/platform/files.h"
#include "engine/core/half.h"
#include "engine/render/backend.h"
#include "engine/render/render.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Screen

namespace {
// Keeps the CPU copy of what the GPU draws, along with the screen size. Texture2D holds RGBA rows
// bottom-up and flips them when decoding or encoding; a mesh holds either float streams or packed
// voxel vertices, switching through LeavePacked and SwapPackedVoxelVertices. Textures and meshes
// take an id from NewGpuId when built and queue it when destroyed, for a later TakeGpuReleases to
// collect. Bulk edits end in Touch or Changed. Screen settings go two ways: SetResolution stores a
// wish that TakeRequest hands over, and SetSize records the size in effect.
struct ScreenState {
  int width = 1280, height = 720;
  float dpi = 96;
  bool fullscreen = false;
  bool requested = false;
  int reqWidth = 0, reqHeight = 0;
  bool reqFullscreen = false;
  ScreenInsets safeArea;
};
ScreenState& SS() {
  static ScreenState s;
  return s;
}
}  // namespace

int Screen::width() { return SS().width; }
int Screen::height() { return SS().height; }
float Screen::dpi() { return SS().dpi; }
bool Screen::fullScreen() { return SS().fullscreen; }
ScreenInsets Screen::safeAreaInsets() { return SS().safeArea; }
void Screen::SetSafeAreaInsets(ScreenInsets insets) { SS().safeArea = insets; }
void Screen::SetFullScreen(bool on) { SetResolution(SS().width, SS().height, on); }
// Only stores the wish: width() and height() keep their old answers until SetSize runs. Two calls
// before a TakeRequest leave just the second.
void Screen::SetResolution(int w, int h, bool fs) {
  SS().requested = true;
  SS().reqWidth = std::max(1, w);
  SS().reqHeight = std::max(1, h);
  SS().reqFullscreen = fs;
}
void Screen::SetSize(int w, int h, float dpi) {
  SS().width = std::max(1, w);
  SS().height = std::max(1, h);
  SS().dpi = dpi;
}
// Hands a waiting request over once; w, h and fs stay untouched when there is none. fullScreen()
// changes here, while the size waits for SetSize.
bool Screen::TakeRequest(int& w, int& h, bool& fs) {
  if (!SS().requested) return false;
  SS().requested = false;
  w = SS().reqWidth;
  h = SS().reqHeight;
  fs = SS().reqFullscreen;
  SS().fullscreen = fs;
  return true;
}

// ---------------------------------------------------------------------------------------------
// GPU ids and their release queue

namespace render {
namespace {
// Meshes and pictures may be made and dropped on worker tasks (mod checks), so ids and releases
// are shared between threads.
std::vector<uint64_t>& Releases() {
  static std::vector<uint64_t> r;
  return r;
}
std::mutex& ReleasesMutex() {
  static std::mutex m;
  return m;
}
}  // namespace
// Relaxed order is enough because callers need distinct numbers, not ordering against other
// memory.
uint64_t NewGpuId() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}
void QueueGpuRelease(uint64_t id) {
  std::lock_guard lock(ReleasesMutex());
  Releases().push_back(id);
}
// Swaps in an empty list under the lock, so each queued id goes to one caller, who can free it
// without holding up destructors.
std::vector<uint64_t> TakeGpuReleases() {
  std::lock_guard lock(ReleasesMutex());
  return std::exchange(Releases(), {});
}
}  // namespace render

// ---------------------------------------------------------------------------------------------
// Textures

namespace {
constexpr int kMaxTextureSide = 16384;  // no GPU we target takes more; also caps the CPU copy
}  // namespace

// The stored size may differ from the one asked for: 20000 x 0 becomes 16384 x 1. Pixel buffers
// must therefore be sized from width_ and height_.
Texture::Texture(int w, int h)
    : width_(std::clamp(w, 1, kMaxTextureSide)), height_(std::clamp(h, 1, kMaxTextureSide)), gpuId_(render::NewGpuId()) {}
Texture::~Texture() { render::QueueGpuRelease(gpuId_); }

namespace {

// Clamping first keeps the cast in range. 0.5 gives 127.5, which lround takes to 128; ToFloat
// returns about 0.502, so a round trip is not exact.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(Mathf::Clamp01(v) * 255.0f)); }
float ToFloat(uint8_t b) { return static_cast<float>(b) / 255.0f; }

// Brings an index into 0..n-1. In C++ -1 % 4 is -1, so the repeat branch adds n and gets 3, while
// Clamp gives 0.
int WrapIndex(int i, int n, TextureWrapMode mode) {
  if (mode == TextureWrapMode::Clamp) return std::clamp(i, 0, n - 1);
  int m = i % n;
  return m < 0 ? m + n : m;
}

// Picture files start with the top row, so output row y is read from row h - 1 - y: with h = 3,
// row 0 comes from row 2. The source has four bytes a pixel; a channelsOut of 3 drops alpha.
std::vector<uint8_t> FlippedRows(const std::vector<uint8_t>& px, int w, int h, int channelsOut) {
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * channelsOut);
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = px.data() + static_cast<size_t>(h - 1 - y) * w * 4;
    uint8_t* dst = out.data() + static_cast<size_t>(y) * w * channelsOut;
    for (int x = 0; x < w; ++x)
      std::memcpy(dst + static_cast<size_t>(x) * channelsOut, src + static_cast<size_t>(x) * 4, channelsOut);
  }
  return out;
}

Color PixelAt(const Texture2D& t, int x, int y, TextureWrapMode mode) {
  x = WrapIndex(x, t.width(), mode);
  y = WrapIndex(y, t.height(), mode);
  const uint8_t* p = t.pixels().data() + (static_cast<size_t>(y) * t.width() + x) * 4;
  return {ToFloat(p[0]), ToFloat(p[1]), ToFloat(p[2]), ToFloat(p[3])};
}

Color Bilinear(const Texture2D& t, float u, float v, TextureWrapMode mode) {
  // Texel centres lie at half steps, hence the - 0.5. At width 4, u = 0.5 gives px = 1.5: texels 1
  // and 2 in equal parts.
  float px = u * static_cast<float>(t.width()) - 0.5f, py = v * static_cast<float>(t.height()) - 0.5f;
  // A plain cast rounds towards zero: u = 0 gives px = -0.5, which must start from texel -1 with
  // weight 0.5, not from texel 0 with a negative weight.
  float fx = std::floor(px), fy = std::floor(py);
  int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
  float tx = px - fx, ty = py - fy;
  Color a = Color::Lerp(PixelAt(t, x0, y0, mode), PixelAt(t, x0 + 1, y0, mode), tx);
  Color b = Color::Lerp(PixelAt(t, x0, y0 + 1, mode), PixelAt(t, x0 + 1, y0 + 1, mode), tx);
  return Color::Lerp(a, b, ty);
}

void AppendBytes(void* ctx, void* data, int size) {
  auto* v = static_cast<std::vector<uint8_t>*>(ctx);
  auto* b = static_cast<const uint8_t*>(data);
  v->insert(v->end(), b, b + size);
}

}  // namespace

// Sized from the clamped members, which the base constructor has already set. Pixels start as
// opaque black.
Texture2D::Texture2D(int w, int h) : Texture(w, h), pixels_(static_cast<size_t>(width_) * height_ * 4, 0) {
  for (size_t i = 3; i < pixels_.size(); i += 4) pixels_[i] = 255;
}

Result<std::shared_ptr<Texture2D>> Texture2D::Load(const std::filesystem::path& file) {
  auto bytes = Files::ReadAllBytes(file, 256u << 20);
  if (!bytes) return Result<std::shared_ptr<Texture2D>>::Fail(bytes.error());
  auto t = Decode(*bytes);
  if (t) (*t)->name = file.stem().string();
  return t;
}

namespace {
// Every PNG chunk must fit in the bytes: the decoder grows its buffer to what the chunk headers claim.
bool PngChunksFit(std::span<const uint8_t> b) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (b.size() < 8 || std::memcmp(b.data(), kSignature, 8) != 0) return true;  // not a PNG: other checks apply
  size_t at = 8;
  // Besides its data a chunk has 12 bytes: length, type and checksum. A 13-byte first chunk at 8
  // moves at to 8 + 12 + 13 = 33. Fewer than 12 bytes left over end the walk without an error.
  while (at + 12 <= b.size()) {
    uint64_t length = uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | uint32_t(b[at + 3]);
    // The loop condition guarantees 12 bytes from at on, so this subtraction cannot wrap.
    if (length > b.size() - at - 12) return false;
    at += 12 + length;
  }
  return true;
}
}  // namespace

Result<std::shared_ptr<Texture2D>> Texture2D::Decode(std::span<const uint8_t> bytes, int maxSide) {
  using R = Result<std::shared_ptr<Texture2D>>;
  // stb takes the length as an int, so a larger span must be turned away before the cast below.
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) return R::Fail("not a picture");
  if (!PngChunksFit(bytes)) return R::Fail("broken picture: a chunk runs past the end");
  int w = 0, h = 0, comp = 0;
  int len = static_cast<int>(bytes.size());
  // Reads the picture's size alone, so the side limits are checked before the full decode
  // allocates its pixels.
  if (!stbi_info_from_memory(bytes.data(), len, &w, &h, &comp)) return R::Fail(std::string("not a picture: ") + stbi_failure_reason());
  if (w <= 0 || h <= 0 || w > std::min(maxSide, kMaxSide) || h > std::min(maxSide, kMaxSide)) return R::Fail("picture too large");
  stbi_uc* data = stbi_load_from_memory(bytes.data(), len, &w, &h, &comp, 4);
  if (!data) return R::Fail(std::string("broken picture: ") + stbi_failure_reason());
  auto t = std::make_shared<Texture2D>(w, h);
  size_t row = static_cast<size_t>(w) * 4;
  // Stores the file's top row last: with h = 3, decoded row 0 lands in texture row 2. FlippedRows
  // undoes this on encoding.
  for (int y = 0; y < h; ++y) std::memcpy(t->pixels_.data() + static_cast<size_t>(h - 1 - y) * row, data + static_cast<size_t>(y) * row, row);
  stbi_image_free(data);
  return t;
}

Color Texture2D::GetPixel(int x, int y) const { return PixelAt(*this, x, y, wrapMode); }

// Writes outside the texture are ignored, whereas GetPixel wraps or clamps. Unlike Fill and
// SetPixels32, it does not call Touch.
void Texture2D::SetPixel(int x, int y, const Color& c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = pixels_.data() + (static_cast<size_t>(y) * width_ + x) * 4;
  p[0] = ToByte(c.r);
  p[1] = ToByte(c.g);
  p[2] = ToByte(c.b);
  p[3] = ToByte(c.a);
}

Color Texture2D::GetPixelBilinear(float u, float v) const { return Bilinear(*this, u, v, wrapMode); }

void Texture2D::SetPixels32(std::span<const uint8_t> rgba) {
  if (rgba.size() != pixels_.size()) {
    Log::Error("Texture2D::SetPixels32: wrong pixel count");
    return;
  }
  std::memcpy(pixels_.data(), rgba.data(), rgba.size());
  Touch();
}

void Texture2D::Fill(const Color& c) {
  uint8_t px[4] = {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
  for (size_t i = 0; i < pixels_.size(); i += 4) std::memcpy(&pixels_[i], px, 4);
  Touch();
}

// Samples at each target texel's centre. Halving a width of 4, x = 0 gives u = 0.25 and px = 0.5,
// the mean of source texels 0 and 1. Clamp is forced so that opposite edges of a repeating texture
// do not mix.
std::shared_ptr<Texture2D> Texture2D::Scaled(int w, int h) const {
  auto out = std::make_shared<Texture2D>(w, h);
  float ow = static_cast<float>(out->width()), oh = static_cast<float>(out->height());
  for (int y = 0; y < out->height(); ++y)
    for (int x = 0; x < out->width(); ++x)
      out->SetPixel(x, y, Bilinear(*this, (x + 0.5f) / ow, (y + 0.5f) / oh, TextureWrapMode::Clamp));
  out->wrapMode = wrapMode;
  out->filterMode = filterMode;
  return out;
}

std::vector<uint8_t> Texture2D::EncodeToPNG() const {
  std::vector<uint8_t> out;
  auto rows = FlippedRows(pixels_, width_, height_, 4);
  stbi_write_png_to_func(AppendBytes, &out, width_, height_, 4, rows.data(), width_ * 4);
  return out;
}

std::vector<uint8_t> Texture2D::EncodeToJPG(int quality) const {
  std::vector<uint8_t> out;
  auto rows = FlippedRows(pixels_, width_, height_, 3);
  stbi_write_jpg_to_func(AppendBytes, &out, width_, height_, 3, rows.data(), std::clamp(quality, 1, 100));
  return out;
}

// The extension picks the codec, in upper or lower case: .jpg and .jpeg give JPEG, anything else
// gives PNG.
Status Texture2D::SaveToFile(const std::filesystem::path& file, int jpgQuality) const {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  auto bytes = (ext == ".jpg" || ext == ".jpeg") ? EncodeToJPG(jpgQuality) : EncodeToPNG();
  // Stopping here keeps an existing file from being replaced by an empty one.
  if (bytes.empty()) return Status::Fail("picture encoding failed");
  return Files::WriteFileAtomic(file, std::span<const uint8_t>(bytes));
}

// Faces are square, so width_ serves for both sides. They start opaque white.
Cubemap::Cubemap(int size) : Texture(size, size) {
  for (auto& f : faces_) f.assign(static_cast<size_t>(width_) * width_ * 4, 255);
}

void Cubemap::SetFace(int face, std::span<const uint8_t> rgba) {
  // The range tests come first so that faces_[face] is not reached with a bad number.
  if (face < 0 || face > 5 || rgba.size() != faces_[face].size()) {
    Log::Error("Cubemap::SetFace: wrong face or size");
    return;
  }
  std::memcpy(faces_[face].data(), rgba.data(), rgba.size());
  Touch();
}

void Cubemap::FillFace(int face, const Color& c) {
  if (face < 0 || face > 5) return;
  uint8_t px[4] = {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
  for (size_t i = 0; i < faces_[face].size(); i += 4) std::memcpy(&faces_[face][i], px, 4);
  Touch();
}

RenderTexture::RenderTexture(int w, int h, int depthBits) : Texture(w, h), depthBits_(depthBits) {}

std::vector<uint8_t> RenderTexture::EncodeToPNG() const {
  auto t = ReadPixels();
  return t ? t->EncodeToPNG() : std::vector<uint8_t>{};
}

// ---------------------------------------------------------------------------------------------
// Meshes

Mesh::Mesh() : gpuId_(render::NewGpuId()) {}
Mesh::~Mesh() { render::QueueGpuRelease(gpuId_); }
// A copy gets its own GPU id. Sharing one would let the first destructor release objects the other
// mesh still uses.
Mesh::Mesh(const Mesh& o)
    : name(o.name), vertices_(o.vertices_), normals_(o.normals_), colors_(o.colors_), uv_(o.uv_),
      subMeshes_(o.subMeshes_), packed_(o.packed_), packedVertices_(o.packedVertices_), subMeshes16_(o.subMeshes16_),
      bounds_(o.bounds_), gpuId_(render::NewGpuId()) {}

// Back to float streams: the 16-bit lists become 32-bit ones so no triangle is lost.
void Mesh::LeavePacked() {
  if (!packed_) return;
  // Must run before the lists are cleared below. Without 16-bit lists the indices are already in
  // subMeshes_.
  if (Uses16BitLists()) {
    subMeshes_.resize(subMeshes16_.size());
    for (size_t s = 0; s < subMeshes16_.size(); ++s) subMeshes_[s].assign(subMeshes16_[s].begin(), subMeshes16_[s].end());
  }
  subMeshes16_.clear();
  packedVertices_.clear();
  packed_ = false;
}

// Replaces positions alone: triangles and the other streams stay, so their lengths may disagree
// until they are set too.
void Mesh::SetVertices(std::vector<Vector3> v) {
  LeavePacked();
  vertices_ = std::move(v);
  RecalculateBounds();
  Changed();
}
void Mesh::SetNormals(std::vector<Vector3> n) { normals_ = std::move(n); Changed(); }
void Mesh::SetColors(std::vector<Color> c) { colors_ = std::move(c); Changed(); }
void Mesh::SetUVs(std::vector<Vector2> uv) { uv_ = std::move(uv); Changed(); }

// Exchanges buffers instead of copying, so the caller gets the old streams back and can reuse
// their memory. Indices are not checked and bounds_ is not updated; call RecalculateBounds when
// positions changed.
void Mesh::SwapStreams(std::vector<Vector3>& vertices, std::vector<Vector3>& normals, std::vector<Color>& colors,
                       std::vector<Vector2>& uv, std::vector<std::vector<uint32_t>>& subMeshes) {
  LeavePacked();
  vertices_.swap(vertices);
  normals_.swap(normals);
  colors_.swap(colors);
  uv_.swap(uv);
  subMeshes_.swap(subMeshes);
  Changed();
}

// Leaves indices and bounds_ to the caller, as SwapStreams does. The float streams are emptied
// because a packed mesh with data in them fails IsValid.
void Mesh::SwapPackedVoxelVertices(std::vector<PackedVoxelVertex>& vertices,
                                   std::vector<std::vector<uint16_t>>& subMeshes16,
                                   std::vector<std::vector<uint32_t>>& subMeshes32) {
  packed_ = true;
  packedVertices_.swap(vertices);
  subMeshes16_.swap(subMeshes16);
  subMeshes_.swap(subMeshes32);
  vertices_.clear();
  normals_.clear();
  colors_.clear();
  uv_.clear();
  Changed();
}

void Mesh::SetSubMeshCount(int n) {
  const auto count = static_cast<size_t>(std::max(0, n));
  if (Uses16BitLists()) subMeshes16_.resize(count);
  else subMeshes_.resize(count);
  Changed();
}

// Checks the whole list before writing, so a refused call leaves the mesh as it was. Vertices must
// be set first, since indices are compared with vertexCount(). Sub 2 on a mesh with one sub-mesh
// grows the list and leaves sub-mesh 1 empty.
bool Mesh::SetTriangles(std::span<const uint32_t> tris, int sub, bool calculateBounds) {
  if (sub < 0) return false;
  if (tris.size() % 3 != 0) {
    Log::Error("Mesh::SetTriangles: the index count is not a multiple of 3");
    return false;
  }
  for (uint32_t i : tris)
    if (i >= static_cast<uint32_t>(vertexCount())) {
      Log::Error("Mesh::SetTriangles: an index is outside the vertices");
      return false;
    }
  if (Uses16BitLists()) {
    if (sub >= subMeshCount()) subMeshes16_.resize(static_cast<size_t>(sub) + 1);
    subMeshes16_[sub].assign(tris.begin(), tris.end());  // all below 65,000 here
  } else {
    if (sub >= subMeshCount()) subMeshes_.resize(static_cast<size_t>(sub) + 1);
    subMeshes_[sub].assign(tris.begin(), tris.end());
  }
  if (calculateBounds) RecalculateBounds();
  Changed();
  return true;
}

bool Mesh::SetTriangles(std::span<const int> tris, int sub, bool calculateBounds) {
  std::vector<uint32_t> u(tris.size());
  for (size_t i = 0; i < tris.size(); ++i) {
    // A cast would turn -1 into 4294967295, so negatives are caught here with their own message.
    if (tris[i] < 0) {
      Log::Error("Mesh::SetTriangles: a negative index");
      return false;
    }
    u[i] = static_cast<uint32_t>(tris[i]);
  }
  return SetTriangles(std::span<const uint32_t>(u), sub, calculateBounds);
}

std::vector<uint32_t> Mesh::GetTriangles(int sub) const {
  const std::span<const uint16_t> narrow = indices16(sub);
  if (!narrow.empty()) return {narrow.begin(), narrow.end()};
  const std::span<const uint32_t> wide = indices32(sub);
  return {wide.begin(), wide.end()};
}

// Returns a view, not a copy, so it must not be kept across a change to the lists. It is empty
// when the mesh uses the other width, which lets callers ask for both.
std::span<const uint16_t> Mesh::indices16(int sub) const {
  if (!Uses16BitLists() || sub < 0 || sub >= subMeshCount()) return {};
  return subMeshes16_[sub];
}

std::span<const uint32_t> Mesh::indices32(int sub) const {
  if (Uses16BitLists() || sub < 0 || sub >= subMeshCount()) return {};
  return subMeshes_[sub];
}

int Mesh::indexCount(int sub) const {
  return static_cast<int>(Uses16BitLists() ? indices16(sub).size() : indices32(sub).size());
}

int Mesh::triangleCount() const {
  size_t n = 0;
  for (int s = 0; s < subMeshCount(); ++s) n += static_cast<size_t>(indexCount(s)) / 3;
  return static_cast<int>(n);
}

void Mesh::RecalculateNormals() {
  if (packed_) return;  // packed vertices carry their face
  std::vector<Vector3> n(vertices_.size(), Vector3(0));
  for (auto& s : subMeshes_)
    for (size_t i = 0; i + 2 < s.size(); i += 3) {
      uint32_t a = s[i], b = s[i + 1], c = s[i + 2];
      // Lists taken in by SwapStreams were not range checked, so triangles with a bad index are
      // skipped.
      if (a >= n.size() || b >= n.size() || c >= n.size()) continue;
      // Left unnormalised on purpose of weighting: its length is twice the triangle's area, so
      // large triangles count for more in a shared normal.
      Vector3 face = glm::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
      n[a] += face;
      n[b] += face;
      n[c] += face;
    }
  for (auto& v : n) {
    float len = glm::length(v);
    // A vertex in no triangle, or only in triangles without area, has a sum near zero; it gets
    // straight up instead of a division by zero.
    v = len > 1e-12f ? v / len : Vector3(0, 1, 0);
  }
  normals_ = std::move(n);
  Changed();
}

void Mesh::RecalculateBounds() {
  if (vertexCount() == 0) {
    bounds_ = {};
    return;
  }
  if (packed_) {
    // Bytes compared as bytes: the rebuild of a chunk pays for this on every edit.
    uint8_t lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (const PackedVoxelVertex& v : packedVertices_) {
      const uint8_t p[3] = {v.x, v.y, v.z};
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], p[a]);
        hi[a] = std::max(hi[a], p[a]);
      }
    }
    bounds_.SetMinMax(Vector3(lo[0], lo[1], lo[2]), Vector3(hi[0], hi[1], hi[2]));
    return;
  }
  // The empty case returned above, so a first vertex exists. Starting from zero would pull the
  // origin into the box.
  Vector3 lo = vertices_[0], hi = vertices_[0];
  for (auto& v : vertices_) {
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  bounds_.SetMinMax(lo, hi);
}

// The 32-bit sub-meshes are emptied but keep their count, while the 16-bit ones are removed.
void Mesh::Clear() {
  packed_ = false;
  packedVertices_.clear();
  subMeshes16_.clear();
  vertices_.clear();
  normals_.clear();
  colors_.clear();
  uv_.clear();
  for (auto& s : subMeshes_) s.clear();
  bounds_ = {};
  Changed();
}

// A float stream may be missing, but one that is present must match the vertex count. Both index
// loops can run because the unused width yields an empty span.
bool Mesh::IsValid() const {
  const auto n = static_cast<size_t>(vertexCount());
  if (packed_) {
    if (!vertices_.empty() || !normals_.empty() || !colors_.empty() || !uv_.empty()) return false;
  } else if ((!normals_.empty() && normals_.size() != n) || (!colors_.empty() && colors_.size() != n) ||
             (!uv_.empty() && uv_.size() != n)) {
    return false;
  }
  for (int s = 0; s < subMeshCount(); ++s) {
    for (uint16_t i : indices16(s))
      if (i >= n) return false;
    for (uint32_t i : indices32(s))
      if (i >= n) return false;
  }
  return true;
}

// The low three bits of normalAo choose the normal and the rest is aoCount: for 26, 26 & 7 = 2
// gives (0, 1, 0) and 26 >> 3 = 3. The min keeps 6 and 7 inside the table.
VoxelVertex Unpack(const PackedVoxelVertex& p) {
  static constexpr Vector3 kNormals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  VoxelVertex v;
  v.position = Vector3(p.x, p.y, p.z);
  v.normal = kNormals[std::min(p.normalAo & 7, 5)];
  v.uv = Vector2(p.u, p.v);
  v.aoCount = p.normalAo >> 3;
  v.light = Vector3(HalfToFloat(p.light[0]), HalfToFloat(p.light[1]), HalfToFloat(p.light[2]));
  return v;
}

namespace {

// One face of a box: corners seen from outside run bottom-left, top-left, top-right, bottom-right,
// which is clockwise on screen.
void AddFace(std::vector<Vector3>& v, std::vector<Vector3>& n, std::vector<Vector2>& uv,
             std::vector<uint32_t>& tris, Vector3 center, Vector3 normal, Vector3 up, Vector2 half) {
  // Normal (0, 0, -1) with up (0, 1, 0) gives right = (1, 0, 0). Both must be perpendicular unit
  // vectors, or the face comes out scaled or skewed.
  Vector3 right = glm::cross(up, -normal);
  auto base = static_cast<uint32_t>(v.size());
  v.push_back(center - right * half.x - up * half.y);
  v.push_back(center - right * half.x + up * half.y);
  v.push_back(center + right * half.x + up * half.y);
  v.push_back(center + right * half.x - up * half.y);
  for (int i = 0; i < 4; ++i) n.push_back(normal);
  uv.insert(uv.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
  tris.insert(tris.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// One sub-mesh of one colour from the built streams.
void Fill(Mesh& m, std::vector<Vector3> v, std::vector<Vector3> n, std::vector<Vector2> uv,
          const std::vector<uint32_t>& tris, Color color) {
  // Counted before v is moved away. Positions go in first because SetTriangles checks its indices
  // against them.
  const size_t count = v.size();
  m.SetVertices(std::move(v));
  m.SetNormals(std::move(n));
  m.SetUVs(std::move(uv));
  m.SetColors(std::vector<Color>(count, color));
  m.SetTriangles(std::span<const uint32_t>(tris), 0);
}

}  // namespace

std::shared_ptr<Mesh> Mesh::CreateBox(Vector3 size, Color color) {
  auto m = std::make_shared<Mesh>();
  m->name = "Box";
  Vector3 h = size * 0.5f;
  std::vector<Vector3> v, n;
  std::vector<Vector2> uv;
  std::vector<uint32_t> tris;
  // The last argument is half the extent along right, then along up; on the x faces right runs
  // along z, hence h.z first. Faces share no vertices, so the box has 24 and its normals stay
  // flat.
  AddFace(v, n, uv, tris, {h.x, 0, 0}, {1, 0, 0}, {0, 1, 0}, {h.z, h.y});
  AddFace(v, n, uv, tris, {-h.x, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {h.z, h.y});
  AddFace(v, n, uv, tris, {0, h.y, 0}, {0, 1, 0}, {0, 0, 1}, {h.x, h.z});
  AddFace(v, n, uv, tris, {0, -h.y, 0}, {0, -1, 0}, {0, 0, -1}, {h.x, h.z});
  AddFace(v, n, uv, tris, {0, 0, h.z}, {0, 0, 1}, {0, 1, 0}, {h.x, h.y});
  AddFace(v, n, uv, tris, {0, 0, -h.z}, {0, 0, -1}, {0, 1, 0}, {h.x, h.y});
  Fill(*m, std::move(v), std::move(n), std::move(uv), tris, color);
  return m;
}

std::shared_ptr<Mesh> Mesh::CreateCapsule(float radius, float height, Color color, int segments) {
  auto m = std::make_shared<Mesh>();
  m->name = "Capsule";
  segments = std::max(segments, 3);
  const int rings = std::max(segments / 4, 2);  // per hemisphere
  // The height includes both caps: height 2 and radius 0.5 leave 0.5 here. Below twice the radius
  // it is 0 and the shape becomes a sphere.
  const float halfCylinder = std::max(0.0f, height * 0.5f - radius);
  std::vector<Vector3> v, n;
  std::vector<Vector2> uv;
  // Bottom hemisphere, then the top one; the two equator rings bound the cylinder.
  for (int hemi = 0; hemi < 2; ++hemi) {
    for (int r = 0; r <= rings; ++r) {
      const float phi = (hemi == 0 ? -1.0f + static_cast<float>(r) / rings : static_cast<float>(r) / rings) * Mathf::PI * 0.5f;
      const float y = (hemi == 0 ? -halfCylinder : halfCylinder);
      // One vertex more than segments: the last repeats the first position so that u reaches 1 at
      // the seam instead of jumping back to 0.
      for (int k = 0; k <= segments; ++k) {
        const float theta = 2 * Mathf::PI * static_cast<float>(k) / segments;
        const Vector3 dir{std::cos(phi) * std::cos(theta), std::sin(phi), std::cos(phi) * std::sin(theta)};
        v.push_back(dir * radius + Vector3(0, y, 0));
        n.push_back(dir);
        uv.emplace_back(static_cast<float>(k) / segments, (v.back().y + height * 0.5f) / std::max(height, 1e-6f));
      }
    }
  }
  std::vector<uint32_t> tris;
  // With 16 segments rings is 4, giving 10 rings of 17 vertices. The strip between rings 4 and 5
  // is the cylinder wall.
  const int ringCount = 2 * (rings + 1);
  const auto at = [&](int ring, int k) { return static_cast<uint32_t>(ring * (segments + 1) + k); };
  for (int ring = 0; ring + 1 < ringCount; ++ring) {
    for (int k = 0; k < segments; ++k) {
      const uint32_t a = at(ring, k), b = at(ring, k + 1), c = at(ring + 1, k + 1), d = at(ring + 1, k);
      tris.insert(tris.end(), {a, c, b, a, d, c});  // wound like the box faces: outward
    }
  }
  Fill(*m, std::move(v), std::move(n), std::move(uv), tris, color);
  return m;
}

std::shared_ptr<Mesh> Mesh::CreateDisc(float radius, Color color, int segments) {
  auto m = std::make_shared<Mesh>();
  m->name = "Disc";
  segments = std::max(segments, 3);
  std::vector<Vector3> v{{0, 0, 0}}, n{{0, 1, 0}};
  std::vector<Vector2> uv{{0.5f, 0.5f}};
  std::vector<uint32_t> tris;
  for (int k = 0; k <= segments; ++k) {
    const float theta = 2 * Mathf::PI * static_cast<float>(k) / segments;
    const float x = std::cos(theta), z = std::sin(theta);
    v.emplace_back(x * radius, 0, z * radius);
    n.emplace_back(0, 1, 0);
    uv.emplace_back(0.5f + x * 0.5f, 0.5f + z * 0.5f);
    // Vertex 0 is the centre and rim point k has index k + 1, so the first triangle, at k = 1, is
    // 0, 2, 1.
    if (k > 0) tris.insert(tris.end(), {0, static_cast<uint32_t>(k + 1), static_cast<uint32_t>(k)});
  }
  Fill(*m, std::move(v), std::move(n), std::move(uv), tris, color);
  return m;
}

std::shared_ptr<Mesh> Mesh::CreatePlane(float size, Color color) {
  auto m = std::make_shared<Mesh>();
  m->name = "Plane";
  std::vector<Vector3> v, n;
  std::vector<Vector2> uv;
  std::vector<uint32_t> tris;
  AddFace(v, n, uv, tris, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {size * 0.5f, size * 0.5f});
  Fill(*m, std::move(v), std::move(n), std::move(uv), tris, color);
  return m;
}

namespace render {

// Joins the sub-mesh lists into one buffer and records where each starts, counted in indices, not
// bytes. Lists of 6 and 3 in 16 bits give 18 bytes and the ranges (0, 6) and (6, 3).
PackedIndices PackIndices(const Mesh& mesh) {
  PackedIndices p;
  p.wide = mesh.indexFormat() == IndexFormat::UInt32;
  size_t total = 0;
  for (int s = 0; s < mesh.subMeshCount(); ++s) total += static_cast<size_t>(mesh.indexCount(s));
  p.bytes.resize(total * (p.wide ? 4 : 2));
  size_t at = 0;
  // Read in the width the mesh stores them (one of the two spans is empty), with no copy.
  const auto put = [&](auto tris) {
    for (uint32_t i : tris) {
      if (p.wide) {
        std::memcpy(p.bytes.data() + at * 4, &i, 4);
      } else {
        // Relies on indexFormat() reporting UInt32 whenever an index needs more than 16 bits.
        auto s16 = static_cast<uint16_t>(i);
        std::memcpy(p.bytes.data() + at * 2, &s16, 2);
      }
      ++at;
    }
  };
  for (int s = 0; s < mesh.subMeshCount(); ++s) {
    // The range must be recorded before put runs, because put moves at forward.
    p.subMeshes.push_back({at, static_cast<size_t>(mesh.indexCount(s))});
    put(mesh.indices16(s));
    put(mesh.indices32(s));
  }
  return p;
}

}  // namespace render

}  // namespace engine
