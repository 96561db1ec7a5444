// Zip reading, writing and extraction over libzip.
//
// Sections: error text and names; ZipReader (open, limits, streaming reads); ZipWriter (built in
// memory, then handed over or written to a temporary file and renamed); ExtractAll (every check
// first, then the writes).
#include "engine/platform/zip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

namespace engine {
namespace {

using Bytes = std::vector<uint8_t>;

// 64 << 10 is 65536 bytes, the most ReadEntry() asks for and hands to a sink at a time.
constexpr size_t kReadChunk = size_t{64} << 10;
constexpr int kReadFlags = ZIP_RDONLY | ZIP_CHECKCONS;  // archives come from outside: check headers agree
// mkstemp creates its file as 0600, so without this mode the finished archive would be readable by
// its owner alone.
constexpr mode_t kArchiveMode = 0644;
// An archive with no entries is only its end-of-central-directory record (libzip writes nothing).
constexpr uint8_t kEmptyArchive[22] = {0x50, 0x4b, 0x05, 0x06};

std::string ZipErrorText(zip_error_t* error) { return zip_error_strerror(error); }

// zip_open reports a bare code, while the text function needs an error object. The text is copied
// out before zip_error_fini releases what the object holds.
std::string ZipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// One trailing slash is dropped first, so a folder keeps its name: "a/b/" gives "b", "a/b.txt"
// gives "b.txt", and a name without a slash is returned whole.
std::string LastSegment(std::string_view fullName) {
  if (!fullName.empty() && fullName.back() == '/') fullName.remove_suffix(1);
  const size_t slash = fullName.rfind('/');
  return std::string(slash == std::string_view::npos ? fullName : fullName.substr(slash + 1));
}

bool IsUnsafeChar(char c) {
  // Where char is signed, the bytes of non-ASCII UTF-8 text are negative and would compare below
  // 0x20; the cast lets them through.
  const auto u = static_cast<unsigned char>(c);
  return c == '\\' || c == ':' || u < 0x20 || u == 0x7f;
}

Status Refuse(std::string_view fullName, std::string_view why) {
  return Status::Fail("zip: refused entry \"" + std::string(fullName) + "\": " + std::string(why));
}

}  // namespace

// Accepts only relative names made of plain segments. Both sides depend on it: ZipWriter before it
// queues an entry, and ExtractAll before it builds a path from one. Only one trailing slash is
// forgiven, so "a/" passes, while "a//" still ends in an empty segment and is refused.
Status CheckEntryName(std::string_view fullName) {
  std::string_view path = fullName;
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);  // a folder entry
  if (path.empty()) return Refuse(fullName, "empty name");
  if (path.front() == '/') return Refuse(fullName, "absolute name");
  for (char c : path) {
    if (IsUnsafeChar(c)) return Refuse(fullName, "backslash, colon or control character");
  }
  // The bound is <= so that an empty last segment is seen: "a//" is cut to "a/", size 2, and the
  // pass with start = 2 finds it. For "a/b", start goes 0, 2, 4 and the loop ends.
  for (size_t start = 0; start <= path.size();) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string_view segment = path.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return Refuse(fullName, "empty, . or .. segment");
    start = end + 1;
  }
  return Status::Ok();
}

// ---------------------------------------------------------------------------------------------
// ZipReader

struct ZipReader::Impl {
  Bytes memory;  // OpenMemory's copy, read in place by libzip
  zip_t* archive = nullptr;
  ZipLimits limits;
  std::vector<ZipEntry> entries;
  // The destructor body runs before the members are destroyed, so libzip lets go of the archive
  // while the buffer it reads still exists. Discarding also fits a reader, which has no changes to
  // save.
  ~Impl() {
    if (archive) zip_discard(archive);  // before `memory` goes
  }
};

ZipReader::ZipReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;
ZipReader::~ZipReader() = default;

