#include "inventory/grid_item_data.h"

#include <array>

#include "engine/core/utf8.h"

namespace game {
namespace {

constexpr std::array<std::string_view, GridItemData::kItemTypeCount> kItemTypeNames = {
    "主武器",     "副武器",     "子弹",       "手雷",       "药品", "头盔", "防弹衣",
    "低级变卖品", "中级变卖品", "高级变卖品", "超级变卖品", "其他", "钥匙", "修甲包"};

// The white space that string trimming of the original runtime removes.
bool IsWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

char32_t ToLowerInvariant(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c < 0xC0) return c;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
  // Latin Extended-A pairs upper/lower on even/odd code points, with a shifted run in the middle.
  if (c >= 0x100 && c <= 0x137) return c | 1;
  if (c >= 0x139 && c <= 0x148) return (c & 1) ? c + 1 : c;
  if (c >= 0x14A && c <= 0x177) return c | 1;
  if (c == 0x178) return 0xFF;
  if (c >= 0x179 && c <= 0x17E) return (c & 1) ? c + 1 : c;
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;  // Greek
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;                // Cyrillic
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 0x20;  // full-width Latin
  return c;
}

}  // namespace

std::string NormalizeItemName(std::string_view name) {
  // Trim: find the first and last code points that are not white space.
  size_t begin = 0;
  while (begin < name.size()) {
    engine::Utf8Decoded d = engine::DecodeUtf8At(name, begin);
    if (!d.ok || !IsWhiteSpace(d.cp)) break;
    begin += d.length;
  }
  size_t end = 0;  // output length up to the last non-blank code point
  std::string out;
  out.reserve(name.size() - begin);
  for (size_t i = begin; i < name.size();) {
    engine::Utf8Decoded d = engine::DecodeUtf8At(name, i);
    if (d.ok)
      engine::AppendUtf8(out, ToLowerInvariant(d.cp));
    else
      out += name[i];
    i += d.length;
    if (!d.ok || !IsWhiteSpace(d.cp)) end = out.size();
  }
  out.resize(end);
  return out;
}

void GridItemData::SetItemName(std::string name) {
  itemName_ = std::move(name);
  _cachedNormalizedName.reset();
}

const std::string& GridItemData::GetNormalizedName() const {
  if (!_cachedNormalizedName) _cachedNormalizedName = NormalizeItemName(itemName_);
  return *_cachedNormalizedName;
}

std::string ItemTypeText(ItemType type) {
  auto v = static_cast<int32_t>(type);
  if (v >= 0 && v < GridItemData::kItemTypeCount) return std::string(kItemTypeNames[static_cast<size_t>(v)]);
  return std::to_string(v);
}

std::optional<ItemType> ItemTypeFromName(std::string_view name) {
  for (size_t i = 0; i < kItemTypeNames.size(); ++i)
    if (kItemTypeNames[i] == name) return static_cast<ItemType>(i);
  return std::nullopt;
}

}  // namespace game
