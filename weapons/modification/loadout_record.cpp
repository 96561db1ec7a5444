/*
 * Turns a weapon's loadout into a stored text and back. Writing goes from record to JSON, is
 * XOR-ed with the key, encoded as Base64 and put in the prefs; reading runs the same steps
 * backwards and gives up at the first that fails. The key depends on the "unionId" held in the
 * prefs, so the same record is stored differently for different players. A caller can tell a
 * missing record from one that is there but cannot be read.
 */
#include "weapons/modification/loadout_record.h"

#include "engine/core/utf8.h"
#include "engine/platform/base64.h"
#include "engine/platform/json.h"
#include "engine/platform/prefs.h"

namespace {

// On false the output may already hold the names before the bad one, so the caller has to drop the
// whole record, as ParseAttachmentSaveData does.
bool ReadNames(const engine::Json& j, std::vector<std::string>& out) {
  if (!j.is_array() || j.size() > kMaxLoadoutNames) return false;
  out.clear();
  for (const engine::Json& name : j) {
    if (!name.is_string()) return false;
    out.push_back(name.get<std::string>());
  }
  return true;
}

// XOR undoes itself, so the same function scrambles and unscrambles. The key repeats: with 9
// bytes, byte 9 of the text meets key[0] again. It must not be empty, since the index is taken
// modulo its size; both callers check that first.
std::string Xor(std::string_view bytes, std::string_view key) {
  std::string out(bytes);
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ key[i % key.size()]);
  return out;
}

}  // namespace

std::optional<AttachmentSaveData> ParseAttachmentSaveData(std::string_view json) {
  engine::Result<engine::Json> parsed = engine::ParseJson(json);
  if (!parsed || !parsed.value().is_object()) return std::nullopt;
  const engine::Json& j = parsed.value();
  AttachmentSaveData data;
  // Each pair ties a JSON field to the list it fills inside data, so one loop applies the same
  // rules to all three lists.
  for (auto [field, names] : {std::pair{"equippedAttachmentNames", &data.equippedAttachmentNames},
                              std::pair{"purchasedAttachments", &data.purchasedAttachments},
                              std::pair{"purchasedSkins", &data.purchasedSkins}}) {
    auto it = j.find(field);
    if (it != j.end() && !ReadNames(*it, *names)) return std::nullopt;
  }
  if (auto it = j.find("currentSkinName"); it != j.end()) {
    if (!it->is_string()) return std::nullopt;
    data.currentSkinName = it->get<std::string>();
  }
  return data;
}

std::string WriteAttachmentSaveData(const AttachmentSaveData& data) {
  engine::Json j = engine::Json::object();
  j["equippedAttachmentNames"] = data.equippedAttachmentNames;
  j["currentSkinName"] = data.currentSkinName;
  j["purchasedAttachments"] = data.purchasedAttachments;
  j["purchasedSkins"] = data.purchasedSkins;
  return engine::DumpJson(j);
}

namespace DataEncryption {

// Built anew from the prefs on each call, so a login or logout between two calls changes the key.
std::string CurrentKey() { return std::string(kLoadoutScrambleText) + engine::Prefs::GetString("unionId"); }

std::optional<std::string> EncryptData(std::string_view text, std::string_view key) {
  // Text that is not UTF-8 is refused here because DecryptData would refuse it later, and the
  // record could then never be read back.
  if (key.empty() || !engine::IsValidUtf8(text)) return std::nullopt;
  return engine::Base64Encode(Xor(text, key));
}

std::optional<std::string> EncryptData(std::string_view text) { return EncryptData(text, CurrentKey()); }

std::optional<std::string> DecryptData(std::string_view stored, std::string_view key) {
  if (key.empty()) return std::nullopt;
  engine::Result<std::vector<uint8_t>> bytes = engine::Base64Decode(stored);
  if (!bytes) return std::nullopt;
  std::string text =
      Xor(std::string_view(reinterpret_cast<const char*>(bytes.value().data()), bytes.value().size()), key);
  if (!engine::IsValidUtf8(text)) return std::nullopt;
  return text;
}

std::optional<std::string> DecryptData(std::string_view stored) { return DecryptData(stored, CurrentKey()); }

}  // namespace DataEncryption

std::string LoadoutKey(std::string_view assetName) { return "WeaponLoadout" + std::string(assetName); }
std::string PurchasedSkinsKey(std::string_view weaponName) { return std::string(weaponName) + "_purchased_skins"; }

StoredLoadout ParseStoredLoadout(std::string_view stored) {
  StoredLoadout out;
  // Measured on the stored Base64 text, which takes 4 characters for 3 bytes: 65536 characters
  // hold at most 49152 bytes of JSON. Checking first avoids decoding an oversized value.
  if (stored.size() > kMaxLoadoutValueBytes) {
    out.state = StoredLoadout::State::Unreadable;
    out.error = "记录过大";
    return out;
  }
  // The current key first; then the fixed text alone, for records written
  // before the first login.
  const std::string current = DataEncryption::CurrentKey();
  for (const std::string& key : {current, std::string(kLoadoutScrambleText)}) {
    // A key counts as right only if the text also parses as a record; otherwise the next key gets
    // its turn.
    if (std::optional<std::string> text = DataEncryption::DecryptData(stored, key))
      if (std::optional<AttachmentSaveData> data = ParseAttachmentSaveData(*text)) {
        out.state = StoredLoadout::State::Read;
        out.data = std::move(*data);
        return out;
      }
    // Without a login both keys are the same text, and a second pass would only repeat the first.
    if (key == kLoadoutScrambleText) break;
  }
  out.state = StoredLoadout::State::Unreadable;
  out.error = "记录无法解读";
  return out;
}

StoredLoadout ReadStoredLoadout(std::string_view key) {
  if (!engine::Prefs::HasKey(key)) return {};
  const std::string stored = engine::Prefs::GetString(key);
  // Reported as absent, not unreadable, so an empty value is treated like a key that was never
  // set.
  if (stored.empty()) return {};  // holds nothing
  return ParseStoredLoadout(stored);
}

bool WriteStoredLoadout(std::string_view key, const AttachmentSaveData& data) {
  // Written with the current key whichever key the record was read with, so one from before the
  // login changes over at its next save.
  std::optional<std::string> stored = DataEncryption::EncryptData(WriteAttachmentSaveData(data));
  return stored && engine::Prefs::SetString(key, *stored).ok;
}