namespace {

// Lists the central directory, refusing it when it breaks the limits.
Status ListEntries(zip_t* archive, const ZipLimits& limits, std::vector<ZipEntry>& out) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0) return Status::Fail("zip: cannot count entries");
  // Checked before the reserve below, so the count claimed by an archive cannot ask for memory
  // beyond the limit.
  if (static_cast<uint64_t>(count) > limits.maxEntries) {
    return Status::Fail("zip: " + std::to_string(count) + " entries, more than the limit of " +
                        std::to_string(limits.maxEntries));
  }
  uint64_t total = 0;
  out.reserve(static_cast<size_t>(count));
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    // An entry lacking a name or a size is refused, since the limits here and the length check in
    // ReadEntry() rely on the declared size.
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) != 0 ||
        (st.valid & (ZIP_STAT_NAME | ZIP_STAT_SIZE)) != (ZIP_STAT_NAME | ZIP_STAT_SIZE)) {
      return Status::Fail("zip: unreadable entry " + std::to_string(i));
    }
    if (st.size > limits.maxEntrySize) {
      return Status::Fail(std::string("zip: entry \"") + st.name + "\" unpacks past the size limit");
    }
    // total never exceeds maxTotalSize, so the subtraction cannot wrap, whereas adding a huge size
    // to total could. With a limit of 100 and a total of 90, a size of 10 passes and 11 is
    // refused.
    if (st.size > limits.maxTotalSize - total) return Status::Fail("zip: archive unpacks past the total size limit");
    total += st.size;
    const std::string fullName = st.name;
    const bool isDirectory = !fullName.empty() && fullName.back() == '/';
    // Each index is pushed in order or the whole listing fails, so a position in this vector is
    // also libzip's entry index; ReadEntry() and Read() use the two interchangeably.
    out.push_back({fullName, LastSegment(fullName), st.size, isDirectory});
  }
  return Status::Ok();
}

}  // namespace

// The common last step of both ways to open. When the listing fails, impl is destroyed on return
// and its destructor closes the archive.
Result<ZipReader> ZipReader::FromImpl(std::unique_ptr<Impl> impl) {
  if (Status listed = ListEntries(impl->archive, impl->limits, impl->entries); !listed) {
    return Result<ZipReader>::Fail(listed.error);
  }
  return ZipReader(std::move(impl));
}

Result<ZipReader> ZipReader::Open(const std::filesystem::path& path, ZipLimits limits) {
  std::error_code ec;
  // Asking for the size first gives the system's own message for a missing or unreachable path,
  // and lets a zero-byte file be reported as such.
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return Result<ZipReader>::Fail("zip: cannot open " + path.string() + ": " + ec.message());
  if (size == 0) return Result<ZipReader>::Fail("zip: empty file " + path.string());
  auto impl = std::make_unique<Impl>();
  impl->limits = limits;
  int code = 0;
  impl->archive = zip_open(path.c_str(), kReadFlags, &code);
  if (!impl->archive) return Result<ZipReader>::Fail("zip: cannot open " + path.string() + ": " + ZipErrorText(code));
  return FromImpl(std::move(impl));
}

Result<ZipReader> ZipReader::OpenMemory(std::span<const uint8_t> bytes, ZipLimits limits) {
  if (bytes.empty()) return Result<ZipReader>::Fail("zip: empty archive data");
  auto impl = std::make_unique<Impl>();
  impl->limits = limits;
  // The copy frees the caller from keeping its bytes alive. It sits in the heap-allocated Impl, so
  // moving the ZipReader does not move the data that libzip points to.
  impl->memory.assign(bytes.begin(), bytes.end());
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(impl->memory.data(), impl->memory.size(), 0, &error);
  if (source) {
    impl->archive = zip_open_from_source(source, kReadFlags, &error);
    // A successful open hands the source to the archive; after a failed one it still belongs to
    // this function.
    if (!impl->archive) zip_source_free(source);
  }
  if (!impl->archive) {
    std::string text = "zip: cannot open archive data: " + ZipErrorText(&error);
    zip_error_fini(&error);
    return Result<ZipReader>::Fail(std::move(text));
  }
  zip_error_fini(&error);
  return FromImpl(std::move(impl));
}

