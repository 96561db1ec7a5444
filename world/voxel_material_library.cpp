/*
 * Reads the palette JSON into a VoxelMaterialLibrary, either from text or from a file. Loading
 * reads the text and hands it to the parser, which goes through the entries in order and uses
 * small field readers for each. Those readers share one convention: a missing key leaves the
 * default in place and counts as success, while a present value of the wrong type is a failure.
 * The first failure ends the parse, so a caller gets a complete library or an error and never a
 * partial one.
 */
#include "world/voxel_material_library.h"

#include "engine/core/prefab.h"
#include "engine/platform/files.h"
#include "engine/platform/json.h"
#include "engine/platform/paths.h"

namespace voxel {
namespace {

using engine::Json;

constexpr std::uintmax_t kMaxLibraryFileBytes = 4 * 1024 * 1024;

// Takes three or four numbers. With three, alpha becomes 1 whatever `out` held before; `out` is
// written only after every component has passed.
bool ReadColor(const Json& j, const char* key, engine::Color& out) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  if (!it->is_array() || it->size() < 3 || it->size() > 4) return false;
  float c[4] = {0, 0, 0, 1};
  for (size_t i = 0; i < it->size(); ++i) {
    if (!(*it)[i].is_number()) return false;
    c[i] = (*it)[i].get<float>();
  }
  out = {c[0], c[1], c[2], c[3]};
  return true;
}

bool ReadVector(const Json& j, const char* key, engine::Vector3& out) {
  // Filled from `out` first, so a missing key writes the same vector back. As the colour reader
  // does the work, a fourth number is accepted and dropped.
  engine::Color c{out.x, out.y, out.z, 1};
  if (!ReadColor(j, key, c)) return false;
  out = {c.r, c.g, c.b};
  return true;
}

template <class T>
bool ReadField(const Json& j, const char* key, T& out) {
  auto it = j.find(key);
  return it == j.end() || engine::json_detail::ReadValue(*it, out);
}

engine::Result<VoxelRenderMaterial> ReadRenderMaterial(const Json& j) {
  using R = engine::Result<VoxelRenderMaterial>;
  VoxelRenderMaterial m;
  if (!j.is_object()) return R::Fail("material: expected an object");
  float maxBrightness = 0;
  // Presence is noted apart from the value, so that an absent key leaves the optional empty
  // instead of setting it to 0.
  const bool hasMax = j.contains("maxBrightness");
  if (!ReadField(j, "name", m.name) || !ReadField(j, "shader", m.shader) || !ReadField(j, "texture", m.texture) ||
      !ReadColor(j, "color", m.color) || !ReadField(j, "maxBrightness", maxBrightness))
    return R::Fail("material: a field has the wrong type");
  if (hasMax) m.maxBrightness = maxBrightness;
  return m;
}

engine::Result<VoxelMaterialInfo> ReadEntry(const Json& j) {
  using R = engine::Result<VoxelMaterialInfo>;
  VoxelMaterialInfo info;
  int type = 0;
  std::string prefab;
  const bool ok = ReadField(j, "icon", info.icon) && ReadField(j, "displayName", info.displayName) &&
                  ReadField(j, "voxelType", type) && ReadField(j, "customPrefab", prefab) &&
                  ReadVector(j, "customPrefabPosition", info.customPrefabPosition) &&
                  ReadField(j, "isEmissive", info.isEmissive) && ReadField(j, "emissionMap", info.emissionMap) &&
                  ReadColor(j, "emissionColor", info.emissionColor) &&
                  ReadField(j, "emissionIntensity", info.emissionIntensity) &&
                  ReadField(j, "selfBrightness", info.selfBrightness) && ReadField(j, "isGlass", info.isGlass);
  if (!ok) return R::Fail("a field has the wrong type");
  // Checked before the cast, since a cast from int would also accept numbers that name no
  // VoxelType.
  if (type != 0 && type != 1) return R::Fail("unknown voxelType");
  info.voxelType = static_cast<VoxelType>(type);
  if (!prefab.empty()) {
    // The name is resolved while parsing, so prefabs must be registered before a library that uses
    // them is read.
    const engine::Prefab* p = engine::Prefabs::Find(prefab);
    if (!p) return R::Fail("unknown customPrefab: " + prefab);
    info.customPrefab = *p;
  }
  // An explicit null means the same as a missing key: the entry keeps no render material.
  if (auto it = j.find("material"); it != j.end() && !it->is_null()) {
    auto m = ReadRenderMaterial(*it);
    if (!m) return R::Fail(m.error());
    info.material = std::move(*m);
  }
  return info;
}

}  // namespace

engine::Result<VoxelMaterialLibrary> ParseVoxelMaterialLibrary(std::string_view text) {
  using R = engine::Result<VoxelMaterialLibrary>;
  auto json = engine::ParseJson(text);
  if (!json) return R::Fail(json.error());
  auto it = json->find("materials");
  // The test for a missing key stands before is_array(), which would otherwise dereference the end
  // iterator.
  if (!json->is_object() || it == json->end() || !it->is_array()) return R::Fail("expected {\"materials\": [...]}");
  if (it->size() > static_cast<size_t>(kMaxLibraryMaterials)) return R::Fail("too many materials");
  VoxelMaterialLibrary library;
  for (size_t i = 0; i < it->size(); ++i) {
    const Json& entry = (*it)[i];
    if (entry.is_null()) {
      // A hole still takes its slot. Voxels store the index, so skipping the null would shift
      // every later material down by one.
      library.materials.emplace_back();
      continue;
    }
    if (!entry.is_object()) return R::Fail("material " + std::to_string(i) + ": expected an object");
    auto info = ReadEntry(entry);
    // The index is zero-based and leads the message, as in "material 3: unknown voxelType".
    if (!info) return R::Fail("material " + std::to_string(i) + ": " + info.error());
    library.materials.emplace_back(std::move(*info));
  }
  return library;
}

engine::Result<std::shared_ptr<const VoxelMaterialLibrary>> LoadVoxelMaterialLibrary(
    const std::filesystem::path& file) {
  using R = engine::Result<std::shared_ptr<const VoxelMaterialLibrary>>;
  const auto path = file.empty() ? engine::Paths::AssetsPath() / kMaterialLibraryFile : file;
  auto text = engine::Files::ReadAllText(path, kMaxLibraryFileBytes);
  if (!text) return R::Fail(text.error());
  auto library = ParseVoxelMaterialLibrary(*text);
  // Parse errors know only the entry, so the file's path is put in front here.
  if (!library) return R::Fail(path.string() + ": " + library.error());
  // Moved into one shared object and handed out as const, so its holders share a palette they
  // cannot change through this pointer.
  return std::shared_ptr<const VoxelMaterialLibrary>(std::make_shared<VoxelMaterialLibrary>(std::move(*library)));
}

}  // namespace voxel
