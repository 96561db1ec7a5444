// The voxel map file: byte writer and reader, the layout choice, and the container.
#include "world/map_file.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/platform/gzip.h"
#include "world/voxel_coords.h"
#include "world/world_settings.h"

// The format names "8 times the smallest positive float": the denormal minimum, which is what
// the engine's approximate comparison uses.
static_assert(engine::Mathf::Epsilon == std::numeric_limits<float>::denorm_min());

// XOR undoes itself, so Decrypt simply calls this again: 0xFF becomes 0x94 and 0x94 becomes 0xFF.
// The bytes change in place and an empty span is left as it is.
void SimpleEncrypt::Encrypt(std::span<uint8_t> bytes) {
  const uint8_t k = key;
  for (uint8_t& b : bytes) b ^= k;
}

namespace voxel {
namespace {

// Three 4-byte deltas and one material byte. An escaped material adds 4 more, so this is a lower
// bound that serves to check the voxel count.
constexpr size_t kCurrentVoxelMinBytes = 13;
// Three absolute coordinates and the material, 4 bytes each.
constexpr size_t kOldVoxelBytes = 16;
// Index 4, position 12, rotation 16 and scale 12 bytes; the old layout has no flags, so the size
// is fixed.
constexpr size_t kOldPropBytes = 44;
constexpr size_t kEnvironmentBytes = 12;

// ---------------------------------------------------------------------------------------------
// Little-endian bytes

void PutU8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
// Low byte first: 65534 is written as FE FF.
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutI32(std::vector<uint8_t>& out, int32_t v) {
  // Shifting the unsigned copy keeps the sign out of it; -2 goes out as FE FF FF FF.
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}
void PutF32(std::vector<uint8_t>& out, float f) {
  uint32_t u;
  // Copies the bit pattern instead of converting the value, so 1.0f (0x3F800000) is written as 00
  // 00 80 3F.
  std::memcpy(&u, &f, sizeof u);
  PutI32(out, static_cast<int32_t>(u));
}

// There is no bounds check here: the caller must know that 4 bytes exist from `at` on. Each byte
// is widened before its shift, since a promoted int would push a byte of 0x80 or more into the
// sign bit at << 24.
uint32_t GetU32(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
         static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
int32_t GetI32(std::span<const uint8_t> b, size_t at) { return static_cast<int32_t>(GetU32(b, at)); }

bool OldLayoutTest(std::span<const uint8_t> body) {
  const int64_t count = GetI32(body, 0);
  if (count < 1 || count > kOldLayoutMaxCount || body.size() < 20) return false;
  // The claimed records and the 4 count bytes must fit in the body: 2 voxels need 36 bytes. More
  // bytes are fine, as props may follow.
  if (count * static_cast<int64_t>(kOldVoxelBytes) + 4 > static_cast<int64_t>(body.size())) return false;
  // Offset 16 is the first record's material in the old layout: 4 count bytes, then 12 bytes of
  // coordinates.
  const int32_t material = GetI32(body, 16);
  return material >= kOldLayoutMinMaterial && material <= kOldLayoutMaxMaterial;
}

bool Approximately(float a, float b) { return engine::Mathf::Approximately(a, b); }

bool IsFinite(const engine::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Compares magnitudes, so a mirrored (negative) scale is accepted under the same limits as a
// positive one. Both limits are inclusive.
bool InScaleBounds(float s) {
  return std::fabs(s) >= world_settings::kMinPropScale && std::fabs(s) <= world_settings::kMaxPropScale;
}

// A record whose numbers would break a transform is dropped; a zero rotation means "unrotated".
bool SanitizeProp(PlacedPrefabData& p) {
  const engine::Quaternion& q = p.rotation;
  // The rotation has to be checked here because the norm test below would let a NaN through: NaN <
  // 1e-12 is false.
  if (!IsFinite(p.position) || !IsFinite(p.scale) || !std::isfinite(q.x) || !std::isfinite(q.y) ||
      !std::isfinite(q.z) || !std::isfinite(q.w))
    return false;
  const auto inRange = [](float c) { return std::fabs(c) <= static_cast<float>(kMaxCellCoordinate); };
  if (!inRange(p.position.x) || !inRange(p.position.y) || !inRange(p.position.z)) return false;
  if (!InScaleBounds(p.scale.x) || !InScaleBounds(p.scale.y) || !InScaleBounds(p.scale.z)) return false;
  // Squares in double, where tiny components do not underflow: 1e-30 squared is 0 in float but
  // 1e-60 here. The 1e-12 limit on the square means a length below 1e-6. Longer quaternions are
  // kept as stored, without normalizing.
  const double norm2 = double{q.x} * q.x + double{q.y} * q.y + double{q.z} * q.z + double{q.w} * q.w;
  if (norm2 < 1e-12) p.rotation = engine::Quat::identity;
  return true;
}

// One byte holds 0 to 254. 255 is the escape itself, so material 255 must take the long form too,
// as do negative ones: -1 becomes FF FF FF FF FF.
void PutMaterial(std::vector<uint8_t>& out, int m) {
  if (m >= 0 && m <= 254) {
    PutU8(out, static_cast<uint8_t>(m));
  } else {
    PutU8(out, kMaterialEscape);
    PutI32(out, m);
  }
}

// A record takes 16 bytes when the index is short and both flags are 0 (2 + 12 + 1 + 1), and at
// most 48 (6 + 12 + 17 + 13). Field order and flags must match ReadCurrentProp.
void PutProp(std::vector<uint8_t>& out, const PlacedPrefabData& p) {
  if (p.prefabIndex >= 0 && p.prefabIndex <= 65534) {
    PutU16(out, static_cast<uint16_t>(p.prefabIndex));
  } else {
    PutU16(out, kPropIndexEscape);
    PutI32(out, p.prefabIndex);
  }
  PutF32(out, p.position.x);
  PutF32(out, p.position.y);
  PutF32(out, p.position.z);
  // With flag 0 the reader fills in the exact identity, so a deviation within the tolerance is
  // lost on saving.
  if (IsIdentityRotation(p.rotation)) {
    PutU8(out, 0);
  } else {
    PutU8(out, 1);
    PutF32(out, p.rotation.x);
    PutF32(out, p.rotation.y);
    PutF32(out, p.rotation.z);
    PutF32(out, p.rotation.w);
  }
  if (IsUnitScale(p.scale)) {
    PutU8(out, 0);
  } else {
    PutU8(out, 1);
    PutF32(out, p.scale.x);
    PutF32(out, p.scale.y);
    PutF32(out, p.scale.z);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Container

engine::Result<std::vector<uint8_t>> CompressData(std::span<const uint8_t> data) { return engine::GzipCompress(data); }

engine::Result<std::vector<uint8_t>> DecompressData(std::span<const uint8_t> data, size_t maxOutput) {
  return engine::GzipDecompress(data, maxOutput);
}

PackedMap PackMapFile(std::vector<uint8_t> body) {
  PackedMap packed;
  packed.bytes = std::move(body);
  // Strictly greater: a body of exactly 61,440 bytes stays raw. It also stays raw when GZip fails
  // or saves too little; 100,000 bytes must shrink below about 90,000 to be kept compressed.
  if (packed.bytes.size() > kCompressionThreshold) {
    auto gz = CompressData(packed.bytes);
    if (!gz) {
      engine::Log::Warning("压缩失败，使用原始数据: " + gz.error());
    } else if (static_cast<float>(packed.bytes.size()) * kCompressionKeepRatio > static_cast<float>(gz->size())) {
      // The share saved, not the share left: 100,000 to 30,000 bytes logs 70 %. Both sizes must be
      // read before the move below replaces packed.bytes.
      const float ratio = (1.0f - static_cast<float>(gz->size()) / static_cast<float>(packed.bytes.size())) * 100.0f;
      engine::Log::Info(engine::Format("地图数据已压缩: {0} -> {1} 字节 (压缩率: {2:F1}%)", packed.bytes.size(),
                                       gz->size(), ratio));
      packed.bytes = std::move(*gz);
      packed.compressed = true;
    }
  }
  // Scrambling comes last because UnpackMapFile unscrambles first and then looks for the GZip
  // signature.
  SimpleEncrypt::Encrypt(packed.bytes);
  return packed;
}

engine::Result<std::vector<uint8_t>> UnpackMapFile(std::vector<uint8_t> file, size_t maxBody) {
  SimpleEncrypt::Decrypt(file);
  // 1F 8B is the GZip signature, and a GZip header alone takes 10 bytes. A raw body with 35,615
  // voxels (0x8B1F) starts with the same two bytes, which is one reason why a failed decompression
  // falls back to the raw bytes.
  if (file.size() > 10 && file[0] == 0x1F && file[1] == 0x8B) {
    auto body = DecompressData(file, maxBody);
    if (body) {
      engine::Log::Info("检测到压缩数据，已解压");
      file = std::move(*body);
    } else {
      engine::Log::Warning("解压失败，尝试按原始格式读取: " + body.error());
    }
  }
  // Needed for raw payloads as well, since they never pass through DecompressData's limit. A body
  // of exactly maxBody bytes is accepted.
  if (file.size() > maxBody) return engine::Result<std::vector<uint8_t>>::Fail("地图数据过大");
  return file;
}

// ---------------------------------------------------------------------------------------------
// Writer

bool IsIdentityRotation(const engine::Quaternion& q) {
  // Compares with w = +1, so (0, 0, 0, -1), which turns nothing either, is still written out in
  // full.
  return Approximately(q.x, 0) && Approximately(q.y, 0) && Approximately(q.z, 0) && Approximately(q.w, 1);
}

bool IsUnitScale(const engine::Vector3& s) {
  return Approximately(s.x, 1) && Approximately(s.y, 1) && Approximately(s.z, 1);
}

std::vector<uint8_t> EncodeMapBody(std::span<const MapVoxel> voxels, std::span<const PlacedPrefabData> props,
                                   const MapEnvironment& environment, std::string_view extensionJson) {
  std::vector<uint8_t> out;
  // An estimate, not a limit: escaped materials need 4 bytes more than counted and the vector then
  // grows. 48 is the longest prop record, and 8 covers the tag and the length.
  out.reserve(4 + voxels.size() * kCurrentVoxelMinBytes + 4 + props.size() * 48 + kEnvironmentBytes + 8 +
              extensionJson.size());
  PutI32(out, static_cast<int32_t>(voxels.size()));
  // Starting at the origin makes the first delta the absolute position. MapBodyReader::last_
  // starts at the same value, and the two must agree.
  engine::Vector3Int last{0, 0, 0};
  for (const MapVoxel& v : voxels) {
    // After (-1, 0, 2), a voxel at (3, 0, 0) is written as 4, 0, -2.
    PutI32(out, v.pos.x - last.x);
    PutI32(out, v.pos.y - last.y);
    PutI32(out, v.pos.z - last.z);
    PutMaterial(out, v.material);
    last = v.pos;
  }
  PutI32(out, static_cast<int32_t>(props.size()));
  for (const PlacedPrefabData& p : props) PutProp(out, p);
  PutI32(out, environment.skyboxIndex);
  PutF32(out, environment.lightIntensity);
  PutI32(out, environment.weatherIndex);
  // The tag and length are written even for an empty JSON text, so the block is present in what
  // this writer produces.
  out.insert(out.end(), std::begin(kExtensionTag), std::end(kExtensionTag));
  PutI32(out, static_cast<int32_t>(extensionJson.size()));
  out.insert(out.end(), extensionJson.begin(), extensionJson.end());
  return out;
}

// ---------------------------------------------------------------------------------------------
// Layout choice

// The walk reads with the reader itself, so the choice tolerates exactly the tails a load does.
BodyWalk WalkMapBody(std::span<const uint8_t> body, MapLayout layout) {
  MapBodyReader reader(body, layout);
  if (!reader.ReadVoxelCount()) return BodyWalk::BrokenVoxels;
  MapVoxel v;
  for (int i = 0; i < reader.voxelCount(); ++i)
    if (!reader.ReadVoxel(v)) return BodyWalk::BrokenVoxels;
  // A body may stop right after its voxels. With 1 to 3 bytes left, the prop count itself was cut.
  if (reader.remaining() == 0) return BodyWalk::Exact;
  if (reader.remaining() < 4) return BodyWalk::ShortTail;
  // At least 4 bytes remain here, so this fails just for a negative count.
  if (!reader.ReadPropCount()) return BodyWalk::Damaged;
  PlacedPrefabData p;
  // An Invalid record was consumed whole, so the walk goes on. A count far beyond the data ends at
  // the first record that does not fit.
  for (int i = 0; i < reader.propCount(); ++i)
    if (reader.ReadProp(p) == PropRecord::Cut) return BodyWalk::ShortTail;
  if (reader.remaining() == 0) return BodyWalk::Exact;
  if (reader.remaining() < kEnvironmentBytes) return BodyWalk::ShortTail;
  // The values are dropped; the call is there to move past the 12 bytes.
  reader.ReadEnvironment();
  if (reader.remaining() == 0) return BodyWalk::Exact;
  std::string_view text;
  // A negative text length also lands here: the extension is Damaged, but the body still counts as
  // a tolerated tail.
  if (reader.ReadExtension(text) != ExtensionState::Present) return BodyWalk::ShortTail;
  return reader.remaining() == 0 ? BodyWalk::Exact : BodyWalk::Damaged;
}

engine::Result<MapLayout> ChooseMapLayout(std::span<const uint8_t> body) {
  using R = engine::Result<MapLayout>;
  // Current is tried first because a current file can pass OldLayoutTest by chance. Once its
  // voxels walk as current, the old layout is no longer considered, even if later data is damaged.
  switch (WalkMapBody(body, MapLayout::Current)) {
    case BodyWalk::Exact:
    case BodyWalk::ShortTail:
      return MapLayout::Current;
    case BodyWalk::Damaged:
      return R::Fail("体素之后的数据已损坏");
    case BodyWalk::BrokenVoxels:
      break;
  }
  if (OldLayoutTest(body)) {
    const BodyWalk old = WalkMapBody(body, MapLayout::Old);
    if (old == BodyWalk::Exact || old == BodyWalk::ShortTail) return MapLayout::Old;
  }
  return R::Fail("体素数据不完整或坐标超出范围");
}

// ---------------------------------------------------------------------------------------------
// Reader

bool MapBodyReader::ReadInt(int32_t& v) {
  // On failure neither v nor the offset changes, so a caller keeps the default it had in v.
  if (remaining() < 4) return false;
  v = GetI32(body_, offset_);
  offset_ += 4;
  return true;
}

bool MapBodyReader::ReadFloat(float& v) {
  if (remaining() < 4) return false;
  const uint32_t u = GetU32(body_, offset_);
  std::memcpy(&v, &u, sizeof v);
  offset_ += 4;
  return true;
}

// Stops at the first component that does not fit; the ones before it are already stored and
// consumed.
bool MapBodyReader::ReadVector(engine::Vector3& v) { return ReadFloat(v.x) && ReadFloat(v.y) && ReadFloat(v.z); }

engine::Status MapBodyReader::ReadVoxelCount() {
  int32_t n;
  if (!ReadInt(n)) return engine::Status::Fail("缺少体素数量");
  if (n < 0) return engine::Status::Fail(engine::Format("体素数量无效: {0}", n));
  const size_t minBytes = layout_ == MapLayout::Old ? kOldVoxelBytes : kCurrentVoxelMinBytes;
  // The product is taken in 64 bits, where the largest int32 count cannot overflow. This bound
  // also keeps ParseMapBody from sizing its vector far beyond what the body could hold.
  if (static_cast<uint64_t>(n) * minBytes > remaining())
    return engine::Status::Fail(engine::Format("体素数量超出数据长度: {0}", n));
  voxelCount_ = n;
  return engine::Status::Ok();
}

engine::Status MapBodyReader::ReadVoxel(MapVoxel& out) {
  int32_t x, y, z, m;
  if (!ReadInt(x) || !ReadInt(y) || !ReadInt(z)) return engine::Status::Fail("体素数据不完整");
  // Summed in 64 bits, since an in-range cell plus an int32 delta may not fit in int32. The range
  // check below runs before the values are narrowed.
  int64_t px = x, py = y, pz = z;
  if (layout_ == MapLayout::Old) {
    if (!ReadInt(m)) return engine::Status::Fail("体素数据不完整");
  } else {
    if (remaining() < 1) return engine::Status::Fail("体素数据不完整");
    const uint8_t b = body_[offset_++];
    if (b != kMaterialEscape) m = b;
    else if (!ReadInt(m)) return engine::Status::Fail("体素数据不完整");
    // Deltas belong to the current layout; old records are absolute already.
    px += last_.x;
    py += last_.y;
    pz += last_.z;
  }
  if (!InCellRange(px) || !InCellRange(py) || !InCellRange(pz)) return engine::Status::Fail("体素坐标超出范围");
  out.pos = engine::Vector3Int(static_cast<int>(px), static_cast<int>(py), static_cast<int>(pz));
  out.material = m;
  // Set after the range check, so the next delta starts from a valid cell.
  last_ = out.pos;
  return engine::Status::Ok();
}

engine::Status MapBodyReader::ReadPropCount() {
  propCount_ = 0;
  int32_t p;
  if (!ReadInt(p)) return engine::Status::Ok();
  if (p < 0) return engine::Status::Fail(engine::Format("预制体数量无效: {0}", p));
  propCount_ = p;
  return engine::Status::Ok();
}

bool MapBodyReader::ReadCurrentProp(PlacedPrefabData& out) {
  if (remaining() < 2) return false;
  // Both bytes promote to int, giving 0 to 65535 without a sign.
  const int index = body_[offset_] | body_[offset_ + 1] << 8;
  offset_ += 2;
  int32_t wide;
  if (index == kPropIndexEscape) {
    if (!ReadInt(wide)) return false;
    out.prefabIndex = wide;
  } else {
    out.prefabIndex = index;
  }
  if (!ReadVector(out.position) || remaining() < 1) return false;
  out.rotation = engine::Quat::identity;
  // Any nonzero flag means that four floats follow; with 0 the identity set above stands.
  if (body_[offset_++] && !(ReadFloat(out.rotation.x) && ReadFloat(out.rotation.y) &&
                            ReadFloat(out.rotation.z) && ReadFloat(out.rotation.w)))
    return false;
  if (remaining() < 1) return false;
  out.scale = engine::Vec3::one;
  return !body_[offset_++] || ReadVector(out.scale);
}

bool MapBodyReader::ReadOldProp(PlacedPrefabData& out) {
  // One check covers the whole record, so the reads below cannot run short and their results can
  // be ignored.
  if (remaining() < kOldPropBytes) return false;
  int32_t index = 0;
  ReadInt(index);
  out.prefabIndex = index;
  ReadVector(out.position);
  ReadFloat(out.rotation.x);
  ReadFloat(out.rotation.y);
  ReadFloat(out.rotation.z);
  ReadFloat(out.rotation.w);
  ReadVector(out.scale);
  return true;
}

// A record that does not fit ends the body: what would follow keeps its defaults.
PropRecord MapBodyReader::ReadProp(PlacedPrefabData& out) {
  // Callers may reuse one object, so nothing of the previous record may survive.
  out = PlacedPrefabData{};
  const bool whole = layout_ == MapLayout::Old ? ReadOldProp(out) : ReadCurrentProp(out);
  if (!whole) {
    // Without this jump, the leftover bytes of the cut record would be read as the environment.
    offset_ = body_.size();
    return PropRecord::Cut;
  }
  return SanitizeProp(out) ? PropRecord::Read : PropRecord::Invalid;
}

// A field replaces its default when its 4 bytes are there: with 4 bytes left the skybox is read,
// while light stays 1 and weather 0.
MapEnvironment MapBodyReader::ReadEnvironment() {
  MapEnvironment env;
  int32_t v;
  if (ReadInt(v)) env.skyboxIndex = v;
  ReadFloat(env.lightIntensity);
  if (ReadInt(v)) env.weatherIndex = v;
  return env;
}

ExtensionState MapBodyReader::ReadExtension(std::string_view& text) {
  text = {};
  if (remaining() < 8) return ExtensionState::Absent;
  // The offset stays in front of an unknown tag, so nothing of it is consumed.
  if (std::memcmp(&body_[offset_], kExtensionTag, 4) != 0) return ExtensionState::Ignored;
  offset_ += 4;
  int32_t length = 0;
  ReadInt(length);  // at least 4 bytes remain: 8 did before the tag
  // Must precede the cast below, which would turn a negative length into a huge one.
  if (length < 0) return ExtensionState::Damaged;
  if (static_cast<size_t>(length) > remaining()) return ExtensionState::Ignored;
  text = std::string_view(reinterpret_cast<const char*>(&body_[offset_]), static_cast<size_t>(length));
  offset_ += static_cast<size_t>(length);
  return ExtensionState::Present;
}

engine::Result<MapFileContent> ParseMapBody(std::span<const uint8_t> body, MapLayout layout) {
  using R = engine::Result<MapFileContent>;
  MapBodyReader reader(body, layout);
  MapFileContent content;
  if (auto s = reader.ReadVoxelCount(); !s) return R::Fail(s.error);
  // The count has been checked against the body length by now, so the size is bounded by the data.
  content.voxels.resize(static_cast<size_t>(reader.voxelCount()));
  for (MapVoxel& v : content.voxels)
    if (auto s = reader.ReadVoxel(v); !s) return R::Fail(s.error);
  if (auto s = reader.ReadPropCount(); !s) return R::Fail(s.error);
  for (int i = 0; i < reader.propCount(); ++i) {
    PlacedPrefabData p;
    const PropRecord record = reader.ReadProp(p);
    // The reader already stands at the end of the body, so the environment and extension reads
    // below yield their defaults.
    if (record == PropRecord::Cut) break;
    if (record == PropRecord::Read) content.props.push_back(p);
    else ++content.droppedProps;
  }
  content.environment = reader.ReadEnvironment();
  std::string_view text;
  content.extension = reader.ReadExtension(text);
  // Copies the text, so the result does not depend on the body staying alive.
  content.extensionJson = text;
  return content;
}

}  // namespace voxel