void ZipReader::SetPassword(const std::string& password) {
  // A null pointer clears the default password, so an empty string means no password.
  zip_set_default_password(impl_->archive, password.empty() ? nullptr : password.c_str());
}

const std::vector<ZipEntry>& ZipReader::entries() const { return impl_->entries; }

// Streams one entry to the sink in pieces and holds it to its declared size. A folder succeeds
// without calling the sink. The sink may already have received data when a later piece fails, so
// callers must drop partial output, as Read() and WriteEntry() do.
Status ZipReader::ReadEntry(size_t index, const Sink& sink) {
  if (index >= impl_->entries.size()) return Status::Fail("zip: no entry " + std::to_string(index));
  const ZipEntry& entry = impl_->entries[index];
  if (entry.isDirectory) return Status::Ok();
  zip_file_t* file = zip_fopen_index(impl_->archive, index, 0);
  if (!file) return Status::Fail("zip: cannot open \"" + entry.fullName + "\": " + zip_strerror(impl_->archive));
  Bytes buffer(kReadChunk);
  uint64_t total = 0;
  Status status;
  for (;;) {
    const zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
    if (n < 0) {
      status = Status::Fail("zip: cannot read \"" + entry.fullName + "\": " + ZipErrorText(zip_file_get_error(file)));
      break;
    }
    if (n == 0) break;  // libzip checks the CRC (and an AES entry's MAC) on the way to here
    total += static_cast<uint64_t>(n);
    // Tested before the sink is called, so it never receives more than entry.size bytes, the
    // number that was checked against the limits.
    if (total > entry.size) {
      status = Status::Fail("zip: \"" + entry.fullName + "\" holds more than its declared size");
      break;
    }
    status = sink(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(n)));
    // A failing sink stops the read, and its own status is what the caller gets.
    if (!status) break;
  }
  zip_fclose(file);
  // Only a read that has succeeded so far is tested for length, so an earlier error is not
  // replaced.
  if (status && total != entry.size) status = Status::Fail("zip: \"" + entry.fullName + "\" is shorter than declared");
  return status;
}

Result<Bytes> ZipReader::Read(std::string_view fullName) {
  const std::string name(fullName);
  // c_str() would end at an embedded NUL, and a name such as "a", NUL, "b" would find entry "a";
  // such names count as not found.
  const zip_int64_t index = name.find('\0') == std::string::npos ? zip_name_locate(impl_->archive, name.c_str(), 0) : -1;
  if (index < 0) return Result<Bytes>::Fail("zip: no entry \"" + name + "\"");
  Bytes out;
  out.reserve(static_cast<size_t>(impl_->entries[static_cast<size_t>(index)].size));  // already within the limits
  Status read = ReadEntry(static_cast<size_t>(index), [&out](std::span<const uint8_t> piece) {
    out.insert(out.end(), piece.begin(), piece.end());
    return Status::Ok();
  });
  if (!read) return Result<Bytes>::Fail(read.error);
  return out;
}

// ---------------------------------------------------------------------------------------------
// ZipWriter

