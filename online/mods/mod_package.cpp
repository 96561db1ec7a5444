/*
 * Turns a picked package into an installed mod in two steps. UnpackModPackage extracts the zip
 * into a scratch folder under the cache, picks out the bundle and metadata and checks the bundle.
 * InstallUnpackedMod copies those files into the Mods folder, removes the scratch folder and
 * parses the metadata. The UnpackedMod record carries the paths between them, so the scratch
 * folder must stay untouched until the second step. Messages are gathered in the results for the
 * caller, not logged here.
 */
#include "online/mods/mod_package.h"

#include <algorithm>
#include <cctype>

#include "engine/assets/asset_bundle.h"
#include "engine/platform/files.h"
#include "engine/platform/zip_archive.h"

namespace Files = engine::Files;

namespace {

std::string Lower(std::string s) {
  // Taken as unsigned char because std::tolower is undefined for negative values, which bytes of
  // non-ASCII names can be.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The size test comes first, as the unsigned subtraction would wrap for a name shorter than the
// ending.
bool EndsWith(const std::string& s, std::string_view end) { return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0; }

// The first file below dir (sorted, depth first) whose lower-case name ends with the extension.
std::optional<std::filesystem::path> FindFile(const std::filesystem::path& dir, std::string_view extension) {
  // Files directly in the folder win over those in subfolders. A folder that cannot be listed
  // counts as empty.
  if (auto files = Files::ListFiles(dir))
    for (const std::string& f : *files)
      if (EndsWith(Lower(f), extension)) return dir / f;
  if (auto dirs = Files::ListDirectories(dir))
    for (const std::string& d : *dirs)
      if (auto found = FindFile(dir / d, extension)) return found;
  return std::nullopt;
}

// dir + a name taken from the package, when the name passes the outside-name rule.
std::optional<std::filesystem::path> SafeJoin(const std::filesystem::path& dir, const std::string& name) {
  return Files::IsSafeName(name) ? Files::JoinChecked(dir, name) : std::nullopt;
}

}  // namespace

// Success does not yet mean an installable mod. A package without a bundle comes back with an
// empty bundle path, and a bundle that fails its checks comes back with its error in invalid; the
// caller has to look at both.
engine::Result<UnpackedMod> UnpackModPackage(const std::filesystem::path& package, const std::filesystem::path& cacheDir) {
  using R = engine::Result<UnpackedMod>;
  UnpackedMod out;
  out.packageName = package.stem().string();
  auto size = Files::FileSize(package);
  if (!size) return R::Fail(size.error());
  // Tested before the archive is opened, so an oversized file is refused whatever it holds. A file
  // of exactly the limit passes.
  if (*size > kMaxPackageBytes) return R::Fail("package larger than 64 MiB");
  auto scratch = SafeJoin(cacheDir / "ModExtract", out.packageName);
  if (!scratch) return R::Fail("package name not allowed: " + out.packageName);
  out.scratch = *scratch;
  engine::ZipLimits limits;
  limits.maxEntries = kMaxPackageEntries;
  // One entry may use up the whole unpacked allowance, so a single large bundle is limited only by
  // the total.
  limits.maxEntrySize = kMaxPackageUnpacked;
  limits.maxTotalSize = kMaxPackageUnpacked;
  auto zip = engine::ZipReader::Open(package, limits);
  if (!zip) return R::Fail(zip.error());
  // Clears what an earlier package of the same name left behind, since FindFile could otherwise
  // pick up an old bundle. It comes after the archive has opened, so a package refused earlier
  // leaves the folder alone.
  if (engine::Status s = Files::DeleteDirectory(out.scratch); !s) return R::Fail(s.error);
  if (engine::Status s = Files::CreateDirectories(out.scratch); !s) return R::Fail(s.error);
  out.log.push_back("开始解压MOD压缩包: " + package.filename().string());
  const auto& entries = zip->entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    const engine::ZipEntry& e = entries[i];
    if (e.isDirectory) continue;
    // The name is checked as an entry name and again when joined to the scratch folder. A name
    // that fails either is skipped with a message, and the rest of the package goes on.
    auto target = engine::CheckEntryName(e.fullName) ? Files::JoinRelativeChecked(out.scratch, e.fullName) : std::nullopt;
    if (!target) {
      out.log.push_back("!已跳过不安全的条目: " + e.fullName);
      continue;
    }
    // Empty entries are not written, so an empty .mod or .meta file is never chosen here.
    if (e.size == 0) continue;
    if (engine::Status s = Files::CreateDirectories(target->parent_path()); !s) return R::Fail(s.error);
    // The entry is gathered in full before it is written, so a read error midway leaves no partial
    // target file.
    std::vector<uint8_t> bytes;
    engine::Status read = zip->ReadEntry(i, [&](std::span<const uint8_t> piece) {
      bytes.insert(bytes.end(), piece.begin(), piece.end());
      return engine::Status::Ok();
    });
    if (!read) return R::Fail(read.error);
    // Written as a regular file whatever the entry claims to be (links included).
    if (engine::Status s = Files::WriteFileAtomic(*target, bytes); !s) return R::Fail(s.error);
    out.log.push_back("解压文件: " + e.fullName);
    std::string name = Lower(e.name);
    // Later entries replace earlier ones, and .mod and .ab count alike: with a.mod followed by
    // b.mod the bundle is b.mod. The comparison ignores case, but the file keeps its own spelling,
    // as GUN.AB does.
    if (EndsWith(name, ".mod") || EndsWith(name, ".ab")) out.bundle = *target;
    else if (EndsWith(name, ".meta")) out.metadata = *target;
  }
  out.log.push_back("解压完成，找到文件: mod=" + out.bundle.filename().string() +
                    ", meta=" + (out.metadata ? out.metadata->filename().string() : std::string()));
  if (out.bundle.empty()) {
    if (auto found = FindFile(out.scratch, ".mod")) out.bundle = *found;
    else if (auto ab = FindFile(out.scratch, ".ab")) {
      out.bundle = *ab;
      out.packageName = ab->stem().string();
    }
  }
  if (!out.metadata) out.metadata = FindFile(out.scratch, ".meta");
  if (out.bundle.empty()) return out;
  // The bundle is checked whole before anything is installed.
  auto bundle = engine::AssetBundle::LoadFromFile(out.bundle);
  // A bundle can load and still fail as a whole, for example because of bytes after its last
  // asset, so both errors end up in invalid.
  if (!bundle) out.invalid = bundle.error();
  else if (engine::Status s = (*bundle)->CheckAll(); !s) out.invalid = s.error;
  return out;
}

