// Asset bundles: the engine's own container of mod data (templates, textures, clips, meshes),
// never code. Opening a bundle reads and checks its index only; an asset's bytes are read and
// checked when it is first loaded and then cached for the bundle's life. docs/formats.md,
// "Asset bundles", describes the bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"

namespace engine {

class Mesh;
class Texture2D;
class AudioClip;
class AssetTemplate;
class GameObject;
template <class T> class Ref;

enum class AssetKind : uint8_t { Template = 1, Texture = 2, AudioClip = 3, Mesh = 4 };

namespace bundle_limits {
inline constexpr uint32_t kFormatVersion = 1;
inline constexpr uint64_t kMaxFileBytes = 64ull * 1024 * 1024;
inline constexpr uint32_t kMaxAssets = 1000;
inline constexpr size_t kMaxNameBytes = 200;
inline constexpr int kMaxMeshVertices = 65536;
inline constexpr int kMaxTextureSide = 2048;
inline constexpr uint64_t kMaxClipBytes = 10ull * 1024 * 1024;
}  // namespace bundle_limits

// One path segment of valid UTF-8, at most 200 bytes, without control characters.
bool IsBundleAssetName(std::string_view name);

// Builds bundle bytes (tests, the sample package).
class AssetBundleWriter {
 public:
  void Add(std::string name, AssetKind kind, std::vector<uint8_t> payload);
  void Add(std::string name, AssetKind kind, std::string_view payload);
  std::vector<uint8_t> Bytes() const;
  // The mesh layout the bundle reader expects.
  static std::vector<uint8_t> EncodeMesh(const Mesh& mesh);

 private:
  struct Item {
    std::string name;
    AssetKind kind;
    std::vector<uint8_t> payload;
  };
  std::vector<Item> items_;
};

// Mesh payloads alone (the template reader and the fuzz run use it).
Result<std::shared_ptr<Mesh>> DecodeBundleMesh(std::string name, std::span<const uint8_t> bytes);

class AssetBundle {
 public:
  struct Entry {
    std::string name;
    AssetKind kind;
    uint64_t offset = 0;  // of the payload, from the start of the bytes
    uint32_t length = 0;
  };

  // Reads and checks the index only; the file stays where it is and payloads are read on load.
  static Result<std::shared_ptr<AssetBundle>> LoadFromFile(const std::filesystem::path& file);
  static Result<std::shared_ptr<AssetBundle>> LoadFromMemory(std::vector<uint8_t> bytes);

  const std::vector<Entry>& entries() const { return entries_; }
  std::vector<std::string> GetAllAssetNames() const;  // written order
  const Entry* Find(std::string_view name, AssetKind kind) const;

  // None (with the reason) for a missing name, another kind or a payload that fails its checks.
  Result<std::shared_ptr<Mesh>> LoadMesh(std::string_view name);
  Result<std::shared_ptr<Texture2D>> LoadTexture(std::string_view name);
  Result<std::shared_ptr<AudioClip>> LoadAudioClip(std::string_view name);
  // Read and checked whole (every mesh, texture and clip it names loaded), not instantiated.
  Result<std::shared_ptr<AssetTemplate>> LoadTemplate(std::string_view name);
  // Loads every asset once (templates read, not instantiated): the first failure's reason.
  Status CheckAll();
  // The payload of any asset, read once per load (templates parse it themselves).
  Result<std::vector<uint8_t>> ReadPayload(const Entry& entry) const;

  // Forgets the cached assets; what already uses them keeps its shared copies. With
  // destroyInstances the objects made from this bundle's templates are destroyed too.
  void Unload(bool destroyInstances);
  const std::filesystem::path& file() const { return file_; }

 private:
  AssetBundle() = default;
  friend struct BundleIndexReader;
  std::filesystem::path file_;
  std::vector<uint8_t> memory_;  // set when loaded from memory
  std::vector<Entry> entries_;
  std::map<std::string, std::shared_ptr<Mesh>, std::less<>> meshes_;
  std::map<std::string, std::shared_ptr<Texture2D>, std::less<>> textures_;
  std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> clips_;
  std::map<std::string, std::shared_ptr<AssetTemplate>, std::less<>> templates_;
  std::shared_ptr<std::vector<Ref<GameObject>>> instances_;
};

}  // namespace engine