namespace {

// Writes the bytes to a temporary file beside the target, flushes it to disk, then renames it over
// the target, so a crash leaves either the old file or the new one.
Status WriteFileAtomically(const std::filesystem::path& target, std::span<const uint8_t> bytes) {
  std::string temp = target.string() + ".tmp-XXXXXX";
  // mkstemp replaces the XXXXXX in place, so temp holds the real name afterwards. Being beside the
  // target keeps both on one file system, which rename needs.
  const int fd = mkstemp(temp.data());
  if (fd < 0) return Status::Fail("zip: cannot create a temporary file beside " + target.string());
  bool ok = fchmod(fd, kArchiveMode) == 0;
  for (size_t done = 0; ok && done < bytes.size();) {
    // write may accept only part of the data, so the loop continues from done; a call interrupted
    // by a signal is simply repeated.
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the new name on
  // incomplete contents.
  ok = ok && fsync(fd) == 0;
  // close comes first in the expression so that the descriptor is released even when an earlier
  // step failed.
  ok = (close(fd) == 0) && ok;
  ok = ok && std::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    const std::string why = std::strerror(errno);
    unlink(temp.c_str());
    return Status::Fail("zip: cannot write " + target.string() + ": " + why);
  }
  // Make the rename itself durable; best effort, some file systems refuse fsync on folders.
  const std::filesystem::path parent = target.has_parent_path() ? target.parent_path() : ".";
  if (const int dir = open(parent.c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return Status::Ok();
}

// Copies what libzip wrote into its memory source.
Result<Bytes> TakeSourceBytes(zip_source_t* source) {
  // The source must still be referenced after zip_close, which is what writes the archive into it.
  // One read has to return the full size; a shorter one is a failure.
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_source_stat(source, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || zip_source_open(source) != 0) {
    return Result<Bytes>::Fail("zip: cannot read back the archive");
  }
  Bytes out(static_cast<size_t>(st.size));
  const zip_int64_t n = zip_source_read(source, out.data(), out.size());
  zip_source_close(source);
  if (n < 0 || static_cast<zip_uint64_t>(n) != st.size) return Result<Bytes>::Fail("zip: cannot read back the archive");
  return out;
}

// Adds one file (or a folder when bytes is null); the error text, empty on success.
std::string AddToArchive(zip_t* archive, const std::string& name, const Bytes* bytes, const std::string& password) {
  if (!bytes) return zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8) < 0 ? zip_strerror(archive) : "";
  // The final 0 tells libzip not to free the buffer. It does not copy it either, so the bytes must
  // stay in place until zip_close has read them; BuildArchive() passes buffers owned by pending_.
  zip_source_t* data = zip_source_buffer(archive, bytes->data(), bytes->size(), 0);
  const zip_int64_t index = data ? zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_UTF_8) : -1;
  if (index < 0) {
    std::string text = zip_strerror(archive);
    // zip_file_add takes over the source only when it succeeds.
    if (data) zip_source_free(data);
    return text;
  }
  if (!password.empty() &&
      zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256, password.c_str()) != 0) {
    return zip_strerror(archive);
  }
  return "";
}

}  // namespace

ZipWriter::ZipWriter() = default;
ZipWriter::ZipWriter(std::filesystem::path target) : target_(std::move(target)) {}

void ZipWriter::SetPassword(std::string password) { password_ = std::move(password); }

// Nothing is compressed here: a valid entry is only queued, and Finish() builds the archive from
// the queue. The name is recorded after it passes the check, so a refused name leaves no trace.
Status ZipWriter::AddPending(Pending pending) {
  if (finished_) return Status::Fail("zip: archive already finished");
  if (Status valid = CheckEntryName(pending.name); !valid) return valid;
  if (!names_.insert(pending.name).second) return Status::Fail("zip: duplicate entry \"" + pending.name + "\"");
  pending_.push_back(std::move(pending));
  return Status::Ok();
}

Status ZipWriter::Add(std::string_view fullName, std::span<const uint8_t> bytes) {
  // CheckEntryName() allows one trailing slash as the mark of a folder, so a file has to be
  // stopped here.
  if (!fullName.empty() && fullName.back() == '/') return Refuse(fullName, "a file name cannot end in '/'");
  return AddPending({std::string(fullName), Bytes(bytes.begin(), bytes.end()), false});
}

Status ZipWriter::AddDirectory(std::string_view fullName) {
  std::string name(fullName);
  // An empty name becomes "/", which CheckEntryName() then refuses as empty.
  if (name.empty() || name.back() != '/') name.push_back('/');
  return AddPending({std::move(name), {}, true});
}

