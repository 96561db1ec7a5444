/*
 * Builds a mod package in memory, layer by layer, and saves it. The rifle template goes into an
 * asset bundle, the bundle and a metadata record go into a zip, and WritePackage puts that zip in
 * the folder it is given. From the zip on, the first failed step ends the work and its error
 * travels up through the Result. No state is kept between calls, so each one builds the package
 * anew.
 */
#include "online/mods/sample_mod.h"

#include <string_view>

#include "engine/assets/asset_bundle.h"
#include "engine/platform/files.h"
#include "engine/platform/json.h"
#include "engine/platform/zip_archive.h"
#include "online/mods/mod_records.h"

namespace sample_mod {

namespace {

constexpr std::string_view kBundleName = "示例步枪.ab";
constexpr std::string_view kMetaName = "示例步枪.meta";

// Orange body with a dark barrel and stock, a teal magazine: plainly not the stock model.
constexpr std::string_view kRifle = R"({"name": "示例步枪", "animator": true,
  "components": [{"type": "ModItem", "枪身位置": "Shake/Body", "弹夹位置": "Magazine", "手臂位置": "Arms"}],
  "children": [
    {"name": "Shake", "children": [
      {"name": "Body", "mesh": {"box": [0.07, 0.1, 0.42]}, "color": [0.95, 0.55, 0.12, 1], "children": [
        {"name": "Barrel", "position": [0, 0.02, 0.32], "mesh": {"box": [0.03, 0.03, 0.26]}, "color": [0.15, 0.15, 0.17, 1]},
        {"name": "Stock", "position": [0, -0.02, -0.3], "mesh": {"box": [0.05, 0.09, 0.2]}, "color": [0.3, 0.2, 0.12, 1]},
        {"name": "Sight", "position": [0, 0.07, 0.05], "mesh": {"box": [0.03, 0.04, 0.1]}, "color": [0.15, 0.15, 0.17, 1]}]}]},
    {"name": "Magazine", "position": [0, -0.12, 0.08], "rotation": [10, 0, 0], "mesh": {"box": [0.04, 0.16, 0.07]},
     "color": [0.1, 0.75, 0.7, 1]},
    {"name": "Arms", "position": [0, -0.1, -0.2], "mesh": {"box": [0.3, 0.08, 0.08]}, "color": [0.85, 0.7, 0.55, 1]}]})";

// Copies the text byte for byte with no terminating zero, so a zip entry holds exactly the record.
std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace

std::vector<uint8_t> BundleBytes() {
  engine::AssetBundleWriter w;
  w.Add("示例步枪", engine::AssetKind::Template, kRifle);
  return w.Bytes();
}

engine::Result<std::vector<uint8_t>> PackageBytes() {
  ModMetadata meta;
  meta.name = "示例步枪";
  meta.version = "1.0.0";
  meta.author = "方块枪战";
  meta.description = "用彩色方块搭成的步枪，替换M3A1冲锋枪的枪身和弹夹";
  meta.weaponType = kWeaponType;
  meta.buildTarget = "Desktop";
  engine::ZipWriter zip;
  // Both entries are built before the first is added. A failed Add leaves the loop at once, and
  // the half-made archive goes with the local writer.
  for (auto [name, bytes] : {std::pair{kBundleName, BundleBytes()}, std::pair{kMetaName, Bytes(engine::WriteRecord(meta, 2))}})
    if (engine::Status s = zip.Add(name, bytes); !s) return engine::Result<std::vector<uint8_t>>::Fail(s.error);
  // A zip's central directory stands at its end, so the bytes are taken after Finish; without it a
  // reader could not find the entries.
  if (engine::Status s = zip.Finish(); !s) return engine::Result<std::vector<uint8_t>>::Fail(s.error);
  return zip.bytes();
}

engine::Result<std::filesystem::path> WritePackage(const std::filesystem::path& folder) {
  using R = engine::Result<std::filesystem::path>;
  // The package is complete in memory before the disk is touched, so a failed build creates no
  // folder.
  auto bytes = PackageBytes();
  if (!bytes) return R::Fail(bytes.error());
  const std::filesystem::path target = folder / kPackageFileName;
  if (engine::Status s = engine::Files::CreateDirectories(folder); !s) return R::Fail(s.error);
  if (engine::Status s = engine::Files::WriteFileAtomic(target, *bytes); !s) return R::Fail(s.error);
  return target;
}

}  // namespace sample_mod
