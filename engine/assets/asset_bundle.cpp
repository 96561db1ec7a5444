/*
 * Packs named assets into one block of bytes and turns such bytes back into meshes, textures,
 * clips and templates. On the way in, BundleIndexReader walks the records through a read callback,
 * so a file and a memory buffer pass the same checks and yield the same Entry list. A typed load
 * then goes through LoadCached: cache lookup, Find, ReadPayload, decode, store. Templates are read
 * with the bundle itself at hand, and they share one list of instances with it. Unload empties the
 * caches and drops that list but keeps the index, so assets can be loaded again afterwards.
 */
#include "engine/assets/asset_bundle.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>

#include "engine/assets/asset_template.h"
#include "engine/audio/audio.h"
#include "engine/platform/files.h"
#include "engine/render/render.h"

namespace engine {

namespace {

using namespace bundle_limits;

// Decodes each sequence to its code point instead of matching bytes alone, because overlong forms,
// surrogates and two-byte control characters show only in the decoded value. An empty string
// passes here; IsBundleAssetName refuses it first.
bool ValidUtf8NoControls(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7f) return false;
    if (c < 0x80) {
      ++i;
      continue;
    }
    // The lead byte gives the number of continuation bytes. A stray continuation byte such as
    // 0x80, or 0xF8 and above, matches no pattern and gives -1.
    int extra = (c & 0xe0) == 0xc0 ? 1 : (c & 0xf0) == 0xe0 ? 2 : (c & 0xf8) == 0xf0 ? 3 : -1;
    if (extra < 0) return false;
    // The mask keeps the payload bits of the lead byte: 0x1f, 0x0f or 0x07 for one, two or three
    // extra bytes. E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
    uint32_t cp = c & (0x3f >> extra);
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= s.size()) return false;
      auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3f);
    }
    // Smallest code point that needs each length. C0 80 decodes to 0, below the 0x80 required of
    // two bytes, so a character has just one accepted spelling.
    static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    if (cp >= 0x80 && cp < 0xa0) return false;  // C1 controls
    i += extra + 1;
  }
  return true;
}

// Low byte first, as are all numbers in the format: 0x0102 is written as 02 01, whatever the byte
// order of the machine.
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Copies the bit pattern, so the value survives exactly; 1.0f is written as 00 00 80 3F.
void PutF32(std::vector<uint8_t>& out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  PutU32(out, v);
}
uint32_t GetU32(const uint8_t* p) {
  // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or more
  // would be shifted into the sign bit.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
float GetF32(const uint8_t* p) {
  uint32_t v = GetU32(p);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

const char* KindName(AssetKind k) {
  switch (k) {
    case AssetKind::Template: return "template";
    case AssetKind::Texture: return "texture";
    case AssetKind::AudioClip: return "audio clip";
    case AssetKind::Mesh: return "mesh";
  }
  return "asset";
}

// Mesh layout flags.
constexpr uint8_t kHasNormals = 1, kHasColors = 2, kHasUv = 4;

}  // namespace

// The writer does not call this; names are held to these rules when an index is parsed. The joined
// path is thrown away, since only whether JoinChecked accepts the name matters.
bool IsBundleAssetName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameBytes) return false;
  if (!ValidUtf8NoControls(name)) return false;
  return Files::JoinChecked("base", name).has_value();
}

void AssetBundleWriter::Add(std::string name, AssetKind kind, std::vector<uint8_t> payload) {
  items_.push_back({std::move(name), kind, std::move(payload)});
}

void AssetBundleWriter::Add(std::string name, AssetKind kind, std::string_view payload) {
  Add(std::move(name), kind, std::vector<uint8_t>(payload.begin(), payload.end()));
}

// A 12-byte header, then one record per item in the order added: name length, name, kind, payload
// length, payload. One asset named "a" with 3 payload bytes takes 2 + 1 + 1 + 4 + 3 = 11 bytes, so
// the bundle is 23 bytes long and its payload starts at offset 20.
std::vector<uint8_t> AssetBundleWriter::Bytes() const {
  std::vector<uint8_t> out{'V', 'S', 'A', 'B'};
  PutU32(out, kFormatVersion);
  PutU32(out, static_cast<uint32_t>(items_.size()));
  for (const Item& item : items_) {
    PutU16(out, static_cast<uint16_t>(item.name.size()));
    out.insert(out.end(), item.name.begin(), item.name.end());
    out.push_back(static_cast<uint8_t>(item.kind));
    PutU32(out, static_cast<uint32_t>(item.payload.size()));
    out.insert(out.end(), item.payload.begin(), item.payload.end());
  }
  return out;
}

