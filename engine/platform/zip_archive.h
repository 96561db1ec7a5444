// Zip archives over libzip: a reader with caps on entry count and unpacked size (mods and shared
// maps come from outside), a writer that can encrypt entries with AES-256, and an extraction that
// checks every entry name before it writes anything.
//
//   auto zip = ZipReader::OpenMemory(bytes);
//   if (!zip) return Status::Fail(zip.error());
//   for (const ZipEntry& e : zip->entries()) ...
//   auto manifest = zip->Read("mod/manifest.json");
//
// A reader or writer is used from one thread at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"

namespace engine {

struct ZipLimits {
  uint64_t maxEntries = 10000;
  uint64_t maxEntrySize = uint64_t{256} << 20;  // unpacked bytes of one entry
  uint64_t maxTotalSize = uint64_t{1} << 30;    // unpacked bytes of all entries together
};

struct ZipEntry {
  std::string fullName;  // as stored, with its folders: "maps/城市/map.bin"; folders end in '/'
  std::string name;      // the last segment: "map.bin"
  uint64_t size = 0;     // unpacked length as declared by the archive (checked against the limits)
  bool isDirectory = false;
};

class ZipReader {
 public:
  // Both refuse an archive whose central directory breaks the limits. OpenMemory keeps its own copy.
  static Result<ZipReader> Open(const std::filesystem::path& path, ZipLimits limits = {});
  static Result<ZipReader> OpenMemory(std::span<const uint8_t> bytes, ZipLimits limits = {});

  ZipReader(ZipReader&&) noexcept;
  ZipReader& operator=(ZipReader&&) noexcept;
  ~ZipReader();

  // For encrypted entries (AES or traditional); an entry read with a wrong password fails.
  void SetPassword(const std::string& password);

  const std::vector<ZipEntry>& entries() const;

  // The unpacked bytes of one entry. Reading stops with a failure as soon as the data passes its
  // declared size, so a lying header cannot make this allocate past the caps.
  Result<std::vector<uint8_t>> Read(std::string_view fullName);

  // The same, streamed: entries()[index] goes to the sink in pieces (for entries too big to hold).
  // A failure from the sink stops the read and is returned.
  using Sink = std::function<Status(std::span<const uint8_t>)>;
  Status ReadEntry(size_t index, const Sink& sink);

 private:
  struct Impl;
  explicit ZipReader(std::unique_ptr<Impl> impl);
  static Result<ZipReader> FromImpl(std::unique_ptr<Impl> impl);

  std::unique_ptr<Impl> impl_;
};

class ZipWriter {
 public:
  ZipWriter();                                       // in memory: bytes() holds the archive after Finish()
  explicit ZipWriter(std::filesystem::path target);  // Finish() writes a temporary file and renames it

  // Every entry is stored with AES-256 under the password (an empty one means no encryption).
  void SetPassword(std::string password);

  // Names use '/' between folders; names that ExtractAll would refuse, and duplicates, fail here.
  Status Add(std::string_view fullName, std::span<const uint8_t> bytes);
  Status AddDirectory(std::string_view fullName);
  Status Finish();
  const std::vector<uint8_t>& bytes() const { return archive_; }

 private:
  struct Pending {
    std::string name;
    std::vector<uint8_t> bytes;
    bool isDirectory = false;
  };
  Status AddPending(Pending pending);
  Result<std::vector<uint8_t>> BuildArchive() const;

  std::optional<std::filesystem::path> target_;
  std::string password_;
  std::vector<Pending> pending_;  // kept until Finish(): libzip reads the buffers in place
  std::set<std::string> names_;
  std::vector<uint8_t> archive_;
  bool finished_ = false;
};

// Checks an entry name: relative, '/'-separated, no empty, "." or ".." segment, no backslash,
// colon (drive letters, alternate streams) or control character. Folders may end in one '/'.
Status CheckEntryName(std::string_view fullName);

// Writes every entry under targetDir (created when missing). Every name is checked first, and
// also against targetDir's real location (symbolic links) and against the other names (a file
// where another entry needs a folder); one bad name fails the whole extraction before anything is
// written. An I/O failure half way leaves what was already written: extract into a fresh folder.
struct ExtractOptions {
  bool skipEmptyFiles = false;  // a zero-length file entry makes its folder but no file
};
// Why an extraction failed: a destination the system reports busy can be tried again later.
enum class ExtractFailure { None, FileBusy, Other };
Status ExtractAll(ZipReader& reader, const std::filesystem::path& targetDir, const ExtractOptions& options = {},
                  ExtractFailure* failure = nullptr);

// Tests only: while set, a destination the predicate accepts is reported busy. nullptr clears it.
void SetExtractBusyForTesting(std::function<bool(const std::filesystem::path&)> busy);

}  // namespace engine