// Builds the whole archive in memory from pending_ without changing the writer. The steps are
// create an empty source, open an archive on it, add the entries, close to write them, then read
// the source back.
Result<Bytes> ZipWriter::BuildArchive() const {
  if (pending_.empty()) return Bytes(std::begin(kEmptyArchive), std::end(kEmptyArchive));
  if (!password_.empty() && !zip_encryption_method_supported(ZIP_EM_AES_256, 1)) {
    return Result<Bytes>::Fail("zip: this libzip cannot encrypt with AES-256");
  }
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_TRUNCATE, &error) : nullptr;
  if (!archive) {
    std::string text = "zip: cannot start an archive: " + ZipErrorText(&error);
    if (source) zip_source_free(source);
    zip_error_fini(&error);
    return Result<Bytes>::Fail(std::move(text));
  }
  zip_error_fini(&error);
  // The archive owns the first reference and drops it on close or discard; this second one is
  // released by the zip_source_free on both paths below.
  zip_source_keep(source);  // outlives zip_close so the bytes can be read back

  std::string failure;
  for (const Pending& p : pending_) {
    failure = AddToArchive(archive, p.name, p.isDirectory ? nullptr : &p.bytes, password_);
    if (!failure.empty()) break;
  }
  // A successful zip_close frees the archive, but a failed one leaves it open, so the failure
  // branch must discard it. The message is copied first because it belongs to the archive.
  if (failure.empty() && zip_close(archive) != 0) failure = zip_strerror(archive);
  if (!failure.empty()) {
    zip_discard(archive);
    zip_source_free(source);
    return Result<Bytes>::Fail("zip: cannot build the archive: " + failure);
  }
  Result<Bytes> bytes = TakeSourceBytes(source);
  zip_source_free(source);
  return bytes;
}

Status ZipWriter::Finish() {
  if (finished_) return Status::Fail("zip: archive already finished");
  // Set before building, so a failed Finish() is final too: later calls to it or to Add() are
  // refused.
  finished_ = true;
  Result<Bytes> built = BuildArchive();
  if (!built) return Status::Fail(built.error());
  if (target_) return WriteFileAtomically(*target_, *built);
  archive_ = std::move(*built);
  return Status::Ok();
}

// ---------------------------------------------------------------------------------------------
// ExtractAll

namespace {

// Every name is safe on its own, and no file sits where another entry needs a folder.
Status CheckAllNames(const std::vector<ZipEntry>& entries) {
  std::set<std::string> files;
  std::set<std::string> folders;
  for (const ZipEntry& e : entries) {
    if (Status valid = CheckEntryName(e.fullName); !valid) return valid;
    std::string_view path = e.fullName;
    if (e.isDirectory) path.remove_suffix(1);
    for (size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1)) {
      folders.emplace(path.substr(0, slash));
    }
    if (e.isDirectory) {
      folders.emplace(path);
    } else if (!files.emplace(path).second) {
      return Refuse(e.fullName, "duplicate name");
    }
  }
  for (const std::string& f : files) {
    if (folders.count(f)) return Refuse(f, "a file where another entry needs a folder");
  }
  return Status::Ok();
}

// The entry's place under the target's real location; fails when a symbolic link already in the
// target would carry it outside.
Result<std::filesystem::path> Destination(const std::filesystem::path& base, const ZipEntry& entry) {
  std::string_view relative = entry.fullName;
  if (entry.isDirectory) relative.remove_suffix(1);
  const std::filesystem::path lexical = base / std::filesystem::path(std::string(relative));
  std::error_code ec;
  // Resolves the links in whatever part of the path already exists and keeps the rest as written,
  // since the entry itself is usually not there yet.
  const std::filesystem::path real = std::filesystem::weakly_canonical(lexical, ec);
  if (ec) return Result<std::filesystem::path>::Fail("zip: cannot resolve " + lexical.string() + ": " + ec.message());
  // base must already be canonical for this comparison. With base /out, a path resolving to /etc/x
  // becomes ../etc/x and is refused, while /out/a/x becomes a/x.
  const std::filesystem::path inside = real.lexically_relative(base);
  if (inside.empty() || *inside.begin() == ".." || inside.is_absolute()) {
    return Result<std::filesystem::path>::Fail(Refuse(entry.fullName, "leaves the target folder").error);
  }
  return lexical;
}

