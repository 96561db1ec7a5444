/*
 * Lays text out in passes: Parse turns tags into characters that carry their own size and colour,
 * a greedy walk cuts these into spans, and each span becomes a line with pens starting at 0.
 * Truncation then decides how many lines stay, and the last pass shifts them by the alignment.
 * Glyphs lie in one flat array that lines refer to by first index and count, so both must be cut
 * together.
 */
#include "engine/ui/text_layout.h"

#include <algorithm>
#include <cstdlib>

#include "engine/ui/font.h"

namespace engine {

namespace {

// Longer text between < and > is kept as literal characters.
constexpr size_t kMaxTagLength = 32;
constexpr int kMaxRichSize = 400;
// How far, in layout units, a line's glyphs may pass the bottom edge before the line is dropped.
constexpr float kTruncateTolerance = 1.0f;

struct StyledChar {
  char32_t c;
  int size;
  Color color;
  bool tagged;
};

bool IsSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }

// Also takes in kana, Hangul syllables and full-width forms, so lines may break between those
// without a space.
bool IsCjk(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// No line starts with these, and none ends with the opening ones.
bool IsClosingPunct(char32_t c) {
  static constexpr std::u32string_view kClosing = U"，。、！？；：”’）》」』】〉…—,.!?;:)]}%";
  return kClosing.find(c) != std::u32string_view::npos;
}
bool IsOpeningPunct(char32_t c) {
  static constexpr std::u32string_view kOpening = U"“‘（《「『【〈([{";
  return kOpening.find(c) != std::u32string_view::npos;
}

// Needs i >= 1. The order of the tests matters: a space before wins over the punctuation rules,
// and those win over the CJK rule, so 好 followed by ， stays together. Two Latin letters give
// false, which keeps words whole.
bool CanBreakBefore(const std::vector<StyledChar>& s, size_t i) {
  char32_t prev = s[i - 1].c, cur = s[i].c;
  if (IsSpace(prev)) return !IsSpace(cur);
  if (IsClosingPunct(cur) || IsOpeningPunct(prev)) return false;
  return IsCjk(prev) || IsCjk(cur);
}

// Takes RRGGBB or RRGGBBAA; six digits leave alpha at 255. A digit value of 16 marks a character
// that is not hex, and out is written only on success.
bool HexColor(std::u32string_view hex, Color& out) {
  if (hex.size() != 6 && hex.size() != 8) return false;
  unsigned v[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < hex.size(); i += 2) {
    unsigned byte = 0;
    for (size_t k = 0; k < 2; ++k) {
      char32_t ch = hex[i + k];
      unsigned d = ch >= U'0' && ch <= U'9' ? ch - U'0' : ch >= U'a' && ch <= U'f' ? ch - U'a' + 10
                 : ch >= U'A' && ch <= U'F' ? ch - U'A' + 10 : 16;
      if (d > 15) return false;
      byte = byte * 16 + d;
    }
    v[i / 2] = byte;
  }
  out = {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
  return true;
}

// Names match exactly and in lower case. Note that green is half bright and lime is the full one.
bool NamedColor(std::u32string_view name, Color& out) {
  struct Named {
    std::u32string_view name;
    Color color;
  };
  static const Named kNames[] = {
      {U"red", Color::red()}, {U"green", {0, 0.5f, 0, 1}}, {U"blue", Color::blue()}, {U"white", Color::white()},
      {U"black", Color::black()}, {U"yellow", {1, 1, 0, 1}}, {U"cyan", {0, 1, 1, 1}}, {U"magenta", {1, 0, 1, 1}},
      {U"grey", {0.5f, 0.5f, 0.5f, 1}}, {U"gray", {0.5f, 0.5f, 0.5f, 1}}, {U"orange", {1, 0.647f, 0, 1}},
      {U"lime", {0, 1, 0, 1}},
  };
  for (const auto& n : kNames)
    if (n.name == name) { out = n.color; return true; }
  return false;
}

// Applies a tag (the text between < and >); false when it is not one we know, so it stays text.
bool ApplyTag(std::u32string_view tag, std::vector<Color>& colors, std::vector<int>& sizes) {
  // Bold and italic tags are removed from the text but change no style.
  if (tag == U"b" || tag == U"/b" || tag == U"i" || tag == U"/i") return true;
  if (tag == U"/color") {
    // The bottom entry is the settings' own colour and is never popped, so a stray closing tag is
    // swallowed and back() stays valid.
    if (colors.size() > 1) colors.pop_back();
    return true;
  }
  if (tag == U"/size") {
    if (sizes.size() > 1) sizes.pop_back();
    return true;
  }
  if (tag.starts_with(U"color=")) {
    auto v = tag.substr(6);
    if (v.size() >= 2 && v.front() == U'"' && v.back() == U'"') v = v.substr(1, v.size() - 2);
    Color c;
    bool ok = !v.empty() && v[0] == U'#' ? HexColor(v.substr(1), c) : NamedColor(v, c);
    if (ok) colors.push_back(c);
    return ok;
  }
  if (tag.starts_with(U"size=")) {
    auto v = tag.substr(5);
    // At most four digits, so n cannot pass 9999 and the sum cannot overflow before the range
    // check.
    if (v.empty() || v.size() > 4) return false;
    int n = 0;
    for (char32_t ch : v) {
      if (ch < U'0' || ch > U'9') return false;
      n = n * 10 + static_cast<int>(ch - U'0');
    }
    if (n <= 0 || n > kMaxRichSize) return false;
    sizes.push_back(n);
    return true;
  }
  return false;
}

std::vector<StyledChar> Parse(std::u32string_view text, const TextSettings& s) {
  std::vector<StyledChar> out;
  out.reserve(text.size());
  std::vector<Color> colors{s.color};
  std::vector<int> sizes{s.fontSize};
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (s.richText && c == U'<') {
      size_t close = text.find(U'>', i + 1);
      // On failure the < is kept as text and scanning goes on at the next character, so in
      // "<foo<b>" the inner <b> is still taken as a tag.
      if (close != std::u32string_view::npos && close - i - 1 <= kMaxTagLength &&
          ApplyTag(text.substr(i + 1, close - i - 1), colors, sizes)) {
        i = close;
        continue;
      }
    }
    // Dropped so that a CR LF pair makes one line break.
    if (c == U'\r') continue;
    out.push_back({c, sizes.back(), colors.back(), colors.size() > 1});
  }
  return out;
}

float LineHeightOf(Font& f, int size, float spacing) { return f.LineHeight(size) * spacing; }

}  // namespace

// Shares Parse with LayoutText, so indices into the result match charIndex. Carriage returns go
// even when richText is false.
std::u32string StripRichText(std::u32string_view text, bool richText) {
  TextSettings s;
  s.richText = richText;
  std::u32string out;
  for (const StyledChar& c : Parse(text, s)) out.push_back(c.c);
  return out;
}

TextLayout LayoutText(std::string_view utf8, const TextSettings& s) {
  TextLayout L;
  Font* font = s.font ? s.font : Font::Default();
  std::u32string text = DecodeUtf8(utf8);
  std::vector<StyledChar> chars = Parse(text, s);
  L.characterCount = static_cast<int>(chars.size());
  // Without a font only characterCount is filled in; there are no lines or glyphs.
  if (!font) return L;

  std::vector<float> adv(chars.size());
  for (size_t i = 0; i < chars.size(); ++i)
    adv[i] = chars[i].c == U'\n' ? 0 : font->Advance(chars[i].c, chars[i].size);

  const bool wrap = s.horizontalOverflow == HorizontalWrapMode::Wrap && s.extents.x > 0;
  const float maxWidth = s.extents.x;
  struct Span {
    size_t begin, end;
  };
  std::vector<Span> spans;
  auto emit = [&](size_t b, size_t e) { spans.push_back({b, e}); };
  size_t lineStart = 0;
  size_t lastBreak = 0;
  float x = 0;
  // Runs one step past the end so the last line is emitted by the newline branch. Empty text
  // therefore gives one empty line, and "a\n" gives two lines.
  for (size_t i = 0; i <= chars.size(); ++i) {
    if (i == chars.size() || chars[i].c == U'\n') {
      emit(lineStart, i);
      lineStart = i + 1;
      lastBreak = lineStart;
      x = 0;
      continue;
    }
    if (i > lineStart && CanBreakBefore(chars, i)) lastBreak = i;
    // Spaces may hang past the edge without causing a wrap. Requiring i > lineStart puts at least
    // one character on a line however narrow it is, and 0.01 absorbs rounding in the summed
    // advances.
    if (wrap && i > lineStart && !IsSpace(chars[i].c) && x + adv[i] > maxWidth + 0.01f) {
      // With one-em characters and a width of 2.2, "你好，世界" overflows at ， (2 + 1 > 2.2). The last
      // break is before 好, so 你 is emitted and 好 moves down with the comma. With no break on the
      // line, the word is cut at i.
      size_t at = lastBreak > lineStart ? lastBreak : i;
      emit(lineStart, at);
      lineStart = at;
      while (lineStart < i && IsSpace(chars[lineStart].c)) ++lineStart;
      // Spaces skipped here belong to no span, so they get no glyph and charIndex jumps over them.
      lastBreak = lineStart;
      x = 0;
      for (size_t k = lineStart; k < i; ++k) x += adv[k];
    }
    x += adv[i];
  }

  // Lines: positions along the line, heights, then alignment.
  float halign = (static_cast<int>(s.alignment) % 3) * 0.5f, valign = (static_cast<int>(s.alignment) / 3) * 0.5f;
  float top = 0;
  std::vector<std::pair<float, float>> ascDesc;
  for (const Span& sp : spans) {
    TextLine line;
    line.firstGlyph = static_cast<int>(L.glyphs.size());
    int maxSize = 0;
    float pen = 0, width = 0;
    for (size_t k = sp.begin; k < sp.end; ++k) {
      maxSize = std::max(maxSize, chars[k].size);
      LaidGlyph g;
      g.c = chars[k].c;
      g.x = pen;
      g.advance = adv[k];
      g.size = chars[k].size;
      g.color = chars[k].color;
      g.tagged = chars[k].tagged;
      g.charIndex = static_cast<int>(k);
      L.glyphs.push_back(g);
      pen += adv[k];
      // The width ends at the last non-space, so trailing spaces do not push centred or
      // right-aligned lines aside.
      if (!IsSpace(chars[k].c)) width = pen;
    }
    // A blank line has no characters to size it and takes the settings' size.
    if (maxSize == 0) maxSize = s.fontSize;
    line.glyphCount = static_cast<int>(L.glyphs.size()) - line.firstGlyph;
    line.width = width;
    line.top = top;
    line.height = LineHeightOf(*font, maxSize, s.lineSpacing);
    ascDesc.emplace_back(font->Ascender(maxSize), font->Descender(maxSize));
    top += line.height;
    L.width = std::max(L.width, width);
    L.lines.push_back(line);
  }
  L.height = top;

  // Truncation keeps whole lines whose glyphs fit (the first line always shows).
  size_t kept = L.lines.size();
  if (s.verticalOverflow == VerticalWrapMode::Truncate && s.extents.y > 0) {
    for (size_t i = 1; i < L.lines.size(); ++i) {
      const auto& ln = L.lines[i];
      // Glyphs sit centred in the line's height: with height 40, ascender 28 and descender 8 they
      // end 38 below the line's top. Only that part has to fit, not the spacing under it.
      float glyphBottom = ln.top + (ln.height + ascDesc[i].first + ascDesc[i].second) * 0.5f;
      if (glyphBottom > s.extents.y + kTruncateTolerance) { kept = i; break; }
    }
  }
  float shownHeight = kept > 0 ? L.lines[kept - 1].top + L.lines[kept - 1].height : 0;
  // Uses the height of the kept lines, not the full text. In overflow mode taller text gives a
  // negative offset, so middle and lower alignment rise above the rectangle.
  float offsetY = (s.extents.y - shownHeight) * valign;
  L.visibleCharacterCount = 0;
  for (size_t i = 0; i < L.lines.size(); ++i) {
    TextLine& ln = L.lines[i];
    ln.top += offsetY;
    float offsetX = (s.extents.x - ln.width) * halign;
    ln.left = offsetX;
    float asc = ascDesc[i].first, desc = ascDesc[i].second;
    float baseline = ln.top + (ln.height - (asc + desc)) * 0.5f + asc;
    for (int g = ln.firstGlyph; g < ln.firstGlyph + ln.glyphCount; ++g) {
      L.glyphs[g].x += offsetX;
      L.glyphs[g].baseline = baseline;
    }
    // Counts up to the last shown glyph's charIndex, so newlines and skipped spaces before it are
    // included. A blank line leaves the count as it was.
    if (i < kept && ln.glyphCount > 0) L.visibleCharacterCount = L.glyphs[ln.firstGlyph + ln.glyphCount - 1].charIndex + 1;
  }
  if (kept < L.lines.size()) {
    // Must come before the lines are cut, since it reads the first dropped line.
    L.glyphs.resize(L.lines[kept].firstGlyph);
    L.lines.resize(kept);
  }
  return L;
}

}  // namespace engine
