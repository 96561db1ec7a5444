// The stored form of a weapon's loadout: the record, its scrambling and the two
// keys it lives under. The save snapshot and the skin service read and write
// the same records through these functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Part of the scramble key. Never change it once shipped: every stored loadout
// depends on it.
inline constexpr char kLoadoutScrambleText[] = "Rq7Lm2Xv9";

namespace loadout_detail {
constexpr bool IsScrambleText(const char* s) {
  int n = 0;
  for (; s[n]; ++n) {
    const char c = s[n];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return n == 9;
}
}  // namespace loadout_detail
static_assert(loadout_detail::IsScrambleText(kLoadoutScrambleText), "nine ASCII letters and digits");

// Bounds past which a stored record is unreadable (kept as stored, never
// overwritten).
inline constexpr size_t kMaxLoadoutValueBytes = 64 * 1024;
inline constexpr size_t kMaxLoadoutNames = 1000;

struct AttachmentSaveData {
  std::vector<std::string> equippedAttachmentNames;
  std::string currentSkinName;
  std::vector<std::string> purchasedAttachments;
  std::vector<std::string> purchasedSkins;
  bool operator==(const AttachmentSaveData&) const = default;
};

// Strict: absent fields read as empty and unknown ones are ignored, but a known
// field of another JSON type, a list holding a non-text or too many names, or
// anything but an object is refused.
std::optional<AttachmentSaveData> ParseAttachmentSaveData(std::string_view json);
std::string WriteAttachmentSaveData(const AttachmentSaveData& data);

namespace DataEncryption {
// The scramble key in force: the fixed text followed by the stored "unionId".
std::string CurrentKey();
// Base64 of the UTF-8 text XOR-ed with the key; none for text that is not UTF-8
// or an empty key.
std::optional<std::string> EncryptData(std::string_view text, std::string_view key);
std::optional<std::string> EncryptData(std::string_view text);
// None for invalid Base64 or bytes that are not UTF-8 once unscrambled.
std::optional<std::string> DecryptData(std::string_view stored, std::string_view key);
std::optional<std::string> DecryptData(std::string_view stored);
}  // namespace DataEncryption

std::string LoadoutKey(std::string_view assetName);          // "WeaponLoadout" + N
std::string PurchasedSkinsKey(std::string_view weaponName);  // W + "_purchased_skins"

// A stored record as read: absent, read (with the current key or, before the
// first login's, the fixed text alone), or unreadable.
struct StoredLoadout {
  enum class State { Absent, Read, Unreadable } state = State::Absent;
  AttachmentSaveData data;
  std::string error;  // why it is unreadable
};
StoredLoadout ParseStoredLoadout(std::string_view stored);
StoredLoadout ReadStoredLoadout(std::string_view key);
// Scrambles and stores under the current key; false when the text could not be
// scrambled or the store refused it.
bool WriteStoredLoadout(std::string_view key, const AttachmentSaveData& data);