std::function<bool(const std::filesystem::path&)>& BusyForTesting() {
  static std::function<bool(const std::filesystem::path&)> busy;
  return busy;
}

Status WriteEntry(ZipReader& reader, size_t index, const std::filesystem::path& dest, ExtractFailure& failure) {
  // Runs before the file is opened, so a simulated busy file keeps its contents.
  if (BusyForTesting() && BusyForTesting()(dest)) {
    failure = ExtractFailure::FileBusy;
    return Status::Fail("zip: " + dest.string() + ": " + std::strerror(ETXTBSY));
  }
  // The stream is not required to set errno, so a stale value is cleared first and a zero
  // afterwards means there is no reason to add.
  errno = 0;
  std::ofstream out(dest, std::ios::binary | std::ios::trunc);
  if (!out) {
    const int error = errno;
    if (error == ETXTBSY || error == EBUSY) failure = ExtractFailure::FileBusy;
    return Status::Fail("zip: cannot create " + dest.string() + (error ? ": " + std::string(std::strerror(error)) : ""));
  }
  Status status = reader.ReadEntry(index, [&out, &dest](std::span<const uint8_t> piece) {
    out.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
    return out ? Status::Ok() : Status::Fail("zip: cannot write " + dest.string());
  });
  // Buffered bytes may be written only now, so the stream is tested again after closing.
  out.close();
  if (status && !out) status = Status::Fail("zip: cannot write " + dest.string());
  if (!status) {
    std::error_code ec;
    std::filesystem::remove(dest, ec);  // no half-written file left behind
  }
  return status;
}

}  // namespace

void SetExtractBusyForTesting(std::function<bool(const std::filesystem::path&)> busy) {
  BusyForTesting() = std::move(busy);
}

Status ExtractAll(ZipReader& reader, const std::filesystem::path& targetDir, const ExtractOptions& options,
                  ExtractFailure* failure) {
  ExtractFailure ignored = ExtractFailure::None;
  ExtractFailure& why = failure ? *failure : ignored;
  // Every early return below therefore reports Other, unless WriteEntry() changes it to FileBusy;
  // None is set only at the very end.
  why = ExtractFailure::Other;
  const std::vector<ZipEntry>& entries = reader.entries();
  if (Status names = CheckAllNames(entries); !names) return names;
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::weakly_canonical(targetDir, ec);
  if (ec) return Status::Fail("zip: cannot resolve " + targetDir.string() + ": " + ec.message());
  std::vector<std::filesystem::path> destinations;
  destinations.reserve(entries.size());
  // All destinations are resolved before the first write, so one refused entry means nothing is
  // extracted. An error during the writes is different: entries already extracted stay on disk.
  for (const ZipEntry& e : entries) {
    Result<std::filesystem::path> dest = Destination(base, e);
    if (!dest) return Status::Fail(dest.error());
    destinations.push_back(std::move(*dest));
  }

  // Everything is checked: only now touch the disk.
  for (size_t i = 0; i < entries.size(); ++i) {
    // A file's parent is created even if the archive has no entry for that folder, and also when
    // the file itself is then skipped as empty.
    const std::filesystem::path folder = entries[i].isDirectory ? destinations[i] : destinations[i].parent_path();
    std::filesystem::create_directories(folder, ec);
    if (ec) return Status::Fail("zip: cannot create " + folder.string() + ": " + ec.message());
    if (entries[i].isDirectory || (options.skipEmptyFiles && entries[i].size == 0)) continue;
    if (Status written = WriteEntry(reader, i, destinations[i], why); !written) return written;
  }
  why = ExtractFailure::None;
  return Status::Ok();
}

}  // namespace engine
