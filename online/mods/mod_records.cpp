/*
 * Makes the mod records and turns the list and metadata texts into them and back. Both parsers
 * check the byte size before the JSON reader runs and return a failure as a result. An oversized
 * list is refused whole, while long metadata texts are only cut.
 */
#include "online/mods/mod_records.h"

#include <ctime>

#include "engine/core/guid.h"
#include "engine/platform/files.h"



std::string LocalDateTimeText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

ModInfo::ModInfo() : id(engine::NewGuid()), importDate(LocalDateTimeText()) {}

ModInfo::ModInfo(std::string name, std::string fileName, std::string filePath, int64_t fileSize, std::string weaponType)
    : id(engine::NewGuid()),
      name(std::move(name)),
      fileName(std::move(fileName)),
      filePath(std::move(filePath)),
      fileSize(fileSize),
      version("1.0.0"),
      author("Unknown"),
      importDate(LocalDateTimeText()),
      weaponType(std::move(weaponType)) {}

// The two names must be equal, so checking fileName also covers filePath, the one LoadMod and
// DeleteMod join to the Mods folder.
bool ModInfo::pathUsable() const {
  return fileName == filePath && engine::Files::IsSafeName(fileName);
}

ModMetadata::ModMetadata() : exportDate(LocalDateTimeText()) {}

engine::Result<ModList> ParseModList(std::string_view text) {
  using R = engine::Result<ModList>;
  if (text.size() > kMaxModListBytes) return R::Fail("modlist.json larger than 1 MiB");
  // Blank text counts as an empty list, not as a JSON error.
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return ModList{};
  auto wrapper = engine::ReadRecord<ModListWrapper>(text);
  if (!wrapper) return R::Fail(wrapper.error());
  if (wrapper->mods.size() > kMaxMods) return R::Fail("modlist.json lists more than 1000 mods");
  return wrapper->ToModList();
}

std::string WriteModList(const ModList& list) { return engine::WriteRecord(ModListWrapper{list.mods, list.version}, 2); }

// Steps over one lead byte, then its continuation bytes (10xxxxxx), so a character is never split.
// For "é1" (C3 A9 31) and chars 1, i stops at 2 and "é" comes back.
std::string CutText(std::string_view text, size_t chars) {
  size_t i = 0, n = 0;
  while (i < text.size() && n < chars) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xc0) == 0x80) ++i;
    ++n;
  }
  return std::string(text.substr(0, i));
}

engine::Result<ModMetadata> ParseModMetadata(std::string_view text) {
  using R = engine::Result<ModMetadata>;
  if (text.size() > kMaxMetadataBytes) return R::Fail("metadata larger than 64 KiB");
  auto meta = engine::ReadRecord<ModMetadata>(text);
  if (!meta) return meta;
  // These four are cut; name, buildTarget and exportDate keep their length.
  meta->version = CutText(meta->version, 32);
  meta->author = CutText(meta->author, 64);
  meta->description = CutText(meta->description, 500);
  meta->weaponType = CutText(meta->weaponType, 64);
  return meta;
}


