// The voxel map file "<name>.map": its byte layout, written and read without touching the world.
//
//   file    = SimpleEncrypt(payload)          one-byte XOR with a fixed key
//   payload = body | GZip(body)               GZip only above 61,440 bytes and when it saves > 10 %
//   body    = N, N voxel records, P, P prop records, skyboxIndex, lightIntensity, weatherIndex,
//             "EXT0", L, L bytes of JSON (the props' light values)
//
// Little-endian throughout; floats are IEEE binary32. Voxel records hold deltas from the previous
// record (13 or 17 bytes); an older layout (read only) holds absolute 16-byte voxels and 44-byte
// props. A map file comes from the server and from other apps, so every count and length is
// checked before it is used. docs/formats.md describes the layout for other readers.
//
// Sections: constants and records, the container (scramble and compression), the writer, the
// reader and the layout choice.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/result.h"
#include "mapeditor/custom_prefab_system.h"

// ---------------------------------------------------------------------------------------------
// Constants and records

namespace voxel {

// Bodies longer than this are offered to GZip.
inline constexpr size_t kCompressionThreshold = 61440;
// GZip is kept only when body length x this (single precision) exceeds the compressed length.
inline constexpr float kCompressionKeepRatio = 0.9f;
// Untrusted input cap on the unpacked body (what a map may create is world_settings' budget).
inline constexpr size_t kMaxMapBodyBytes = 64u * 1024 * 1024;
// The old-layout test of the first voxel record.
inline constexpr int kOldLayoutMaxCount = 999999;
inline constexpr int kOldLayoutMinMaterial = -1;
inline constexpr int kOldLayoutMaxMaterial = 999;
inline constexpr uint8_t kMaterialEscape = 0xFF;
inline constexpr uint16_t kPropIndexEscape = 0xFFFF;
inline constexpr uint8_t kExtensionTag[4] = {'E', 'X', 'T', '0'};

struct MapVoxel {
  engine::Vector3Int pos{0, 0, 0};
  int material = -1;
  bool operator==(const MapVoxel&) const = default;
};

// The three environment fields as stored; what the reader keeps when the bytes are missing.
struct MapEnvironment {
  int skyboxIndex = 0;
  float lightIntensity = 1.0f;
  int weatherIndex = 0;
  bool operator==(const MapEnvironment&) const = default;
};

using PlacedPrefabData = CustomPrefabSystem::PlacedPrefabData;

enum class MapLayout { Current, Old };

// What followed the environment fields.
enum class ExtensionState {
  Absent,   // fewer than 8 bytes were left
  Present,  // "EXT0" and L bytes of text
  Ignored,  // a wrong tag or a text shorter than L
  Damaged,  // a negative L: the block is skipped
};

// How a body walks as one layout.
enum class BodyWalk {
  BrokenVoxels,  // it ends inside the voxels, or a cell leaves the coordinate range
  Exact,         // it ends right after the voxels, the props, the environment or the extension
  ShortTail,     // it ends in a tail the reader tolerates (see MapBodyReader)
  Damaged,       // whole voxels, then a negative prop count or bytes after the extension text
};

// One prop record: read, dropped (a non-finite number, a position beyond the cell range, a scale
// outside world_settings' bounds), or cut off by the end of the body.
enum class PropRecord { Read, Invalid, Cut };

struct MapFileContent {
  std::vector<MapVoxel> voxels;  // in file order
  std::vector<PlacedPrefabData> props;
  int droppedProps = 0;  // invalid records left out of props
  MapEnvironment environment;
  ExtensionState extension = ExtensionState::Absent;
  std::string extensionJson;
};

}  // namespace voxel

// ---------------------------------------------------------------------------------------------
// The container

// The scramble: every byte XORed with one key byte; decrypting is the same operation. It only
// hides the layout from casual eyes and protects nothing. Every map file depends on the key, so
// it never changes.
class SimpleEncrypt {
 public:
  static constexpr uint8_t kDefaultKey = 0x6B;
  static inline uint8_t key = kDefaultKey;