std::vector<uint8_t> AssetBundleWriter::EncodeMesh(const Mesh& mesh) {
  if (mesh.hasPackedVoxelVertices()) {
    // Written as the geometry it stands for: its AO counts and light are the voxel shader's
    // inputs and have no place in float streams.
    Mesh geometry;
    std::vector<Vector3> positions, normals;
    std::vector<Vector2> uv;
    for (const PackedVoxelVertex& p : mesh.packedVoxelVertices()) {
      const VoxelVertex v = Unpack(p);
      positions.push_back(v.position);
      normals.push_back(v.normal);
      uv.push_back(v.uv);
    }
    geometry.SetVertices(std::move(positions));
    geometry.SetNormals(std::move(normals));
    geometry.SetUVs(std::move(uv));
    for (int s = 0; s < mesh.subMeshCount(); ++s) geometry.SetTriangles(mesh.GetTriangles(s), s, false);
    // The copy holds plain float streams, so this second call takes the ordinary path below.
    return EncodeMesh(geometry);
  }
  // The layout has a single index list, so submeshes are joined in order, and the decoder puts
  // them all into submesh 0.
  std::vector<uint32_t> indices;
  for (int s = 0; s < mesh.subMeshCount(); ++s) {
    const auto& t = mesh.GetTriangles(s);
    indices.insert(indices.end(), t.begin(), t.end());
  }
  auto n = static_cast<size_t>(mesh.vertexCount());
  // A stream is written only if it has one element per vertex, because the decoder works out its
  // length from the vertex count. With no vertices every flag stays 0.
  uint8_t flags = (mesh.normals().size() == n && n ? kHasNormals : 0) | (mesh.colors().size() == n && n ? kHasColors : 0) |
                  (mesh.uv().size() == n && n ? kHasUv : 0);
  std::vector<uint8_t> out;
  PutU32(out, static_cast<uint32_t>(n));
  PutU32(out, static_cast<uint32_t>(indices.size()));
  out.push_back(flags);
  for (const auto& v : mesh.vertices()) PutF32(out, v.x), PutF32(out, v.y), PutF32(out, v.z);
  if (flags & kHasNormals)
    for (const auto& v : mesh.normals()) PutF32(out, v.x), PutF32(out, v.y), PutF32(out, v.z);
  if (flags & kHasColors)
    for (const auto& c : mesh.colors()) PutF32(out, c.r), PutF32(out, c.g), PutF32(out, c.b), PutF32(out, c.a);
  if (flags & kHasUv)
    for (const auto& v : mesh.uv()) PutF32(out, v.x), PutF32(out, v.y);
  for (uint32_t i : indices) PutU32(out, i);
  return out;
}

