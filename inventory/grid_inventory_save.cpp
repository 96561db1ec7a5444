// The saved text of a grid panel. Written directly (a warehouse is saved after every change, so
// the writer is on a hot path) and read through a cheap pre-scan that bounds the work before the
// JSON parser runs.
#include "inventory/grid_inventory_save.h"

#include <charconv>
#include <cmath>

namespace game {
namespace {

constexpr int32_t kHelmetType = 5, kBodyArmorType = 6;
// Deepest nesting a saved record has is 3 ({ "i": [ { "mi": [ ); anything far deeper is damage.
constexpr int kMaxSaveDepth = 8;

void AppendInt(std::string& out, int32_t v) {
  char buffer[16];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
  out.append(buffer, end);
}

// The float's shortest decimal form; whole numbers get ".0" so a zero reads "0.0".
void AppendFloat(std::string& out, float v) {
  if (!std::isfinite(v)) v = 0;
  char buffer[32];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
  std::string_view text(buffer, static_cast<size_t>(end - buffer));
  out += text;
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

// Length of a valid UTF-8 sequence at s[i], or 0.
size_t Utf8Length(std::string_view s, size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  size_t n = b0 < 0x80                    ? 1
             : (b0 >= 0xC2 && b0 <= 0xDF) ? 2
             : (b0 >= 0xE0 && b0 <= 0xEF) ? 3
             : (b0 >= 0xF0 && b0 <= 0xF4) ? 4
                                          : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  const auto b1 = static_cast<unsigned char>(n > 1 ? s[i + 1] : 0);
  if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 > 0x9F) || (b0 == 0xF0 && b1 < 0x90) || (b0 == 0xF4 && b1 > 0x8F))
    return 0;  // overlong, surrogate or beyond U+10FFFF
  return n;
}

// A JSON string: the standard escapes, UTF-8 as it is, broken bytes as U+FFFD.
void AppendString(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      size_t n = Utf8Length(s, i);
      if (n == 0) {
        out += "\xEF\xBF\xBD";
        ++i;
      } else {
        out.append(s.substr(i, n));
        i += n;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
}

void AppendKey(std::string& out, const char* key) {
  out += ",\"";
  out += key;
  out += "\":";
}

void Field(std::string& out, const char* key, int32_t v) {
  AppendKey(out, key);
  AppendInt(out, v);
}
void Field(std::string& out, const char* key, bool v) {
  AppendKey(out, key);
  out += v ? "true" : "false";
}
void Field(std::string& out, const char* key, float v) {
  AppendKey(out, key);
  AppendFloat(out, v);
}
void Field(std::string& out, const char* key, const std::string& v) {
  AppendKey(out, key);
  AppendString(out, v);
}
void Field(std::string& out, const char* key, const std::vector<std::string>& list) {
  AppendKey(out, key);
  out += '[';
  for (size_t k = 0; k < list.size(); ++k) {
    if (k) out += ',';
    AppendString(out, list[k]);
  }
  out += ']';
}

void AppendItem(std::string& out, const ItemSaveData& item) {
  const bool weapon = item.t == 0 || item.t == 1;
  const bool armor = item.t == kHelmetType || item.t == kBodyArmorType;
  out += "{\"n\":";
  AppendString(out, item.n);
  Field(out, "t", item.t);
  Field(out, "r", item.r);
  Field(out, "x", item.x);
  Field(out, "y", item.y);
  Field(out, "c", item.c);
  // Left out rather than cut out afterwards: non-weapons and unloaded weapons carry no ammunition
  // keys, and only armour with durability left carries "av".
  if (weapon && item.wbc != 0) {
    Field(out, "wbc", item.wbc);
    Field(out, "wbn", item.wbn);
    Field(out, "cbn", item.cbn);
  }
  if (armor && std::isfinite(item.av) && item.av != 0) Field(out, "av", item.av);
  Field(out, "cav", item.cav);
  Field(out, "mi", item.mi);
  Field(out, "w", item.w);
  Field(out, "h", item.h);
  Field(out, "rt", item.rt);
  Field(out, "mc", item.mc);
  Field(out, "l", item.l);
  out += '}';
}

// Objects and nesting depth, strings skipped: bounds checked before the parser runs.
struct Shape {
  size_t objects = 0;
  int maxDepth = 0;
};

Shape Scan(std::string_view text) {
  Shape shape;
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      shape.objects += c == '{';
      shape.maxDepth = std::max(shape.maxDepth, ++depth);
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return shape;
}

template <class T>
void CheckNumber(const engine::Json& object, const char* key, int item, std::vector<UnreadSaveNumber>& unread) {
  auto it = object.find(key);
  if (it == object.end()) return;
  T probe{};
  if (!engine::json_detail::ReadValue(*it, probe)) unread.push_back({item, key, engine::DumpJson(*it)});
}

void FindUnreadNumbers(const engine::Json& json, std::vector<UnreadSaveNumber>& unread) {
  CheckNumber<int32_t>(json, "c", -1, unread);
  CheckNumber<int32_t>(json, "r", -1, unread);
  auto items = json.find("i");
  if (items == json.end() || !items->is_array()) return;
  int index = 0;
  for (const engine::Json& item : *items) {
    if (item.is_object()) {
      for (const char* key : {"t", "x", "y", "c", "wbc", "w", "h", "mc"}) CheckNumber<int32_t>(item, key, index, unread);
      for (const char* key : {"av", "cav"}) CheckNumber<float>(item, key, index, unread);
    }
    ++index;
  }
}

}  // namespace

std::string WriteInventorySaveText(const InventorySaveData& data) {
  std::string out;
  out.reserve(32 + data.i.size() * 160);
  out += "{\"c\":";
  AppendInt(out, data.c);
  Field(out, "r", data.r);
  AppendKey(out, "i");
  out += '[';
  for (size_t k = 0; k < data.i.size(); ++k) {
    if (k) out += ',';
    AppendItem(out, data.i[k]);
  }
  out += "]}";
  return out;
}

engine::Result<InventorySaveData> ParseInventorySaveText(std::string_view text, std::vector<UnreadSaveNumber>* unread) {
  using R = engine::Result<InventorySaveData>;
  if (text.size() > kMaxSaveTextBytes) return R::Fail("save text too large");
  const Shape shape = Scan(text);
  if (shape.objects > kMaxSavedItems + 1) return R::Fail("too many saved items");
  if (shape.maxDepth > kMaxSaveDepth) return R::Fail("save text nested too deeply");
  auto parsed = engine::ParseJson(text);
  if (!parsed) return R::Fail("save text is not JSON");
  const engine::Json& json = *parsed;
  if (!json.is_object()) return R::Fail("save text is not an object");
  InventorySaveData record;
  try {
    from_json(json, record);
  } catch (const std::exception& e) {
    return R::Fail(std::string("save text: ") + e.what());
  }
  if (record.i.size() > kMaxSavedItems) return R::Fail("too many saved items");
  if (unread) FindUnreadNumbers(json, *unread);
  return record;  // numbers out of range are the loader's to bring in, with a warning
}

}  // namespace game
