// File operations for the game's own folders. Every call reports failure as a Status or Result and
// never throws. Every file the game saves goes through WriteFileAtomic; every name that comes from
// outside (map names, archive entries, mod list entries) goes through JoinChecked or
// JoinRelativeChecked before it touches the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"

namespace engine::Files {

// Reads refuse files larger than this unless the caller names another cap.
inline constexpr std::uintmax_t kDefaultReadLimit = 512ull * 1024 * 1024;

Result<std::vector<uint8_t>> ReadAllBytes(const std::filesystem::path& file,
                                          std::uintmax_t maxBytes = kDefaultReadLimit);
Result<std::string> ReadAllText(const std::filesystem::path& file,
                                std::uintmax_t maxBytes = kDefaultReadLimit);

// Writes a temporary file beside the target, syncs it and renames it over the target. On failure
// the temporary is removed and the old file is left whole. The parent folder must exist.
Status WriteFileAtomic(const std::filesystem::path& file, std::span<const uint8_t> bytes);
Status WriteFileAtomic(const std::filesystem::path& file, std::string_view text);

bool Exists(const std::filesystem::path& path);
bool IsDirectory(const std::filesystem::path& path);
// By the path's own status: a symbolic link is neither, whatever it points at.
bool IsPlainFile(const std::filesystem::path& path);
bool IsPlainDirectory(const std::filesystem::path& path);
Status CreateDirectories(const std::filesystem::path& dir);
// A fresh, empty, uniquely named folder inside parent (which is created when missing).
Result<std::filesystem::path> CreateUniqueDirectory(const std::filesystem::path& parent,
                                                    std::string_view prefix);

// Names (not paths) of the regular files / folders directly inside dir, sorted bytewise.
Result<std::vector<std::string>> ListFiles(const std::filesystem::path& dir);
Result<std::vector<std::string>> ListDirectories(const std::filesystem::path& dir);

// Copy and Move replace an existing target file; Copy goes through a temporary like a save.
Status Copy(const std::filesystem::path& from, const std::filesystem::path& to);
Status Move(const std::filesystem::path& from, const std::filesystem::path& to);
// Both succeed when the path is already gone. Delete refuses folders, DeleteDirectory files.
Status Delete(const std::filesystem::path& file);
Status DeleteDirectory(const std::filesystem::path& dir);
Result<std::uintmax_t> FileSize(const std::filesystem::path& file);
// Unix seconds of the file's birth where the file system records it, else of its last write.
Result<int64_t> CreationTime(const std::filesystem::path& file);

// base/name for a single name from outside; nullopt for empty, ".", "..", names holding '/', '\\'
// or NUL, and names made only of dots and spaces.
std::optional<std::filesystem::path> JoinChecked(const std::filesystem::path& base,
                                                 std::string_view name);
// The one-segment rule for names from outside that become file or folder names (maps, mods):
// what JoinChecked takes, at most maxBytes long, valid UTF-8, without control characters.
bool IsSafeName(std::string_view name, size_t maxBytes = 200);
// base/relative for archive entry names with sub-folders ("covers/a.png"). Every segment must pass
// JoinChecked's rule (so no "..", "." or empty segments), except that a trailing '/' (a folder
// entry) is allowed; absolute names, backslashes, NUL and drive letters are refused.
std::optional<std::filesystem::path> JoinRelativeChecked(const std::filesystem::path& base,
                                                         std::string_view relative);

// Tests only: while set, WriteFileAtomic for a target the predicate accepts fails after writing
// part of the temporary file, and Copy to such a target fails (stands in for a full disk).
// nullptr clears it.
void SetWriteFaultForTesting(std::function<bool(const std::filesystem::path&)> fault);
// Tests only: while set, Move to a target the predicate accepts fails. nullptr clears it.
void SetMoveFaultForTesting(std::function<bool(const std::filesystem::path&)> fault);

}  // namespace engine::Files