Result<std::shared_ptr<Mesh>> DecodeBundleMesh(std::string name, std::span<const uint8_t> b) {
  using R = Result<std::shared_ptr<Mesh>>;
  // Nine bytes are the fixed head: vertex count, index count and the flag byte.
  if (b.size() < 9) return R::Fail("mesh " + name + ": too short");
  uint32_t n = GetU32(b.data()), count = GetU32(b.data() + 4);
  uint8_t flags = b[8];
  if (n > static_cast<uint32_t>(kMaxMeshVertices)) return R::Fail("mesh " + name + ": more than 65536 vertices");
  if (flags & ~(kHasNormals | kHasColors | kHasUv)) return R::Fail("mesh " + name + ": unknown streams");
  if (count % 3 != 0) return R::Fail("mesh " + name + ": index count not a multiple of 3");
  uint64_t perVertex = 12 + (flags & kHasNormals ? 12 : 0) + (flags & kHasColors ? 16 : 0) + (flags & kHasUv ? 8 : 0);
  // Computed in 64 bits, as a large index count would wrap in 32: 0x40000002 indices need 2^32 + 8
  // bytes, which would look like 8. Three vertices with normals and one triangle give 9 + 24 * 3 +
  // 4 * 3 = 93. The exact match comes before any vector is sized, so the counts cannot ask for
  // more than the payload holds, and the reads below need no bounds checks.
  uint64_t expected = 9 + perVertex * n + 4ull * count;
  if (b.size() != expected) return R::Fail("mesh " + name + ": length does not match its counts");
  const uint8_t* p = b.data() + 9;
  auto finite = [](float f) { return std::isfinite(f); };
  std::vector<Vector3> vertices(n), normals, vcolors;
  for (auto& v : vertices) {
    v = {GetF32(p), GetF32(p + 4), GetF32(p + 8)};
    p += 12;
    // Infinities are refused along with NaN.
    if (!finite(v.x) || !finite(v.y) || !finite(v.z)) return R::Fail("mesh " + name + ": a vertex is not a number");
  }
  std::vector<Vector3> norms;
  if (flags & kHasNormals) {
    norms.resize(n);
    for (auto& v : norms) v = {GetF32(p), GetF32(p + 4), GetF32(p + 8)}, p += 12;
  }
  std::vector<Color> colors;
  if (flags & kHasColors) {
    colors.resize(n);
    for (auto& c : colors) c = Color(GetF32(p), GetF32(p + 4), GetF32(p + 8), GetF32(p + 12)), p += 16;
  }
  std::vector<Vector2> uv;
  if (flags & kHasUv) {
    uv.resize(n);
    for (auto& v : uv) v = {GetF32(p), GetF32(p + 4)}, p += 8;
  }
  std::vector<uint32_t> indices(count);
  for (auto& i : indices) {
    i = GetU32(p);
    p += 4;
    // With zero vertices any index fails here, so an empty mesh can have no triangles.
    if (i >= n) return R::Fail("mesh " + name + ": an index past its vertex count");
  }
  auto mesh = std::make_shared<Mesh>();
  mesh->name = std::move(name);
  mesh->SetVertices(std::move(vertices));
  if (!norms.empty()) mesh->SetNormals(std::move(norms));
  if (!colors.empty()) mesh->SetColors(std::move(colors));
  if (!uv.empty()) mesh->SetUVs(std::move(uv));
  mesh->SetTriangles(std::span<const uint32_t>(indices), 0);
  // Comes after SetTriangles because the normals are worked out from the triangles; a mesh without
  // indices is left without normals.
  if (norms.empty() && count) mesh->RecalculateNormals();
  return mesh;
}

// Reads the index from any source of bytes: a file (seeking past payloads) or memory.
struct BundleIndexReader {
  // Reads len bytes at offset; false past the end.
  std::function<bool(uint64_t offset, size_t len, uint8_t* out)> read;
  uint64_t size = 0;

  // Fills entries in file order. After a failure the list may be partly filled, and both callers
  // then drop the bundle that owns it.
  Status Parse(std::vector<AssetBundle::Entry>& entries) {
    if (size > kMaxFileBytes) return Status::Fail("bundle larger than 64 MiB");
    uint8_t head[12];
    if (!read(0, 12, head) || std::memcmp(head, "VSAB", 4) != 0) return Status::Fail("not an asset bundle (no VSAB header)");
    uint32_t version = GetU32(head + 4);
    if (version != kFormatVersion)
      return Status::Fail("bundle format version " + std::to_string(version) + " is not compatible with version " +
                          std::to_string(kFormatVersion));
    uint32_t count = GetU32(head + 8);
    if (count > kMaxAssets) return Status::Fail("bundle holds more than 1000 assets");
    uint64_t at = 12;
    std::set<std::string, std::less<>> names;
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t len2[2];
      if (!read(at, 2, len2)) return Status::Fail("bundle index past the end of the file");
      // The length bytes 2C 01 give 300, which the next check refuses before a name of that size
      // is allocated.
      size_t nameLen = len2[0] | (len2[1] << 8);
      at += 2;
      if (nameLen > kMaxNameBytes) return Status::Fail("asset name longer than 200 bytes");
      std::string name(nameLen, '\0');
      if (!read(at, nameLen, reinterpret_cast<uint8_t*>(name.data()))) return Status::Fail("bundle index past the end of the file");
      at += nameLen;
      if (!IsBundleAssetName(name)) return Status::Fail("asset name not allowed: " + name);
      // Names are unique across kinds, so a mesh and a texture cannot share one.
      if (!names.insert(name).second) return Status::Fail("two assets named " + name);
      uint8_t kindLen[5];
      if (!read(at, 5, kindLen)) return Status::Fail("bundle index past the end of the file");
      at += 5;
      // Must match the values of AssetKind, since the byte is cast to it below.
      if (kindLen[0] < 1 || kindLen[0] > 4) return Status::Fail("asset " + name + " of an unknown kind");
      uint32_t length = GetU32(kindLen + 1);
      // The read just before succeeded, so at is no larger than size and the subtraction cannot
      // wrap. Adding length to at instead would also need thought about overflow.
      if (length > size - at) return Status::Fail("asset " + name + " runs past the end of the file");
      entries.push_back({std::move(name), static_cast<AssetKind>(kindLen[0]), at, length});
      at += length;
    }
    // The records must fill the bytes exactly, so nothing can trail the last payload unnoticed.
    if (at != size) return Status::Fail("bytes after the last asset");
    return Status::Ok();
  }
};