  static void Encrypt(std::span<uint8_t> bytes);
  static void Decrypt(std::span<uint8_t> bytes) { Encrypt(bytes); }
};

namespace voxel {

// GZip (RFC 1952) of a whole byte array; failures come back as errors.
engine::Result<std::vector<uint8_t>> CompressData(std::span<const uint8_t> data);
engine::Result<std::vector<uint8_t>> DecompressData(std::span<const uint8_t> data,
                                                    size_t maxOutput = kMaxMapBodyBytes);

struct PackedMap {
  std::vector<uint8_t> bytes;  // scrambled, ready to write
  bool compressed = false;
};
// Compresses when it pays (logging the ratio, or the warning when GZip fails), then scrambles.
PackedMap PackMapFile(std::vector<uint8_t> body);
// Unscrambles and, for a GZip payload, decompresses; a failed decompression logs a warning and
// keeps the bytes as they are. A body over the cap is refused (and never decompressed past it).
engine::Result<std::vector<uint8_t>> UnpackMapFile(std::vector<uint8_t> file,
                                                   size_t maxBody = kMaxMapBodyBytes);

// ---------------------------------------------------------------------------------------------
// The writer

// The current layout; voxels are written in the order given (SaveMap sorts them first).
std::vector<uint8_t> EncodeMapBody(std::span<const MapVoxel> voxels, std::span<const PlacedPrefabData> props,
                                   const MapEnvironment& environment, std::string_view extensionJson);

// |a - b| < max(0.000001 * max(|a|, |b|), 8 * the smallest positive float), per component.
bool IsIdentityRotation(const engine::Quaternion& q);
bool IsUnitScale(const engine::Vector3& s);

// ---------------------------------------------------------------------------------------------
// The reader

// Current when the body walks as the current layout exactly or with a tolerated short tail (so
// this writer's files, whole or cut after their voxels, are never taken for old ones); old only
// when that walk breaks inside the voxels and the old layout's test and walk hold; else refused.
engine::Result<MapLayout> ChooseMapLayout(std::span<const uint8_t> body);
BodyWalk WalkMapBody(std::span<const uint8_t> body, MapLayout layout);

// Reads one body step by step, so a routine can yield between records. Damage (a negative count,
// voxels that do not fit, cells beyond the coordinate range) is reported as a failed Status;
// short tails after the voxels keep their defaults, as the format allows: a missing P is 0, a
// cut prop record ends the list and the body, missing environment fields keep their defaults, and
// a missing extension, a wrong tag, a text shorter than L or a negative L leave the props' own
// light values.
class MapBodyReader {
 public:
  MapBodyReader(std::span<const uint8_t> body, MapLayout layout) : body_(body), layout_(layout) {}

  engine::Status ReadVoxelCount();
  int voxelCount() const { return voxelCount_; }
  engine::Status ReadVoxel(MapVoxel& out);

  // P, or 0 when fewer than 4 bytes remain.
  engine::Status ReadPropCount();
  int propCount() const { return propCount_; }
  // Cut when the next record does not fit whole: the list ends there. A zero rotation reads as
  // the identity.
  PropRecord ReadProp(PlacedPrefabData& out);

  MapEnvironment ReadEnvironment();
  // The text points into the body.
  ExtensionState ReadExtension(std::string_view& text);

  size_t remaining() const { return body_.size() - offset_; }

 private:
  bool ReadInt(int32_t& v);
  bool ReadFloat(float& v);
  bool ReadVector(engine::Vector3& v);
  bool ReadCurrentProp(PlacedPrefabData& out);
  bool ReadOldProp(PlacedPrefabData& out);

  std::span<const uint8_t> body_;
  MapLayout layout_;
  size_t offset_ = 0;
  int voxelCount_ = 0;
  int propCount_ = 0;
  engine::Vector3Int last_{0, 0, 0};
};

// The whole body at once (tests, the size report and tools).
engine::Result<MapFileContent> ParseMapBody(std::span<const uint8_t> body, MapLayout layout);

}  // namespace voxel