// Expects a record whose bundle is set and whose invalid text the caller has already examined,
// since that text is not consulted here. A failed bundle copy fails the install, while trouble
// with metadata or cleanup becomes a warning.
engine::Result<InstalledMod> InstallUnpackedMod(const UnpackedMod& unpacked, const std::filesystem::path& modsDir) {
  using R = engine::Result<InstalledMod>;
  InstalledMod out;
  auto target = SafeJoin(modsDir, unpacked.bundle.filename().string());
  if (!target) return R::Fail("bundle name not allowed");
  // Failing to remove the old file is just a warning; the copy below decides whether the install
  // succeeds.
  if (Files::Exists(*target))
    if (engine::Status s = Files::Delete(*target); !s) out.warnings.push_back("删除已存在的MOD文件失败: " + s.error);
  if (engine::Status s = Files::Copy(unpacked.bundle, *target); !s) return R::Fail(s.error);
  auto size = Files::FileSize(*target);
  out.fileSize = size ? static_cast<int64_t>(*size) : 0;
  out.log.push_back("MOD文件已复制到: " + target->string());
  std::optional<std::filesystem::path> metaCopy;
  if (unpacked.metadata) {
    if (auto metaTarget = SafeJoin(modsDir, unpacked.metadata->filename().string())) {
      Files::Delete(*metaTarget);
      // metaCopy is set only when the copy succeeded, so a failed copy is treated below like a
      // package without metadata.
      if (engine::Status s = Files::Copy(*unpacked.metadata, *metaTarget); s) {
        out.log.push_back("元数据文件已复制到: " + metaTarget->string());
        metaCopy = *metaTarget;
      }
    }
  }
  // Must follow both copies, as their sources lie in this folder. From here on the paths in
  // unpacked no longer point to files.
  if (engine::Status s = Files::DeleteDirectory(unpacked.scratch); !s) out.warnings.push_back("清理临时解压目录失败: " + s.error);
  if (!metaCopy) {
    out.warnings.push_back("未找到MOD元数据文件，将使用默认值");
    return out;
  }
  // Read from the installed copy because the scratch folder has been deleted. Text that is too
  // long or does not parse leaves the default metadata in out, and the mod stays installed.
  auto text = Files::ReadAllText(*metaCopy, kMaxMetadataBytes);
  auto meta = text ? ParseModMetadata(*text) : engine::Result<ModMetadata>::Fail(text.error());
  if (!meta) {
    out.warnings.push_back("读取MOD元数据失败: " + meta.error());
    return out;
  }
  out.log.push_back("读取MOD元数据成功: 武器类型=" + meta->weaponType + ", 版本=" + meta->version + ", 作者=" + meta->author);
  out.metadata = std::move(*meta);
  return out;
}