Result<std::shared_ptr<AssetBundle>> AssetBundle::LoadFromFile(const std::filesystem::path& file) {
  using R = Result<std::shared_ptr<AssetBundle>>;
  auto size = Files::FileSize(file);
  if (!size) return R::Fail(size.error());
  if (*size > kMaxFileBytes) return R::Fail("bundle larger than 64 MiB");
  std::ifstream in(file, std::ios::binary);
  if (!in) return R::Fail("cannot open " + file.string());
  BundleIndexReader reader;
  reader.size = *size;
  reader.read = [&](uint64_t offset, size_t len, uint8_t* out) {
    // Tested by subtraction so that a large offset plus len cannot overflow. The callback refers
    // to locals of this function and is used only while Parse runs.
    if (offset > reader.size || len > reader.size - offset) return false;
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(len));
    return static_cast<bool>(in);
  };
  // The constructor is private, which rules out make_shared.
  std::shared_ptr<AssetBundle> bundle(new AssetBundle());
  if (Status s = reader.Parse(bundle->entries_); !s) return R::Fail(s.error);
  bundle->file_ = file;
  return bundle;
}

Result<std::shared_ptr<AssetBundle>> AssetBundle::LoadFromMemory(std::vector<uint8_t> bytes) {
  using R = Result<std::shared_ptr<AssetBundle>>;
  BundleIndexReader reader;
  reader.size = bytes.size();
  reader.read = [&](uint64_t offset, size_t len, uint8_t* out) {
    if (offset > bytes.size() || len > bytes.size() - offset) return false;
    // Skips the copy for a zero length, where the pointers may be null.
    if (len) std::memcpy(out, bytes.data() + offset, len);
    return true;
  };
  std::shared_ptr<AssetBundle> bundle(new AssetBundle());
  if (Status s = reader.Parse(bundle->entries_); !s) return R::Fail(s.error);
  // Moved only after parsing, because the callback reads from bytes. Entries hold offsets, not
  // pointers, so they stay valid.
  bundle->memory_ = std::move(bytes);
  return bundle;
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::vector<std::string> names;
  for (const Entry& e : entries_) names.push_back(e.name);
  return names;
}

// The kind must match as well as the name. The pointer leads into entries_, which does not change
// after loading, so it lasts as long as the bundle.
const AssetBundle::Entry* AssetBundle::Find(std::string_view name, AssetKind kind) const {
  for (const Entry& e : entries_)
    if (e.name == name && e.kind == kind) return &e;
  return nullptr;
}

Result<std::vector<uint8_t>> AssetBundle::ReadPayload(const Entry& entry) const {
  using R = Result<std::vector<uint8_t>>;
  // An empty path marks a bundle loaded from memory. Parse has already checked that offset and
  // length lie within those bytes.
  if (file_.empty()) {
    auto begin = memory_.begin() + static_cast<std::ptrdiff_t>(entry.offset);
    return std::vector<uint8_t>(begin, begin + entry.length);
  }
  // Opened anew for each payload, so no file handle is held between loads.
  std::ifstream in(file_, std::ios::binary);
  if (!in) return R::Fail("bundle file gone: " + file_.string());
  std::vector<uint8_t> out(entry.length);
  in.seekg(static_cast<std::streamoff>(entry.offset));
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  // Reached when the file has become too short for the range its index recorded.
  if (!in) return R::Fail("bundle file changed on disk: " + file_.string());
  return out;
}

