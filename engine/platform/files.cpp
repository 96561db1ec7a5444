// Files: reads with a size cap, atomic writes (temporary + fsync + rename), listing, copy/move/
// delete, and the checked joins for names from outside. The atomic write uses POSIX calls because
// std::filesystem has no fsync.
#include "engine/platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <system_error>

#include "engine/core/utf8.h"

namespace engine::Files {
namespace fs = std::filesystem;
namespace {

// Attempts at a unique temporary name before giving up (another writer may hold one).
constexpr int kTempNameAttempts = 16;

// One mutex guards both predicates, and a predicate runs while it is held. The mutex is not
// recursive, so a predicate must not write, copy, move or set a fault through these functions.
struct FaultHook {
  std::mutex mutex;
  std::function<bool(const fs::path&)> fault;
  std::function<bool(const fs::path&)> moveFault;
};

FaultHook& Hook() {
  static FaultHook hook;
  return hook;
}

bool FaultInjected(const fs::path& file) {
  std::lock_guard lock(Hook().mutex);
  return Hook().fault && Hook().fault(file);
}

bool MoveFaultInjected(const fs::path& target) {
  std::lock_guard lock(Hook().mutex);
  return Hook().moveFault && Hook().moveFault(target);
}

std::string Describe(std::string_view what, const fs::path& path, const std::error_code& ec) {
  return std::string(what) + " " + path.string() + ": " + ec.message();
}

// Captures errno as it stands at the call, so later system calls cannot change the cause held in
// the result.
std::error_code LastError() { return {errno, std::generic_category()}; }

// A name beside the target, so the final rename stays on one file system.
fs::path TempNameFor(const fs::path& file) {
  // The process id separates processes and the atomic counter separates threads and repeated
  // saves. In process 42, the first call for "save.dat" gives "save.dat.tmp.42.0" and the next
  // call, for whatever file, ends in ".42.1".
  static std::atomic<unsigned> counter{0};
  return file.parent_path() / (file.filename().string() + ".tmp." + std::to_string(::getpid()) +
                               "." + std::to_string(counter.fetch_add(1)));
}

// One write may take only part of the data, so the loop advances by what was accepted: if 4 of 10
// bytes go through, the next call offers the remaining 6. An interrupted call is repeated, while a
// result of zero counts as failure because retrying it could loop forever. Empty input succeeds
// without a call.
Status WriteFd(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Status::Fail("write failed: " + LastError().message());
    data += n;
    size -= static_cast<size_t>(n);
  }
  return Status::Ok();
}

// The fault predicate sees the final target, since the temporary's name is unpredictable. The sync
// has to come before the rename: otherwise a crash could leave the new name in place with its
// contents not yet on disk.
Status FillTemp(int fd, const fs::path& target, std::span<const uint8_t> bytes) {
  if (FaultInjected(target)) {
    (void)WriteFd(fd, bytes.data(), bytes.size() / 2);
    return Status::Fail("write failed: injected fault");
  }
  if (Status s = WriteFd(fd, bytes.data(), bytes.size()); !s) return s;
  if (::fsync(fd) != 0) return Status::Fail("fsync failed: " + LastError().message());
  return Status::Ok();
}

// O_EXCL makes the open fail when the name exists, so another writer's temporary is never
// truncated. Only that error leads to a new name; others return -1 at once with errno still set
// for the caller's message.
int OpenFreshTemp(const fs::path& target, fs::path& tempOut) {
  for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    tempOut = TempNameFor(target);
    int fd = ::open(tempOut.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The rename is only durable once the folder entry is synced; some file systems refuse, which is
// not worth failing a save that is already in place.
void SyncFolder(const fs::path& dir) {
  // A bare relative name such as "save.dat" has an empty parent path, which stands for the current
  // folder.
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// Takes over the temporary: on success it becomes the target, on failure it is removed here, so
// the caller has nothing left to clean up.
Status RenameIntoPlace(const fs::path& temp, const fs::path& target) {
  std::error_code ec;
  fs::rename(temp, target, ec);
  if (ec) {
    // A second error code keeps the cleanup from overwriting the rename's error, which is the one
    // reported.
    std::error_code removeEc;
    fs::remove(temp, removeEc);
    return Status::Fail(Describe("cannot replace", target, ec));
  }
  SyncFolder(target.parent_path());
  return Status::Ok();
}

// The size is compared with the cap before the buffer is allocated, so an oversized file costs no
// memory. A file of exactly maxBytes is accepted.
template <class Container>
Result<Container> ReadWhole(const fs::path& file, std::uintmax_t maxBytes) {
  std::error_code ec;
  std::uintmax_t size = fs::file_size(file, ec);
  if (ec) return Result<Container>::Fail(Describe("cannot read", file, ec));
  if (size > maxBytes) {
    return Result<Container>::Fail("cannot read " + file.string() + ": larger than " +
                                   std::to_string(maxBytes) + " bytes");
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return Result<Container>::Fail("cannot open " + file.string());
  Container data(static_cast<size_t>(size), {});
  in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(size));
  // The file may shrink between the size query and the read. A short count is an error, because
  // the rest of the buffer would still hold its zero fill.
  if (static_cast<std::uintmax_t>(in.gcount()) != size) {
    return Result<Container>::Fail("cannot read " + file.string() + ": file changed while reading");
  }
  return data;
}

// Returns the complete list or an error, never a partial list. The filter gets the status with
// symbolic links followed, so a link to a regular file is listed as a file.
template <class Keep>
Result<std::vector<std::string>> ListNames(const fs::path& dir, Keep keep) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec), end;
  if (ec) return Result<std::vector<std::string>>::Fail(Describe("cannot list", dir, ec));
  std::vector<std::string> names;
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    // Kept apart from the iteration's error: an entry that vanishes or cannot be examined fails
    // the filter and is left out, without ending the listing.
    std::error_code typeEc;
    if (keep(it->status(typeEc))) names.push_back(it->path().filename().string());
  }
  // A failed increment also turns the iterator into the end iterator, which stops the loop; this
  // check tells that case from a finished listing.
  if (ec) return Result<std::vector<std::string>>::Fail(Describe("cannot list", dir, ec));
  std::sort(names.begin(), names.end());
  return names;
}

bool OnlyDotsAndSpaces(std::string_view name) {
  return name.find_first_not_of(". ") == std::string_view::npos;
}

bool HasDriveLetter(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

// Compares normalised path text without touching the disk. For base "/data/maps", a joined
// "/data/x" becomes "../x" and is refused, while "/data/maps/a" becomes "a" and passes. The base
// itself gives "." and is refused too.
bool IsInside(const fs::path& base, const fs::path& joined) {
  fs::path b = base.lexically_normal();
  fs::path rel = joined.lexically_normal().lexically_relative(b);
  return !rel.empty() && *rel.begin() != ".." && rel != ".";
}

}  // namespace

Result<std::vector<uint8_t>> ReadAllBytes(const fs::path& file, std::uintmax_t maxBytes) {
  return ReadWhole<std::vector<uint8_t>>(file, maxBytes);
}

Result<std::string> ReadAllText(const fs::path& file, std::uintmax_t maxBytes) {
  return ReadWhole<std::string>(file, maxBytes);
}

// The descriptor and the temporary belong to this function until the rename step takes the
// temporary over. The target is not touched before the new contents are written, synced and
// closed.
Status WriteFileAtomic(const fs::path& file, std::span<const uint8_t> bytes) {
  fs::path temp;
  int fd = OpenFreshTemp(file, temp);
  if (fd < 0) return Status::Fail("cannot save " + file.string() + ": " + LastError().message());
  Status filled = FillTemp(fd, file, bytes);
  // Close stands on the left so that it runs even after a failed write. Its own error is used only
  // if nothing failed earlier, which keeps the first cause in the message.
  if (::close(fd) != 0 && filled) filled = Status::Fail("close failed: " + LastError().message());
  if (!filled) {
    std::error_code ec;
    fs::remove(temp, ec);
    return Status::Fail("cannot save " + file.string() + ": " + filled.error);
  }
  return RenameIntoPlace(temp, file);
}

Status WriteFileAtomic(const fs::path& file, std::string_view text) {
  return WriteFileAtomic(file, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// An error while checking, such as an unreadable parent folder, gives false just like a missing
// path.
bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

bool IsDirectory(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

Status CreateDirectories(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return Status::Fail(Describe("cannot create", dir, ec));
  if (!IsDirectory(dir)) return Status::Fail("cannot create " + dir.string() + ": not a folder");
  return Status::Ok();
}

Result<fs::path> CreateUniqueDirectory(const fs::path& parent, std::string_view prefix) {
  if (Status s = CreateDirectories(parent); !s) return Result<fs::path>::Fail(s.error);
  std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
  // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and afterwards
  // the same string holds the new folder's path.
  if (::mkdtemp(pattern.data()) == nullptr) {
    return Result<fs::path>::Fail("cannot create a folder in " + parent.string() + ": " +
                                  LastError().message());
  }
  return fs::path(pattern);
}

Result<std::vector<std::string>> ListFiles(const fs::path& dir) {
  return ListNames(dir, [](const fs::file_status& s) { return fs::is_regular_file(s); });
}

Result<std::vector<std::string>> ListDirectories(const fs::path& dir) {
  return ListNames(dir, [](const fs::file_status& s) { return fs::is_directory(s); });
}

Status Copy(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (!fs::is_regular_file(from, ec)) return Status::Fail("cannot copy " + from.string() + ": not a file");
  // Asked before a temporary exists, so this failure leaves nothing to remove.
  if (FaultInjected(to)) return Status::Fail("write failed: injected fault");
  fs::path temp = TempNameFor(to);
  fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec);
  // copy_file does not sync, so the finished temporary is opened again just for fsync before it
  // may replace the target.
  int fd = ec ? -1 : ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
  bool synced = fd >= 0 && ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  if (ec || !synced) {
    std::error_code removeEc;
    fs::remove(temp, removeEc);
    return Status::Fail(Describe("cannot copy to", to, ec ? ec : LastError()));
  }
  return RenameIntoPlace(temp, to);
}

Status Move(const fs::path& from, const fs::path& to) {
  if (MoveFaultInjected(to)) return Status::Fail("cannot move " + from.string() + ": injected fault");
  std::error_code ec;
  fs::rename(from, to, ec);
  // A rename cannot cross file systems, so a regular file is copied and then deleted. The source
  // goes last: a failed copy leaves it in place, and a failed delete leaves both files and reports
  // an error. A folder gets no such fallback and fails with the rename's error.
  if (ec == std::errc::cross_device_link && fs::is_regular_file(from)) {
    if (Status s = Copy(from, to); !s) return s;
    return Delete(from);
  }
  if (ec) return Status::Fail(Describe("cannot move", from, ec));
  return Status::Ok();
}

Status Delete(const fs::path& file) {
  std::error_code ec;
  // Looks at the link itself rather than its target, so a link to a folder is removed as a link
  // and the folder stays.
  fs::file_status st = fs::symlink_status(file, ec);
  if (!fs::exists(st)) return Status::Ok();
  if (fs::is_directory(st)) return Status::Fail("cannot delete " + file.string() + ": a folder");
  fs::remove(file, ec);
  if (ec) return Status::Fail(Describe("cannot delete", file, ec));
  return Status::Ok();
}

Status DeleteDirectory(const fs::path& dir) {
  // A guard against an empty or root path built from a missing setting.
  if (dir.empty() || dir == dir.root_path()) {
    return Status::Fail("refusing to delete the folder '" + dir.string() + "'");
  }
  std::error_code ec;
  fs::file_status st = fs::symlink_status(dir, ec);
  if (!fs::exists(st)) return Status::Ok();
  // A symbolic link to a folder is refused here as well, because the status was taken without
  // following it.
  if (!fs::is_directory(st)) return Status::Fail("cannot delete " + dir.string() + ": not a folder");
  // Not atomic: if this fails midway, part of the tree may already be gone.
  fs::remove_all(dir, ec);
  if (ec) return Status::Fail(Describe("cannot delete", dir, ec));
  return Status::Ok();
}

Result<std::uintmax_t> FileSize(const fs::path& file) {
  std::error_code ec;
  std::uintmax_t size = fs::file_size(file, ec);
  if (ec) return Result<std::uintmax_t>::Fail(Describe("cannot size", file, ec));
  return size;
}

bool IsPlainFile(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() == fs::file_type::regular;
}

bool IsPlainDirectory(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() == fs::file_type::directory;
}

Result<int64_t> CreationTime(const fs::path& file) {
#ifdef STATX_BTIME
  struct statx sx {};
  if (statx(AT_FDCWD, file.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx) == 0) {
    // The returned mask tells which fields were filled in; asking for the birth time does not mean
    // the file system has one. If statx itself fails, the plain stat below supplies the last write
    // time.
    if (sx.stx_mask & STATX_BTIME) return static_cast<int64_t>(sx.stx_btime.tv_sec);
    if (sx.stx_mask & STATX_MTIME) return static_cast<int64_t>(sx.stx_mtime.tv_sec);
  }
#endif
  struct stat st {};
  if (stat(file.c_str(), &st) != 0) {
    return Result<int64_t>::Fail(Describe("cannot stat", file, std::error_code(errno, std::generic_category())));
  }
  return static_cast<int64_t>(st.st_mtime);
}

std::optional<fs::path> JoinChecked(const fs::path& base, std::string_view name) {
  if (name.empty() || OnlyDotsAndSpaces(name)) return std::nullopt;
  // The explicit length of 3 keeps the NUL in the set, since a plain literal would end before it.
  // Refusing '/' also matters for the join: appending an absolute path would discard the base.
  if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return std::nullopt;
  return base / fs::path(std::string(name));
}

bool IsSafeName(std::string_view name, size_t maxBytes) {
  if (name.size() > maxBytes || !IsValidUtf8(name)) return false;
  for (char ch : name) {
    // Plain char may be signed, and then the bytes of non-ASCII characters would be negative and
    // fail the control character test below.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return false;
  }
  // The base is a placeholder: only the verdict counts, and the parent check confirms that the
  // name added exactly one segment.
  auto joined = JoinChecked("base", name);
  return joined && joined->parent_path() == "base";
}

std::optional<fs::path> JoinRelativeChecked(const fs::path& base, std::string_view relative) {
  // Drive letters are tested here because JoinChecked lets a name like "C:x" through.
  if (relative.empty() || relative.front() == '/' || HasDriveLetter(relative)) return std::nullopt;
  if (relative.back() == '/') relative.remove_suffix(1);  // a folder entry
  fs::path joined = base;
  size_t start = 0;
  // The bound includes the end so that an empty last segment is still examined. "a//" loses one
  // slash above and becomes "a/"; after "a", start is 2, equal to the size, and the empty segment
  // is refused. For "a/b", start ends at 4, past the size of 3.
  while (start <= relative.size()) {
    size_t slash = relative.find('/', start);
    if (slash == std::string_view::npos) slash = relative.size();
    auto next = JoinChecked(joined, relative.substr(start, slash - start));
    if (!next) return std::nullopt;
    joined = std::move(*next);
    start = slash + 1;
  }
  // Checks the path as a whole, in addition to the rule applied to each segment.
  if (!IsInside(base, joined)) return std::nullopt;
  return joined;
}

// An empty function switches the fault off, since the predicate is tested before it is called. The
// move fault is separate and keeps its setting.
void SetWriteFaultForTesting(std::function<bool(const fs::path&)> fault) {
  std::lock_guard lock(Hook().mutex);
  Hook().fault = std::move(fault);
}

void SetMoveFaultForTesting(std::function<bool(const fs::path&)> fault) {
  std::lock_guard lock(Hook().mutex);
  Hook().moveFault = std::move(fault);
}

}  // namespace engine::Files