namespace {

// Each kind passes its own cache and decoder. Only successes are stored, so a failed asset is read
// and decoded again on the next request, while repeated successes return the same shared object.
template <class T, class Decode>
Result<std::shared_ptr<T>> LoadCached(AssetBundle& bundle, std::map<std::string, std::shared_ptr<T>, std::less<>>& cache,
                                      std::string_view name, AssetKind kind, Decode decode) {
  using R = Result<std::shared_ptr<T>>;
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  const AssetBundle::Entry* entry = bundle.Find(name, kind);
  if (!entry) return R::Fail(std::string("no ") + KindName(kind) + " named " + std::string(name));
  auto bytes = bundle.ReadPayload(*entry);
  if (!bytes) return R::Fail(bytes.error());
  R made = decode(*bytes);
  if (!made) return made;
  cache.emplace(std::string(name), *made);
  return made;
}

}  // namespace

Result<std::shared_ptr<Mesh>> AssetBundle::LoadMesh(std::string_view name) {
  return LoadCached(*this, meshes_, name, AssetKind::Mesh,
                    [&](const std::vector<uint8_t>& b) { return DecodeBundleMesh(std::string(name), b); });
}

Result<std::shared_ptr<Texture2D>> AssetBundle::LoadTexture(std::string_view name) {
  return LoadCached(*this, textures_, name, AssetKind::Texture, [&](const std::vector<uint8_t>& b) {
    auto t = Texture2D::Decode(b, kMaxTextureSide);
    // The decoder is not given the asset's name, so it is added to the error here.
    if (!t) return Result<std::shared_ptr<Texture2D>>::Fail("texture " + std::string(name) + ": " + t.error());
    return t;
  });
}

Result<std::shared_ptr<AudioClip>> AssetBundle::LoadAudioClip(std::string_view name) {
  return LoadCached(*this, clips_, name, AssetKind::AudioClip, [&](const std::vector<uint8_t>& b) {
    using R = Result<std::shared_ptr<AudioClip>>;
    // Checked before decoding; exactly 10485760 bytes still pass.
    if (b.size() > kMaxClipBytes) return R::Fail("audio clip " + std::string(name) + " larger than 10 MiB");
    auto c = AudioClip::Decode(std::string(name), b);
    if (!c) return R::Fail("audio clip " + std::string(name) + ": " + c.error());
    return c;
  });
}

Result<std::shared_ptr<AssetTemplate>> AssetBundle::LoadTemplate(std::string_view name) {
  // Created before the template is read, so that every template loaded until the next Unload
  // shares one list.
  if (!instances_) instances_ = std::make_shared<std::vector<Ref<GameObject>>>();
  return LoadCached(*this, templates_, name, AssetKind::Template, [&](const std::vector<uint8_t>& b) {
    // The bundle is passed along so that the template can load the assets it names, which land in
    // the same caches.
    auto t = AssetTemplate::Read(std::string(name), std::string_view(reinterpret_cast<const char*>(b.data()), b.size()), *this);
    if (t) (*t)->instances_ = instances_;
    return t;
  });
}

// Goes through the ordinary loaders, so everything that passes stays cached until Unload.
Status AssetBundle::CheckAll() {
  for (const Entry& e : entries_) {
    std::string error;
    switch (e.kind) {
      case AssetKind::Template: if (auto r = LoadTemplate(e.name); !r) error = r.error(); break;
      case AssetKind::Texture: if (auto r = LoadTexture(e.name); !r) error = r.error(); break;
      case AssetKind::AudioClip: if (auto r = LoadAudioClip(e.name); !r) error = r.error(); break;
      case AssetKind::Mesh: if (auto r = LoadMesh(e.name); !r) error = r.error(); break;
    }
    if (!error.empty()) return Status::Fail(error);
  }
  return Status::Ok();
}

void AssetBundle::Unload(bool destroyInstances) {
  meshes_.clear();
  textures_.clear();
  clips_.clear();
  templates_.clear();
  if (!instances_) return;
  if (destroyInstances)
    for (auto& ref : *instances_)
      if (GameObject* go = ref.get()) Destroy(*go);
  // Templates handed out earlier no longer report to this bundle.
  instances_->clear();
  instances_ = nullptr;
}

}  // namespace engine
